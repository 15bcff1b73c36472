#pragma once

#include "BasicAuth.h"
#include "HttpConnection.h"
#include "SlotMetrics.h"
#include "WebConfig.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;

// Serves GET /metrics in the Prometheus text format over HTTP/1.1: plain, or as the web
// configuration file makes it (TLS, client certificates, basic auth, headers, rate limit).
class MetricsServer {
public:
    using Source = std::function<QList<SlotMetrics>()>;

    explicit MetricsServer(Source source, WebConfig web = {}, HttpConnection::Limits limits = {});
    ~MetricsServer();

    // "ADDRESS:PORT", an IPv6 address in brackets ("[::1]:9464"); port 0 takes a free one.
    // Returns the address and port listened on, or raises std::invalid_argument.
    QString listen(const QString &addressAndPort);

    // At most this many clients are served at once: one more lets go of the oldest waiting.
    static constexpr qsizetype maxConnections = 256;

private:
    HttpAnswer respond(const HttpRequest &request);
    bool takeToken();
    void take();

    Source source_;
    WebConfig web_;
    HttpConnection::Limits limits_;
    BasicAuth auth_;
    QElapsedTimer sinceRefill_;
    double tokens_ = 0;
    QList<HttpConnection *> connections_; // oldest first
    // Last: the connections, its children, go before the list they are kept in.
    std::unique_ptr<QTcpServer> listener_;
};
