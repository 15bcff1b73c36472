#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

// Checks "Authorization: Basic" against bcrypt hashes. A bcrypt takes tens of milliseconds by
// design, on the thread that also ticks the slots: a user and password once found right is
// remembered (by a digest, never the password) so a scrape pays for one check, not one each;
// and the checks not remembered are rationed (a burst, then one an interval), so a stream of
// wrong passwords cannot hold the samples back. Wrong ones are not remembered: they cannot
// push a right one out.
class BasicAuth {
public:
    enum class Verdict { Allowed, Refused, Busy };

    explicit BasicAuth(QHash<QString, QByteArray> users, int checkBurst = 10, qint64 checkIntervalMs = 1000);

    bool enabled() const { return !users_.isEmpty(); }
    // The value of the request's Authorization header: whether it names a user and its
    // password, or Busy when no check is left to spend on it for now.
    Verdict check(const QByteArray &authorization);

    // Whether the password hashes to the bcrypt hash (libcrypt), compared in constant time.
    static bool matches(const QByteArray &password, const QByteArray &hash);

private:
    bool takeCheck();

    static constexpr qsizetype cacheSize = 100;
    QHash<QString, QByteArray> users_;
    QSet<QByteArray> allowed_;
    int checkBurst_;
    qint64 checkIntervalMs_;
    double checksLeft_;
    QElapsedTimer sinceRefill_;
};
