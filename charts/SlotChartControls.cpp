#include "SlotChartControls.h"

#include "SlotChart.h"
#include "TChart.h"
#include "TChartSlot.h"
#include "TDialogs.h"

#include <QComboBox>
#include <QFrame>

namespace {

const SeriesKind styleKinds[] = {SeriesKind::FastLine, SeriesKind::Line, SeriesKind::Bar, SeriesKind::Area,
                                 SeriesKind::Point};

QColor swatchColor(const QFrame &paColor)
{
    return paColor.palette().color(QPalette::Window);
}

} // namespace

namespace SlotChartControls {

void changeStyle(TChartSlot &slot)
{
    // The chosen item, not the typed text: typing "Bars" passes "Bar" on the way.
    const int index = slot.cbStyle->currentIndex();
    if (index < 0)
        return;
    slot.chrtStatistics->setSeriesKind(styleKinds[index]);
    slot.chrtStatistics->setSeriesColor(swatchColor(*slot.paColor));
    slot.drawChart(false);
}

void applyMarks(TChartSlot &slot)
{
    SlotChart::applyMarks(*slot.chrtStatistics, *slot.cbMarks);
}

void chooseColor(TChartSlot &slot, TDialogs &dialogs, QWidget *owner)
{
    const std::optional<QColor> chosen = dialogs.chooseColor(owner);
    if (!chosen)
        return;
    QPalette palette = slot.paColor->palette();
    palette.setColor(QPalette::Window, *chosen);
    slot.paColor->setPalette(palette);
    slot.chrtStatistics->setSeriesColor(swatchColor(*slot.paColor));
}

void clear(TChartSlot &slot)
{
    slot.vDateList.clear();
    slot.vValueList.clear();
    ++slot.listsGeneration;
    // Where a later save into an existing file resumes is settled with the data files.
    slot.edExFrom.clear();
    slot.drawChart(false);
}

} // namespace SlotChartControls
