#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>

// The body of a GET, or empty when none came within 5 s.
QByteArray httpGet(QNetworkAccessManager &network, const QString &url);

// The real Prometheus, on a scrape configuration of its own, asked through its query API.
class RealPrometheus {
public:
    // scrapeConfigs: the list under `scrape_configs:`, indented as YAML wants it.
    explicit RealPrometheus(const QString &scrapeConfigs);
    ~RealPrometheus();
    RealPrometheus(const RealPrometheus &) = delete;
    RealPrometheus &operator=(const RealPrometheus &) = delete;

    bool started() { return process_.waitForStarted(5000); }
    // Everything Prometheus has printed so far.
    QByteArray output() { return output_ += process_.readAll(); }

    // The series an instant query returns, each with its labels and value.
    QList<std::pair<QJsonObject, double>> series(const QString &promql);
    // The value of a query that returns one series; NaN until it does.
    double value(const QString &promql);

private:
    QTemporaryDir folder_;
    QProcess process_;
    QNetworkAccessManager network_;
    quint16 port_ = 0;
    QByteArray output_;
};
