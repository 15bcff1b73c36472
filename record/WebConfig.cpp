/*
 * Reads a YAML web configuration file in the exporters' format into a WebConfig: TLS settings,
 * extra response headers, basic-auth users with bcrypt hashes and a rate limit. A Reader turns
 * each problem into a "file:line: reason" text and carries on, so one call reports every error it
 * finds. The top-level keys are walked once. tls_server_config keys are only gathered into TlsKeys
 * during that walk, and buildTls checks and applies them after it. Private keys are parsed through
 * LibCrypto's OpenSSL calls, and each key is checked against the certificate loaded just before
 * it.
 */
#include "WebConfig.h"

#include "LibCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslEllipticCurve>
#include <QSslKey>
#include <QSslSocket>
#include <array>
#include <cmath>
#include <yaml-cpp/yaml.h>

namespace {

using Entries = std::vector<std::pair<YAML::Node, YAML::Node>>;

// Maps a name used in the file to OpenSSL's name for it; a null openssl name marks a name that is
// accepted but adds nothing.
struct NamePair {
    const char *name;
    const char *openssl;
};

// The cipher suites Go lets the exporters name, with OpenSSL's names for them. The TLS 1.3
// suites are accepted and, as in Go, leave TLS 1.3 as it is.
constexpr std::array<NamePair, 17> cipherNames{{
    {"TLS_AES_128_GCM_SHA256", nullptr},
    {"TLS_AES_256_GCM_SHA384", nullptr},
    {"TLS_CHACHA20_POLY1305_SHA256", nullptr},
    {"TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA", "ECDHE-ECDSA-AES128-SHA"},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", "ECDHE-ECDSA-AES256-SHA"},
    {"TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", "ECDHE-RSA-AES128-SHA"},
    {"TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA", "ECDHE-RSA-AES256-SHA"},
    {"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256"},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", "ECDHE-ECDSA-AES256-GCM-SHA384"},
    {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", "ECDHE-RSA-AES128-GCM-SHA256"},
    {"TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", "ECDHE-RSA-AES256-GCM-SHA384"},
    {"TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", "ECDHE-RSA-CHACHA20-POLY1305"},
    {"TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", "ECDHE-ECDSA-CHACHA20-POLY1305"},
    {"TLS_RSA_WITH_AES_128_CBC_SHA", "AES128-SHA"},
    {"TLS_RSA_WITH_AES_256_CBC_SHA", "AES256-SHA"},
    {"TLS_RSA_WITH_AES_128_GCM_SHA256", "AES128-GCM-SHA256"},
    {"TLS_RSA_WITH_AES_256_GCM_SHA384", "AES256-GCM-SHA384"},
}};

// Each name as the file gives it, with the OpenSSL short name that
// QSslEllipticCurve::fromShortName is given for it.
constexpr std::array<NamePair, 4> curveNames{{
    {"CurveP256", "prime256v1"},
    {"CurveP384", "secp384r1"},
    {"CurveP521", "secp521r1"},
    {"X25519", "X25519"},
}};

// The headers a site may add, with the values allowed where the set is closed.
struct AllowedHeader {
    // Compared exactly, case included, with the header key from the file.
    const char *name;
    // An empty list lets any value through; otherwise the value must equal one entry exactly, so
    // "DENY" is refused for X-Frame-Options.
    QStringList values;
};
// Only these five headers can be set; any other name is reported as an error.
const std::array<AllowedHeader, 5> allowedHeaders{{
    {"Strict-Transport-Security", {}},
    {"X-Content-Type-Options", {QStringLiteral("nosniff")}},
    {"X-Frame-Options", {QStringLiteral("deny"), QStringLiteral("sameorigin")}},
    {"X-XSS-Protection", {}},
    {"Content-Security-Policy", {}},
}};

// A version's index here is the number buildTls and protocolFor work with: TLS10 is 0 and TLS13 is
// 3.
const QStringList tlsVersions{QStringLiteral("TLS10"), QStringLiteral("TLS11"), QStringLiteral("TLS12"),
                              QStringLiteral("TLS13")};

// Passphrase callback for reading the key: it supplies no passphrase, so an encrypted key fails to
// read and is reported as holding no unencrypted key.
int noPassphrase(char *, int, int, void *)
{
    return -1;
}

// Reads typed values from YAML nodes; on bad input it records an error and returns a fallback
// (empty, nullopt, 0 or the given default), so reading goes on.
class Reader {
public:
    explicit Reader(const QString &fileName) : fileName_(fileName) {}

    // Filled in the order problems are met; read appends them to its result.
    QStringList errors;

    void error(const YAML::Node &at, const QString &reason)
    {
        // yaml-cpp counts lines from 0, hence the +1. A node without a mark, such as the empty
        // node read passes for the root, gives 0, and the message then names only the file.
        const int line = at.Mark().is_null() ? 0 : at.Mark().line + 1;
        errors << (line > 0 ? QStringLiteral("%1:%2: %3").arg(fileName_).arg(line).arg(reason)
                            : QStringLiteral("%1: %2").arg(fileName_, reason));
    }

    // A mapping's entries, each key a text given once; nothing for a null value.
    Entries entries(const YAML::Node &key, const YAML::Node &map, const QString &what)
    {
        Entries all;
        if (map.IsNull())
            return all;
        if (!map.IsMap()) {
            // The root has no key node with a mark, so the error then points at the mapping
            // itself.
            error(key.Mark().is_null() ? map : key, QStringLiteral("%1 takes a mapping of keys").arg(what));
            return all;
        }
        QStringList seen;
        for (const auto &entry : map) {
            if (!entry.first.IsScalar()) {
                error(entry.first, QStringLiteral("%1: a key must be a text").arg(what));
                continue;
            }
            const QString name = name_(entry.first);
            // Only the first of two equal keys is kept; the error is placed at the second.
            if (seen.contains(name)) {
                error(entry.first, QStringLiteral("%1 is given twice").arg(name));
                continue;
            }
            seen << name;
            all.emplace_back(entry.first, entry.second);
        }
        return all;
    }

    void unknown(const YAML::Node &key, const QString &within)
    {
        // An empty within is used for top-level keys, which are named without a section.
        error(key, within.isEmpty() ? QStringLiteral("unknown key %1").arg(name_(key))
                                    : QStringLiteral("unknown key %1 in %2").arg(name_(key), within));
    }

    QString text(const YAML::Node &key, const YAML::Node &value)
    {
        // A missing value gives empty text without an error; callers treat empty text as not
        // given.
        if (value.IsNull())
            return {};
        if (!value.IsScalar()) {
            error(key, QStringLiteral("%1 takes a text").arg(name_(key)));
            return {};
        }
        // Any scalar counts, a number included, and is taken as its literal text.
        return QString::fromStdString(value.Scalar());
    }

    QStringList texts(const YAML::Node &key, const YAML::Node &value)
    {
        QStringList all;
        if (value.IsNull())
            return all;
        if (!value.IsSequence()) {
            error(key, QStringLiteral("%1 takes a list").arg(name_(key)));
            return all;
        }
        // Items that are not texts are reported and skipped; the rest are still returned.
        for (const YAML::Node &item : value) {
            if (item.IsScalar())
                all << QString::fromStdString(item.Scalar());
            else
                error(item, QStringLiteral("%1 takes a list of texts").arg(name_(key)));
        }
        return all;
    }

    bool boolean(const YAML::Node &key, const YAML::Node &value, bool fallback)
    {
        if (value.IsNull())
            return fallback;
        static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on")};
        static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off")};
        // Case does not matter, so "Yes" is true; "1" or a non-scalar gives no word, is reported,
        // and the fallback is returned.
        const QString word = value.IsScalar() ? QString::fromStdString(value.Scalar()).toLower() : QString();
        if (yes.contains(word))
            return true;
        if (no.contains(word))
            return false;
        error(key, QStringLiteral("%1 takes true or false").arg(name_(key)));
        return fallback;
    }

    // A Go duration ("1s", "1m30s", "250ms"), or a whole number of nanoseconds.
    qint64 duration(const YAML::Node &key, const YAML::Node &value)
    {
        const QString given = text(key, value).trimmed();
        bool isNumber = false;
        // A bare integer is nanoseconds, so "1000000000" is one second; a negative integer goes on
        // to the unit parse, which fails at its sign.
        const qint64 nanoseconds = given.toLongLong(&isNumber);
        if (isNumber && nanoseconds >= 0)
            return nanoseconds;
        // "ms" comes before "m" and "s" in the alternation, so "250ms" reads as 250 milliseconds
        // and not as 250 minutes followed by a stray "s".
        static const QRegularExpression part(QStringLiteral("(\\d+(?:\\.\\d*)?|\\.\\d+)(ns|us|µs|ms|s|m|h)"));
        double total = 0;
        qsizetype at = 0;
        while (at < given.size()) {
            const QRegularExpressionMatch match =
                part.match(given, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!match.hasMatch())
                break;
            static const QHash<QString, double> unit{{QStringLiteral("ns"), 1},    {QStringLiteral("us"), 1e3},
                                                     {QStringLiteral("µs"), 1e3},  {QStringLiteral("ms"), 1e6},
                                                     {QStringLiteral("s"), 1e9},   {QStringLiteral("m"), 60e9},
                                                     {QStringLiteral("h"), 3600e9}};
            // Parts add up: "1m30s" is 60e9 plus 30e9, giving 9e10 nanoseconds.
            total += match.captured(1).toDouble() * unit.value(match.captured(2));
            at = match.capturedEnd();
        }
        // Text left over that no part matched, an empty value, or a total near the qint64 limit is
        // an error, and the duration is 0.
        if (given.isEmpty() || at != given.size() || total > 9.2e18) {
            error(key, QStringLiteral("%1 takes a duration such as 1s or 500ms, not \"%2\"").arg(name_(key), given));
            return 0;
        }
        return qint64(std::llround(total));
    }

    // A file named in the configuration, relative to its folder; nothing (and an error) when
    // it cannot be read.
    std::optional<QByteArray> fileContents(const YAML::Node &key, const QString &name)
    {
        // A relative name is resolved against the configuration file's folder, not the working
        // directory; an absolute name is kept as it is.
        QFile file(QDir(QFileInfo(fileName_).absolutePath()).absoluteFilePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            error(key, QStringLiteral("%1 %2: %3").arg(name_(key), file.fileName(), file.errorString()));
            return std::nullopt;
        }
        return file.readAll();
    }

    // The PEM a key names: its file's, or inline.
    std::optional<QByteArray> pem(const std::optional<std::pair<YAML::Node, QString>> &file,
                                  const std::optional<std::pair<YAML::Node, QString>> &text)
    {
        // The file key wins when both are given. At least one of the two must be set, since text
        // is used without a check.
        return file ? fileContents(file->first, file->second) : text->second.toUtf8();
    }

    static QString name_(const YAML::Node &node) { return QString::fromStdString(node.Scalar()); }

private:
    QString fileName_;
};

// Each field holds the key node, kept for error positions, with its value; an unset field was not
// given. preferServerCiphers defaults to true.
struct TlsKeys {
    std::optional<std::pair<YAML::Node, QString>> cert, key, clientCa, certFile, keyFile, clientCaFile, clientAuth;
    std::optional<std::pair<YAML::Node, QStringList>> allowedSans, ciphers, curves;
    std::optional<std::pair<YAML::Node, QString>> minVersion, maxVersion;
    bool preferServerCiphers = true;
};

void readTlsKeys(Reader &reader, const YAML::Node &key, const YAML::Node &value, TlsKeys &tls)
{
    // Only gathers the values; buildTls checks them once the whole file is read.
    for (const auto &[name, item] : reader.entries(key, value, QStringLiteral("tls_server_config"))) {
        const std::string word = name.Scalar();
        auto text = [&](std::optional<std::pair<YAML::Node, QString>> &into) {
            const QString given = reader.text(name, item);
            // An empty or null value leaves the field unset, so "cert:" with nothing after it does
            // not turn TLS on.
            if (!given.isEmpty())
                into.emplace(name, given);
        };
        auto texts = [&](std::optional<std::pair<YAML::Node, QStringList>> &into) {
            // Lists are recorded even when empty or unreadable, so "cipher_suites: []" counts as
            // given.
            into.emplace(name, reader.texts(name, item));
        };
        if (word == "cert")
            text(tls.cert);
        else if (word == "key")
            text(tls.key);
        else if (word == "client_ca")
            text(tls.clientCa);
        else if (word == "cert_file")
            text(tls.certFile);
        else if (word == "key_file")
            text(tls.keyFile);
        else if (word == "client_ca_file")
            text(tls.clientCaFile);
        else if (word == "client_auth_type")
            text(tls.clientAuth);
        else if (word == "client_allowed_sans")
            texts(tls.allowedSans);
        else if (word == "cipher_suites")
            texts(tls.ciphers);
        else if (word == "curve_preferences")
            texts(tls.curves);
        else if (word == "min_version")
            text(tls.minVersion);
        else if (word == "max_version")
            text(tls.maxVersion);
        else if (word == "prefer_server_cipher_suites")
            tls.preferServerCiphers = reader.boolean(name, item, true);
        else
            reader.unknown(name, QStringLiteral("tls_server_config"));
    }
}

// The protocol Qt offers for a range of TLS versions; only ranges it can name are served.
std::optional<QSsl::SslProtocol> protocolFor(int minimum, int maximum)
{
    // Takes indices into tlsVersions with minimum no higher than maximum. Example: 2 to 3 gives
    // TlsV1_2OrLater and 1 to 1 gives TlsV1_1, while 0 to 2 gives nothing, as Qt has no such
    // range. The warnings about the deprecated TLS 1.0 and 1.1 values are silenced.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const std::array<QSsl::SslProtocol, 4> orLater{QSsl::TlsV1_0OrLater, QSsl::TlsV1_1OrLater, QSsl::TlsV1_2OrLater,
                                                   QSsl::TlsV1_3OrLater};
    const std::array<QSsl::SslProtocol, 4> only{QSsl::TlsV1_0, QSsl::TlsV1_1, QSsl::TlsV1_2, QSsl::TlsV1_3};
    QT_WARNING_POP
    if (maximum == 3)
        return orLater[size_t(minimum)];
    if (minimum == maximum)
        return only[size_t(minimum)];
    return std::nullopt;
}

// Builds the TLS side when the file turns TLS on (a certificate, key, client CA or client
// auth type given); otherwise the endpoint stays plain HTTP, as the exporters do.
void buildTls(Reader &reader, const YAML::Node &tlsKey, const TlsKeys &keys, WebConfig &config)
{
    // The defaults are TLS12 to TLS13. Version names are checked before TLS is known to be on, so
    // a bad name is reported even for plain HTTP.
    int minimum = 2;
    int maximum = 3;
    for (auto [given, into] : {std::pair{&keys.minVersion, &minimum}, std::pair{&keys.maxVersion, &maximum}}) {
        if (!*given)
            continue;
        const qsizetype index = tlsVersions.indexOf((*given)->second);
        if (index < 0)
            reader.error(
                (*given)->first,
                QStringLiteral("unknown TLS version: %1 (TLS10, TLS11, TLS12 or TLS13)").arg((*given)->second));
        else
            *into = int(index);
    }

    // Ciphers, curves, versions and allowed SANs alone do not turn TLS on.
    const bool enabled =
        keys.cert || keys.key || keys.clientCa || keys.certFile || keys.keyFile || keys.clientCaFile || keys.clientAuth;
    if (!enabled)
        return;
    // Missing parts are reported and building goes on, so later problems surface in the same run.
    if (!keys.cert && !keys.certFile)
        reader.error(tlsKey, QStringLiteral("tls_server_config: missing one of cert or cert_file"));
    if (!keys.key && !keys.keyFile)
        reader.error(tlsKey, QStringLiteral("tls_server_config: missing one of key or key_file"));

    // Starts from Qt's defaults, so everything the file leaves unset keeps them.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (keys.cert || keys.certFile) {
        // The error points at the file key when both are given, matching the choice pem makes.
        const YAML::Node &at = keys.certFile ? keys.certFile->first : keys.cert->first;
        if (const std::optional<QByteArray> pem = reader.pem(keys.certFile, keys.cert)) {
            const QList<QSslCertificate> chain = QSslCertificate::fromData(*pem, QSsl::Pem);
            if (chain.isEmpty())
                reader.error(at, QStringLiteral("%1 holds no PEM certificate").arg(Reader::name_(at)));
            else
                ssl.setLocalCertificateChain(chain);
        }
    }
    if (keys.key || keys.keyFile) {
        const YAML::Node &at = keys.keyFile ? keys.keyFile->first : keys.key->first;
        QString missing;
        const LibCrypto *crypto = LibCrypto::get(&missing);
        if (!crypto) {
            reader.error(at, QStringLiteral("%1: cannot read keys without OpenSSL: %2").arg(Reader::name_(at), missing));
        } else if (const std::optional<QByteArray> pem = reader.pem(keys.keyFile, keys.key)) {
            // The key is read with OpenSSL directly; the buffer is freed at once, as only the
            // parsed key is used after this.
            BIO *bio = crypto->newMemoryBuffer(pem->constData(), int(pem->size()));
            EVP_PKEY *key = crypto->readPrivateKey(bio, nullptr, noPassphrase, nullptr);
            crypto->freeBuffer(bio);
            // The certificate must be loaded first for this check; when none could be loaded, any
            // key that reads is accepted.
            const QSslCertificate certificate = ssl.localCertificate();
            const bool belongs =
                key && (certificate.isNull() ||
                        crypto->checkPrivateKey(static_cast<X509 *>(certificate.handle()), key) == 1);
            // Leave no failure behind for Qt's own later calls to read as theirs.
            crypto->clearErrors();
            if (!key) {
                reader.error(at, QStringLiteral("%1 holds no unencrypted PEM private key").arg(Reader::name_(at)));
            } else if (!belongs) {
                reader.error(at,
                             QStringLiteral("%1: the key does not belong to the certificate").arg(Reader::name_(at)));
                // Freed here only because Qt never got it; in the last branch Qt owns the key.
                crypto->freeKey(key);
            } else {
                // The key of any type OpenSSL reads is handed to Qt as it is, which then owns it.
                ssl.setPrivateKey(QSslKey(Qt::HANDLE(key), QSsl::PrivateKey));
            }
        }
    }

    using ClientAuth = WebConfig::ClientAuth;
    // RequireClientCert is accepted as another name for RequireAnyClientCert.
    const QHash<QString, ClientAuth> clientAuths{
        {QStringLiteral("NoClientCert"), ClientAuth::NoClientCert},
        {QStringLiteral("RequestClientCert"), ClientAuth::RequestClientCert},
        {QStringLiteral("RequireAnyClientCert"), ClientAuth::RequireAnyClientCert},
        {QStringLiteral("RequireClientCert"), ClientAuth::RequireAnyClientCert},
        {QStringLiteral("VerifyClientCertIfGiven"), ClientAuth::VerifyClientCertIfGiven},
        {QStringLiteral("RequireAndVerifyClientCert"), ClientAuth::RequireAndVerifyClientCert}};
    if (keys.clientAuth) {
        if (clientAuths.contains(keys.clientAuth->second))
            config.clientAuth = clientAuths.value(keys.clientAuth->second);
        else
            reader.error(keys.clientAuth->first,
                         QStringLiteral("invalid client_auth_type %1 (NoClientCert, RequestClientCert, "
                                        "RequireAnyClientCert, VerifyClientCertIfGiven or RequireAndVerifyClientCert)")
                             .arg(keys.clientAuth->second));
    }
    // The client CAs replace the trusted list, with an empty list when the PEM cannot be read or
    // holds no certificate, so no CA is trusted then and an error is recorded.
    if (keys.clientCa || keys.clientCaFile) {
        const YAML::Node &at = keys.clientCaFile ? keys.clientCaFile->first : keys.clientCa->first;
        QList<QSslCertificate> authorities;
        if (const std::optional<QByteArray> pem = reader.pem(keys.clientCaFile, keys.clientCa)) {
            authorities = QSslCertificate::fromData(*pem, QSsl::Pem);
            if (authorities.isEmpty())
                reader.error(at, QStringLiteral("%1 holds no PEM certificate").arg(Reader::name_(at)));
        }
        ssl.setCaCertificates(authorities);
        // Checked after client_auth_type has been applied, which is why that block comes first.
        if (config.clientAuth == ClientAuth::NoClientCert)
            reader.error(at, QStringLiteral("a client CA is given without a client_auth_type that asks for client "
                                            "certificates"));
    }
    if (keys.allowedSans)
        config.clientAllowedSans = keys.allowedSans->second;
    switch (config.clientAuth) {
    case ClientAuth::NoClientCert:
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        break;
    case ClientAuth::RequestClientCert:
        ssl.setPeerVerifyMode(QSslSocket::QueryPeer);
        break;
    // RequireAnyClientCert, VerifyClientCertIfGiven and RequireAndVerifyClientCert all verify
    // here; TlsServer lets the first two past some failures.
    default:
        // Which failures still let a client in is decided per connection.
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }

    // Blamed on min_version only when it was given. With max_version TLS11 alone, the default
    // minimum 2 is above 1 and protocolFor gives nothing, so the message reads "versions TLS12 to
    // TLS11". That branch is reached only when max_version was given, since a maximum of 3 always
    // names a protocol.
    if (minimum > maximum && keys.minVersion) {
        reader.error(keys.minVersion->first, QStringLiteral("min_version is above max_version"));
    } else if (const std::optional<QSsl::SslProtocol> protocol = protocolFor(minimum, maximum)) {
        ssl.setProtocol(*protocol);
    } else {
        reader.error(keys.maxVersion->first, QStringLiteral("versions %1 to %2 cannot be served: name one version, "
                                                            "or no max_version")
                                                 .arg(tlsVersions[minimum], tlsVersions[maximum]));
    }

    // Unknown names are errors; TLS 1.3 names are accepted but add nothing, so a list of only
    // those leaves Qt's default ciphers.
    if (keys.ciphers) {
        QStringList openssl;
        for (const QString &name : keys.ciphers->second) {
            const auto known = std::find_if(cipherNames.begin(), cipherNames.end(),
                                            [&](const NamePair &pair) { return name == QLatin1StringView(pair.name); });
            if (known == cipherNames.end())
                reader.error(keys.ciphers->first, QStringLiteral("unknown cipher: %1").arg(name));
            else if (known->openssl)
                openssl << QLatin1StringView(known->openssl);
        }
        if (!openssl.isEmpty()) {
            // Qt hands the TLS 1.3 suites over with the list: keep the defaults for them.
            QList<QSslCipher> ciphers;
            // The TLS 1.3 suites Qt supports are kept, since setting the list replaces them as
            // well.
            for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers())
                if (cipher.protocol() == QSsl::TlsV1_3)
                    ciphers << cipher;
            for (const QString &name : openssl)
                if (const QSslCipher cipher(name); !cipher.isNull())
                    ciphers << cipher;
            ssl.setCiphers(ciphers);
        }
    }
    // Only set when false, leaving Qt's default otherwise.
    if (!keys.preferServerCiphers)
        ssl.setSslOption(QSsl::SslOptionDisableServerCipherPreference, true);
    if (keys.curves) {
        QList<QSslEllipticCurve> curves;
        for (const QString &name : keys.curves->second) {
            const auto known = std::find_if(curveNames.begin(), curveNames.end(),
                                            [&](const NamePair &pair) { return name == QLatin1StringView(pair.name); });
            const QSslEllipticCurve curve = known == curveNames.end()
                                                ? QSslEllipticCurve()
                                                : QSslEllipticCurve::fromShortName(QLatin1StringView(known->openssl));
            // A curve with a known name that this OpenSSL build lacks is also reported as unknown.
            if (!curve.isValid())
                reader.error(keys.curves->first, QStringLiteral("unknown curve: %1").arg(name));
            else
                curves << curve;
        }
        if (!curves.isEmpty())
            ssl.setEllipticCurves(curves);
    }
    // Only reached with TLS on; otherwise config.tls is left as it was.
    config.tls = ssl;
}

// The form Go's bcrypt reads: $2a$, $2b$, $2x$ or $2y$, a cost of 04 to 31, salt and hash.
bool isBcryptHash(const QByteArray &hash)
{
    // Matches the form; the cost is checked after it, so "$2y$03$" with 53 valid characters is
    // still refused.
    static const QRegularExpression form(QStringLiteral("^\\$2[abxy]\\$(\\d\\d)\\$[./A-Za-z0-9]{53}$"));
    // Read as Latin-1; a character outside the class fails the match.
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(hash));
    return match.hasMatch() && match.captured(1).toInt() >= 4 && match.captured(1).toInt() <= 31;
}

} // namespace

// Failing to open or parse the file returns at once with one error and a default config; past
// that, every error is collected while reading goes on.
WebConfig::Result WebConfig::read(const QString &fileName)
{
    Result result;
    Reader reader(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.errors << QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return result;
    }
    YAML::Node root;
    try {
        root = YAML::Load(file.readAll().toStdString());
    } catch (const YAML::Exception &error) {
        // yaml-cpp counts lines from 0, hence the +1.
        result.errors << QStringLiteral("%1:%2: %3")
                             .arg(fileName)
                             .arg(error.mark.line + 1)
                             .arg(QString::fromStdString(error.msg));
        return result;
    }
    WebConfig &config = result.config;
    TlsKeys tls;
    YAML::Node tlsKey;
    // An empty document yields no entries, and TLS stays off. The empty key node has no mark, so
    // errors about the root point at the root itself.
    for (const auto &[name, value] : reader.entries(YAML::Node(), root, QStringLiteral("the file"))) {
        const std::string word = name.Scalar();
        if (word == "tls_server_config") {
            // Kept as the place for errors about missing cert or key. It stays null only when no
            // tls_server_config is given, and then TLS cannot be on.
            tlsKey = name;
            readTlsKeys(reader, name, value, tls);
        } else if (word == "http_server_config") {
            for (const auto &[key, item] : reader.entries(name, value, QStringLiteral("http_server_config"))) {
                if (key.Scalar() == "http2") {
                    // The endpoint speaks HTTP/1.1 only; the switch is read and has nothing to turn off.
                    reader.boolean(key, item, true);
                } else if (key.Scalar() == "headers") {
                    // For a header with a closed set, an empty value is refused; for an open one
                    // it is skipped without an error.
                    for (const auto &[header, text] : reader.entries(key, item, QStringLiteral("headers"))) {
                        const QString headerName = Reader::name_(header);
                        const QString headerValue = reader.text(header, text);
                        const auto allowed =
                            std::find_if(allowedHeaders.begin(), allowedHeaders.end(), [&](const AllowedHeader &a) {
                                return headerName == QLatin1StringView(a.name);
                            });
                        if (allowed == allowedHeaders.end())
                            reader.error(header, QStringLiteral("HTTP header %1 cannot be configured").arg(headerName));
                        else if (!allowed->values.isEmpty() && !allowed->values.contains(headerValue))
                            reader.error(header, QStringLiteral("%1 takes %2, not \"%3\"")
                                                     .arg(headerName, allowed->values.join(QStringLiteral(" or ")),
                                                          headerValue));
                        else if (!headerValue.isEmpty())
                            config.headers.append({headerName.toLatin1(), headerValue.toUtf8()});
                    }
                } else {
                    reader.unknown(key, QStringLiteral("http_server_config"));
                }
            }
        } else if (word == "basic_auth_users") {
            for (const auto &[user, hash] : reader.entries(name, value, QStringLiteral("basic_auth_users"))) {
                // A user with no value gives empty text, which fails the check and is reported; a
                // user given twice was already refused by entries.
                const QByteArray bcrypt = reader.text(user, hash).toLatin1();
                if (!isBcryptHash(bcrypt))
                    reader.error(user, QStringLiteral("user %1: the password is not a bcrypt hash "
                                                      "($2y$10$ and 53 characters)")
                                           .arg(Reader::name_(user)));
                else
                    config.users.insert(Reader::name_(user), bcrypt);
            }
        } else if (word == "rate_limit") {
            for (const auto &[key, item] : reader.entries(name, value, QStringLiteral("rate_limit"))) {
                if (key.Scalar() == "interval") {
                    // A bad duration is reported and stored as 0.
                    config.rateIntervalNs = reader.duration(key, item);
                } else if (key.Scalar() == "burst") {
                    bool isNumber = false;
                    // An empty value fails toInt and is reported, the same as text that is not a
                    // number.
                    config.rateBurst = reader.text(key, item).toInt(&isNumber);
                    if (!isNumber || config.rateBurst < 0)
                        reader.error(key, QStringLiteral("burst takes a whole number"));
                } else {
                    reader.unknown(key, QStringLiteral("rate_limit"));
                }
            }
        } else {
            reader.unknown(name, {});
        }
    }
    // Runs after the whole file is read, so where tls_server_config sits in the file does not
    // matter.
    buildTls(reader, tlsKey, tls, config);
    // The Reader's errors come after any added to result earlier.
    result.errors << reader.errors;
    return result;
}
