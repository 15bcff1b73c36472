#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QStringList>
#include <optional>

// The file --web.config.file names: the YAML that Prometheus's exporters take for TLS, basic
// auth, response headers and a rate limit, so a site's node_exporter file serves here as it is.
// Unknown keys are errors, as the exporters' strict reading makes them.
struct WebConfig {
    // Which client certificates the TLS endpoint asks for and checks, by the names Go gives them.
    enum class ClientAuth {
        NoClientCert,
        RequestClientCert,
        RequireAnyClientCert,
        VerifyClientCertIfGiven,
        RequireAndVerifyClientCert
    };

    // Set when the file turns TLS on: certificate, key, protocols, ciphers, client CAs.
    std::optional<QSslConfiguration> tls;
    ClientAuth clientAuth = ClientAuth::NoClientCert;
    // Given: a client certificate must name one of these (DNS name, e-mail or IP address).
    std::optional<QStringList> clientAllowedSans;
    // User name to bcrypt hash; empty: no basic auth.
    QHash<QString, QByteArray> users;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A token bucket: one request every rateInterval, bursts of rateBurst; 0: no limit.
    qint64 rateIntervalNs = 0;
    int rateBurst = 0;

    struct Result;
    // Reads and checks the file: the certificate and key are loaded and must match, so a bad
    // one is found at start and not at the first scrape. Errors read "<file>:<line>: <reason>".
    static Result read(const QString &fileName);
};

struct WebConfig::Result {
    WebConfig config;
    QStringList errors;
    bool ok() const { return errors.isEmpty(); }
};
