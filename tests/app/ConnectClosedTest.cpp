/*
 * Each case first connects to the live simulated server and checks that the status panel shows "S:
 * ". It then points Connect at a silent server that accepts but never answers, and either waits
 * out the 2 s login deadline or presses Escape. A custom Test statement follows, and the live
 * server's batch log, counted from a mark taken just before, must not contain it. Both rows share
 * one silent server that lives as long as the test class.
 */
#include "OdbcSandbox.h"
#include "ServerTestCase.h"
#include "SilentServer.h"
#include "TStatusBar.h"
#include "TestRegistry.h"
#include "WindowUnderTest.h"
#include "paMonSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// A Connect that fails at its login deadline, or is abandoned with Escape, leaves the shared
// connection closed: Test must not run on the server connected before.
class ConnectClosedTest : public ServerTestCase {
    Q_OBJECT

    SilentServer silent_;

private slots:
    void initTestCase()
    {
        // Each class runs in a process of its own: a short login deadline for these cases only.
        qputenv("QUINTARO_LOGIN_TIMEOUT", "2");
        ServerTestCase::initTestCase();
        // If the silent server were not listening, the second Connect would be refused at once
        // instead of waiting for a deadline.
        QVERIFY(silent_.isListening());
    }

    void testDoesNothingAfterAFailedOrAbandonedConnect_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("login deadline") << false;
        QTest::newRow("Escape") << true;
    }
    void testDoesNothingAfterAFailedOrAbandonedConnect()
    {
        QFETCH(bool, escape);
        WindowUnderTest w;
        w.window->show();
        w.window->edSRV->setEditText(server_->dsn);
        w.window->bbtConnect->click();
        w.settle();
        QVERIFY(w.window->sbStatus->panelText(0).startsWith(QStringLiteral("S: ")));

        const QString silentDsn = OdbcSandbox::uniqueDsnName(QStringLiteral("silent"));
        sandbox_->addDsn(silentDsn, silent_.port(), QStringLiteral("5.0"));
        w.window->edSRV->setEditText(silentDsn);
        w.window->bbtConnect->click();
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QWidget *focus = QApplication::focusWidget();
            // The key goes to the focused widget, or to the window when nothing has focus, the
            // same way a real key press is routed.
            QApplication::sendEvent(focus ? focus : w.window.get(), &key);
            // Abandoning takes effect at once, so the panel text is checked before any settling.
            QCOMPARE(w.window->sbStatus->panelText(2),
                     QStringLiteral("Abandoned: the server's answer will be ignored"));
        }
        // 8000 ms leaves room for the 2 s login deadline; after Escape there is nothing to wait
        // for.
        w.settle(escape ? 500 : 8000);
        // Only the expired deadline raises a box; abandoning raises none.
        QCOMPARE(w.dialogs->asked.size(), escape ? 0 : 1);

        const qsizetype mark = server_->loggedBatches().size();
        w.window->cbCustom->setChecked(true);
        w.window->reSQL->setPlainText(QStringLiteral("select 42 as answer"));
        w.window->bbtSample->click();
        w.settle(500);
        // Any later batch containing "answer" would mean Test ran on the earlier connection.
        for (const QString &batch : server_->loggedBatches().mid(mark))
            QVERIFY2(!batch.contains(QStringLiteral("answer")), qPrintable(batch));
    }
};

QUINTARO_TEST(ConnectClosedTest)
#include "ConnectClosedTest.moc"
