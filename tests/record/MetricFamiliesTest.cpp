/*
 * Runs the recorder against a simulated server in an ODBC sandbox with four slots, then checks its
 * /metrics text directly and again as scraped by a real Prometheus. The recorder listens on a port
 * the system picks, and the test reads the bound address back from its log. That one address feeds
 * both the HTTP checks and the Prometheus scrape config. Series are read from Prometheus only
 * after /metrics already shows every engine line, and the recorder is terminated before labels are
 * compared.
 */
#include "OdbcSandbox.h"
#include "RealPrometheus.h"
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
#include <QTemporaryDir>
#include <QTest>

// Metric families of the user's naming and labelled series, end to end: the recorder's
// /metrics on the simulated server's rows, as the real Prometheus takes them.
class MetricFamiliesTest : public QObject {
    Q_OBJECT

private slots:
    void prometheusTakesLabelledFamilies()
    {
        // Prometheus must be found on the PATH; without it the test is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("prometheus")).isEmpty())
            QSKIP("prometheus is not installed (scripts/install-deps installs it)");
        OdbcSandbox sandbox;
        SampledServer server(sandbox);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        // Slot template: %1 names the section and prefixes the data file, %2 is the DSN, %3 the
        // statement, %4 a data file suffix and %5 extra keys; for "cpu" with "-{EngineNumber}" the
        // file is "cpu-{EngineNumber}.csv".
        const QString slot = QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\nInterval=1\n"
                                            "Statement=%3\nDataFile=%1%4.csv\n%5\n");
        const QString engines = QStringLiteral("Labels=EngineNumber\nMetric=ase_engine_seconds\nType=counter\n"
                                               "Help=Engine time \\ by \"kind\"\n");
        // "odd" feeds label values with path parts, an empty string, a quote and backslash,
        // non-ASCII text and "..", and "plain" sets no metric, so it falls into the default
        // quintaro_sample_value family.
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
        // The assignment inside the condition keeps the last body fetched; four lines means two
        // slots times engines 0 and 1.
        QTRY_VERIFY_WITH_TIMEOUT((metrics = httpGet(network, QStringLiteral("http://") + target + QStringLiteral("/metrics")))
                                         .count("ase_engine_seconds{") == 4,
                                 10000);
        // The shared family must carry exactly one TYPE line even though two slots feed it.
        QCOMPARE(metrics.count("# TYPE ase_engine_seconds counter\n"), 1);
        QVERIFY2(metrics.contains("# HELP ase_engine_seconds Engine time \\\\ by \"kind\"\n"), metrics.constData());

        RealPrometheus prometheus(
            QStringLiteral("  - job_name: quintaro\n    static_configs:\n      - targets: ['%1']\n").arg(target));
        QVERIFY(prometheus.started());
        QList<std::pair<QJsonObject, double>> engineSeries;
        QList<std::pair<QJsonObject, double>> oddSeries;
        // Polls every 500 ms for up to 60 tries, about 30 s, until all four engine series and five
        // odd series have arrived.
        for (int attempt = 0; attempt < 60 && (engineSeries.size() < 4 || oddSeries.size() < 5); ++attempt) {
            QTest::qWait(500);
            engineSeries = prometheus.series(QStringLiteral("ase_engine_seconds"));
            oddSeries = prometheus.series(QStringLiteral("odd:value"));
        }
        // The tail of Prometheus's output serves as the failure message.
        const QByteArray output = prometheus.output().right(2000);
        // up equal to 1 means Prometheus scraped the target without error.
        QCOMPARE(prometheus.value(QStringLiteral("up{job=\"quintaro\"}")), 1.0);
        QVERIFY2(prometheus.value(QStringLiteral("quintaro_sample_value{slot=\"plain\"}")) == 42, output.constData());
        QVERIFY(recorder.terminate(2000));

        // Joins slot and engine as "slot/engine" and sorts them, so the order Prometheus returns
        // series in does not matter.
        QStringList engineLabels;
        for (const auto &[labels, value] : engineSeries)
            engineLabels << labels.value(QStringLiteral("slot")).toString() + u'/' +
                                labels.value(QStringLiteral("EngineNumber")).toString();
        engineLabels.sort();
        QCOMPARE(engineLabels, (QStringList{"cpu/0", "cpu/1", "user/0", "user/1"}));
        QStringList oddLabels;
        for (const auto &[labels, value] : oddSeries)
            oddLabels << labels.value(QStringLiteral("K")).toString() + u'=' + QString::number(value);
        oddLabels.sort();
        // An empty label value is, to Prometheus, no label.
        QCOMPARE(oddLabels, (QStringList{"../../etc/x=1", "..=5", "=2", "a\"b\\c=3", "Ünï=4"}));
    }
};

QUINTARO_TEST(MetricFamiliesTest)
#include "MetricFamiliesTest.moc"
