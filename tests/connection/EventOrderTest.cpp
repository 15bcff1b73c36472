#include "ConnectWindow.h"
#include "SimulatedServers.h"
#include "TestRegistry.h"

#include <QPlainTextEdit>
#include <QTest>

// Answers that come after the click that asked: what the window shows once they are in.
class EventOrderTest : public QObject {
    Q_OBJECT

    SimulatedServers servers_;

private slots:
    void initTestCase() { QVERIFY(servers_.start()); }
    void cleanupTestCase() { servers_.stop(); }

    // The waiting notice gives back the text it covered: a Test error stays when a table is
    // chosen afterwards.
    void catalogueAnswerKeepsPanelText()
    {
        ConnectWindow w;
        w.connect(servers_.aseDsn, SimulatedServers::asePassword, true);
        w.window->cbCustom->setChecked(true);
        w.window->reSQL->setPlainText(QStringLiteral("select * from master..monNoSuchTable"));
        w.window->bbtSample->click();
        w.settle();
        const QString error = w.panel(2);
        QVERIFY2(error.startsWith(QStringLiteral("Exception in Test SQL...")), qPrintable(error));

        w.window->cbMonTable->setEditText(QStringLiteral("monState"));
        w.settle();
        QVERIFY(!w.window->meTableDesc->toPlainText().isEmpty());
        QCOMPARE(w.panel(2), error);
    }

    // Typing on while the completed name's description is out: the description and the
    // columns of the completed name are both asked for and shown, as they would have been
    // had the answer come before the next key.
    void typingOnWhileTheDescriptionIsOut()
    {
        ConnectWindow w;
        w.connect(servers_.aseDsn, SimulatedServers::asePassword, true);
        const qsizetype mark = servers_.ase.loggedBatches().size();
        w.window->cbMonTable->setEditText(QStringLiteral("monState"));
        w.window->cbMonTable->setEditText(QStringLiteral("monStatex"));
        w.settle();
        QCOMPARE(batchesSince(servers_.ase, mark),
                 QStringList({"/**/\nselect Description\nfrom master..monTables\nwhere TableName = \"monState\"",
                              "/**/\nselect ColumnName\nfrom master..monTableColumns\nwhere TableName = \"monState\"\n"
                              "order by 1"}));
        QCOMPARE(w.window->cbMonTable->currentText(), QStringLiteral("monStatex"));
        QVERIFY(!w.window->meTableDesc->toPlainText().isEmpty());
        QCOMPARE(w.items(w.window->cbMonColumn).size(), 25);
    }

    // Test pressed while a new Connect is out does nothing: it must not run on the login before
    // Connect's own steps.
    void testWhileConnectIsOut()
    {
        ConnectWindow w;
        w.connect(servers_.aseDsn, SimulatedServers::asePassword, true);
        w.window->cbCustom->setChecked(true);
        w.window->reSQL->setPlainText(QStringLiteral("select 42 as answer"));
        const qsizetype mark = servers_.ase.loggedBatches().size();
        w.window->bbtConnect->click();
        w.window->bbtSample->click();
        QCOMPARE(w.panel(2), QStringLiteral("Waiting for the server..."));
        w.settle();
        const QStringList sent = batchesSince(servers_.ase, mark);
        QVERIFY2(!sent.isEmpty() && !sent.join(u'|').contains(QStringLiteral("answer")), qPrintable(sent.join(u'|')));
        QVERIFY(w.panel(0).startsWith(QStringLiteral("S: ")));
    }
};

QUINTARO_TEST(EventOrderTest)
#include "EventOrderTest.moc"
