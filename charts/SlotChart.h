#pragma once

#include <QtGlobal>

class LineList;
class PointLines;
class QCheckBox;
class QLineEdit;
class QTimer;
class TChart;
class TStatusBar;

// What drawing a slot's chart touches of the slot.
struct SlotChartParts {
    TChart &chrtStatistics;
    const LineList &vDateList;
    const LineList &vValueList;
    const QCheckBox &cbDelta;
    QTimer &tmSample;
    TStatusBar &sbStatus;
    const QLineEdit &edValueName;
    PointLines &pointLines;
    // The lists' generation now, and the one the chart was last drawn from.
    quint64 listsGeneration;
    quint64 &drawnGeneration;
};

// A slot's chart drawn from its date and value lists.
namespace SlotChart {

// Rewrites the foot text, then adds the newest sample (append) or redraws every sample.
// A line that cannot be read stops the slot: the timer is disabled and the sampling panel of the status
// bar tells why. Returns false then; the points drawn before the failure stay. pointLines, when
// given, learns which line each point came from.
bool DrawSlotChart(bool append, TChart &chrtStatistics, const LineList &vDateList,
                   const LineList &vValueList, const QCheckBox &cbDelta, QTimer &tmSample,
                   TStatusBar &sbStatus, const QLineEdit &edValueName, PointLines *pointLines = nullptr);

// DrawSlotChart for a slot, in the mode given; new lists are shown whole, however far the old
// ones were zoomed.
bool draw(const SlotChartParts &slot, bool append);

// cbMarks1Click: the marks follow the box.
void applyMarks(TChart &chrtStatistics, const QCheckBox &cbMarks);

} // namespace SlotChart
