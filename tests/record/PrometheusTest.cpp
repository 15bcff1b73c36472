/*
 * Runs the built recorder with --listen on a port the system picks on the loopback, then reads
 * that port back from its "serving /metrics on" log line. The first test reads /metrics directly.
 * The second starts a real Prometheus that scrapes it and reads the sample counter through the
 * query API. The third does the same over TLS with basic auth, set up from a web config file, and
 * runs a second job with a wrong password beside the good one. The Prometheus tests are skipped
 * when no prometheus executable is on the PATH. In each test the sandbox is made first, then the
 * sampled server, then the recorder, whose INI file names the server's DSN.
 */
#include "OdbcSandbox.h"
#include "RealPrometheus.h"
#include "RecorderProcess.h"
#include "SampledServer.h"
#include "TestRegistry.h"
#include "WebFiles.h"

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
        // %1 is the slot name and is reused for its DataFile, %2 is the DSN, and %3 is the Delta
        // value.
        const QString slot = QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                                            "Statement=select 42 Answer\nInterval=1\nDelta=%3\nDataFile=%1.csv\n");
        recorder.writeConfig(slot.arg(QStringLiteral("plain"), server.dsn, QStringLiteral("no")) +
                             slot.arg(QStringLiteral("delta"), server.dsn, QStringLiteral("yes")));
        // Port 0 leaves the choice of port to the system, which is why the address has to be read
        // from the log.
        QVERIFY(recorder.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const QRegularExpression serving(QStringLiteral("serving /metrics on (127\\.0\\.0\\.1:\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(serving.match(recorder.log()).hasMatch(), qPrintable(recorder.log()), 10000);
        const QString url = QStringLiteral("http://") + serving.match(recorder.log()).captured(1);
        QNetworkAccessManager network;
        QByteArray metrics;
        // The label order slot, then server, is the order the recorder writes, and the byte
        // comparisons below depend on it.
        const QByteArray labels = "{slot=\"delta\",server=\"" + server.dsn.toUtf8() + "\"}";
        // The assignment inside the condition keeps the last body fetched, so the checks below
        // look at the same scrape that first showed the delta slot.
        QTRY_VERIFY_WITH_TIMEOUT(
            (metrics = httpGet(network, url + QStringLiteral("/metrics"))).contains("quintaro_sample_value" + labels),
            10000);
        // The plain slot reports the selected constant unchanged.
        QVERIFY2(metrics.contains("quintaro_sample_value{slot=\"plain\",server=\"" + server.dsn.toUtf8() + "\"} 42\n"),
                 metrics.constData());
        // With Delta=yes the value is the change between samples, and a constant result changes by
        // 0.
        QVERIFY2(metrics.contains("quintaro_sample_value" + labels + " 0\n"), metrics.constData());
        QVERIFY2(metrics.contains("quintaro_sample_failures_total" + labels + " 0\n"), metrics.constData());
        // Only the presence of the duration is checked, because its value varies from run to run.
        QVERIFY(metrics.contains("quintaro_sample_duration_seconds" + labels + " "));
        // httpGet returns an empty body both when no body is served and when nothing comes within
        // 5 s.
        QVERIFY(httpGet(network, url + QStringLiteral("/other")).isEmpty());
        QVERIFY(recorder.terminate(2000));
    }

    void prometheusReadsTheSampleCounter()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("prometheus")).isEmpty())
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

        // Only the scrape_configs list is given; RealPrometheus adds the global part.
        RealPrometheus prometheus(
            QStringLiteral("  - job_name: quintaro\n    static_configs:\n      - targets: ['%1']\n").arg(target));
        QVERIFY(prometheus.started());
        double samples = 0;
        QJsonObject metric;
        // Polls every 500 ms, up to 60 times (30 s), until the counter has reached 2. It keeps the
        // labels and value of the first series returned.
        for (int attempt = 0; attempt < 60 && samples < 2; ++attempt) {
            QTest::qWait(500);
            const auto series = prometheus.series(QStringLiteral("quintaro_samples_total{slot=\"tx\"}"));
            if (series.isEmpty())
                continue;
            metric = series.first().first;
            samples = series.first().second;
        }
        // On failure, the last 2000 bytes of Prometheus's output are shown.
        QVERIFY2(samples >= 2, prometheus.output().right(2000).constData());
        // server is the recorder's own label. job is added by Prometheus from job_name.
        QCOMPARE(metric.value(QStringLiteral("server")).toString(), server.dsn);
        QCOMPARE(metric.value(QStringLiteral("job")).toString(), QStringLiteral("quintaro"));
        QVERIFY(recorder.terminate(2000));
    }

    // The endpoint secured as a node_exporter is: Prometheus scrapes it over TLS, checking its
    // certificate, with basic auth; the same scrape with a wrong password is refused.
    void prometheusScrapesOverTlsWithBasicAuth()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("prometheus")).isEmpty())
            QSKIP("prometheus is not installed (scripts/install-deps installs it)");
        WebFiles files;
        QVERIFY2(files.ok(), qPrintable(files.error()));
        // The web config names the certificate and key, and one basic-auth user whose password is
        // stored only as a bcrypt hash with cost 10.
        const QString web = files.write(QStringLiteral("web.yml"),
                                        "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n"
                                        "basic_auth_users:\n  prometheus: " +
                                            WebFiles::bcrypt("scrape's secret", "$2y$", 10) + "\n");
        OdbcSandbox sandbox;
        SampledServer server(sandbox);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(QStringLiteral("[answer]\nServer=%1\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                                            "Statement=select 42 Answer\nInterval=1\nDataFile=answer.csv\n")
                                 .arg(server.dsn));
        QVERIFY(recorder.start(
            {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--web.config.file"), web}));
        // The log must report both TLS and exactly one user, which shows that the web config was
        // read.
        const QRegularExpression serving(
            QStringLiteral("serving /metrics on (127\\.0\\.0\\.1:\\d+) over TLS, basic auth for 1 user\\(s\\)"));
        QTRY_VERIFY2_WITH_TIMEOUT(serving.match(recorder.log()).hasMatch(), qPrintable(recorder.log()), 10000);
        const QString target = serving.match(recorder.log()).captured(1);

        // %1 is the job name, %2 the CA file used to check the certificate, %3 the password, and
        // %4 the target.
        const QString job = QStringLiteral("  - job_name: %1\n    scheme: https\n    tls_config:\n      ca_file: %2\n"
                                           "    basic_auth:\n      username: prometheus\n      password: \"%3\"\n"
                                           "    static_configs:\n      - targets: ['%4']\n");
        const QString ca = files.path(QStringLiteral("server.pem"));
        // Both jobs scrape the same target. Only the password differs.
        RealPrometheus prometheus(job.arg(QStringLiteral("secured"), ca, QStringLiteral("scrape's secret"), target) +
                              job.arg(QStringLiteral("wrong"), ca, QStringLiteral("guessed"), target));
        QVERIFY(prometheus.started());
        const QString answer = QStringLiteral("quintaro_sample_value{job=\"secured\",slot=\"answer\"}");
        const QString up = QStringLiteral("up{job=\"%1\"}");
        // value() is NaN until exactly one series exists, and NaN equals nothing, so this keeps
        // polling (up to 30 s) until the secured sample reads 42 and the wrong job's up reads 0.
        QTRY_VERIFY2_WITH_TIMEOUT(prometheus.value(answer) == 42 &&
                                      prometheus.value(up.arg(QStringLiteral("wrong"))) == 0,
                                  prometheus.output().right(2000).constData(), 30000);
        // up is 1 for a scrape that succeeded.
        QCOMPARE(prometheus.value(up.arg(QStringLiteral("secured"))), 1.0);
        // A scrape that is refused stores no sample series for that job.
        QVERIFY(prometheus.series(QStringLiteral("quintaro_sample_value{job=\"wrong\"}")).isEmpty());
        QVERIFY(recorder.terminate(2000));
        // The password is never logged, nor its hash.
        QVERIFY(!recorder.log().contains(QStringLiteral("secret")));
        // "$2y$" is the prefix passed to bcrypt above, so any logged hash would contain it.
        QVERIFY(!recorder.log().contains(QStringLiteral("$2y$")));
    }
};

QUINTARO_TEST(PrometheusTest)
#include "PrometheusTest.moc"
