/*
 * Builds a slot's hover texts: each point's readout from the list line it came from, and a
 * round-trip summary for the last-value panel. attach installs both as callbacks that capture the
 * slot by reference, so they read its lists and figures as they stand when shown.
 */
#include "SampleReadout.h"

#include "Regional.h"
#include "StatusPanelRoles.h"
#include "TChart.h"
#include "TChartSlot.h"
#include "TStatusBar.h"

namespace {

// A difference of two sampled values carries the binary noise of the subtraction beyond this.
constexpr int differenceDigits = 15;

QString withDecimalPoint(QString text)
{
    return text.replace(u'.', Regional::current().decimalPoint());
}

} // namespace

namespace SampleReadout {

QString durationText(std::chrono::microseconds duration)
{
    const double milliseconds = duration.count() / 1000.0;
    // For example, 12345678 µs gives "12.3 s", 250000 µs gives "250 ms" and 1500 µs gives "1.50
    // ms", each with the regional decimal point.
    if (milliseconds >= 10000)
        return withDecimalPoint(QString::number(milliseconds / 1000, 'f', 1)) + QStringLiteral(" s");
    if (milliseconds >= 1000)
        return withDecimalPoint(QString::number(milliseconds / 1000, 'f', 2)) + QStringLiteral(" s");
    const int decimals = milliseconds >= 100 ? 0 : milliseconds >= 10 ? 1 : 2;
    return withDecimalPoint(QString::number(milliseconds, 'f', decimals)) + QStringLiteral(" ms");
}

QString pointText(const TChartSlot &slot, int point)
{
    const qsizetype line = slot.pointLines.lineOf(point);
    // A point whose line lies beyond either list gets no readout.
    if (line < 0 || line >= slot.vDateList.size() || line >= slot.vValueList.size())
        return {};
    QString text = slot.vDateList[line] + QStringLiteral("\nValue: ") + slot.vValueList[line];
    // The delta shown is the y the chart plotted, not a fresh subtraction, so it matches the
    // drawing even after the delta box changed.
    if (slot.pointLines.drawnAsDifference(line)) {
        const double plotted = slot.chrtStatistics->point(point).y();
        text += QStringLiteral("\nDelta: ") + withDecimalPoint(QString::number(plotted, 'g', differenceDigits));
    }
    // A round trip is shown only when one is held for this line in the current lists generation.
    if (const auto roundTrip = slot.roundTrips.at(line, slot.listsGeneration))
        text += QStringLiteral("\nRound trip: ") + durationText(*roundTrip);
    return text;
}

QString summaryText(const RoundTripSummary &summary)
{
    const auto figures = summary.figures();
    if (!figures)
        return {};
    return QStringLiteral("Round trip since Run (%1 samples)\nlast %2, median %3, maximum %4")
        .arg(QString::number(figures->count), durationText(figures->last), durationText(figures->median),
             durationText(figures->maximum));
}

void attach(TChartSlot &slot)
{
    slot.chrtStatistics->setReadoutText([&slot](int point) { return pointText(slot, point); });
    slot.sbStatus->setPanelToolTip(SlotPanel::lastValue, [&slot] { return summaryText(slot.roundTripSummary); });
}

} // namespace SampleReadout
