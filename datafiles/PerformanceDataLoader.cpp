#include "PerformanceDataLoader.h"

#include "ExportMarker.h"
#include "LoopPacer.h"
#include "PerformanceLineReader.h"
#include "Regional.h"
#include "SlotState.h"
#include "SlotView.h"
#include "StatusPanelRoles.h"
#include "StatusPanels.h"
#include "TDialogs.h"
#include "TWindowContext.h"
#include "TWindowState.h"
#include "TextLineReader.h"

#include <QScopeGuard>
#include <QStringBuilder>
#include <optional>

namespace {

// Reads the file's lines into the slot's lists, showing how many rows so far and stopping at
// Escape. Returns the chart's title, or nothing when the reading was aborted.
std::optional<QString> readLines(TextLineReader &file, SlotState &slot, SlotView &view,
                                 const TWindowContext &context, LoopPacer &pacer)
{
    QString title;
    PerformanceLineReader reader(slot.vDateList, slot.vValueList, Regional::current());
    QStringView line;
    qsizetype lineCount = 0;
    // The count the progress text shows; it is written only when the panel is repainted and
    // once at the end, which is all anyone sees of it.
    qsizetype shownCount = 0;
    const auto showCount = [&context, &shownCount] {
        context.sbStatus.setPanelText(WindowPanel::message, u"Loaded " % QString::number(shownCount) % u" Rows...");
    };
    while (file.readLine(line)) {
        if (context.state.bAbort) {
            context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Loading Performance Data Aborted..."));
            return std::nullopt;
        }
        ++lineCount;
        const PerformanceLineReader::Line read = reader.read(line);
        if (read.afterHeader) {
            const QString name = view.settings().valueName;
            title = QStringLiteral("Statistics for ") + (name.isEmpty() ? *read.afterHeader : name)
                    + QStringLiteral(" taken from ") + read.datePart.toString();
        }
        if (read.kind == PerformanceLineReader::Kind::Skipped)
            continue;
        shownCount = lineCount;
        if (pacer.repaintDue()) {
            showCount();
            pacer.repaintNow();
        }
    }
    if (shownCount > 0)
        showCount();
    return title + QStringLiteral(" to ") + reader.lastDatePart().toString();
}

} // namespace

void LoadPerformanceData(SlotState &slot, SlotView &view, const TWindowContext &context)
{
    const QString fileName = context.dialogs.chooseOpenFile(context.owner);
    if (fileName.isEmpty())
        return;
    slot.stopSampling();
    try {
        QString title;
        {
            TextLineReader file(fileName);
            slot.vDateList.clear();
            slot.vValueList.clear();
            ++slot.listsGeneration;
            // The loaded pairs are the file's: a later save into it appends only newer samples,
            // however the reading ends.
            const auto markLoadedPairs =
                qScopeGuard([&slot] { slot.edExFrom = ExportMarker::afterEntries(slot.vDateList.size()); });
            context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Loading Performance Data..."));
            LoopPacer pacer({&context.sbStatus});
            pacer.repaintNow();

            const std::optional<QString> read = readLines(file, slot, view, context, pacer);
            if (!read)
                return;
            title = *read;
        }
        view.setChartTitle(title);
        context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Loaded Performance Data from ") + fileName);
        view.drawChart(false);
    } catch (const std::exception &error) {
        context.sbStatus.setPanelText(WindowPanel::message, QStringLiteral("Sampling Stopped Due to Exception...")
                                             + QString::fromUtf8(error.what()));
    }
}
