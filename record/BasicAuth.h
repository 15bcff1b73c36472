#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Checks "Authorization: Basic" against bcrypt hashes. A bcrypt takes tens of milliseconds by
// design, so each answer is kept (by a digest, never the password) and a scrape every few
// seconds pays for one check, not one each.
class BasicAuth {
public:
    explicit BasicAuth(QHash<QString, QByteArray> users) : users_(std::move(users)) {}

    bool enabled() const { return !users_.isEmpty(); }
    // The value of the request's Authorization header; true when it names a user and its password.
    bool allows(const QByteArray &authorization);

    // Whether the password hashes to the bcrypt hash (libcrypt), compared in constant time.
    static bool matches(const QByteArray &password, const QByteArray &hash);

private:
    static constexpr qsizetype cacheSize = 100;
    QHash<QString, QByteArray> users_;
    QHash<QByteArray, bool> checked_;
};
