/*
 * Checks Basic credentials in three steps. The header is parsed, then a digest of user, hash and
 * password is looked up among recently accepted logins. Only a miss spends a rationed bcrypt
 * check. An unknown user is checked against a fixed hash, so it costs as much as a known one.
 */
#include "BasicAuth.h"

#include <QCryptographicHash>
#include <crypt.h>

namespace {

// Checked in place of a missing user's hash, so that a wrong name takes as long as a wrong password.
const QByteArray unknownUserHash = "$2y$10$QOauhQNbBCuQDKes6eFzPeMqBSjb7Mr5DUmpZ/VcEd00UAV/LDeSi";

QByteArray cacheKey(const QString &user, const QByteArray &hash, const QByteArray &password)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Each part is prefixed by its length, so moving bytes between neighbouring parts, as "ab" and
    // "c" against "a" and "bc", changes the key.
    for (const QByteArray &part : {user.toUtf8(), hash, password}) {
        const quint64 size = quint64(part.size());
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        digest.addData(part);
    }
    return digest.result();
}

// Compares without stopping at the first difference, so the time taken tells nothing of where
// a guess goes wrong.
bool sameBytes(const char *a, const char *b, size_t size)
{
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < size; ++i)
        difference = difference | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return difference == 0;
}

} // namespace

bool BasicAuth::matches(const QByteArray &password, const QByteArray &hash)
{
    // crypt reads a C string: a password holding a NUL would be cut short there.
    if (password.contains('\0'))
        return false;
    crypt_data data{};
    const char *computed = crypt_rn(password.constData(), hash.constData(), &data, int(sizeof data));
    // A null result, or a length other than the stored hash's, is a mismatch before any byte is
    // compared.
    if (!computed || qstrlen(computed) != size_t(hash.size()))
        return false;
    return sameBytes(computed, hash.constData(), size_t(hash.size()));
}

BasicAuth::BasicAuth(QHash<QString, QByteArray> users, int checkBurst, qint64 checkIntervalMs)
    : users_(std::move(users)), checkBurst_(checkBurst), checkIntervalMs_(checkIntervalMs), checksLeft_(checkBurst)
{
    sinceRefill_.start();
}

bool BasicAuth::takeCheck()
{
    // Checks refill with the time since the last call, one per interval, capped at the burst.
    // Example: with burst 10, interval 1000 ms, none left and 2500 ms idle, 2.5 checks are
    // available, so two pass before Busy.
    checksLeft_ =
        std::min<double>(checkBurst_, checksLeft_ + double(sinceRefill_.restart()) / double(checkIntervalMs_));
    if (checksLeft_ < 1)
        return false;
    checksLeft_ -= 1;
    return true;
}

BasicAuth::Verdict BasicAuth::check(const QByteArray &authorization)
{
    const QByteArray scheme = "basic ";
    if (authorization.size() < scheme.size() || authorization.left(scheme.size()).toLower() != scheme)
        return Verdict::Refused;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(authorization.mid(scheme.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Verdict::Refused;
    // The first colon splits the pair, so "bob:a:b" is user "bob" with password "a:b".
    const qsizetype colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return Verdict::Refused;
    const QString user = QString::fromUtf8(decoded.decoded.left(colon));
    const QByteArray password = decoded.decoded.mid(colon + 1);
    const auto known = users_.constFind(user);
    const QByteArray &hash = known == users_.constEnd() ? unknownUserHash : *known;
    const QByteArray key = cacheKey(user, hash, password);
    if (allowed_.contains(key))
        return Verdict::Allowed;
    if (!takeCheck())
        return Verdict::Busy;
    // matches runs before the unknown-user test, so a missing user still pays for a full bcrypt.
    if (!matches(password, hash) || known == users_.constEnd())
        return Verdict::Refused;
    // When the cache is full, one entry is dropped, whichever the set yields first.
    if (allowed_.size() >= cacheSize)
        allowed_.erase(allowed_.begin());
    allowed_.insert(key);
    return Verdict::Allowed;
}
