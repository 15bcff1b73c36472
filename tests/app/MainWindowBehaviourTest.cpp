/*
 * Drives the main window in-process through WindowUnderTest, each case over a temporary folder.
 * The cases check Escape and Alt-key handling, that an exception escaping into the event loop
 * reaches the message panel, and reading ServerList.ini and the default Korvex.sql in several
 * encodings. They also check the clock tick's tint of running slots, and that a stop file ends a
 * copied executable with code 0. writeFile and encoded prepare the input bytes.
 */
#include "DatabaseError.h"
#include "TChart.h"
#include "TStatusBar.h"
#include "CopiedProgram.h"
#include "TestRegistry.h"
#include "WindowUnderTest.h"
#include "TChartSlot.h"
#include "paMonSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

namespace {

// On failure QVERIFY returns only from this helper, so the calling test records the failure and
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// WriteBom prepends a byte order mark; Default writes none, which is why the system-encoding rows
// carry no BOM.
QByteArray encoded(const QString &text, QStringConverter::Encoding encoding, bool withBom)
{
    QStringEncoder encoder(encoding, withBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

} // namespace

class MainWindowBehaviourTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

private slots:

    void escapeClosesCustomSqlPanelOnly()
    {
        WindowUnderTest w(folder_.path());
        w.window->show();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.window->edDB->setFocus();
        w.window->paCustomSQL->show();
        // With the custom-SQL panel open, the first Escape only hides it and leaves bAbort false.
        QTest::keyClick(w.window->edDB, Qt::Key_Escape);
        QVERIFY(!w.window->paCustomSQL->isVisible());
        QVERIFY(!w.window->state.bAbort);

        // With the panel hidden, Escape sets bAbort.
        QTest::keyClick(w.window->edDB, Qt::Key_Escape);
        QVERIFY(w.window->state.bAbort);
        // The key still reaches the control: other keys type as usual.
        QTest::keyClicks(w.window->edDB, "x");
        QCOMPARE(w.window->edDB->text(), QString("masterx"));
    }

    // Alt+T and Alt+U belong to the control strip, though six "&Time" boxes and six "R&un"
    // buttons share the letters; Alt+letter on a letter of one control still works as before.
    void controlStripMnemonicsWin()
    {
        WindowUnderTest w(folder_.path());
        w.window->show();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.window->edDB->setFocus();
        QSignalSpy tested(w.window->bbtSample, &QPushButton::clicked);
        QSignalSpy ran(w.window->slotByTag(1)->bbtStartSampling, &QPushButton::clicked);

        QTest::keyClick(w.window->edDB, Qt::Key_T, Qt::AltModifier);
        // QTRY_COMPARE waits because the click may be delivered after keyClick returns.
        QTRY_COMPARE(tested.size(), 1);
        QVERIFY(!w.window->slotByTag(1)->cbTime->isChecked());

        const bool custom = w.window->cbCustom->isChecked();
        // Alt+T may have moved the focus, so the next key goes to whatever holds it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE(w.window->cbCustom->isChecked(), !custom);
        QCOMPARE(ran.size(), 0);

        // Letters only the slots share still just move the focus among them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
        QVERIFY(QApplication::focusWidget()->objectName().startsWith("cbMarks"));
        // Alt+M only moves the focus to a cbMarks box and leaves it unticked.
        QVERIFY(!qobject_cast<QCheckBox *>(QApplication::focusWidget())->isChecked());
    }

    void escapeLetsPendingEventsRun()
    {
        WindowUnderTest w(folder_.path());
        bool ran = false;
        // The zero-delay timer is queued before the call, so it runs only if FormKeyPress turns
        // the event loop.
        QTimer::singleShot(0, [&] { ran = true; });
        w.window->FormKeyPress(QChar(27));
        QVERIFY(ran);
        QVERIFY(w.window->state.bAbort);
    }

    void uncaughtErrorLandsInMessagePanel()
    {
        WindowUnderTest w(folder_.path());
        // The exception is thrown from a timer slot into the event loop; qWait(20) lets the loop
        // run it.
        QTimer::singleShot(0, [] { throw DatabaseError(QStringLiteral("Lost connection")); });
        QTest::qWait(20);
        // The panel shows the error text followed by "at" and the exception's class name.
        QCOMPARE(w.window->sbStatus->panelText(2), QString("Lost connection at DatabaseError"));
    }

    void serverListRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Lines end in CRLF, and the "ü" differs in each encoding, so a wrong decoding shows in
        // the item list.
        const QString names = QStringLiteral("ASE_PROD\r\nSrv-Zürich\r\nlocalhost:5000\r\n");
        QTest::newRow("system encoding") << encoded(names, QStringConverter::System, false);
        QTest::newRow("UTF-8 with BOM") << encoded(names, QStringConverter::Utf8, true);
        QTest::newRow("UTF-16 LE with BOM") << encoded(names, QStringConverter::Utf16LE, true);
        QTest::newRow("UTF-16 BE with BOM") << encoded(names, QStringConverter::Utf16BE, true);
    }
    void serverListRead()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        writeFile(dir.filePath("ServerList.ini"), bytes);
        WindowUnderTest w(dir.path());
        w.window->edSRV->setEditText("typed");
        // FormActivate fills the list from the file and keeps the text already typed.
        w.window->FormActivate();
        QStringList items;
        for (int i = 0; i < w.window->edSRV->count(); ++i)
            items << w.window->edSRV->itemText(i);
        QCOMPARE(items, QStringList({"ASE_PROD", "Srv-Zürich", "localhost:5000"}));
        QCOMPARE(w.window->edSRV->currentText(), QString("typed"));
    }

    void missingServerListKeepsList()
    {
        QTemporaryDir dir;
        WindowUnderTest w(dir.path());
        w.window->edSRV->addItem("kept");
        w.window->FormActivate();
        // With no ServerList.ini, the existing item stays and no box is raised.
        QCOMPARE(w.window->edSRV->count(), 1);
        QVERIFY(w.dialogs->asked.isEmpty());
    }

    void defaultScriptFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("editor");
        const QString script = QStringLiteral("select * from master..monState\r\n-- Grüße\r\nselect 1\r\n");
        // The editor shows LF line ends and no final line break.
        const QString shown = QStringLiteral("select * from master..monState\n-- Grüße\nselect 1");
        QTest::newRow("system encoding") << encoded(script, QStringConverter::System, false) << shown;
        QTest::newRow("UTF-16 LE with BOM") << encoded(script, QStringConverter::Utf16LE, true) << shown;
        QTest::newRow("UTF-8 with BOM") << encoded(script, QStringConverter::Utf8, true) << shown;
    }
    void defaultScriptFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, editor);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("Korvex.sql");
        writeFile(path, bytes);
        WindowUnderTest w(dir.path());
        QCOMPARE(w.window->reLoadSQL->toPlainText(), editor);
        QCOMPARE(w.window->edFileName->text(), path);
    }

    void noDefaultScriptFile()
    {
        QTemporaryDir dir;
        WindowUnderTest w(dir.path());
        QCOMPARE(w.window->reLoadSQL->toPlainText(), QString());
        // The default path is shown even when the file is absent, again without a box.
        QCOMPARE(w.window->edFileName->text(), QDir(dir.path()).filePath("Korvex.sql"));
        QVERIFY(w.dialogs->asked.isEmpty());
    }

    void clockAndRunningTint()
    {
        WindowUnderTest w(folder_.path());
        TChartSlot &running = *w.window->slotByTag(4);
        // An active sample timer is what marks slot 4 as running for the tint.
        running.tmSample.start();
        w.window->tmExitTimer();
        const QColor tint(221, 233, 240);
        QCOMPARE(running.chrtStatistics->backgroundColor(), tint);
        QCOMPARE(running.sbStatus->backgroundColor(), tint);
        const QColor buttonFace = w.window->palette().color(QPalette::Button);
        QCOMPARE(w.window->slotByTag(3)->chrtStatistics->backgroundColor(), buttonFace);
        // Panel 1 starts "T: ", then two digits, a separator, two digits, a separator, a
        // four-digit year, and the time after a space.
        QVERIFY(QRegularExpression(R"(^T: \d\d\D\d\d\D\d{4} \S+)").match(w.window->sbStatus->panelText(1)).hasMatch());

        running.tmSample.stop();
        w.window->tmExitTimer();
        // Once the timer stops, the next tick returns the slot to the button face colour.
        QCOMPARE(running.sbStatus->backgroundColor(), buttonFace);
    }

    // The real program, copied beside its own stop file, ends once the file appears.
    void stopFileEndsProgram()
    {
        QTemporaryDir dir;
        const QString program = QDir(dir.path()).filePath("quintaro");
        QProcess process;
        QVERIFY(startCopiedProgram(process, QUINTARO_EXECUTABLE, dir.path(), "quintaro", {}));
        // Still running after 1500 ms shows that the program does not end on its own.
        QVERIFY(!process.waitForFinished(1500));
        // The stop file is the program's path plus ".out"; an empty file is enough.
        writeFile(program + ".out", {});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
};

QUINTARO_TEST(MainWindowBehaviourTest)
#include "MainWindowBehaviourTest.moc"
