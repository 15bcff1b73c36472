/*
 * Ties a slot's auto-save box to its export files. ChooseAutoSaveFile asks for a file when the box
 * is ticked. AutoSaveSlot writes each export file that has a name, performance first and raw
 * second, but only while the box stays ticked.
 */
#include "AutoSave.h"

#include "PerformanceDataFile.h"
#include "RawDataFile.h"
#include "SlotState.h"
#include "SlotView.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TDialogs.h"
#include "TWindowContext.h"

void ChooseAutoSaveFile(SlotState &slot, SlotView &view, const TWindowContext &context)
{
    if (!view.settings().autoSave)
        return;
    try {
        context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Select File to Save Data..."));
        const QString fileName = context.dialogs.chooseSaveFile(context.owner);
        // A cancelled dialog unticks the box, so auto-save is never left on without a file chosen.
        if (fileName.isEmpty()) {
            view.setAutoSave(false);
            return;
        }
        (view.settings().getRaw ? slot.edExportRawFile : slot.edExportFile) = fileName;
        context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("F: ") + fileName);
    } catch (const std::exception &) {
        // A failed choice leaves auto-save as the box shows it, without a message.
    }
}

void AutoSaveSlot(SlotState &slot, SlotView &view, const TWindowContext &context)
{
    if (!view.settings().autoSave)
        return;
    if (!slot.edExportFile.isEmpty())
        SavePerformanceData(slot.edExportFile, slot, view, context);
    if (!slot.edExportRawFile.isEmpty())
        SaveRawData(slot.edExportRawFile, slot, view, context);
}
