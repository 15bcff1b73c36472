#pragma once

#include <QList>
#include <chrono>
#include <optional>

// The round trips of a slot's samples since Run: the last, the median and the maximum. The
// median comes from a histogram of half-percent bins of which only those hit are kept, so that
// an unbounded run costs 8 bytes a bin hit (a few dozen bins for a server that answers alike,
// some hundreds over a day of widely spread round trips) and a sample a handful of instructions.
class RoundTripSummary {
public:
    using Duration = std::chrono::microseconds;
    struct Figures {
        Duration last;
        Duration median;
        Duration maximum;
        qint64 count;
    };

    // Run: the summary starts over.
    void restart();
    void add(Duration roundTrip);
    // Nothing before the first sample since Run.
    std::optional<Figures> figures() const;

private:
    // A bin hit at least once. Its count lasts over a century of samples a second.
    struct Bin {
        quint32 number;
        quint32 count;
    };
    // In the order of their numbers.
    QList<Bin> bins_;
    qint64 count_ = 0;
    Duration last_{};
    Duration minimum_{};
    Duration maximum_{};
};
