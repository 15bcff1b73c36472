/*
 * Drives the monitor window's per-slot controls and checks their effects on that slot's own
 * widgets and files. Each test builds either a SampledWindow against the fixture's server or a
 * WindowUnderTest with scripted dialogs. It then clicks a slot's buttons, fires its sample timer
 * or invokes the save timer, and compares the slot's lists, chart, raw grid, status panels and
 * written files with what the helpers predict. The pair helpers build matching dates, values and
 * CSV lines from one index, so saved files can be checked byte for byte. BoxWatchingDialogs wraps
 * the scripted dialogs to record the auto-save box state at the moment a save file is asked for.
 */
#include "PerformanceDataFile.h"
#include "Regional.h"
#include "SampledServer.h"
#include "SampledWindow.h"
#include "ScriptedDialogs.h"
#include "ServerTestCase.h"
#include "TChart.h"
#include "TChartSlot.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "TestRegistry.h"
#include "WindowUnderTest.h"
#include "paMonSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// A one-column counter query: samplesReachTheChart expects its value above 10000 and its column
// name Transactions in the value-name box, foot text and status panel.
const QString counter = QStringLiteral("select Transactions from master..monState");
// Four columns A to D over three rows, so one sample puts a header and three data rows in the raw
// grid, and a second sample appends three more below them.
const QString threeRowsOfFour =
    QStringLiteral("select 1 A, 2 B, 3 C, 4 D union all select 5, 6, 7, 8 union all select 9, 10, 11, 12");
// The window active with the focus in a box of its control strip, where a user types.
void focusIn(TfmMonSettings &window)
{
    // Showing and activating come first because key clicks sent to an inactive window may not
    // reach the focused box.
    window.show();
    window.activateWindow();
    // A QVERIFY failure here returns from this helper only; the calling test is already marked
    // failed and carries on.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // edDB gets the focus so that typeEscape's key has a target inside the window.
    window.edDB->setFocus();
}

void typeEscape(TfmMonSettings &window)
{
    // The key goes to edDB, and the tests expect it to set the window-wide state.bAbort that every
    // slot reads.
    QTest::keyClick(window.edDB, Qt::Key_Escape);
}

// The chart's Y values in X order.
QList<double> plotted(const TChartSlot &slot)
{
    QList<double> ys;
    // Reads points in the chart's own index order; a chart with no points gives an empty list.
    for (int i = 0; i < slot.chrtStatistics->pointCount(); ++i)
        ys << slot.chrtStatistics->point(i).y();
    return ys;
}

double number(QStringView text)
{
    // Parses with the current Regional settings, which the slot also uses to write its values, so
    // sampled text and plotted doubles can be compared; callers pass only text they expect to be
    // numeric.
    return Regional::current().parseNumber(text).value();
}

QStringList rowOf(const TStringGrid &grid, int row, int columns)
{
    QStringList cells;
    // cells takes the column before the row, so this walks across a single row.
    for (int col = 0; col < columns; ++col)
        cells << grid.cells(col, row);
    return cells;
}

// The pairs "01/02/2026 <ten o'clock and i seconds>" and "<i>.5" for i in [first, first + count).
QString pairDate(int i)
{
    // Seconds are split into hour, minute and second after ten o'clock, e.g. i = 3725 gives
    // 01/02/2026 11:02:05; the hour is not wrapped past 23, so i = 300000 gives hour 93.
    return QStringLiteral("01/02/2026 %1:%2:%3")
        .arg(10 + i / 3600, 2, 10, QLatin1Char('0'))
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}
void addPairs(TChartSlot &slot, int first, int count)
{
    // Appends to both lists in step, so date i and value i share an index; each value ends in .5,
    // e.g. i = 2 gives 2.5.
    for (int i = first; i < first + count; ++i) {
        slot.vDateList.append(pairDate(i));
        slot.vValueList.append(QString::number(i) + QStringLiteral(".5"));
    }
}
QByteArray pairLines(int first, int count)
{
    QByteArray lines;
    for (int i = first; i < first + count; ++i)
        lines += (pairDate(i) + QStringLiteral(",%1.5\r\n").arg(i)).toLatin1();
    return lines;
}
QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    // A missing or unreadable file reads as <missing>, which no expected content equals, so a
    // comparison fails with readable output instead of matching an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Notes whether a box was ticked each time a file to save is asked for.
class BoxWatchingDialogs : public ScriptedDialogs {
public:
    // The box is held by reference, so it must outlive these dialogs.
    explicit BoxWatchingDialogs(const QCheckBox &box) : box_(box) {}
    QString chooseSaveFile(QWidget *owner) override
    {
        // Records the box state before delegating, so each entry shows whether the click's toggle
        // had already taken effect when the save dialog was raised.
        tickedWhenAsked << box_.isChecked();
        return ScriptedDialogs::chooseSaveFile(owner);
    }
    // One entry per save-file request, in the order they came.
    QList<bool> tickedWhenAsked;

private:
    const QCheckBox &box_;
};

} // namespace

// The window's controls reach the slot they belong to, and what sampling, raw capture and the
// data files do shows in the slot's real widgets: chart, style box, raw grid, status bar.
class SlotWiringTest : public ServerTestCase {
    Q_OBJECT

    QString dsn() const { return server_->dsn; }

private slots:
    void runWithAnEmptyQueryBoxLeavesTheSlotAlone()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(1);
        // Panel 2 is seeded so the test can tell that Run cleared it.
        w.window->sbStatus->setPanelText(2, "old message");
        w.run(slot, " \t\r\n");
        QCOMPARE(w.window->sbStatus->panelText(2), QString());
        QVERIFY(!slot.running());
        QVERIFY(slot.cbStyle->isEnabled());
    }

    void runStopShowAndUpdateButtonsDriveTheirSlot()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(2);
        slot.cbMarks->setChecked(true); // not clicked: Run applies it
        w.run(slot, "select V=1");
        // Run copies the query box into vSQL at the moment it is pressed.
        QCOMPARE(slot.vSQL, QString("select V=1"));
        QVERIFY(slot.tmSample.isActive());
        QVERIFY(!slot.cbStyle->isEnabled());
        QVERIFY(slot.chrtStatistics->marksVisible());
        QCOMPARE(slot.sbStatus->panelText(1), "Connected to " + dsn());
        QVERIFY(!w.window->dblocal->connected()); // the slot's own connection: no Connect made
        QVERIFY(!w.slot(1).running());

        // A later change of the query box does not reach the slot until Update SQL.
        w.window->reSQL->setPlainText("select W=2");
        // Stop alone unlocks the style box.
        slot.bbtStopSampling->click();
        QVERIFY(!slot.running());
        QVERIFY(slot.cbStyle->isEnabled());
        // Restarting keeps the vSQL from before, although the box now holds other text; settle
        // lets the connection finish before running() is read.
        slot.bbtStartSampling->click();
        w.settle();
        QVERIFY(slot.running());
        QCOMPARE(slot.vSQL, QString("select V=1"));
        // Update SQL is what copies the current box text into vSQL.
        slot.bbtUpdateSQL->click();
        QCOMPARE(slot.vSQL, QString("select W=2"));
        w.window->reSQL->setPlainText("something else");
        // Show SQL writes vSQL back into the box, replacing whatever was typed there.
        slot.bbtShowSQL->click();
        QCOMPARE(w.window->reSQL->toPlainText(), QString("select W=2"));
        w.slot(3).bbtShowSQL->click(); // a slot that never ran empties the box
        QCOMPARE(w.window->reSQL->toPlainText(), QString());
    }

    void failedRunKeepsTheStyleLockedUntilStop()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(6);
        w.run(slot, "select V=1");
        QVERIFY(slot.running());
        // The restart is made to fail: same connection off and a server box naming a DSN that does
        // not exist.
        slot.cbSameConn->setChecked(false);
        w.window->edSRV->setEditText("no-such-dsn");
        slot.bbtStartSampling->click();
        w.settle();
        // Brrr... opens the slot's failure text in panel 1; QVERIFY2 prints the panel when the
        // check fails.
        QVERIFY2(slot.sbStatus->panelText(1).startsWith("Brrr... "), qPrintable(slot.sbStatus->panelText(1)));
        QVERIFY(!slot.running());
        // Unlike the failed login in passwordBoxReachesTheLogin, this slot was running before the
        // failed restart, so its style box stays locked.
        QVERIFY(!slot.cbStyle->isEnabled());
        slot.bbtStopSampling->click();
        QVERIFY(slot.cbStyle->isEnabled());
    }

    void passwordBoxReachesTheLogin()
    {
        SimServer::Options guarded;
        guarded.password = "secret";
        // A separate password-protected server, built in the fixture's sandbox so its DSN is
        // registered for the window.
        SampledServer server(*sandbox_, guarded);
        QVERIFY(server.server.isRunning());
        SampledWindow w(server.dsn);
        TChartSlot &slot = w.slot(5);
        w.window->edPassword->setText("wrong");
        w.window->reSQL->setPlainText("select V=1");
        // The wrong password is in the box when Start is pressed, so the login started here must
        // fail.
        slot.bbtStartSampling->click();
        // Running from the press: the style is locked while the login is out...
        QVERIFY(slot.running());
        QVERIFY(!slot.cbStyle->isEnabled());
        w.settle();
        QVERIFY2(slot.sbStatus->panelText(1).startsWith("Brrr... "), qPrintable(slot.sbStatus->panelText(1)));
        QVERIFY(!slot.running());
        // ... and a failed login gives it back as Run found it.
        QVERIFY(slot.cbStyle->isEnabled());

        // The same slot retried with the right password connects without another Stop.
        w.window->edPassword->setText("secret");
        slot.bbtStartSampling->click();
        w.settle();
        QVERIFY(slot.running());
        QCOMPARE(slot.sbStatus->panelText(1), "Connected to " + server.dsn);
    }

    void samplesReachTheChart()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(1);
        w.run(slot, counter);
        // Each fire is expected to add exactly one value, so three ticks give three list entries
        // and three points.
        for (int tick = 0; tick < 3; ++tick)
            w.fire(slot);
        QCOMPARE(slot.vValueList.size(), 3);
        const QList<double> values{number(slot.vValueList[0]), number(slot.vValueList[1]), number(slot.vValueList[2])};
        QVERIFY(values[0] > 10000);
        // Every value drawn as sampled, the first (drawn alone) too.
        QCOMPARE(plotted(slot), values);
        QCOMPARE(slot.edValueName->text(), QString("Transactions"));
        QCOMPARE(slot.chrtStatistics->footText(),
                 QString("Statistics for Transactions [Y-Axis is VALUE, X-Axis is TIME]"));
        // Panel 2 shows L.V: followed by the last value's text as stored, not reformatted.
        QCOMPARE(slot.sbStatus->panelText(2), "L.V: " + slot.vValueList.last());

        // Stop, restyle (a rebuild draws the same points), Run: the same lists go on.
        slot.bbtStopSampling->click();
        // The style is chosen by its label, so the check does not hang on the combo's item order.
        slot.cbStyle->setCurrentIndex(slot.cbStyle->findText("Line"));
        QCOMPARE(plotted(slot), values);
        slot.bbtStartSampling->click();
        w.settle();
        w.fire(slot);
        // The lists survive Stop and Run, so the new sample is the fourth entry and the fourth
        // point, drawn in the new style.
        QCOMPARE(slot.vValueList.size(), 4);
        QCOMPARE(slot.chrtStatistics->pointCount(), 4);
        QCOMPARE(slot.chrtStatistics->seriesKind(), SeriesKind::Line);

        // After Clear the next sample is drawn alone again.
        slot.bbtClear->click();
        w.fire(slot);
        // Clear empties the lists, so the next tick leaves exactly one entry.
        QCOMPARE(slot.vValueList.size(), 1);
        QCOMPARE(plotted(slot), QList<double>{number(slot.vValueList[0])});
    }

    void deltaLiveEqualsRebuild()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(2);
        // Delta is ticked before Run, so every point of the run is drawn as a difference.
        slot.cbDelta->setChecked(true);
        w.run(slot, "select Selects from master..monState");
        for (int tick = 0; tick < 4; ++tick) {
            w.fire(slot);
            QTest::qWait(20); // lets the counter move
        }
        QCOMPARE(slot.vValueList.size(), 4);
        // The first point has nothing before it to subtract and is drawn as 0; later points are
        // differences of consecutive samples, e.g. 100, 130, 180, 185 give 0, 30, 50, 5.
        QList<double> deltas{0};
        for (int i = 1; i < 4; ++i)
            deltas << number(slot.vValueList[i]) - number(slot.vValueList[i - 1]);
        QCOMPARE(plotted(slot), deltas);
        slot.bbtStopSampling->click();
        // A style change rebuilds the chart from the lists, and the rebuilt deltas must equal the
        // ones drawn live.
        slot.cbStyle->setCurrentIndex(slot.cbStyle->findText("Point"));
        QCOMPARE(plotted(slot), deltas);
    }

    void sixSlotsPlotTheirOwnValues()
    {
        SampledWindow w(dsn());
        for (int n = 1; n <= TfmMonSettings::slotCount; ++n)
            w.run(w.slot(n), QString("select V%1=%1").arg(n));
        for (int round = 0; round < 2; ++round) {
            for (int n : {6, 2, 4, 1, 5, 3})
                QVERIFY(QMetaObject::invokeMethod(&w.slot(n).tmSample, "timeout"));
            w.settle();
        }
        for (int n = 1; n <= TfmMonSettings::slotCount; ++n) {
            TChartSlot &slot = w.slot(n);
            // Two rounds give two points per slot, both equal to the slot's own n.
            QCOMPARE(plotted(slot), (QList<double>{double(n), double(n)}));
            QCOMPARE(slot.edValueName->text(), QString("V%1").arg(n));
            QCOMPARE(slot.sbStatus->panelText(2), QString("L.V: %1").arg(n));
        }
    }

    void valueThatIsNotANumberStopsTheSlotKeepingItsLines()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(3);
        w.run(slot, "select V=1");
        w.fire(slot);
        w.window->reSQL->setPlainText("select V='abc'");
        // Update SQL swaps in a query whose value is text while the slot keeps running.
        slot.bbtUpdateSQL->click();
        w.fire(slot);
        QVERIFY(!slot.running());
        // The text value is still stored in the lists; only the chart leaves it out.
        QCOMPARE(slot.vValueList.toStringList(), (QStringList{"1", "abc"}));
        QVERIFY2(slot.sbStatus->panelText(1).startsWith("Sampling Stopped...\r\n"), qPrintable(slot.sbStatus->panelText(1)));
        QVERIFY(slot.sbStatus->panelText(1).contains("'abc'"));
        QCOMPARE(slot.sbStatus->panelText(2), QString("L.V: abc"));
        // Only the numeric first sample is drawn, so the lists hold one entry more than the chart.
        QCOMPARE(slot.chrtStatistics->pointCount(), 1);
        // The slot has halted itself without Stop, so the style box stays locked as during a run.
        QVERIFY(!slot.cbStyle->isEnabled()); // halted, not stopped
    }

    void escapeKeyStopsValuesInEverySlotUntilRun()
    {
        SampledWindow w(dsn());
        TChartSlot &first = w.slot(1);
        TChartSlot &second = w.slot(2);
        w.run(first, "select V=1");
        w.run(second, "select W=2");
        w.fire(first);
        w.fire(second);
        focusIn(*w.window);
        typeEscape(*w.window);
        QVERIFY(w.window->state.bAbort);
        for (TChartSlot *slot : {&first, &second}) {
            // Panel 1 is emptied first so that the V.T: text must come from this very tick.
            slot->sbStatus->setPanelText(1, QString());
            w.fire(*slot);
            // While the flag is set a tick records only its time: each slot keeps the single value
            // it had before Escape and stays running.
            QCOMPARE(slot->vValueList.size(), 1);
            QVERIFY(slot->sbStatus->panelText(1).startsWith("V.T: "));
            QVERIFY(slot->running());
        }
        first.bbtStartSampling->click(); // any Run clears the flag for every slot
        w.settle();
        w.fire(second);
        // The value from before Escape plus the one from the tick after Run.
        QCOMPARE(second.vValueList.toStringList(), (QStringList{"2", "2"}));
    }

    void rawGridFollowsTheCapture()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(1);
        // The box is clicked rather than set, so its click handler runs and shows the grid.
        slot.cbRawData->click();
        QVERIFY(!slot.sgRawData->isHidden());
        w.run(slot, threeRowsOfFour);
        w.fire(slot);
        TStringGrid &grid = *slot.sgRawData;
        // After the first sample the current row is 4, past the header and the three data rows.
        QCOMPARE(grid.row(), 4);
        // The row indicator keeps "V.T: " and the eight-character time.
        const QString sampleTime = slot.sbStatus->panelText(1);
        QCOMPARE(sampleTime.size(), 13);
        // The suffix follows the selected grid row; the test pins row 2 to R: 4 and row 1 to R: 2.
        grid.setRow(2);
        QCOMPARE(slot.sbStatus->panelText(1), sampleTime + " - R: 4");
        grid.setRow(1);
        QCOMPARE(slot.sbStatus->panelText(1), sampleTime + " - R: 2");

        // The second sample appends below the first, the header appearing once.
        w.fire(slot);
        QCOMPARE(grid.row(), 7);
        // One header row, six data rows from two samples, and one empty trailing row.
        QCOMPARE(grid.rowCount(), 1 + 6 + 1);
        QCOMPARE(grid.colCount(), 4);
        QCOMPARE(rowOf(grid, 0, 4), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(rowOf(grid, 6, 4), (QStringList{"9", "10", "11", "12"}));
        // The trailing row exists but holds no text in any of the four columns.
        QCOMPARE(rowOf(grid, 7, 4), QStringList(4, QString()));
        // Capture in slot 1 writes nothing into slot 2's grid.
        QVERIFY(w.slot(2).sgRawData->cells(0, 0).isEmpty());
    }

    void captureGoesOnWhileTheGridIsHiddenAndAfterClearRaw()
    {
        SampledWindow w(dsn());
        TChartSlot &slot = w.slot(5);
        slot.cbRawData->click();
        // Double-clicking the grid hides it while capture stays ticked.
        slot.sgRawData->dblClick();
        QVERIFY(slot.sgRawData->isHidden());
        w.run(slot, "select A=1");
        w.fire(slot);
        // Three rows for one one-row sample: header, data row, empty trailing row.
        QCOMPARE(slot.sgRawData->rowCount(), 3);

        slot.bbtClearRawData->click();
        w.fire(slot);
        // Clear Raw empties the grid and the next sample rebuilds the same three rows instead of
        // appending to old ones.
        QCOMPARE(slot.sgRawData->rowCount(), 3);
        QCOMPARE(rowOf(*slot.sgRawData, 0, 1), QStringList{"A"});
        QCOMPARE(rowOf(*slot.sgRawData, 1, 1), QStringList{"1"});

        // Unticked: capture stops, the rows stay.
        slot.cbRawData->click();
        w.fire(slot);
        QCOMPARE(slot.sgRawData->rowCount(), 3);
        // Sampling itself goes on: three values after three ticks.
        QCOMPARE(slot.vValueList.size(), 3);
    }

    void saveTimerRunsFromCreationEveryFiveMinutes()
    {
        WindowUnderTest w;
        QVERIFY(w.window->tmSave.isActive());
        // 300000 ms is the five minutes in the test's name.
        QCOMPARE(w.window->tmSave.interval(), 300000);
    }

    void saveTimerSavesEverySlotWithAutoSaveTicked()
    {
        WindowUnderTest w;
        // Slot 1 has a file name but no tick, slot 3 a tick but no names; only slots 2 and 6 have
        // both.
        TChartSlot &unticked = *w.window->slotByTag(1);
        TChartSlot &noNames = *w.window->slotByTag(3);
        QList<TChartSlot *> ticked{w.window->slotByTag(2), w.window->slotByTag(6)};
        for (TChartSlot *slot : {&unticked, &noNames, ticked[0], ticked[1]})
            addPairs(*slot, 0, 2);
        // edExportFile is assigned directly, so no dialog is involved in naming the file.
        unticked.edExportFile = w.file("p1.csv");
        noNames.cbAutoSave->setChecked(true);
        for (TChartSlot *slot : ticked) {
            slot->cbAutoSave->setChecked(true);
            slot->edExportFile = w.file(QString("p%1.csv").arg(slot->number()));
            slot->edExportRawFile = w.file(QString("r%1.txt").arg(slot->number()));
            // A one-column raw table: header c, the slot number, then an empty third row; the
            // expected raw file holds only the first two lines.
            slot->vRawData.setGridColCount(1);
            slot->vRawData.setGridRowCount(3);
            slot->vRawData.setCell(0, 0, "c");
            slot->vRawData.setCell(0, 1, QString::number(slot->number()));
        }

        // Invoking timeout runs the save at once instead of waiting five minutes.
        QVERIFY(QMetaObject::invokeMethod(&w.window->tmSave, "timeout"));
        for (TChartSlot *slot : ticked) {
            QCOMPARE(readBytes(slot->edExportFile), "Date,Value\r\n" + pairLines(0, 2));
            QCOMPARE(readBytes(slot->edExportRawFile), "c\r\n" + QByteArray::number(slot->number()) + "\r\n");
        }
        QVERIFY(!QFile::exists(unticked.edExportFile));
        // No dialog was raised, so the ticked slot with no names was passed over without asking
        // for a file.
        QVERIFY(w.dialogs->asked.isEmpty());
        // The last ticked slot's raw save comes last, so its text is the one left.
        QCOMPARE(w.window->sbStatus->panelText(2), "Saved Raw Performance Data to " + ticked[1]->edExportRawFile);
    }

    void autoSaveBoxChoosesItsSlotsTarget_data()
    {
        QTest::addColumn<bool>("getRaw");
        QTest::newRow("performance data") << false;
        QTest::newRow("raw data") << true;
    }

    void autoSaveBoxChoosesItsSlotsTarget()
    {
        QFETCH(bool, getRaw);
        WindowUnderTest w;
        TChartSlot &slot = *w.window->slotByTag(4);
        // The watcher is moved into the window, which then owns it; the reference stays valid
        // while w lives, and w.dialogs is pointed at it so both reads see the same object.
        auto watching = std::make_unique<BoxWatchingDialogs>(*slot.cbAutoSave);
        BoxWatchingDialogs &dialogs = *watching;
        w.window->setDialogs(std::move(watching));
        w.dialogs = &dialogs;
        slot.cbRawData->setChecked(getRaw);
        slot.edExportFile = "earlier.csv";
        slot.edExportRawFile = "earlier.txt";
        // The one file answer queued for the save dialog the click should raise.
        const QString file = w.file("auto");
        dialogs.fileAnswers << file;
        slot.cbAutoSave->click();
        QVERIFY(slot.cbAutoSave->isChecked());
        QCOMPARE(dialogs.asked, QStringList{"save"});
        QCOMPARE(dialogs.tickedWhenAsked, QList<bool>{true}); // asked once the box has changed
        // Only the name matching the raw box is replaced; the other keeps its earlier value.
        QCOMPARE(slot.edExportFile, getRaw ? QString("earlier.csv") : file);
        QCOMPARE(slot.edExportRawFile, getRaw ? file : QString("earlier.txt"));
        QCOMPARE(w.window->sbStatus->panelText(2), "F: " + file);
        // Every other slot keeps its box unticked and its data file name empty.
        for (int n : {1, 2, 3, 5, 6}) {
            QVERIFY(!w.window->slotByTag(n)->cbAutoSave->isChecked());
            QVERIFY(w.window->slotByTag(n)->edExportFile.isEmpty());
        }

        // Unticking asks nothing and keeps both names.
        slot.cbAutoSave->click();
        QVERIFY(!slot.cbAutoSave->isChecked());
        // Still the single request from ticking.
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(getRaw ? slot.edExportRawFile : slot.edExportFile, file);
    }

    void cancellingTheAutoSaveFileUnticksTheBox()
    {
        WindowUnderTest w;
        TChartSlot &slot = *w.window->slotByTag(1);
        // No file answer is queued, so the save dialog yields no file; the box ends unticked and
        // both names stay empty.
        slot.cbAutoSave->click();
        QVERIFY(!slot.cbAutoSave->isChecked());
        QCOMPARE(w.dialogs->asked, QStringList{"save"});
        QCOMPARE(w.window->sbStatus->panelText(2), QString("Select File to Save Data..."));
        QVERIFY(slot.edExportFile.isEmpty() && slot.edExportRawFile.isEmpty());
    }

    void exportButtonsSaveTheirOwnSlot()
    {
        WindowUnderTest w;
        TChartSlot &exported = *w.window->slotByTag(3);
        TChartSlot &rawExported = *w.window->slotByTag(2);
        // Slot 1 holds lines and rows too, so that a button reaching the wrong slot shows.
        TChartSlot &other = *w.window->slotByTag(1);
        addPairs(exported, 0, 2);
        addPairs(other, 10, 2);
        for (TChartSlot *slot : {&rawExported, &other}) {
            slot->vRawData.setGridColCount(2);
            slot->vRawData.setGridRowCount(3);
            slot->vRawData.setCell(0, 0, "id");
            slot->vRawData.setCell(1, 0, "name");
            slot->vRawData.setCell(0, 1, QString::number(slot->number()));
            slot->vRawData.setCell(1, 1, "a");
        }

        const QString file = w.file("perf.csv");
        // Yes to the export question, then no to opening the saved file.
        w.dialogs->yesNoAnswers << true << false;
        w.dialogs->fileAnswers << file;
        exported.bbtExport->click();
        QCOMPARE(readBytes(file), "Date,Value\r\n" + pairLines(0, 2));
        QCOMPARE(exported.edExportFile, file);
        QCOMPARE(exported.sbStatus->panelText(1), QString("Data Saved..."));
        // The untouched slot gets neither a file name nor a status text.
        QVERIFY(other.edExportFile.isEmpty() && other.sbStatus->panelText(1).isEmpty());

        const QString rawFile = w.file("raw.txt");
        // Cleared so that only the raw export's questions are compared next.
        w.dialogs->asked.clear();
        w.dialogs->yesNoAnswers << true << false;
        w.dialogs->fileAnswers << rawFile;
        rawExported.bbtExportRawData->click();
        QCOMPARE(w.dialogs->asked, (QStringList{"question: Export Raw Data to csv file?", "save",
                                                "question: Raw Performance Saved Data to " + rawFile + "\r\nOpen File?"}));
        // The separator box's "^" joins the cells.
        QCOMPARE(readBytes(rawFile), QByteArray("id^name\r\n2^a\r\n"));
        QCOMPARE(rawExported.edExportRawFile, rawFile);
        QCOMPARE(rawExported.sbStatus->panelText(1), QString("Data Saved..."));
        QVERIFY(other.edExportRawFile.isEmpty() && other.sbStatus->panelText(1).isEmpty());
    }

    void loadButtonOfSlotSixFillsSlotSix()
    {
        WindowUnderTest w;
        const QString file = w.file("in.csv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A header and a single pair whose value is 1.
        out.write("Date,Value\r\n01/02/2026 10:00:00,1\r\n");
        out.close();
        w.dialogs->fileAnswers << file;
        w.window->slotByTag(6)->bbtLoad->click();
        QCOMPARE(w.dialogs->asked, QStringList{"open"});
        // Only slot 6 receives the loaded value; slots 1 to 5 stay empty.
        QCOMPARE(w.window->slotByTag(6)->vValueList.toStringList(), QStringList{"1"});
        for (int n = 1; n < 6; ++n)
            QVERIFY(w.window->slotByTag(n)->vValueList.isEmpty());
    }

    void escapeTypedDuringALongSaveStopsIt()
    {
        WindowUnderTest w;
        focusIn(*w.window);
        TChartSlot &slot = *w.window->slotByTag(1);
        // Large enough that the save is still writing when the queued Escape is handled.
        constexpr int total = 300000;
        addPairs(slot, 0, total);
        const QString file = w.file("esc.csv");
        w.dialogs->yesNoAnswers << true << false;
        w.dialogs->fileAnswers << file;
        // The key arrives while the save lets pending events run.
        QTimer::singleShot(0, w.window.get(), [&w] { typeEscape(*w.window); });
        slot.bbtExport->click();

        // Line count minus the header line gives the pairs written before the stop.
        const qsizetype written = readBytes(file).count('\n') - 1;
        QVERIFY2(written > 0 && written < total, qPrintable(QString::number(written)));
        // edExFrom holds the index of the last pair written, so 1200 pairs written would leave
        // 1199 and the next save resumes after it.
        QCOMPARE(slot.edExFrom, QString::number(written - 1));
        QCOMPARE(slot.sbStatus->panelText(1), QString("Data Saved..."));
        QCOMPARE(w.dialogs->asked, (QStringList{"question: Export Data to csv file?", "save",
                                                "question: Performance Data Saved to " + file + "\r\nOpen File?"}));

        // The next save resumes after the marker: every pair once, none lost.
        SavePerformanceData(file, slot, slot, w.window->context());
        // Compared with == under QVERIFY, so a failure does not print two contents of 300000
        // lines.
        QVERIFY(readBytes(file) == "Date,Value\r\n" + pairLines(0, total));
    }

    void loadReachesTheChart()
    {
        WindowUnderTest w;
        TChartSlot &source = *w.window->slotByTag(1);
        // A name with non-ASCII letters checks that it survives the save and load.
        source.edValueName->setText("Größe €");
        addPairs(source, 0, 3);
        // Index 3 gets a value holding a comma, which is stored and loaded as text but cannot be
        // drawn.
        source.vDateList << u"01/02/2026 10:00:03";
        source.vValueList << u"a,b";
        // Indices 4 to 49, so the source holds 50 pairs in all.
        addPairs(source, 4, 46);
        const QString file = w.file("trip.csv");
        SavePerformanceData(file, source, source, w.window->context());

        TChartSlot &target = *w.window->slotByTag(2);
        w.dialogs->fileAnswers << file;
        target.bbtLoad->click();
        QCOMPARE(target.vValueList.toStringList(), source.vValueList.toStringList());
        // The chart is rebuilt from the loaded lists; "a,b" is no number and stops the redraw there.
        QCOMPARE(target.chrtStatistics->pointCount(), 3);
        // Point 2 is pair 2, whose value is 2.5.
        QCOMPARE(target.chrtStatistics->point(2).y(), 2.5);
        // The title takes the first and last dates of the loaded lists, not of the drawn points.
        QCOMPARE(target.chrtStatistics->titleText(),
                 "Statistics for Größe € taken from " + source.vDateList.first() + " to "
                     + source.vDateList.last());
    }

    void failedLoadKeepsTheChart_data()
    {
        QTest::addColumn<bool>("abortLeftSet");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("flag left from Escape") << true << "in.csv";
        QTest::newRow("missing file") << false << "missing.csv";
    }

    void failedLoadKeepsTheChart()
    {
        QFETCH(bool, abortLeftSet);
        QFETCH(QString, fileName);
        WindowUnderTest w;
        QFile out(w.file("in.csv"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("Date,Value\r\n01/02/2026 10:00:00,1\r\n");
        out.close();
        TChartSlot &slot = *w.window->slotByTag(1);
        addPairs(slot, 0, 2);
        slot.chrtStatistics->setTitleText("old");
        // drawChart(false) rebuilds the chart from the lists, so it holds both pairs before the
        // load.
        QVERIFY(slot.drawChart(false));
        // A leftover abort flag makes Load give up, like a missing file does.
        w.window->state.bAbort = abortLeftSet;
        w.dialogs->fileAnswers << w.file(fileName);
        slot.bbtLoad->click();
        QCOMPARE(slot.chrtStatistics->titleText(), QString("old"));
        QCOMPARE(slot.chrtStatistics->pointCount(), 2);
    }
};

QUINTARO_TEST(SlotWiringTest)
#include "SlotWiringTest.moc"
