/*
 * Drives the Run, Stop and Update SQL controls of sampling slots against a simulated server and
 * checks what each slot shows and keeps afterwards. Each test builds its own SamplingSlots over
 * the shared server or a password-guarded one and picks a slot. It then either presses Run without
 * waiting or runs until the answer has come, and reads the slot's status panels, its log of
 * "started" and "stopped", its timer and its connection. The sameConn box splits most cases:
 * ticked, a slot keeps one login across Runs; unticked, each Run logs in again. The tests tell the
 * two apart by counting the spid probes the server received and by the session number shown in
 * panel 0.
 */
#include "RunControl.h"
#include "SampleTimer.h"
#include "SamplingFixture.h"
#include "TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Sent once per login in these tests, so how often the server received it counts the logins a test
// caused.
const QString spidProbe = QStringLiteral("select @@spid SPID");

// The process id that panel 0 shows after a Run: "S: <spid>@<server>".
int spidShown(SlotUnderTest &slot)
{
    const QString panel = slot.statusBar.panelText(0);
    // For "S: 57@dsn" the '@' is at index 5, so mid(3, 2) gives "57".
    return panel.mid(3, panel.indexOf(u'@') - 3).toInt();
}

} // namespace

// server_ and sandbox_ come from ServerTestCase; every test makes its own SamplingSlots, so no
// slot state carries from one test to the next.
class RunControlTest : public ServerTestCase {
    Q_OBJECT

private slots:

    void runWithoutAnyStatementDoesNothingVisible()
    {
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(1);
        // Panel 2 and the abort flag are seeded so the test can see that even a blank Run clears
        // both.
        w.sbStatus.setPanelText(2, "old message");
        w.state.bAbort = true;
        // Only spaces, a tab, CR and LF: the statement counts as empty.
        QVERIFY(w.run(slot, " \t\r\n"));
        QCOMPARE(w.sbStatus.panelText(2), QString());
        QVERIFY(!w.state.bAbort);
        QVERIFY(!slot.running());
        QVERIFY(slot.runs.isEmpty());
        for (int panel = 0; panel < 3; ++panel)
            QCOMPARE(slot.statusBar.panelText(panel), QString());
        // A blank statement starts no login at all.
        QVERIFY(!slot.dbLocal.connected());
        QVERIFY(!slot.dbLocal.busy()); // nothing was sent
    }

    void runOpensTheSlotsOwnConnectionAndStopKeepsIt()
    {
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(2);
        // pressRun returns before the server answers, so the checks up to settled see the slot
        // while its login is still out.
        w.pressRun(slot, "select V=1");
        QCOMPARE(slot.vSQL, QString("select V=1"));
        // Running from the press on, the timer only once the server has answered.
        QVERIFY(slot.running());
        QVERIFY(!slot.tmSample.isActive());
        QVERIFY(slot.runs.isEmpty());
        // Only once the login has come back does the timer start, at the default 1000 ms, with
        // "started" logged.
        QVERIFY(SamplingSlots::settled(slot));
        QVERIFY(slot.tmSample.isActive());
        QCOMPARE(slot.tmSample.interval(), 1000);
        QCOMPARE(slot.runs, QStringList{"started"});
        QCOMPARE(slot.statusBar.panelText(1), "Connected to " + server_->dsn);
        // Panel 0 must be exactly "S: ", digits, '@' and the DSN; on a mismatch the panel text is
        // printed.
        QVERIFY2(QRegularExpression("^S: \\d+@" + server_->dsn + "$").match(slot.statusBar.panelText(0)).hasMatch(),
                 qPrintable(slot.statusBar.panelText(0)));

        // A later statement in the query box does not reach the slot until Update SQL.
        RunControl::stop(slot, slot);
        QVERIFY(!slot.running());
        QCOMPARE(slot.runs, (QStringList{"started", "stopped"}));
        // Stop leaves the login open for the next Run.
        QVERIFY(slot.dbLocal.connected());
        // The slot already holds "select V=1", so this text is not taken and the Run goes on with
        // the old statement.
        QVERIFY(w.run(slot, "select W=2"));
        QCOMPARE(slot.vSQL, QString("select V=1"));
        QVERIFY(slot.running());
        // Only updateSQL replaces the slot's statement, and showSQL reads it back.
        RunControl::updateSQL(slot, "select W=2");
        QCOMPARE(slot.vSQL, QString("select W=2"));
        QCOMPARE(RunControl::showSQL(slot), QString("select W=2"));
        QCOMPARE(RunControl::showSQL(w.slot(3)), QString()); // a slot that never ran
    }

    void sameConnectionDecidesWhetherRunReconnects_data()
    {
        // sameConnection is the slot's box; probesAfterThreeRuns is the number of logins expected
        // from three Runs in a row.
        QTest::addColumn<bool>("sameConnection");
        QTest::addColumn<int>("probesAfterThreeRuns");
        QTest::newRow("ticked: one connection") << true << 1;
        QTest::newRow("unticked: a new connection each Run") << false << 3;
    }

    void sameConnectionDecidesWhetherRunReconnects()
    {
        QFETCH(bool, sameConnection);
        QFETCH(int, probesAfterThreeRuns);
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(4);
        slot.controls.sameConn = sameConnection;
        // Taken as a difference, because the shared server has seen probes from earlier tests.
        const qsizetype probesBefore = sentCount(server_->server, spidProbe);
        QStringList panels;
        for (int run = 0; run < 3; ++run) {
            QVERIFY(w.run(slot, "select V=1"));
            QVERIFY(slot.tmSample.isActive());
            panels << slot.statusBar.panelText(0);
        }
        QCOMPARE(sentCount(server_->server, spidProbe) - probesBefore, probesAfterThreeRuns);
        // removeDuplicates returns how many entries it dropped: three equal "S: n@dsn" panels lose
        // 2, three different session numbers lose 0.
        QCOMPARE(panels.removeDuplicates(), sameConnection ? 2 : 0);
        // Each Run logs "started" even when the login is reused, and no Run here logs "stopped".
        QCOMPARE(slot.runs, QStringList(3, "started"));
    }

    // Ticked, the second press finds the login out and leaves it to carry the slot on.
    void runPressedTwiceWhileItsLoginIsOutLogsInOnce()
    {
        SamplingSlots w(*server_);
        SlotUnderTest &before = w.slot(1);
        SlotUnderTest &slot = w.slot(2);
        SlotUnderTest &after = w.slot(3);
        // This slot logs in first, so its session number is the reference for the two after it.
        QVERIFY(w.run(before, "select V=1"));
        const qsizetype probesBefore = sentCount(server_->server, spidProbe);
        w.pressRun(slot, "select V=2");
        // The second press comes while the first press's login is still out.
        w.pressRun(slot, "select V=3");
        QVERIFY(SamplingSlots::settled(slot));
        QVERIFY(w.run(after, "select V=1"));

        // One probe for this slot and one for the slot after it; the second press added none.
        QCOMPARE(sentCount(server_->server, spidProbe) - probesBefore, 2);
        // The server numbers its sessions as it accepts them: nothing logged in between.
        QCOMPARE(spidShown(slot), spidShown(before) + 1);
        QCOMPARE(spidShown(after), spidShown(slot) + 1);
        QVERIFY(slot.tmSample.isActive());
        QCOMPARE(slot.runs, QStringList{"started"});
        QCOMPARE(slot.loginsStarted, 1);
        // The second press's text is not taken, because the slot already holds the first press's
        // statement.
        QCOMPARE(slot.vSQL, QString("select V=2"));
    }

    // Unticked, every press logs in with the settings of its moment, also while a login is out.
    void runPressedWhileItsLoginIsOutUntickedLogsInAnew()
    {
        // A server of its own that demands a password, so that a wrong one fails the login.
        SimServer::Options guarded;
        guarded.password = "secret";
        SampledServer server(*sandbox_, guarded);
        QVERIFY(server.server.isRunning());
        SamplingSlots w(server);
        SlotUnderTest &slot = w.slot(2);
        slot.controls.sameConn = false;
        w.strip.password = "wrong";
        // This login carries the wrong password; the next press sends the right one before this
        // one has answered.
        w.pressRun(slot, "select V=1");
        w.strip.password = "secret";
        w.pressRun(slot, "select V=1");
        QVERIFY(SamplingSlots::settled(slot));
        QCOMPARE(slot.statusBar.panelText(1), "Connected to " + server.dsn);
        QVERIFY(slot.tmSample.isActive());
        QCOMPARE(slot.runs, QStringList{"started"});
        // Both presses began a login, yet the slot ends connected with a single "started".
        QCOMPARE(slot.loginsStarted, 2);
    }

    // Run during a sample: ticked, the sample out carries the slot on; unticked, the slot logs in
    // again at once and the sample out is ended.
    void runPressedWhileASampleIsOut_data()
    {
        QTest::addColumn<bool>("sameConnection");
        QTest::addColumn<QString>("slowStatement");
        // Ticked, the one-second statement is awaited and its answer used; unticked, a one-minute
        // statement shows the slot does not wait for it.
        QTest::newRow("ticked") << true << "waitfor delay '00:00:01' select V=2";
        QTest::newRow("unticked") << false << "waitfor delay '00:01:00' select V=2";
    }

    void runPressedWhileASampleIsOut()
    {
        QFETCH(bool, sameConnection);
        QFETCH(QString, slowStatement);
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(4);
        slot.controls.sameConn = sameConnection;
        QVERIFY(w.run(slot, "select V=1"));
        const int firstSpid = spidShown(slot);
        RunControl::updateSQL(slot, slowStatement);
        // One tick sends the slow statement, so its answer is still out when Run is pressed.
        SampleTimer::tick(slot, slot, w.state);
        QVERIFY(slot.waiting());
        // Empty text keeps the slot's statement.
        w.pressRun(slot, QString());
        // Unticked, a minute's statement would hold this past the fixture's patience.
        QVERIFY(SamplingSlots::settled(slot));

        QCOMPARE(slot.runs, (QStringList{"started", "started"}));
        QVERIFY(slot.tmSample.isActive());
        if (sameConnection) {
            QCOMPARE(spidShown(slot), firstSpid);
            // The first Run was never ticked, so "2" can only come from the sample that was out
            // before the second Run.
            QCOMPARE(slot.vValueList.toStringList(), QStringList{"2"});
            QCOMPARE(slot.loginsStarted, 1);
        } else {
            // A new login gets a higher session number, and the dropped sample records nothing.
            QVERIFY(spidShown(slot) > firstSpid);
            QVERIFY(slot.vValueList.isEmpty());
            QCOMPARE(slot.loginsStarted, 2);
        }
    }

    // The statement out is cancelled at the server, not left to run: the connection stays and
    // the next sample is answered at once; the panel no longer says the slot waits.
    void stopCancelsTheStatementOutAndTheWaitingNotice()
    {
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(3);
        QVERIFY(w.run(slot, "select V=1"));
        const int spid = spidShown(slot);
        // One quick sample, so that panel 1 holds a sample time for Stop to put back.
        QVERIFY(w.tick(slot));
        const QString sampled = slot.statusBar.panelText(1);
        QVERIFY2(sampled.startsWith("V.T: "), qPrintable(sampled));
        RunControl::updateSQL(slot, "waitfor delay '00:01:00' select V=2");
        SampleTimer::tick(slot, slot, w.state);
        // The note comes once the one-second interval passes with the answer still out; five
        // seconds are allowed for it.
        QTRY_COMPARE_WITH_TIMEOUT(slot.statusBar.panelText(1), QString("Waiting for the server..."), 5000);

        RunControl::stop(slot, slot);
        // Stop replaces the waiting note with the last sample time.
        QCOMPARE(slot.statusBar.panelText(1), sampled);
        QVERIFY(!slot.running());
        QVERIFY(SamplingSlots::settled(slot));
        QVERIFY(slot.dbLocal.connected());

        RunControl::updateSQL(slot, "select V=3");
        QVERIFY(w.run(slot, QString()));
        QVERIFY(w.tick(slot));
        // Same session, and the values go "1" then "3": the cancelled V=2 was never recorded.
        QCOMPARE(spidShown(slot), spid);
        QCOMPARE(slot.vValueList.toStringList(), (QStringList{"1", "3"}));
    }

    void stopDropsTheAnswerStillOut_data()
    {
        // false catches the slot in Run's login, true in a sample sent after a finished Run.
        QTest::addColumn<bool>("runningFirst");
        QTest::newRow("Run's login") << false;
        QTest::newRow("a sample") << true;
    }

    void stopDropsTheAnswerStillOut()
    {
        QFETCH(bool, runningFirst);
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(5);
        if (runningFirst) {
            QVERIFY(w.run(slot, "select V=1"));
            // A marker that shows Stop leaves panel 1 as it was when a sample is dropped.
            slot.statusBar.setPanelText(1, "before");
            SampleTimer::tick(slot, slot, w.state);
        } else {
            w.pressRun(slot, "select V=1");
        }
        QVERIFY(slot.waiting());
        RunControl::stop(slot, slot);
        QVERIFY(!slot.running());
        // Waits until the dropped answer has come back before checking that nothing was kept from
        // it.
        QVERIFY(SamplingSlots::settled(slot));

        QVERIFY(!slot.running());
        QVERIFY(!slot.tmSample.isActive());
        QVERIFY(slot.vValueList.isEmpty() && slot.vDateList.isEmpty());
        QVERIFY(slot.chart.isEmpty());
        QCOMPARE(slot.statusBar.panelText(1), runningFirst ? QString("before") : QString());
        QCOMPARE(slot.statusBar.panelText(2), QString());
        // A Stop during the first login logs "stopped" without any "started".
        QCOMPARE(slot.runs, runningFirst ? (QStringList{"started", "stopped"}) : QStringList{"stopped"});
    }

    void wrongPasswordLeavesTheSlotStopped()
    {
        SimServer::Options guarded;
        guarded.password = "secret";
        SampledServer server(*sandbox_, guarded);
        QVERIFY(server.server.isRunning());
        SamplingSlots w(server);
        SlotUnderTest &slot = w.slot(5);
        w.strip.password = "wrong";
        QVERIFY(w.run(slot, "select V=1"));
        // "Brrr... " is 8 characters, so a longer panel means a reason follows it.
        QVERIFY2(slot.statusBar.panelText(1).startsWith("Brrr... "), qPrintable(slot.statusBar.panelText(1)));
        QVERIFY(slot.statusBar.panelText(1).size() > 8);
        QVERIFY(!slot.running());
        QVERIFY(slot.runs.isEmpty());
        QCOMPARE(slot.vSQL, QString("select V=1")); // the copied statement stays

        w.strip.password = "secret";
        // Empty text runs the kept statement, now with the right password.
        QVERIFY(w.run(slot, QString()));
        QVERIFY(slot.tmSample.isActive());
        QCOMPARE(slot.statusBar.panelText(1), "Connected to " + server.dsn);
    }

    void failedRunHaltsARunningSlot()
    {
        SamplingSlots w(*server_);
        SlotUnderTest &slot = w.slot(6);
        QVERIFY(w.run(slot, "select V=1"));
        QVERIFY(slot.running());
        // Unticked, this Run must log in again, and a DSN the server does not know makes that
        // login fail.
        slot.controls.sameConn = false;
        w.strip.server = "no-such-dsn";
        QVERIFY(w.run(slot, "select V=1"));
        QVERIFY(slot.statusBar.panelText(1).startsWith("Brrr... "));
        QVERIFY(!slot.running());
        // Halted, not stopped: the view is not told, so the style stays locked until Stop.
        QCOMPARE(slot.runs, QStringList{"started"});
        RunControl::stop(slot, slot);
        QCOMPARE(slot.runs, (QStringList{"started", "stopped"}));
    }
};

QUINTARO_TEST(RunControlTest)
#include "RunControlTest.moc"
