/*
 * Binds one chart slot's widgets to the SlotState and SlotStatusView interfaces. Settings are read
 * straight from the controls, and drawing and marks go through SlotChart with the slot's lists and
 * counters. The run callbacks share a login flag and the style box's remembered enabled state.
 * With these, a failed login puts the box back as it was, while a started run keeps it disabled
 * until runStopped.
 */
#include "TChartSlot.h"

#include "SlotChart.h"
#include "TChart.h"
#include "TStatusBar.h"
#include "TStringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

TChartSlot::TChartSlot(int number) : SlotState(number)
{
}

SlotSettings TChartSlot::settings() const
{
    // The brace order must follow SlotSettings' members: interval, raw data, time, same
    // connection, auto save, value name, separator.
    return {edInterval->text(),      cbRawData->isChecked(),  cbTime->isChecked(), cbSameConn->isChecked(),
            cbAutoSave->isChecked(), edValueName->text(),     edSeparator->text()};
}

StatusPanels &TChartSlot::status()
{
    return *sbStatus;
}

void TChartSlot::setValueName(const QString &name)
{
    edValueName->setText(name);
}

void TChartSlot::setAutoSave(bool ticked)
{
    cbAutoSave->setChecked(ticked);
}

bool TChartSlot::drawChart(bool append)
{
    // Both generation counters go along with the lists; clearing the slot bumps listsGeneration,
    // so after a clear it differs from drawnGeneration.
    return SlotChart::draw({*chrtStatistics, vDateList, vValueList, *cbDelta, tmSample, *sbStatus, *edValueName,
                            pointLines, listsGeneration, drawnGeneration},
                           append);
}

void TChartSlot::setChartTitle(const QString &title)
{
    chrtStatistics->setTitleText(title);
}

void TChartSlot::failed(SlotFailure where, const QString &reason)
{
    // A failed Run leaves the style box as it found it.
    if (loginOut_)
        cbStyle->setEnabled(styleEnabledBeforeLogin_);
    loginOut_ = false;
    SlotStatusView::failed(where, reason);
}

void TChartSlot::loginStarted()
{
    // A second Run during the login keeps what the first one found.
    if (!loginOut_)
        styleEnabledBeforeLogin_ = cbStyle->isEnabled();
    loginOut_ = true;
    cbStyle->setEnabled(false);
}

void TChartSlot::runStarted()
{
    loginOut_ = false;
    SlotChart::applyMarks(*chrtStatistics, *cbMarks);
    cbStyle->setEnabled(false);
}

void TChartSlot::runStopped()
{
    loginOut_ = false;
    cbStyle->setEnabled(true);
}

void TChartSlot::rawRowAdded(int row)
{
    sgRawData->setRow(row);
}
