/*
 * Runs a recorder process against simulated servers in an ODBC sandbox and checks what a SIGHUP
 * reload of its INI file does: slots kept untouched, slots stopped or started, a rejected file, a
 * changed password file, and connection counts that follow MaxConnections. Each test writes the
 * INI through RecorderProcess, starts the recorder, and waits for CSV lines. It then rewrites the
 * INI, sends SIGHUP, and judges the result from the recorder's log, its output files, and the
 * batches and connections the server saw. The sandbox lives for the whole class, and each test
 * makes its own server and recorder on it.
 */
#include "OdbcSandbox.h"
#include "RecorderFleet.h"
#include "RecorderProcess.h"
#include "Regional.h"
#include "SampledServer.h"
#include "TestRegistry.h"

#include <QFile>
#include <QTest>
#include <csignal>
#include <memory>

using namespace RecorderFleet;

namespace {

// A statement whose one column V holds the number; for example, value(11) gives "select 11 V", so
// each CSV line of that slot ends in ",11".
QString value(int number)
{
    return QStringLiteral("select %1 V").arg(number);
}

qsizetype samplesOf(const SimServer &server, int number)
{
    return server.loggedBatches().count(QStringLiteral("/**/\n") + value(number));
}

} // namespace

// SIGHUP reads the INI file again while the recorder runs.
class ReloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OdbcSandbox> sandbox_;

private slots:
    // One sandbox for every test; it is reset only after the last test, so it outlives each
    // SampledServer built on it.
    void initTestCase() { sandbox_ = std::make_unique<OdbcSandbox>(); }
    void cleanupTestCase() { sandbox_.reset(); }

    // A slot whose section is the same goes on as if nothing happened: no line lost or
    // written twice, no pause, the same connection. A changed one is stopped and started
    // anew, a removed one stopped, a new one started.
    void unchangedSlotsGoOnAndTheOthersFollowTheFile()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        // All three slots use one DSN, so they share the server's connection, which is checked
        // below to stay at one.
        recorder.writeConfig(section(QStringLiteral("keep"), server.dsn, value(11)) +
                             section(QStringLiteral("change"), server.dsn, value(12)) +
                             section(QStringLiteral("gone"), server.dsn, value(13)));
        QVERIFY(recorder.start());
        QVERIFY2(waitForLines(recorder, QStringLiteral("gone.csv"), 1), qPrintable(recorder.log()));

        // The kept section moves down a line and gets a comment: still the same slot.
        recorder.writeConfig(section(QStringLiteral("new"), server.dsn, value(14)) + QStringLiteral("; kept\n") +
                             section(QStringLiteral("keep"), server.dsn, value(11)) +
                             section(QStringLiteral("change"), server.dsn, value(15)));
        // Expected tally: keep is kept; gone and change are stopped; change and new are started,
        // giving 1 kept, 2 stopped, 2 started.
        recorder.send(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("reloaded: 1 slot(s) kept, 2 stopped, 2 started")) == 1,
                                  qPrintable(recorder.log()), 10000);
        // Taken once the reload is logged; gone.csv must not grow after this.
        const qsizetype gone = recorder.fileLines(QStringLiteral("gone.csv")).size();
        QVERIFY2(waitForLines(recorder, QStringLiteral("new.csv"), 1), qPrintable(recorder.log()));
        QVERIFY2(waitForLines(recorder, QStringLiteral("keep.csv"), recorder.fileLines(QStringLiteral("keep.csv")).size()),
                 qPrintable(recorder.log()));
        QCOMPARE(recorder.fileLines(QStringLiteral("gone.csv")).size(), gone);
        // One connection for them all, never opened again.
        QCOMPARE(connectionsTo(server.server.port()), 1);
        QCOMPARE(server.server.loggedBatches().filter(QStringLiteral("select @@spid SPID")).size(), 1);
        QCOMPARE(recorder.logLines(QStringLiteral("[keep] stopped")), 0);
        QCOMPARE(recorder.logLines(QStringLiteral("[gone] stopped")), 1);
        QCOMPARE(recorder.logLines(QStringLiteral("[change] stopped")), 1);
        QCOMPARE(recorder.logLines(QStringLiteral("[new] connected to ")), 1);
        // The recorder is stopped first, so the files read below are final and can be matched
        // against the server's counts.
        QVERIFY(recorder.terminate(2000));

        // The old statement's values, then the new one's, after one header.
        const QStringList changed = recorder.fileLines(QStringLiteral("change.csv"));
        QVERIFY(changed.first().endsWith(QStringLiteral(",12")) && changed.last().endsWith(QStringLiteral(",15")));
        // Each statement's lines equal its runs at the server, so the restart of change neither
        // lost nor doubled a sample.
        QCOMPARE(changed.filter(QStringLiteral(",12")).size(), samplesOf(server.server, 12));
        QCOMPARE(changed.filter(QStringLiteral(",15")).size(), samplesOf(server.server, 15));

        const QStringList kept = recorder.fileLines(QStringLiteral("keep.csv"));
        // Same check for the kept slot: every run of "select 11 V" gave exactly one line.
        QCOMPARE(kept.size(), samplesOf(server.server, 11));
        const Regional regional(u'/', u':', QStringLiteral("HH:mm:ss"), u'.');
        QDateTime previous;
        for (const QString &line : kept) {
            // The first comma-separated field of each line is its time stamp, read in the regional
            // format built above.
            const std::optional<QDateTime> time = regional.parseTimeLine(line.section(u',', 0, 0));
            QVERIFY2(time, qPrintable(line));
            // Every second's sample, at its second: the reload left no hole in the pace.
            QVERIFY2(!previous.isValid() || (previous <= *time && previous.secsTo(*time) <= 2),
                     qPrintable(kept.join(u'\n')));
            previous = *time;
        }
    }

    // A file with a bad line changes nothing and says why, line by line as --check does; once
    // mended, the next SIGHUP takes it.
    void badFileKeepsTheRunningSlots()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        const QString good = section(QStringLiteral("a"), server.dsn, value(1));
        recorder.writeConfig(good);
        QVERIFY(recorder.start());
        // The recorder must be running on the good file before it is replaced with a bad one.
        QVERIFY2(waitForLines(recorder, QStringLiteral("a.csv"), 0), qPrintable(recorder.log()));

        // Each section gets one setting the checker rejects, so --check below must report exactly
        // two error lines.
        recorder.writeConfig(section(QStringLiteral("a"), server.dsn, value(1), QStringLiteral("Intervall=5")) +
                             section(QStringLiteral("b"), server.dsn, value(2), QStringLiteral("MaxConnections=0")));
        RecorderProcess checker;
        // A second process checks the same file and must exit with 1; its log then holds one line
        // per error.
        QCOMPARE(checker.runToEnd({QStringLiteral("--check"), recorder.path(QStringLiteral("record.ini"))}), 1);
        const QStringList errors = checker.log().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(errors.size(), 2);
        recorder.send(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("the running configuration is kept")) == 1,
                                  qPrintable(recorder.log()), 10000);
        // The reload must log each of the checker's error lines verbatim.
        for (const QString &error : errors)
            QVERIFY2(recorder.log().split(u'\n').contains(error), qPrintable(error + u'\n' + recorder.log()));
        const qsizetype lines = recorder.fileLines(QStringLiteral("a.csv")).size();
        // a.csv keeps growing after the rejected reload, and b is never started.
        QVERIFY2(waitForLines(recorder, QStringLiteral("a.csv"), lines + 1), qPrintable(recorder.log()));
        QVERIFY(!QFile::exists(recorder.path(QStringLiteral("b.csv"))));

        // Section a is the same as before, so it is kept; only b is new.
        recorder.writeConfig(good + section(QStringLiteral("b"), server.dsn, value(2)));
        recorder.send(SIGHUP);
        QVERIFY2(waitForLines(recorder, QStringLiteral("b.csv"), 0), qPrintable(recorder.log()));
        QVERIFY(recorder.terminate(2000));
        // Once in total: from terminate, not from either reload.
        QCOMPARE(recorder.logLines(QStringLiteral("[a] stopped")), 1);
    }

    // A password file that now holds the right password is read again, and the slots log in
    // with it rather than with the connection they had.
    void changedPasswordLogsInAgain()
    {
        SampledServer server(*sandbox_, SimServer::Options::of(SimServer::Persona::Ase, QStringLiteral("secret")));
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        // Truncates the "pw" file in the recorder's folder and writes the password plus a newline;
        // returns false if opening or writing fails.
        const auto writePassword = [&recorder](const QByteArray &password) {
            QFile file(recorder.path(QStringLiteral("pw")));
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(password + '\n') > 0;
        };
        QVERIFY(writePassword("wrong"));
        recorder.writeConfig(section(QStringLiteral("a"), server.dsn, value(1)) +
                             section(QStringLiteral("b"), server.dsn, value(2)));
        QVERIFY(recorder.start());
        // Both slots share one connection, so one "failed" line names them both.
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[a] [b] failed: ")) == 1, qPrintable(recorder.log()),
                                  10000);
        QVERIFY(writePassword("secret"));
        // The INI text is unchanged; only the password file differs, and it is read again on
        // SIGHUP.
        recorder.send(SIGHUP);
        QVERIFY2(waitForLines(recorder, QStringLiteral("a.csv"), 0), qPrintable(recorder.log()));
        QVERIFY2(waitForLines(recorder, QStringLiteral("b.csv"), 0), qPrintable(recorder.log()));
        // Both slots log in on a single shared connection.
        QCOMPARE(connectionsTo(server.server.port()), 1);
        QVERIFY(recorder.terminate(2000));
    }

    // A server's slots that now agree on more connections get them.
    void connectionsFollowMaxConnections()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(section(QStringLiteral("a"), server.dsn, value(1)) +
                             section(QStringLiteral("b"), server.dsn, value(2)));
        QVERIFY(recorder.start());
        QVERIFY2(waitForLines(recorder, QStringLiteral("b.csv"), 0), qPrintable(recorder.log()));
        // Without MaxConnections, two slots of one server hold one connection.
        QCOMPARE(connectionsTo(server.server.port()), 1);

        const QString two = QStringLiteral("MaxConnections=2");
        // Both sections change, so neither slot is kept: the reload must report 0 kept, 2 stopped,
        // 2 started.
        recorder.writeConfig(section(QStringLiteral("a"), server.dsn, value(1), two) +
                             section(QStringLiteral("b"), server.dsn, value(2), two));
        recorder.send(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("reloaded: 0 slot(s) kept, 2 stopped, 2 started")) == 1,
                                  qPrintable(recorder.log()), 10000);
        const qsizetype lines = recorder.fileLines(QStringLiteral("b.csv")).size();
        QVERIFY2(waitForLines(recorder, QStringLiteral("b.csv"), lines), qPrintable(recorder.log()));
        // Polled for up to five seconds, because the second connection may open after the slots
        // restart.
        QTRY_COMPARE_WITH_TIMEOUT(connectionsTo(server.server.port()), 2, 5000);
        QVERIFY(recorder.terminate(2000));
    }
};

QUINTARO_TEST(ReloadTest)
#include "ReloadTest.moc"
