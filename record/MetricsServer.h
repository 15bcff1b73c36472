#pragma once

#include "BasicAuth.h"
#include "SlotMetrics.h"
#include "WebConfig.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

// Serves GET /metrics in the Prometheus text format over Qt's HTTP server: plain, or as the
// web configuration file makes it (TLS, client certificates, basic auth, headers, rate limit).
class MetricsServer {
public:
    using Source = std::function<QList<SlotMetrics>()>;

    explicit MetricsServer(Source source, WebConfig web = {});
    ~MetricsServer();

    // "ADDRESS:PORT", an IPv6 address in brackets ("[::1]:9464"); port 0 takes a free one.
    // Returns the address and port listened on, or raises std::invalid_argument.
    QString listen(const QString &addressAndPort);

private:
    QHttpServerResponse respond(const QHttpServerRequest &request);
    bool takeToken();

    Source source_;
    WebConfig web_;
    BasicAuth auth_;
    QElapsedTimer sinceRefill_;
    double tokens_ = 0;
    std::unique_ptr<QHttpServer> server_;
};
