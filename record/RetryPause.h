#pragma once

#include <QString>
#include <algorithm>

// How long the recorder waits before trying a failed login or statement again: a second, then
// twice as long after each failure, up to a minute, and a second again once it succeeds.
class RetryPause {
public:
    static constexpr int firstMs = 1000;
    static constexpr int longestMs = 60000;

    // The pause to wait now; the next one is twice as long.
    int next()
    {
        const int pause = nextMs_;
        nextMs_ = std::min(nextMs_ * 2, longestMs);
        return pause;
    }
    void reset() { nextMs_ = firstMs; }

    // The log line of a failure that will be tried again.
    static QString failedLine(const QString &reason)
    {
        return QStringLiteral("failed: %1 (trying again, waiting up to %2 s between tries)")
            .arg(reason)
            .arg(longestMs / 1000);
    }

private:
    int nextMs_ = firstMs;
};
