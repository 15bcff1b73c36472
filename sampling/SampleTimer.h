#pragma once

#include "TextTable.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

class SlotState;
class SlotView;
class TQuery;
struct TWindowState;

// One sample of a running slot: its statement run once on the slot's worker, the value of the
// first column of the last row recorded with its time, shown in the status bar and drawn.
namespace SampleTimer {

// tmSample1Timer: the slot's timer is off while its sample is with the server and on again
// only when the sample is recorded; any failure leaves it off and tells the view why.
void tick(SlotState &slot, SlotView &view, const TWindowState &state);

// On the worker: runs "/**/" + the statement and reads every row's values as text.
TextTable TakeSample(TQuery &qryDynamic, const QString &vSQL);

// What a sample brings back from the worker: its rows and the statement's round trip, timed
// where the statement runs so that the owner's own work never counts.
struct TakenSample {
    TextTable rows;
    std::chrono::microseconds roundTrip{};
    // When the statement was answered: answers may reach the owner a little later.
    QDateTime answeredAt;
};
// On the worker: TakeSample and its round trip.
void takeSampleOn(TQuery &qryDynamic, const QString &vSQL, TakenSample &sample);
// On the owner's thread, an answered sample: its round trip counted, its rows taken and the
// value recorded. False when drawing stopped the slot; raises what a local failure raises.
bool recordAnswer(SlotState &slot, SlotView &view, const TakenSample &sample, const bool &bAbort);

// On the window's thread, the rows as a sample takes them: edValue ends with the first column
// of the last row (empty for none), the value is named unless the user named it, and with
// "Get Raw" ticked every row is copied into the raw rows, timed with the sample's time line.
// bAbort stops before the next row.
void takeRows(SlotState &slot, SlotView &view, const TextTable &result, const bool &bAbort,
              const QString &timeLine);

// tmWait: the sample has been out longer than the slot's interval.
void waited(SlotView &view);

// The end of a sample: edValue recorded with the sample's time line (now, when none is given)
// and the sample's round trip beside them, when it has one, shown and drawn. False when
// drawing failed, which has stopped the slot; otherwise the caller's timer may run again.
bool recordSample(SlotState &slot, SlotView &view,
                  std::optional<std::chrono::microseconds> roundTrip = std::nullopt, QString timeLine = {});

} // namespace SampleTimer
