#include "OdbcSandbox.h"
#include "RecorderFleet.h"
#include "RecorderProcess.h"
#include "SampledServer.h"
#include "TestRegistry.h"

#include <QFile>
#include <QTest>
#include <memory>

using namespace RecorderFleet;

namespace {

qsizetype batchesOf(const SimServer &server, const QString &statement)
{
    return server.loggedBatches().count(statement);
}

// Every login reads its process id once.
qsizetype logins(const SimServer &server)
{
    return server.loggedBatches().filter(QStringLiteral("select @@spid SPID")).size();
}

QString value(int number)
{
    return QStringLiteral("select %1 V").arg(number);
}

} // namespace

// Slots of one server share its connections: counted at the server, while statements are
// slow, while a server is stopped and when it dies.
class SharedConnectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OdbcSandbox> sandbox_;

private slots:
    void initTestCase() { sandbox_ = std::make_unique<OdbcSandbox>(); }
    void cleanupTestCase() { sandbox_.reset(); }

    void slotsOfOneServerHoldItsConnections_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QString>("maxConnections");
        QTest::addColumn<int>("connections");
        QTest::newRow("five slots, one connection by default") << 5 << QString() << 1;
        QTest::newRow("five slots, at most three") << 5 << QStringLiteral("3") << 3;
        QTest::newRow("two slots, four allowed: never more than the slots") << 2 << QStringLiteral("4") << 2;
    }

    // However many slots, the server sees as many connections as it may, each logged in once,
    // and every slot samples on one of them.
    void slotsOfOneServerHoldItsConnections()
    {
        QFETCH(int, slotCount);
        QFETCH(QString, maxConnections);
        QFETCH(int, connections);
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        QString config;
        const QString more = maxConnections.isEmpty() ? QString() : QStringLiteral("MaxConnections=") + maxConnections;
        for (int slot = 1; slot <= slotCount; ++slot)
            config += section(QStringLiteral("s%1").arg(slot), server.dsn, value(slot), more);
        recorder.writeConfig(config);
        QVERIFY(recorder.start());
        for (int slot = 1; slot <= slotCount; ++slot)
            QVERIFY2(waitForLines(recorder, QStringLiteral("s%1.csv").arg(slot), 1), qPrintable(recorder.log()));

        QCOMPARE(connectionsTo(server.server.port()), connections);
        QCOMPARE(logins(server.server), connections);
        // One line per connection, each slot named on exactly one of them.
        QCOMPARE(recorder.logLines(QStringLiteral(" connected to ") + server.dsn), connections);
        for (int slot = 1; slot <= slotCount; ++slot)
            QCOMPARE(recorder.logLines(QStringLiteral("[s%1] ").arg(slot)) -
                         recorder.logLines(QStringLiteral("[s%1] started").arg(slot)),
                     1);
        for (int slot = 1; slot <= slotCount; ++slot)
            QVERIFY(recorder.fileLines(QStringLiteral("s%1.csv").arg(slot)).first().endsWith(
                QStringLiteral(",%1").arg(slot)));
        QVERIFY(recorder.terminate(2000));
    }

    // A statement slower than the interval makes the ticks of its server's slots that find
    // their statement still out be skipped and counted; the other server's slot keeps its pace.
    void slowStatementHoldsUpOnlyItsServer()
    {
        SampledServer slowServer(*sandbox_);
        SampledServer other(*sandbox_);
        QVERIFY(slowServer.server.isRunning() && other.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(section(QStringLiteral("slow"), slowServer.dsn,
                                     QStringLiteral("waitfor delay '00:00:02.5' select 1 V")) +
                             section(QStringLiteral("behind"), slowServer.dsn, value(2)) +
                             section(QStringLiteral("steady"), other.dsn, value(3)));
        QVERIFY(recorder.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        QVERIFY2(waitForLines(recorder, QStringLiteral("slow.csv"), 1), qPrintable(recorder.log()));
        const QByteArray metrics = scrape(recorder);
        QVERIFY2(counter(metrics, "quintaro_samples_skipped_total", QStringLiteral("slow")) >= 1, metrics.constData());
        QVERIFY2(counter(metrics, "quintaro_samples_skipped_total", QStringLiteral("behind")) >= 1,
                 metrics.constData());
        QCOMPARE(counter(metrics, "quintaro_samples_skipped_total", QStringLiteral("steady")), 0);
        QCOMPARE(counter(metrics, "quintaro_sample_failures_total", QStringLiteral("slow")), 0);
        // Two slow samples took at least five seconds; the steady slot sampled each second.
        QVERIFY2(recorder.fileLines(QStringLiteral("steady.csv")).size() >= 4, qPrintable(recorder.log()));
        // A slot skips a tick rather than sending a second statement behind its first.
        QVERIFY(recorder.terminate(2000));
        QCOMPARE(recorder.fileLines(QStringLiteral("slow.csv")).size(),
                 batchesOf(slowServer.server, QStringLiteral("/**/\nwaitfor delay '00:00:02.5' select 1 V")));
        QCOMPARE(recorder.logLines(QStringLiteral("[steady]")), 3);
    }

    // A server stopped with its connection open holds its own slots, which wait and say so
    // once each, and no other.
    void stoppedServerDelaysOnlyItsOwnSlots()
    {
        SampledServer stopped(*sandbox_);
        SampledServer steady(*sandbox_);
        QVERIFY(stopped.server.isRunning() && steady.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(section(QStringLiteral("held1"), stopped.dsn, value(1)) +
                             section(QStringLiteral("held2"), stopped.dsn, value(2)) +
                             section(QStringLiteral("free1"), steady.dsn, value(3)) +
                             section(QStringLiteral("free2"), steady.dsn, value(4)));
        QVERIFY(recorder.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        QVERIFY2(waitForLines(recorder, QStringLiteral("held2.csv"), 0), qPrintable(recorder.log()));

        stopped.server.pause();
        const qsizetype free1 = recorder.fileLines(QStringLiteral("free1.csv")).size();
        const qsizetype free2 = recorder.fileLines(QStringLiteral("free2.csv")).size();
        QTRY_VERIFY2_WITH_TIMEOUT(linesNaming(recorder, QStringLiteral("held2"), QStringLiteral("waiting for the server")) == 1,
                                  qPrintable(recorder.log()), 10000);
        QTest::qWait(3000);
        QByteArray metrics = scrape(recorder);
        stopped.server.resume();
        QVERIFY2(recorder.fileLines(QStringLiteral("free1.csv")).size() >= free1 + 3, qPrintable(recorder.log()));
        QVERIFY2(recorder.fileLines(QStringLiteral("free2.csv")).size() >= free2 + 3, qPrintable(recorder.log()));
        for (const QString &slot : {QStringLiteral("held1"), QStringLiteral("held2")})
            QVERIFY2(counter(metrics, "quintaro_samples_skipped_total", slot) >= 2, metrics.constData());
        for (const QString &slot : {QStringLiteral("free1"), QStringLiteral("free2")})
            QCOMPARE(counter(metrics, "quintaro_samples_skipped_total", slot), 0);

        const QString answers = QStringLiteral("the server answers again");
        QTRY_VERIFY2_WITH_TIMEOUT(linesNaming(recorder, QStringLiteral("held1"), answers) == 1 &&
                                      linesNaming(recorder, QStringLiteral("held2"), answers) == 1,
                                  qPrintable(recorder.log()), 10000);
        QVERIFY(recorder.terminate(2000));
        // Each said so once, on one line for both (in either order) as their answers came together.
        for (const QString &text : {QStringLiteral("waiting for the server"), answers}) {
            QVERIFY2(recorder.logLines(text) == 1, qPrintable(recorder.log()));
            QCOMPARE(linesNaming(recorder, QStringLiteral("held1"), text), 1);
            QCOMPARE(linesNaming(recorder, QStringLiteral("held2"), text), 1);
        }
        QCOMPARE(recorder.logLines(QStringLiteral("failed")), 0);
        QCOMPARE(connectionsTo(stopped.server.port()), 0);
    }

    // A killed server: one line for the lost connection naming its slots, one login once it is
    // back for all of them, and each slot samples again.
    void deadConnectionIsOpenedAgainOnceForAllItsSlots()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(section(QStringLiteral("a"), server.dsn, value(1)) +
                             section(QStringLiteral("b"), server.dsn, value(2)) +
                             section(QStringLiteral("c"), server.dsn, value(3)));
        QVERIFY(recorder.start());
        QVERIFY2(waitForLines(recorder, QStringLiteral("c.csv"), 0), qPrintable(recorder.log()));

        server.server.kill();
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[a] [b] [c] failed: ")) >= 1,
                                  qPrintable(recorder.log()), 10000);
        // Tries at 1 s and 3 s after the loss fail alike: no line for them.
        QTest::qWait(3500);
        QVERIFY2(recorder.logLines(QStringLiteral("failed: ")) <= 2, qPrintable(recorder.log()));
        const qsizetype lines = recorder.fileLines(QStringLiteral("a.csv")).size();
        QVERIFY(server.server.restart());
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[a] [b] [c] reconnected to ")) == 1,
                                  qPrintable(recorder.log()), 15000);
        QVERIFY2(waitForLines(recorder, QStringLiteral("a.csv"), lines), qPrintable(recorder.log()));
        for (const QString &slot : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            QTRY_COMPARE_WITH_TIMEOUT(linesNaming(recorder, slot, QStringLiteral("sampling again")), 1, 5000);
        QCOMPARE(connectionsTo(server.server.port()), 1);
        // The first login and the one after the restart.
        QCOMPARE(logins(server.server), 2);
        QVERIFY(recorder.terminate(2000));
        QCOMPARE(recorder.logLines(QStringLiteral("reconnected")), 1);
    }
};

QUINTARO_TEST(SharedConnectionTest)
#include "SharedConnectionTest.moc"
