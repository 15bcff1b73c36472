#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One row's series of a labelled slot: its key columns' values and its number.
struct SeriesValue {
    QStringList labelValues; // in the order of SlotMetrics::labelNames
    double value = 0;
};

// What a slot tells Prometheus about itself.
struct SlotMetrics {
    QString slot;
    QString server;
    // The last value, or its change since the sample before with Delta=yes; none before the
    // first (or, with Delta, the second) sample that is a number. Unused by a labelled slot.
    std::optional<double> value;
    // From the tick to the recorded value: the server's time and the program's.
    std::optional<double> durationSeconds;
    quint64 samples = 0;
    quint64 failures = 0; // samples, logins and file writes that failed
    quint64 skipped = 0;  // ticks that found the slot's last statement still queued or running

    // A labelled slot: its label names, and a series for each row of its last sample that has
    // a number (with Delta=yes, a change). The "{}" keep braced lists that stop at failures
    // free of warnings.
    QStringList labelNames{};
    QList<SeriesValue> series{};
    // The value's family: empty for quintaro_sample_value. Slots naming one family agree on
    // its help and type.
    QString metric{};
    QString help{};
    bool counter = false;
};

// The Prometheus text exposition format (version 0.0.4) of every slot's metrics. Slots that
// share a family are written in one block, as Prometheus wants every family in one piece.
QByteArray prometheusText(const QList<SlotMetrics> &all);
