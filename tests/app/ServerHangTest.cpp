#include "EventLoopWatch.h"
#include "OdbcSandbox.h"
#include "ServerTestCase.h"
#include "SilentServer.h"
#include "SimServer.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "CopiedProgram.h"
#include "TestRegistry.h"
#include "WindowUnderTest.h"
#include "paMonSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <optional>

namespace {

// Longest time the window may go without turning its event loop while a server hangs. A freeze
// lasts the whole deadline (seconds); the margin is for a loaded machine, where a gap of
// 112 ms was seen with nothing blocked.
constexpr qint64 longestAllowedGapMs = 250;

void runSlot(WindowUnderTest &w, TChartSlot &slot, const QString &statement)
{
    w.window->reSQL->setPlainText(statement);
    slot.bbtStartSampling->click();
}

void fire(TChartSlot &slot)
{
    QVERIFY(QMetaObject::invokeMethod(&slot.tmSample, "timeout"));
}

QStringList sentSince(const SimServer &server, qsizetype mark, const QString &statement)
{
    QStringList sent = server.loggedBatches().mid(mark);
    sent.removeIf([&statement](const QString &batch) { return batch != "/**/\n" + statement; });
    return sent;
}

} // namespace

// Servers that do not answer, stop answering, answer slowly or die: the window goes on, the
// slots that can sample do, and what waited gives up at its deadline.
class ServerHangTest : public ServerTestCase {
    Q_OBJECT

    SilentServer silent_;
    QString serverDsn_;

    QString silentDsn(const QString &tdsVersion)
    {
        const QString name = OdbcSandbox::uniqueDsnName(QStringLiteral("silent"));
        sandbox_->addDsn(name, silent_.port(), tdsVersion);
        return name;
    }

    // The window pointing at the simulated ASE server, shown, its clock running.
    std::unique_ptr<WindowUnderTest> windowOnServer()
    {
        auto w = std::make_unique<WindowUnderTest>();
        w->window->edSRV->setEditText(serverDsn_);
        w->window->show();
        return w;
    }

private slots:
    void initTestCase()
    {
        ServerTestCase::initTestCase();
        QVERIFY(silent_.isListening());
        serverDsn_ = server_->dsn;
    }

    // A failed case must not leave the server asleep for the next one.
    void cleanup() { server_->resume(); }

    void silentLoginGivesUpAtItsDeadline_data()
    {
        QTest::addColumn<QString>("tdsVersion");
        QTest::newRow("TDS 5.0") << "5.0";
        QTest::newRow("TDS 7.4") << "7.4";
    }

    // Connect and Run wait on a port that never answers; the window keeps turning meanwhile.
    void silentLoginGivesUpAtItsDeadline()
    {
        QFETCH(QString, tdsVersion);
        WindowUnderTest w;
        w.window->edSRV->setEditText(silentDsn(tdsVersion));
        w.window->show();
        TChartSlot &slot = *w.window->slotByTag(1);
        EventLoopWatch watch;
        QElapsedTimer clock;
        clock.start();

        w.window->bbtConnect->click();
        QCOMPARE(w.window->sbStatus->panelText(2), QString("Waiting for the server..."));
        w.window->bbtConnect->click(); // a second Connect while one waits does nothing
        runSlot(w, slot, "select 1");
        QVERIFY(slot.running());
        w.settle(20000);

        QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(watch.longestGapMs() < longestAllowedGapMs, qPrintable(QString::number(watch.longestGapMs())));
        QCOMPARE(w.dialogs->asked.size(), 1);
        QVERIFY2(w.dialogs->asked.first().startsWith("error: Exception in GetMonTables\n"),
                 qPrintable(w.dialogs->asked.first()));
        QCOMPARE(w.window->sbStatus->panelText(2), QString("Sampling Stopped Due to Exception..."));
        QVERIFY(!slot.running());
        QVERIFY2(slot.sbStatus->panelText(1).startsWith("Brrr... "), qPrintable(slot.sbStatus->panelText(1)));
    }

    // The program itself, its six slots sampling at 1 s with auto-save, ended by its stop file
    // while every slot has a statement out to a stopped server (SIGSTOP): it ends at once, with
    // code 0, and every auto-saved file is whole.
    void programEndsCleanlyWithStatementsOutOnAStoppedServer()
    {
        QTemporaryDir dir;
        const QString program = QDir(dir.path()).filePath("quintaro_exit_child");
        QProcess process;
        QVERIFY(startCopiedProgram(process, QUINTARO_EXIT_CHILD, dir.path(), "quintaro_exit_child", {serverDsn_, dir.path()}));
        const auto savedLines = [&dir](int slot) {
            QFile file(QDir(dir.path()).filePath(QString("slot%1.csv").arg(slot)));
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return bytes.count('\n') - bytes.count("Date,");
        };
        for (int slot = 1; slot <= TfmMonSettings::slotCount; ++slot)
            QTRY_VERIFY_WITH_TIMEOUT(savedLines(slot) >= 2, 20000);

        server_->pause();
        // Every slot's next statement goes out within its 1 s interval and stays out.
        QTest::qWait(2000);
        QCOMPARE(process.state(), QProcess::Running);
        QElapsedTimer clock;
        clock.start();
        QFile stop(program + ".out");
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        const bool ended = process.waitForFinished(10000);
        const qint64 took = clock.elapsed();
        server_->resume();
        QVERIFY2(ended, qPrintable(process.readAllStandardError()));
        // The stop file is looked for once a second.
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The program's own locale writes the time; the value is the server's whole number.
        const QRegularExpression line(R"(^\S+ \S+,\d+$)");
        for (int slot = 1; slot <= TfmMonSettings::slotCount; ++slot) {
            QFile file(QDir(dir.path()).filePath(QString("slot%1.csv").arg(slot)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(bytes.startsWith("Date,") && bytes.endsWith("\r\n"), bytes.constData());
            // Saves before the first sample write a heading each; the samples follow the last.
            QStringList lines = QString::fromLatin1(bytes).split("\r\n", Qt::SkipEmptyParts);
            while (lines.size() > 1 && lines.first().startsWith("Date,") && lines[1].startsWith("Date,"))
                lines.removeFirst();
            lines.removeFirst();
            QVERIFY(lines.size() >= 2);
            for (const QString &pair : lines)
                QVERIFY2(line.match(pair).hasMatch(), qPrintable(pair));
        }
    }

    // Closing the window while the driver is stuck in a login does not wait for it.
    void closingDoesNotWaitForAStuckLogin()
    {
        auto w = std::make_unique<WindowUnderTest>();
        w->window->edSRV->setEditText(silentDsn("5.0"));
        w->window->show();
        w->window->bbtConnect->click();
        runSlot(*w, *w->window->slotByTag(1), "select 1");
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        w.reset();
        QVERIFY2(clock.elapsed() < longestAllowedGapMs, qPrintable(QString::number(clock.elapsed())));
    }

    void escapeAbandonsAWaitingConnect()
    {
        WindowUnderTest w;
        w.window->edSRV->setEditText(silentDsn("5.0"));
        w.window->show();
        w.window->bbtConnect->click();
        w.window->FormKeyPress(QChar(27));
        QCOMPARE(w.window->sbStatus->panelText(2), QString("Abandoned: the server's answer will be ignored"));
        // The abandoned login is no reason to refuse a new Connect, here to a live server.
        w.window->edSRV->setEditText(serverDsn_);
        w.window->bbtConnect->click();
        w.settle();
        QVERIFY(w.dialogs->asked.isEmpty());
        QVERIFY(w.window->cbMonTable->count() > 0);
        QVERIFY(w.window->sbStatus->panelText(0).startsWith("S: "));
    }

    // Six slots sample a server that stops (SIGSTOP) with their statements out: the window
    // turns, Stop acts at once and drops the late answer, the rest record once it wakes.
    void stoppedServerHoldsNothingButItsOwnSamples()
    {
        auto w = windowOnServer();
        std::vector<TChartSlot *> six;
        for (int n = 1; n <= TfmMonSettings::slotCount; ++n) {
            TChartSlot *slot = w->window->slotByTag(n);
            slot->edInterval->setText("1");
            runSlot(*w, *slot, QString("select V%1=%1").arg(n));
            six.push_back(slot);
        }
        w->settle();
        for (TChartSlot *slot : six) {
            fire(*slot);
        }
        w->settle();
        for (TChartSlot *slot : six)
            QCOMPARE(slot->vValueList.size(), 1);

        server_->pause();
        EventLoopWatch watch;
        // A slot whose own timer came first has its statement out already; the tick adds none.
        for (TChartSlot *slot : six)
            fire(*slot);
        for (TChartSlot *slot : six) {
            QTRY_COMPARE_WITH_TIMEOUT(slot->sbStatus->panelText(1), QString("Waiting for the server..."), 5000);
            QVERIFY(slot->running());
            QVERIFY(!slot->tmSample.isActive()); // never a second statement while one is out
        }
        std::map<TChartSlot *, qsizetype> recorded;
        for (TChartSlot *slot : six)
            recorded[slot] = slot->vValueList.size();
        TChartSlot &stopped = *six.front();
        stopped.bbtStopSampling->click();
        QVERIFY(!stopped.running());
        QVERIFY2(watch.longestGapMs() < longestAllowedGapMs, qPrintable(QString::number(watch.longestGapMs())));

        server_->resume();
        for (TChartSlot *slot : six) {
            if (slot != &stopped)
                QTRY_VERIFY_WITH_TIMEOUT(slot->vValueList.size() > recorded[slot], 10000);
        }
        w->settle();
        QCOMPARE(stopped.vValueList.size(), recorded[&stopped]); // its late answer was dropped
        QVERIFY(!stopped.running());
    }

    // A statement slower than the interval: one statement at a time, a note after the
    // interval, and the sample recorded when it comes.
    void slowStatementIsWaitedForOnce()
    {
        auto w = windowOnServer();
        TChartSlot &slot = *w->window->slotByTag(2);
        slot.edInterval->setText("1");
        const QString statement = "waitfor delay '00:00:02' select V=7";
        const qsizetype mark = server_->loggedBatches().size();
        runSlot(*w, slot, statement);
        w->settle();
        EventLoopWatch watch;
        fire(slot);
        QTRY_COMPARE_WITH_TIMEOUT(slot.sbStatus->panelText(1), QString("Waiting for the server..."), 1500);
        fire(slot); // a tick while the sample is out sends nothing
        w->settle();
        QVERIFY2(watch.longestGapMs() < longestAllowedGapMs, qPrintable(QString::number(watch.longestGapMs())));
        QCOMPARE(slot.vValueList.toStringList(), QStringList{"7"});
        QCOMPARE(sentSince(*server_, mark, statement).size(), 1);
        QVERIFY(slot.sbStatus->panelText(1).startsWith("V.T: "));
        QVERIFY(slot.tmSample.isActive());
    }

    // Past the query time-out the statement is cancelled and the slot stops, saying why; the
    // connection itself is fine and the next Run samples on it.
    void statementPastTheQueryTimeoutStopsTheSlot()
    {
        qputenv("QUINTARO_QUERY_TIMEOUT", "1");
        auto w = windowOnServer();
        TChartSlot &slot = *w->window->slotByTag(3);
        runSlot(*w, slot, "waitfor delay '00:00:03' select V=1");
        w->settle();
        fire(slot);
        w->settle();
        qunsetenv("QUINTARO_QUERY_TIMEOUT");
        QVERIFY(!slot.running());
        QVERIFY2(slot.sbStatus->panelText(1).startsWith("Sampling Stopped...\r\n"), qPrintable(slot.sbStatus->panelText(1)));
        QVERIFY2(slot.sbStatus->panelText(1).contains("Timeout expired"), qPrintable(slot.sbStatus->panelText(1)));
        QVERIFY(slot.vValueList.isEmpty());

        w->window->reSQL->setPlainText("select V=2");
        slot.bbtUpdateSQL->click();
        slot.bbtStartSampling->click();
        fire(slot);
        w->settle();
        QCOMPARE(slot.vValueList.toStringList(), QStringList{"2"});
    }

    // A server killed and started again: the dead link is closed, so Run with "Same Conn"
    // ticked logs in afresh, and Test and the catalogue reach the server again too.
    void killedAndRestartedServerIsSampledAgain()
    {
        auto w = windowOnServer();
        TChartSlot &slot = *w->window->slotByTag(4);
        QVERIFY(slot.cbSameConn->isChecked());
        w->window->bbtConnect->click();
        runSlot(*w, slot, "select V=4");
        w->settle();
        fire(slot);
        w->settle();
        QCOMPARE(slot.vValueList.size(), 1);

        server_->kill();
        QVERIFY(server_->restart());
        fire(slot);
        w->settle();
        QVERIFY(!slot.running());
        QVERIFY2(slot.sbStatus->panelText(1).startsWith("Sampling Stopped...\r\n"), qPrintable(slot.sbStatus->panelText(1)));

        const qsizetype mark = server_->loggedBatches().size();
        slot.bbtStartSampling->click();
        w->settle();
        QCOMPARE(sentSince(*server_, mark, "select @@spid SPID").size(), 1);
        fire(slot);
        w->settle();
        QCOMPARE(slot.vValueList.toStringList(), (QStringList{"4", "4"}));
        QVERIFY(slot.running());

        // The shared connection lost its link too: the first question fails and closes it,
        // the next one logs in again.
        w->window->cbMonTable->setEditText("monState");
        w->settle();
        w->dialogs->asked.clear();
        w->window->cbMonTable->setEditText("monEngine");
        w->settle();
        QVERIFY2(w->dialogs->asked.isEmpty(), qPrintable(w->dialogs->asked.join('\n')));
        QVERIFY(!w->window->meTableDesc->toPlainText().isEmpty());

        // Test likewise: one failure tells of the lost link, the next Test logs in again.
        server_->kill();
        QVERIFY(server_->restart());
        w->window->reSQL->setPlainText("select V=5");
        w->window->bbtSample->click();
        w->settle();
        QVERIFY2(w->window->sbStatus->panelText(2).startsWith("Exception in Test SQL..."),
                 qPrintable(w->window->sbStatus->panelText(2)));
        w->window->bbtSample->click();
        w->settle();
        QCOMPARE(w->window->sbStatus->panelText(2), QString());
        QCOMPARE(w->window->sgTest->cells(0, 1), QString("5"));
    }
};

QUINTARO_TEST(ServerHangTest)
#include "ServerHangTest.moc"
