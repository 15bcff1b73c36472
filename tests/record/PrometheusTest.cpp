#include "OdbcSandbox.h"
#include "RecorderProcess.h"
#include "SampledServer.h"
#include "TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The query API's answer for an instant query, as the JSON Prometheus returns.
QJsonObject query(QNetworkAccessManager &network, quint16 port, const QString &promql)
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(port));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), promql);
    url.setQuery(parameters);
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {};
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

QByteArray get(QNetworkAccessManager &network, const QString &url)
{
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {};
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

// The real Prometheus on the loopback, scraping one target every second into a store of its own.
class ScrapingPrometheus {
public:
    explicit ScrapingPrometheus(const QString &executable) : executable_(executable)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~ScrapingPrometheus() { stop(); }

    bool start(const QString &target)
    {
        QFile config(folder_.filePath(QStringLiteral("prometheus.yml")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                    "scrape_configs:\n  - job_name: quintaro\n    static_configs:\n"
                                    "      - targets: ['%1']\n")
                         .arg(target)
                         .toUtf8());
        config.close();
        port_ = freePort();
        process_.start(executable_, {QStringLiteral("--config.file=") + config.fileName(),
                                     QStringLiteral("--storage.tsdb.path=") + folder_.filePath(QStringLiteral("data")),
                                     QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port_)});
        return process_.waitForStarted(5000);
    }

    // The series an instant query returns.
    QJsonArray series(QNetworkAccessManager &network, const QString &promql)
    {
        return query(network, port_, promql).value(QStringLiteral("data")).toObject().value(QStringLiteral("result")).toArray();
    }

    // Its output, for a failure's message.
    QByteArray stop()
    {
        output_ += process_.readAll();
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
        return output_;
    }

private:
    QString executable_;
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
    QByteArray output_;
};

namespace {
} // namespace

// The real Prometheus scrapes the recorder on the loopback, and a sampled counter is read back
// through its query API.
class PrometheusTest : public QObject {
    Q_OBJECT

private slots:
    // /metrics as the recorder serves it: the value itself, or with Delta=yes its change.
    void metricsFollowTheSamples()
    {
        OdbcSandbox sandbox;
        SampledServer server(sandbox);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        const QString slot = QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                                            "Statement=select 42 Answer\nInterval=1\nDelta=%3\nDataFile=%1.csv\n");
        recorder.writeConfig(slot.arg(QStringLiteral("plain"), server.dsn, QStringLiteral("no")) +
                             slot.arg(QStringLiteral("delta"), server.dsn, QStringLiteral("yes")));
        QVERIFY(recorder.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const QRegularExpression serving(QStringLiteral("serving /metrics on (127\\.0\\.0\\.1:\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(serving.match(recorder.log()).hasMatch(), qPrintable(recorder.log()), 10000);
        const QString url = QStringLiteral("http://") + serving.match(recorder.log()).captured(1);
        QNetworkAccessManager network;
        QByteArray metrics;
        const QByteArray labels = "{slot=\"delta\",server=\"" + server.dsn.toUtf8() + "\"}";
        QTRY_VERIFY_WITH_TIMEOUT(
            (metrics = get(network, url + QStringLiteral("/metrics"))).contains("quintaro_sample_value" + labels),
            10000);
        QVERIFY2(metrics.contains("quintaro_sample_value{slot=\"plain\",server=\"" + server.dsn.toUtf8() + "\"} 42\n"),
                 metrics.constData());
        QVERIFY2(metrics.contains("quintaro_sample_value" + labels + " 0\n"), metrics.constData());
        QVERIFY2(metrics.contains("quintaro_sample_failures_total" + labels + " 0\n"), metrics.constData());
        QVERIFY(metrics.contains("quintaro_sample_duration_seconds" + labels + " "));
        QVERIFY(get(network, url + QStringLiteral("/other")).isEmpty());
        QVERIFY(recorder.terminate(2000));
    }

    void prometheusReadsTheSampleCounter()
    {
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        if (prometheus.isEmpty())
            QSKIP("prometheus is not installed (scripts/install-deps installs it)");
        OdbcSandbox sandbox;
        SampledServer server(sandbox);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(
            QStringLiteral("[tx]\nServer=%1\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                           "Statement=select Transactions from master..monState\nInterval=1\nDataFile=tx.csv\n")
                .arg(server.dsn));
        QVERIFY(recorder.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const QRegularExpression serving(QStringLiteral("serving /metrics on (127\\.0\\.0\\.1:\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(serving.match(recorder.log()).hasMatch(), qPrintable(recorder.log()), 10000);
        const QString target = serving.match(recorder.log()).captured(1);

        ScrapingPrometheus scraping(prometheus);
        QVERIFY(scraping.start(target));

        QNetworkAccessManager network;
        double samples = 0;
        QJsonObject metric;
        for (int attempt = 0; attempt < 60 && samples < 2; ++attempt) {
            QTest::qWait(500);
            const QJsonArray result = scraping.series(network, QStringLiteral("quintaro_samples_total{slot=\"tx\"}"));
            if (result.isEmpty())
                continue;
            metric = result.first().toObject().value(QStringLiteral("metric")).toObject();
            samples = result.first().toObject().value(QStringLiteral("value")).toArray().at(1).toString().toDouble();
        }
        const QByteArray output = scraping.stop();
        QVERIFY2(samples >= 2, output.right(2000).constData());
        QCOMPARE(metric.value(QStringLiteral("server")).toString(), server.dsn);
        QCOMPARE(metric.value(QStringLiteral("job")).toString(), QStringLiteral("quintaro"));
        QVERIFY(recorder.terminate(2000));
    }

    // Families of the user's naming, shared by two slots, with labels from the rows and label
    // values no one would choose: Prometheus takes the scrape whole (up is 1) and every series
    // comes back with its labels as the server sent them.
    void prometheusTakesLabelledFamilies()
    {
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        if (prometheus.isEmpty())
            QSKIP("prometheus is not installed (scripts/install-deps installs it)");
        OdbcSandbox sandbox;
        SampledServer server(sandbox);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        const QString slot = QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\nInterval=1\n"
                                            "Statement=%3\nDataFile=%1%4.csv\n%5\n");
        const QString engines = QStringLiteral("Labels=EngineNumber\nMetric=ase_engine_seconds\nType=counter\n"
                                               "Help=Engine time \\ by \"kind\"\n");
        recorder.writeConfig(
            slot.arg(QStringLiteral("cpu"), server.dsn, QStringLiteral("select EngineNumber, CPUTime from master..monEngine"),
                     QStringLiteral("-{EngineNumber}"), engines) +
            slot.arg(QStringLiteral("user"), server.dsn,
                     QStringLiteral("select UserCPUTime, EngineNumber from master..monEngine"),
                     QStringLiteral("-{EngineNumber}"), engines + QStringLiteral("Value=UserCPUTime\n")) +
            slot.arg(QStringLiteral("odd"), server.dsn,
                     QStringLiteral("select '../../etc/x' as K, 1 as V union all select '', 2 union all "
                                    "select 'a\"b\\c', 3 union all select 'Ünï', 4 union all select '..', 5"),
                     QStringLiteral("-{K}"), QStringLiteral("Labels=K\nMetric=odd:value")) +
            slot.arg(QStringLiteral("plain"), server.dsn, QStringLiteral("select 42 Answer"), QString(), QString()));
        QVERIFY(recorder.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const QRegularExpression serving(QStringLiteral("serving /metrics on (127\\.0\\.0\\.1:\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(serving.match(recorder.log()).hasMatch(), qPrintable(recorder.log()), 10000);
        const QString target = serving.match(recorder.log()).captured(1);

        QNetworkAccessManager network;
        QByteArray metrics;
        QTRY_VERIFY_WITH_TIMEOUT((metrics = get(network, QStringLiteral("http://") + target + QStringLiteral("/metrics")))
                                         .count("ase_engine_seconds{") == 4,
                                 10000);
        QCOMPARE(metrics.count("# TYPE ase_engine_seconds counter\n"), 1);
        QVERIFY2(metrics.contains("# HELP ase_engine_seconds Engine time \\\\ by \"kind\"\n"), metrics.constData());

        ScrapingPrometheus scraping(prometheus);
        QVERIFY(scraping.start(target));
        QJsonArray engineSeries;
        QJsonArray oddSeries;
        for (int attempt = 0; attempt < 60 && (engineSeries.size() < 4 || oddSeries.size() < 5); ++attempt) {
            QTest::qWait(500);
            engineSeries = scraping.series(network, QStringLiteral("ase_engine_seconds"));
            oddSeries = scraping.series(network, QStringLiteral("odd:value"));
        }
        const QJsonArray up = scraping.series(network, QStringLiteral("up{job=\"quintaro\"}"));
        const QJsonArray plain = scraping.series(network, QStringLiteral("quintaro_sample_value{slot=\"plain\"}"));
        const QByteArray output = scraping.stop();
        QVERIFY(recorder.terminate(2000));

        QCOMPARE(up.size(), 1);
        QCOMPARE(up[0].toObject().value(QStringLiteral("value")).toArray().at(1).toString(), QStringLiteral("1"));
        QStringList engineLabels;
        for (const QJsonValue &series : engineSeries) {
            const QJsonObject labels = series.toObject().value(QStringLiteral("metric")).toObject();
            engineLabels << labels.value(QStringLiteral("slot")).toString() + u'/' +
                                labels.value(QStringLiteral("EngineNumber")).toString();
        }
        engineLabels.sort();
        QCOMPARE(engineLabels, (QStringList{"cpu/0", "cpu/1", "user/0", "user/1"}));
        QStringList oddLabels;
        for (const QJsonValue &series : oddSeries) {
            const QJsonObject object = series.toObject();
            oddLabels << object.value(QStringLiteral("metric")).toObject().value(QStringLiteral("K")).toString() +
                             u'=' + object.value(QStringLiteral("value")).toArray().at(1).toString();
        }
        oddLabels.sort();
        // An empty label value is, to Prometheus, no label.
        QCOMPARE(oddLabels, (QStringList{"../../etc/x=1", "..=5", "=2", "a\"b\\c=3", "Ünï=4"}));
        QCOMPARE(plain.size(), 1);
        QVERIFY2(plain[0].toObject().value(QStringLiteral("value")).toArray().at(1).toString() == QStringLiteral("42"),
                 output.right(2000).constData());
    }
};

QUINTARO_TEST(PrometheusTest)
#include "PrometheusTest.moc"
