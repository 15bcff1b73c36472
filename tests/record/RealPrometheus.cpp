/*
 * Runs a real Prometheus as a child process. It gets a config file and a TSDB folder in a
 * temporary folder, a 1 s scrape and evaluation interval, and a loopback port found free
 * beforehand. It is then queried through its HTTP instant-query API. httpGet is the plain GET
 * helper used both here and by the tests. The destructor terminates the process and waits for it
 * for up to 5 s.
 */
#include "RealPrometheus.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

namespace {

// Listens on port 0 so that the system picks an unused port. The probe closes when it goes out of
// scope, which leaves the port for Prometheus to take.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

QByteArray httpGet(QNetworkAccessManager &network, const QString &url)
{
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    // Runs the event loop for up to 5 s while waiting, and returns an empty body if the reply has
    // not finished by then.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {};
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

RealPrometheus::RealPrometheus(const QString &scrapeConfigs)
{
    QFile config(folder_.filePath(QStringLiteral("prometheus.yml")));
    // If the config cannot be written, no process is started and started() returns false.
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\nscrape_configs:\n" + scrapeConfigs.toUtf8());
    config.close();
    port_ = freePort();
    // Merging the channels lets output() hold both standard output and standard error.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStandardPaths::findExecutable(QStringLiteral("prometheus")),
                   {QStringLiteral("--config.file=") + config.fileName(),
                    QStringLiteral("--storage.tsdb.path=") + folder_.filePath(QStringLiteral("data")),
                    QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port_)});
}

RealPrometheus::~RealPrometheus()
{
    process_.terminate();
    process_.waitForFinished(5000);
}

QList<std::pair<QJsonObject, double>> RealPrometheus::series(const QString &promql)
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(port_));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), promql);
    url.setQuery(parameters);
    // A missing or malformed level anywhere in data.result gives an empty array, so the result is
    // an empty list.
    const QJsonArray result = QJsonDocument::fromJson(httpGet(network_, url.toString()))
                                  .object()
                                  .value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("result"))
                                  .toArray();
    QList<std::pair<QJsonObject, double>> all;
    for (const QJsonValue &item : result)
        all.append({item.toObject().value(QStringLiteral("metric")).toObject(),
                    item.toObject().value(QStringLiteral("value")).toArray().at(1).toString().toDouble()});
    return all;
}

double RealPrometheus::value(const QString &promql)
{
    const auto all = series(promql);
    // Zero or several series both give NaN.
    return all.size() == 1 ? all.first().second : qQNaN();
}
