/*
 * Wires the slot's raw-data grid to its Get Raw box, the double clicks, the Clear Raw button and
 * the row indicator in the status bar.
 */
#include "RawGrid.h"

#include "StatusPanelRoles.h"
#include "TChart.h"
#include "TChartSlot.h"
#include "TStatusBar.h"
#include "TStringGrid.h"

#include <QCheckBox>

namespace {

constexpr int indicatorPrefixLength = 13;

} // namespace

namespace RawGrid {

void followGetRaw(TChartSlot &slot)
{
    slot.chrtStatistics->setFillChild(slot.sgRawData);
    slot.sgRawData->setVisible(slot.cbRawData->isChecked());
}

void toggle(TChartSlot &slot)
{
    if (slot.cbRawData->isChecked())
        slot.sgRawData->setVisible(slot.sgRawData->isHidden());
}

void clearRaw(TChartSlot &slot)
{
    slot.sgRawData->clearCells();
    slot.sgRawData->setRowCount(2);
    // Where a later save into an existing file resumes is settled with the data files.
    slot.edExRawFrom.clear();
}

void showRowIndicator(TStatusBar &sbStatus, int currentRow)
{
    // The row goes after the first 13 characters of the sampling panel, so a selection of row 7
    // reads prefix + " - R: 7", replacing any earlier row.
    sbStatus.setPanelText(SlotPanel::sampling, sbStatus.panelText(SlotPanel::sampling).left(indicatorPrefixLength)
                                                   + QStringLiteral(" - R: ") + QString::number(currentRow));
}

} // namespace RawGrid
