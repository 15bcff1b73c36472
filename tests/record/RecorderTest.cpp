/*
 * Runs the built recorder against sampled servers and checks what it writes and logs: the window's
 * file format across restarts and log rotation, retries against dead, stopped and refusing servers
 * that keep the other slots sampling, one file per labelled series, and --check on bad and good
 * INI files. One OdbcSandbox serves every test function. It is made in initTestCase, before any
 * SampledServer, and released in cleanupTestCase. Data lines are counted with
 * RecorderProcess::fileLines, and the server's log of batches is the count that every file is
 * checked against.
 */
#include "ContextUnderTest.h"
#include "OdbcSandbox.h"
#include "PerformanceDataLoader.h"
#include "RecorderFleet.h"
#include "RecorderProcess.h"
#include "Regional.h"
#include "SampledServer.h"
#include "TestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <memory>

namespace {

// The same text is used in each section and to count the batches the server logged, so the two
// counts refer to the same statement.
const QString statement = QStringLiteral("select Transactions from master..monState");

// Like RecorderFleet::section, but always with the statement above.
QString section(const QString &name, const QString &dsn, const QString &more = {})
{
    return QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\nDatabase=master\n"
                          "Statement=%3\nInterval=1\nDataFile=%1.csv\n%4\n")
        .arg(name, dsn, statement, more);
}

using RecorderFleet::waitForLines;

} // namespace

class RecorderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OdbcSandbox> sandbox_;

private slots:
    void initTestCase()
    {
        sandbox_ = std::make_unique<OdbcSandbox>();
        // On failure, the message gives the expected path of the executable.
        QVERIFY2(QFile::exists(RecorderProcess::executable()), qPrintable(RecorderProcess::executable()));
    }

    void cleanupTestCase() { sandbox_.reset(); }

    // Two runs into the same files: one header, every answered sample once, in order, in the
    // window's format, and the window's Load reads them all.
    void writesTheWindowsFilesAndResumesAfterRestart()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        // The extra lines add a raw file and a ';' delimiter for it.
        recorder.writeConfig(section(QStringLiteral("tx"), server.dsn, QStringLiteral("RawFile=tx.raw\nDelimiter=;")));
        qsizetype lines = 0;
        // The second run waits for more lines than the first run left behind, so it has to append
        // new samples to the existing file.
        for (int run = 0; run < 2; ++run) {
            QVERIFY(recorder.start());
            // More than lines + 2 data lines means at least three new samples in this run.
            QVERIFY2(waitForLines(recorder, QStringLiteral("tx.csv"), lines + 2), qPrintable(recorder.log()));
            QVERIFY2(recorder.terminate(2000), qPrintable(recorder.log()));
            QCOMPARE(recorder.exitCode(), 0);
            // start clears the log, so each run must have connected exactly once.
            QCOMPARE(recorder.logLines(QStringLiteral("[tx] connected to ") + server.dsn), 1);
            lines = recorder.fileLines(QStringLiteral("tx.csv")).size();
        }

        QFile file(recorder.path(QStringLiteral("tx.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Two runs, but only one header: the second run appends without writing it again.
        QVERIFY(bytes.startsWith("Date,Transactions\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
        // Every '\n' belongs to a CR LF.
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        QCOMPARE(bytes.count("Date,"), 1);
        const QStringList pairs = recorder.fileLines(QStringLiteral("tx.csv"));
        // Exactly one data line for each batch the server logged for the statement: none lost and
        // none written twice.
        QCOMPARE(pairs.size(), server.server.loggedBatches().count(QStringLiteral("/**/\n") + statement));

        const Regional regional(u'/', u':', QStringLiteral("HH:mm:ss"), u'.');
        // Set as current so that the parsing below and LoadPerformanceData use the same regional
        // settings.
        Regional::setCurrent(regional);
        QDateTime previous;
        for (const QString &pair : pairs) {
            const std::optional<QDateTime> time = regional.parseTimeLine(pair.section(u',', 0, 0));
            QVERIFY2(time, qPrintable(pair));
            // Times never go backwards, not even across the restart.
            QVERIFY2(!previous.isValid() || *time >= previous, qPrintable(pair));
            previous = *time;
            QVERIFY2(regional.parseNumber(pair.section(u',', 1)), qPrintable(pair));
        }

        // Raw rows: the column names once, then each sample's row with its time.
        const QStringList raw = recorder.fileLines(QStringLiteral("tx.raw"));
        QFile rawFile(recorder.path(QStringLiteral("tx.raw")));
        QVERIFY(rawFile.open(QIODevice::ReadOnly));
        // The raw header lists the result's columns, then Time, separated by the configured
        // delimiter.
        QVERIFY(rawFile.readLine() == "Transactions;Time\r\n");
        QCOMPARE(raw.size(), pairs.size());
        // The first raw row holds the same sample as the first pair, with value and time swapped.
        QCOMPARE(raw.first(), pairs.first().section(u',', 1) + u';' + pairs.first().section(u',', 0, 0));

        ContextUnderTest window;
        SlotUnderTest &slot = window.slot(1);
        // The queued answer gives the loader its file, in place of a file dialog.
        window.dialogs.fileAnswers << recorder.path(QStringLiteral("tx.csv"));
        LoadPerformanceData(slot, slot, window.context);
        // The loader takes every line, and its last value matches the file's.
        QCOMPARE(slot.vDateList.size(), pairs.size());
        QCOMPARE(slot.vValueList.last(), pairs.last().section(u',', 1));
        QVERIFY2(slot.chart.contains(QStringLiteral("title: Statistics for Transactions taken from ") +
                                     pairs.first().section(u',', 0, 0) + QStringLiteral(" to ") +
                                     pairs.last().section(u',', 0, 0)),
                 qPrintable(slot.chart.join(u'\n')));
    }

    // logrotate moves the files away while the recorder runs: each starts again with its
    // header, the moved ones end in whole lines, and no sample is lost or written twice.
    void filesMovedAwayStartAgain()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(section(QStringLiteral("tx"), server.dsn, QStringLiteral("RawFile=tx.raw\nDelimiter=;")));
        QVERIFY(recorder.start());
        // At least two samples are in the file before it is moved away.
        QVERIFY2(waitForLines(recorder, QStringLiteral("tx.csv"), 1), qPrintable(recorder.log()));
        QVERIFY(QFile::rename(recorder.path(QStringLiteral("tx.csv")), recorder.path(QStringLiteral("tx.csv.1"))));
        QVERIFY(QFile::rename(recorder.path(QStringLiteral("tx.raw")), recorder.path(QStringLiteral("tx.raw.1"))));
        // The recorder has to create fresh files and fill them, each with more than one data line.
        QVERIFY2(waitForLines(recorder, QStringLiteral("tx.csv"), 1), qPrintable(recorder.log()));
        QVERIFY2(waitForLines(recorder, QStringLiteral("tx.raw"), 1), qPrintable(recorder.log()));
        QVERIFY2(recorder.terminate(2000), qPrintable(recorder.log()));

        const QList<QPair<QString, QByteArray>> heads{{QStringLiteral("tx.csv"), "Date,Transactions\r\n"},
                                                     {QStringLiteral("tx.raw"), "Transactions;Time\r\n"}};
        // Both the moved files and the new ones have one header and end in whole CR LF lines.
        for (const auto &[name, head] : heads) {
            for (const QString &file : {name, name + QStringLiteral(".1")}) {
                QFile read(recorder.path(file));
                QVERIFY(read.open(QIODevice::ReadOnly));
                const QByteArray bytes = read.readAll();
                QVERIFY2(bytes.startsWith(head) && bytes.count(head) == 1, bytes.constData());
                QVERIFY2(bytes.endsWith("\r\n") && bytes.count("\r\n") == bytes.count('\n'), bytes.constData());
            }
        }
        // Old and new files together match the server's batch count, so no sample fell between
        // them.
        const qsizetype pairs = recorder.fileLines(QStringLiteral("tx.csv.1")).size() +
                                recorder.fileLines(QStringLiteral("tx.csv")).size();
        QCOMPARE(pairs, server.server.loggedBatches().count(QStringLiteral("/**/\n") + statement));
        QCOMPARE(recorder.fileLines(QStringLiteral("tx.raw.1")).size() + recorder.fileLines(QStringLiteral("tx.raw")).size(),
                 pairs);
    }

    // A dead server is tried again and again without a line each time, the other slot samples
    // on, and the slot comes back when its server does.
    void deadServerIsRetriedWhileTheOtherSlotGoesOn()
    {
        SampledServer steady(*sandbox_);
        SampledServer dying(*sandbox_);
        QVERIFY(steady.server.isRunning() && dying.server.isRunning());
        RecorderProcess recorder;
        recorder.writeConfig(section(QStringLiteral("steady"), steady.dsn) +
                             section(QStringLiteral("dying"), dying.dsn));
        QVERIFY(recorder.start());
        // The dying slot has sampled at least once before its server dies.
        QVERIFY2(waitForLines(recorder, QStringLiteral("dying.csv"), 0), qPrintable(recorder.log()));

        dying.server.kill();
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[dying] failed: ")) >= 1,
                                  qPrintable(recorder.log()), 10000);
        const qsizetype steadyLines = recorder.fileLines(QStringLiteral("steady.csv")).size();
        // Tries at 1 s and 3 s after the failure fail alike.
        QTest::qWait(4500);
        // At one sample a second, the steady slot writes at least three lines in 4.5 s.
        QVERIFY2(recorder.fileLines(QStringLiteral("steady.csv")).size() >= steadyLines + 3,
                 qPrintable(recorder.log()));
        // The lost sample and then the refused login: two changes, however many tries.
        QVERIFY2(recorder.logLines(QStringLiteral("[dying] failed: ")) <= 2, qPrintable(recorder.log()));

        const qsizetype dyingLines = recorder.fileLines(QStringLiteral("dying.csv")).size();
        // The same DSN comes back, so the slot can reconnect without being reconfigured.
        QVERIFY(dying.server.restart());
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[dying] reconnected to ")) == 1,
                                  qPrintable(recorder.log()), 15000);
        QVERIFY2(waitForLines(recorder, QStringLiteral("dying.csv"), dyingLines), qPrintable(recorder.log()));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[dying] sampling again")), 1, 5000);
        QVERIFY(recorder.terminate(2000));
        QCOMPARE(recorder.logLines(QStringLiteral("[steady] failed")), 0);
        // No line a sample: started, connected, stopped, and nothing else for the steady slot.
        QCOMPARE(recorder.logLines(QStringLiteral("[steady]")), 3);
    }

    // A server stopped (SIGSTOP) past the statement's deadline: the sample is ended and said to
    // have waited as long as it did, logins meanwhile end at theirs, and once the server wakes
    // the slot logs in again and samples again, and says so.
    void stoppedServerPastTheDeadlineIsSampledAgain()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        // Short deadlines for the recorder, which takes its environment when it is made.
        qputenv("QUINTARO_QUERY_TIMEOUT", "1");
        qputenv("QUINTARO_LOGIN_TIMEOUT", "1");
        RecorderProcess recorder;
        qunsetenv("QUINTARO_QUERY_TIMEOUT");
        qunsetenv("QUINTARO_LOGIN_TIMEOUT");
        recorder.writeConfig(section(QStringLiteral("st"), server.dsn));
        QVERIFY(recorder.start());
        QVERIFY2(waitForLines(recorder, QStringLiteral("st.csv"), 0), qPrintable(recorder.log()));

        // The server stops answering but keeps its connections open.
        server.server.pause();
        // The times waited: the deadlines (1.5 s and 1 s), and a little more on a busy machine.
        QTRY_VERIFY2_WITH_TIMEOUT(
            recorder.logLines(QStringLiteral("[st] failed: Query timeout expired: the server did not answer within 1.")) == 1,
            qPrintable(recorder.log()), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            recorder.logLines(QStringLiteral("[st] failed: Login timeout expired: the server did not answer within 1")) == 1,
            qPrintable(recorder.log()), 10000);
        const qsizetype lines = recorder.fileLines(QStringLiteral("st.csv")).size();
        server.server.resume();
        // After the server resumes, more than lines + 1 data lines: sampling has continued.
        QVERIFY2(waitForLines(recorder, QStringLiteral("st.csv"), lines + 1), qPrintable(recorder.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[st] reconnected to ")) == 1,
                                  qPrintable(recorder.log()), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[st] sampling again")) == 1,
                                  qPrintable(recorder.log()), 5000);
        QVERIFY(recorder.terminate(2000));
        QCOMPARE(recorder.exitCode(), 0);
    }

    // A statement the server refuses is logged once with the server's own text, however often
    // it is tried again; a server that stops answering makes its slot wait and say so once;
    // neither holds the slot beside them.
    void troubleStaysWithItsSlot()
    {
        SampledServer good(*sandbox_);
        SampledServer hanging(*sandbox_);
        QVERIFY(good.server.isRunning() && hanging.server.isRunning());
        RecorderProcess recorder;
        // The refused slot uses the good server but asks for a table that does not exist; the
        // replace only changes its own section.
        recorder.writeConfig(section(QStringLiteral("steady"), good.dsn) +
                             section(QStringLiteral("hung"), hanging.dsn) +
                             section(QStringLiteral("refused"), good.dsn)
                                 .replace(statement, QStringLiteral("select Transactions from master..noSuchTable")));
        QVERIFY(recorder.start());
        QVERIFY2(waitForLines(recorder, QStringLiteral("hung.csv"), 0), qPrintable(recorder.log()));

        hanging.server.pause();
        const qsizetype steadyLines = recorder.fileLines(QStringLiteral("steady.csv")).size();
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[hung] waiting for the server")) == 1,
                                  qPrintable(recorder.log()), 10000);
        // The hung slot stays stalled for 2.5 s more while the steady slot keeps writing.
        QTest::qWait(2500);
        hanging.server.resume();
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.logLines(QStringLiteral("[hung] the server answers again")) == 1,
                                  qPrintable(recorder.log()), 10000);
        // The steady slot wrote at least three lines through the pause.
        QVERIFY2(recorder.fileLines(QStringLiteral("steady.csv")).size() >= steadyLines + 3,
                 qPrintable(recorder.log()));
        QVERIFY(recorder.terminate(2000));

        // Tried at least at 1 s and 3 s after the first refusal.
        QCOMPARE(recorder.logLines(QStringLiteral("[refused] failed: [FreeTDS][SQL Server]")), 1);
        QCOMPARE(recorder.logLines(QStringLiteral("[hung] waiting for the server")), 1);
        QCOMPARE(recorder.logLines(QStringLiteral("[steady]")), 3);
        // A refused statement never produces a data line, so fileLines gives an empty list.
        QVERIFY(recorder.fileLines(QStringLiteral("refused.csv")).isEmpty());
    }

    // One series a row: each engine in a file of its own that the window loads, label values
    // the server makes up kept inside the folder, and columns that are not there told once
    // while the slot samples on.
    void labelledSeriesGetAFileEach()
    {
        SampledServer server(*sandbox_);
        QVERIFY(server.server.isRunning());
        RecorderProcess recorder;
        // %4 names the label column and %5 the DataFile pattern whose braces take its value.
        const QString slot = QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\n"
                                            "Statement=%3\nInterval=1\nLabels=%4\nDataFile=%5\n");
        recorder.writeConfig(
            slot.arg(QStringLiteral("eng"), server.dsn,
                     QStringLiteral("select EngineNumber, CPUTime from master..monEngine"),
                     QStringLiteral("EngineNumber"), QStringLiteral("engine-{EngineNumber}.csv")) +
            slot.arg(QStringLiteral("odd"), server.dsn,
                     QStringLiteral("select '../../etc/x' as K, 1 as V union all select '', 2 union all "
                                    "select 'a\"b\\c', 3 union all select 'Ünï', 4 union all select '..', 5"),
                     QStringLiteral("K"), QStringLiteral("odd-{K}.csv")) +
            slot.arg(QStringLiteral("misfit"), server.dsn, QStringLiteral("select 1 as A, 2 as B"),
                     QStringLiteral("Engine"), QStringLiteral("misfit-{Engine}.csv")));
        QVERIFY(recorder.start());
        // At least three samples for engine 1.
        QVERIFY2(waitForLines(recorder, QStringLiteral("engine-1.csv"), 2), qPrintable(recorder.log()));
        QVERIFY2(waitForLines(recorder, QStringLiteral("odd-%2E..csv"), 0), qPrintable(recorder.log()));
        QVERIFY(recorder.terminate(2000));

        const QStringList zero = recorder.fileLines(QStringLiteral("engine-0.csv"));
        const QStringList one = recorder.fileLines(QStringLiteral("engine-1.csv"));
        QVERIFY(zero.size() >= 3);
        // The simulated engine 1 has done 0.8 of engine 0's work: the rows were not mixed up.
        for (const QString &line : one) {
            // Pairs each engine-1 line with the engine-0 line of the same time, by matching the
            // time field and its comma.
            const QStringList same = zero.filter(line.section(u',', 0, 0) + u',');
            if (same.isEmpty())
                continue;
            const double ratio = line.section(u',', 1).toDouble() / same.first().section(u',', 1).toDouble();
            QVERIFY2(ratio > 0.79 && ratio < 0.81, qPrintable(line + u' ' + same.first()));
        }
        // Exactly these five names, all inside the folder: no file escaped into a parent folder.
        QCOMPARE(QDir(recorder.path(QString())).entryList({QStringLiteral("odd-*")}),
                 (QStringList{"odd-%.csv", "odd-%2E.%2F..%2Fetc%2Fx.csv", "odd-%2E..csv", "odd-%C3%9Cn%C3%AF.csv",
                              "odd-a%22b%5Cc.csv"}));
        // The row with the quote and backslash value kept its value, 3.
        QCOMPARE(recorder.fileLines(QStringLiteral("odd-a%22b%5Cc.csv")).first().section(u',', 1), QStringLiteral("3"));
        // Told once, with the columns the result does have, although the slot keeps sampling.
        QCOMPARE(recorder.logLines(QStringLiteral("[misfit] Labels names \"Engine\", which the result does not have "
                                                  "(its columns: A, B)")),
                 1);
        QCOMPARE(recorder.logLines(QStringLiteral("[misfit] failed")), 0);
        // Started, connected and stopped only: the misfit slot's message does not carry this
        // slot's name.
        QCOMPARE(recorder.logLines(QStringLiteral("[eng]")), 3);

        QFile file(recorder.path(QStringLiteral("engine-1.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The header names the value column only; the label column is left out.
        QVERIFY(file.readAll().startsWith("Date,CPUTime\r\n"));
        Regional::setCurrent(Regional(u'/', u':', QStringLiteral("HH:mm:ss"), u'.'));
        ContextUnderTest window;
        SlotUnderTest &loaded = window.slot(1);
        window.dialogs.fileAnswers << recorder.path(QStringLiteral("engine-1.csv"));
        LoadPerformanceData(loaded, loaded, window.context);
        QCOMPARE(loaded.vDateList.size(), one.size());
        QCOMPARE(loaded.vValueList.last(), one.last().section(u',', 1));
    }

    // Fragments that start with ':' get the INI path in front, since messages read "<ini>:<line>:
    // text". The other fragments may match anywhere in the log.
    void checkNamesEveryBadLine_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("errors");
        const QString good = QStringLiteral("Server=S\nProvider=ODBC\nStatement=select 1\nInterval=1\n");
        QTest::newRow("unknown key, bad values, password")
            << "[a]\n" + good + "DataFile=a.csv\nIntervall=5\nProvider=OLEDB\nDelta=maybe\nPassword=secret\n"
            << QStringList{":7: unknown key \"Intervall\"", ":8: Provider is given twice in [a]",
                           ":9: Delta is yes or no, not \"maybe\"", ":10: a password is never read from this file"};
        QTest::newRow("values out of range")
            << "[a]\nServer=S\nProvider=JDBC\nStatement=select 1\nInterval=0.5\nDataFile=a.csv\n"
            << QStringList{":3: Provider is ODBC or OLEDB, not \"JDBC\"", ":5: Interval is whole seconds from 1 to"};
        // The missing keys are reported on the section's own line, 2. The order of the list does
        // not matter because each fragment is searched for on its own.
        QTest::newRow("missing keys, key before any section, no value")
            << "Server=S\n[a]\nServer=\nInterval=1\n"
            << QStringList{":1: Server stands before the first [section]", ":3: Server has no value",
                           ":2: [a] has no Provider, Statement, DataFile"};
        // [A] repeats [a], so section names compare without regard to case. The x.csv fragments
        // are split because the file's full path comes between them.
        QTest::newRow("two slots, one name, one file")
            << "[a]\n" + good + "DataFile=x.csv\n[A]\n" + good + "DataFile=y.csv\n[b]\n" + good + "DataFile=x.csv\n"
            << QStringList{":7: [A] is defined twice (first on line 1)",
                           ":18: ", "x.csv\" is written on line 6 already"};
        QTest::newRow("files that cannot be") << "[a]\n" + good + "DataFile=nowhere/a.csv\nPasswordFile=absent\n"
                                              << QStringList{":6: the folder of", ":7: cannot read the password file"};
        // [e] gives no MaxConnections and is read as 1 against [b]'s 2. [d] has another server, so
        // its 5 conflicts with nothing.
        QTest::newRow("connections: a bad count, slots of one server that disagree")
            << "[a]\n" + good + "DataFile=a.csv\nMaxConnections=two\n[b]\n" + good +
                   "DataFile=b.csv\nMaxConnections=2\n[c]\n" + good + "DataFile=c.csv\nMaxConnections=3\n" +
                   "[d]\nServer=T\nProvider=ODBC\nStatement=select 1\nInterval=1\nDataFile=d.csv\nMaxConnections=5\n" +
                   "[e]\n" + good + "DataFile=e.csv\n"
            << QStringList{":7: MaxConnections is a whole number from 1, not \"two\"",
                           ":21: MaxConnections=3 of [c] disagrees with MaxConnections=2 of [b] on line 14",
                           ":29: MaxConnections=1 of [e] disagrees with MaxConnections=2 of [b] on line 14"};
        QTest::newRow("no section, odd line") << "; nothing\njust words\n"
                                              << QStringList{":2: neither a [section] nor Key=Value"};
        // An empty file has no line to point at, only the path.
        QTest::newRow("empty file") << "" << QStringList{": no slot"};
        QTest::newRow("labels that are no label names")
            << "[a]\n" + good + "DataFile=a-{E}.csv\nLabels=E,,F\n[b]\n" + good + "DataFile=b-{E}.csv\nLabels=E, e\n[c]\n" +
                   good + "DataFile=c-{1x}.csv\nLabels=1x\n[d]\n" + good + "DataFile=d-{slot}.csv\nLabels=Slot\n[e]\n" +
                   good + "DataFile=e-{__x}.csv\nLabels=__x\n"
            << QStringList{":7: Labels has an empty entry", ":14: Labels names \"e\" twice",
                           ":21: Labels: \"1x\" is no Prometheus label name",
                           ":28: Labels: \"Slot\" is a label of every series already",
                           ":35: Labels: \"__x\" is no Prometheus label name"};
        QTest::newRow("value and file of labelled series")
            << "[a]\n" + good + "DataFile=a.csv\nLabels=E\nValue=e\n[b]\n" + good + "DataFile=b.csv\nValue=V\n[c]\n" +
                   good + "DataFile=c-{E}-{X}.csv\nLabels=E\n[d]\n" + good + "DataFile={E}/d.csv\nLabels=E\n"
            << QStringList{":6: DataFile of labelled series holds each label in braces, one file a series: {E} is "
                           "missing",
                           ":8: Value \"E\" is one of the Labels",
                           ":15: Value picks the value column of labelled series: it needs Labels",
                           ":21: DataFile names {X}, which is not one of the Labels",
                           ":28: labels in braces belong in the file's name, not in its folder"};
        QTest::newRow("files labelled series may share")
            << "[a]\n" + good + "DataFile=eng-{E}.csv\nLabels=E\n[b]\n" + good + "DataFile=eng-0.csv\n[c]\n" + good +
                   "DataFile=eng-{E}-x.csv\nLabels=E\n[d]\n" + good +
                   "DataFile=other-{E}.csv\nLabels=E\nRawFile=other-1.csv\n"
            << QStringList{":13: ", "eng-0.csv\" may be a file of the labelled series of line 6",
                           ":19: ", "eng-{E}-x.csv\" and the DataFile on line 6 may name the same files",
                           ":26: ", "other-1.csv\", written on line 28"};
        QTest::newRow("metric names, help and type")
            << "[a]\n" + good + "DataFile=a.csv\nMetric=1abc\n[b]\n" + good + "DataFile=b.csv\nMetric=quintaro_engines\n[c]\n" +
                   good + "DataFile=c.csv\nHelp=no metric\nType=gauge\n[d]\n" + good +
                   "DataFile=d.csv\nMetric=ase_cpu\nType=counter\nDelta=yes\n[e]\n" + good +
                   "DataFile=e.csv\nMetric=ase_cpu\nHelp=other\n[f]\n" + good + "DataFile=f.csv\nMetric=x\nType=histogram\n"
            << QStringList{":7: Metric \"1abc\" is no Prometheus metric name",
                           ":14: Metric \"quintaro_engines\": names starting with quintaro_ are the recorder's own",
                           ":21: Help and Type describe the slot's own Metric", ":22: Help and Type describe",
                           ":30: Type=counter with Delta=yes", ":39: Metric ase_cpu has another Help in [d]",
                           ":32: Metric ase_cpu has another Type in [d]",
                           ":47: Type is gauge or counter, not \"histogram\""};
    }

    // --check names each bad line; the same file never starts a slot.
    void checkNamesEveryBadLine()
    {
        QFETCH(QString, config);
        QFETCH(QStringList, errors);
        RecorderProcess recorder;
        recorder.writeConfig(config);
        const QString ini = recorder.path(QStringLiteral("record.ini"));
        // --check exits with 1 when any line is bad.
        QCOMPARE(recorder.runToEnd({QStringLiteral("--check"), ini}), 1);
        const QString log = recorder.log();
        for (const QString &error : errors) {
            const QString expected = error.startsWith(u':') ? ini + error : error;
            QVERIFY2(log.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + log));
        }
        // A normal start on the same file exits 1 with the very same messages, before any slot has
        // run.
        QCOMPARE(recorder.runToEnd({ini}), 1);
        QCOMPARE(recorder.log(), log);
        // No slot ran, so no data file was created.
        QVERIFY(!QFile::exists(recorder.path(QStringLiteral("a.csv"))));
    }

    void checkPassesAGoodFile()
    {
        RecorderProcess recorder;
        // Accepted: ';' and '#' comments, blank lines, and values that differ only in case (odbc,
        // Yes, Counter). A braced label may differ in case from its name in Labels, and two slots
        // may share a Metric if they agree on Help and Type.
        recorder.writeConfig(
            QStringLiteral("; two slots\n[a]\nServer=S\nProvider=odbc\nStatement=select 1\nInterval=1\n"
                           "DataFile=a.csv\n\n# and\n[b]\nServer=h:5000\nProvider=OLEDB\nUser=sa\n"
                           "PasswordFile=pw\nDatabase=master\nStatement=select 2\nInterval=60\nDelta=Yes\n"
                           "ValueName=Two\nDataFile=b.csv\nRawFile=b.raw\nDelimiter=|\n"
                           "[c]\nServer=S\nProvider=ODBC\nStatement=select EngineNumber, CPUTime from monEngine\n"
                           "Interval=1\nLabels=InstanceID, EngineNumber\nValue=CPUTime\n"
                           "DataFile=c-{EngineNumber}-{instanceid}.csv\nMetric=ase:engine_cpu_seconds\n"
                           "Help=Engine CPU time\nType=Counter\n"
                           "[d]\nServer=S\nProvider=ODBC\nStatement=select 3\nInterval=1\nDataFile=d-{x}.csv\n"
                           "Metric=ase:engine_cpu_seconds\nHelp=Engine CPU time\nType=counter\n"));
        const QString ini = recorder.path(QStringLiteral("record.ini"));
        QCOMPARE(recorder.runToEnd({QStringLiteral("--check"), ini}), 0);
        // The summary goes to standard output.
        QCOMPARE(recorder.standardOutput(), ini + QStringLiteral(": 4 slot(s), no error\n"));
        // Without an INI file the recorder exits with 2, not 1.
        QCOMPARE(recorder.runToEnd({}), 2);
        // A --listen value without ADDRESS:PORT also exits with 2, and the recorder says what it
        // expects.
        QCOMPARE(recorder.runToEnd({ini, QStringLiteral("--listen"), QStringLiteral("nowhere")}), 2);
        QVERIFY(recorder.log().contains(QStringLiteral("--listen takes ADDRESS:PORT")));
        QVERIFY(!QFile::exists(recorder.path(QStringLiteral("a.csv"))));
    }
};

QUINTARO_TEST(RecorderTest)
#include "RecorderTest.moc"
