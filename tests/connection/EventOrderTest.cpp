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
};

QUINTARO_TEST(EventOrderTest)
#include "EventOrderTest.moc"
