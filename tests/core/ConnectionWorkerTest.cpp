#include "CallBreaker.h"
#include "ConnectionSettings.h"
#include "ConnectionWorker.h"
#include "ProcessCounts.h"
#include "ServerTestCase.h"
#include "SilentServer.h"
#include "TConnection.h"
#include "TQuery.h"
#include "TestRegistry.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <optional>

namespace {

using Deadline = ConnectionWorker::Deadline;
using Reply = ConnectionWorker::Reply<QString>;

// The first column of the first row, read on the worker.
ConnectionWorker::RequestId ask(ConnectionWorker &worker, const QString &statement, QStringList &answers)
{
    return worker.request<QString>(
        Deadline::Query,
        [statement](TConnection &, TQuery &query, QString &value) {
            query.close();
            query.clear();
            query.add(statement);
            query.open();
            value = query.eof() ? QString() : query.fieldByName(QStringLiteral("V"));
            query.close();
        },
        [&answers](const Reply &reply) { answers << (reply.ok() ? reply.value : "error: " + reply.error); });
}

void login(ConnectionWorker &worker, const QString &connectionString, QStringList &answers)
{
    worker.request<bool>(
        Deadline::Login,
        [connectionString](TConnection &connection, TQuery &, bool &) {
            connection.setConnectionString(connectionString);
            connection.open();
        },
        [&answers](const ConnectionWorker::Reply<bool> &reply) {
            answers << (reply.ok() ? QStringLiteral("open") : "error: " + reply.error);
        });
}

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    EventCounter(QObject &watched, QEvent::Type type, int &count) : type_(type), count_(count)
    {
        watched.installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            ++count_;
        return false;
    }

private:
    QEvent::Type type_;
    int &count_;
};

} // namespace

// The worker's promises to its owner: answers in order and on the owner's thread, abandoned
// answers never delivered, a fresh connection that reaches the server as the old one did, a
// dropped link that the next statement opens again, and a call past its deadline ended so
// that nothing of it stays behind.
class ConnectionWorkerTest : public ServerTestCase {
    Q_OBJECT

    SilentServer silent_;
    QString connectionString_;
    QString silentString_;

private slots:
    void initTestCase()
    {
        ServerTestCase::initTestCase();
        connectionString_ = ConnectionSettings{server_->dsn, "master", "sa", "", true}.connectionString();
        QVERIFY(silent_.isListening());
        const QString silentDsn = OdbcSandbox::uniqueDsnName(QStringLiteral("silent"));
        sandbox_->addDsn(silentDsn, silent_.port(), QStringLiteral("5.0"));
        silentString_ = ConnectionSettings{silentDsn, "master", "sa", "", true}.connectionString();
    }

    // A failed case must not leave the server asleep or the short deadlines on.
    void cleanup()
    {
        server_->resume();
        qunsetenv("QUINTARO_LOGIN_TIMEOUT");
        qunsetenv("QUINTARO_QUERY_TIMEOUT");
    }

    void answersInOrderAbandonedOnesDropped()
    {
        ConnectionWorker worker;
        QStringList answers;
        login(worker, connectionString_, answers);
        ask(worker, "select V=1", answers);
        const auto slow = ask(worker, "waitfor delay '00:00:01' select V=2", answers);
        ask(worker, "select V=3", answers);
        QVERIFY(worker.busy());
        QVERIFY(worker.isPending(slow));
        worker.abandon(slow);
        QVERIFY(!worker.isPending(slow));
        QVERIFY(answers.isEmpty()); // nothing is answered before the owner's loop turns
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 10000);
        QCOMPARE(answers, (QStringList{"open", "1", "3"}));
        QVERIFY(worker.connected());
    }

    // Answers to requests made together reach the owner's thread together, in order, and none
    // waits behind a statement that takes long.
    void answersComeTogetherButNeverBehindALongStatement()
    {
        ConnectionWorker worker;
        int handedOver = 0;
        EventCounter deliveries(worker, QEvent::MetaCall, handedOver);
        QStringList answers;
        login(worker, connectionString_, answers);
        ask(worker, "select V=1", answers);
        ask(worker, "select V=2", answers);
        const auto slow = ask(worker, "waitfor delay '00:00:03' select V=3", answers);
        QTRY_COMPARE_WITH_TIMEOUT(answers, (QStringList{"open", "1", "2"}), 2000);
        QVERIFY(worker.isPending(slow));
        // One hand-over each would be three.
        QVERIFY2(handedOver < 3, qPrintable(QString::number(handedOver)));
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 10000);
        QCOMPARE(answers, (QStringList{"open", "1", "2", "3"}));
    }

    // Cancelled, the running statement is ended at the server with the connection kept, and one
    // still queued never reaches the server; what follows is answered at once.
    void cancelledStatementsEndWithoutClosingTheConnection()
    {
        ConnectionWorker worker;
        QStringList answers;
        login(worker, connectionString_, answers);
        ask(worker, "select V=@@spid", answers);
        const auto running = ask(worker, "waitfor delay '00:01:00' select V=2", answers);
        const auto queued = ask(worker, "select V='never sent'", answers);
        QTRY_COMPARE(answers.size(), 2);
        QTest::qWait(200);
        worker.cancel(queued);
        worker.cancel(running);
        QVERIFY(!worker.isPending(running) && !worker.isPending(queued));
        ask(worker, "select V=@@spid", answers);
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 10000);
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.last(), answers.at(1)); // the same session
        QVERIFY(worker.connected());
        QCOMPARE(server_->server.loggedBatches().count("select V='never sent'"), 0);
    }

    void freshConnectionKeepsTheConnectionString()
    {
        ConnectionWorker worker;
        QStringList answers;
        login(worker, connectionString_, answers);
        ask(worker, "waitfor delay '00:00:05' select V=1", answers);
        QTRY_COMPARE(answers, QStringList{"open"});
        QTest::qWait(200);
        // Ended while its statement runs: that answer never comes, and the next request does
        // not wait the five seconds out.
        QElapsedTimer clock;
        clock.start();
        worker.startAfresh();
        QVERIFY(!worker.connected());
        ask(worker, "select V=2", answers); // logs in again with the string it had
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 10000);
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(answers, (QStringList{"open", "2"}));
        QVERIFY(worker.connected());
    }

    // Logins to a port that accepts and never answers (TDS 5.0, where FreeTDS itself never
    // gives up) end at their deadline and leave no thread, descriptor or socket behind, on the
    // same worker and on workers destroyed meanwhile; a retry made while a login is out waits
    // for its end on the same thread instead of adding one.
    void loginDeadlinesLeaveNothingBehind()
    {
        QVERIFY(CallBreaker::available());
        qputenv("QUINTARO_LOGIN_TIMEOUT", "1");
        // The time waited: the deadline, and a little more on a busy machine.
        const QRegularExpression deadline(R"(^error: Login timeout expired: the server did not answer within 1(\.\d)? s$)");
        QStringList answers;
        {
            // The driver is loaded and the deadline thread started once for the process.
            ConnectionWorker first;
            login(first, silentString_, answers);
            QTRY_VERIFY_WITH_TIMEOUT(!first.busy(), 5000);
        }
        QTest::qWait(100);
        const ProcessCounts before = ProcessCounts::now();

        ConnectionWorker worker;
        for (int n = 0; n < 3; ++n) {
            login(worker, silentString_, answers);
            login(worker, silentString_, answers); // a retry while the first is out
            QTest::qWait(300);
            const ProcessCounts during = ProcessCounts::now();
            QCOMPARE(during.threads, before.threads + 1);
            QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 5000);
        }
        for (int n = 0; n < 3; ++n) {
            auto gone = std::make_unique<ConnectionWorker>();
            login(*gone, silentString_, answers);
            QTest::qWait(300);
            gone.reset(); // its login is ended, not left running
        }
        // The worker that lives on holds its thread and that thread's event descriptor, no more.
        const ProcessCounts workerAlive{before.threads + 1, before.descriptors + 1};
        QTRY_COMPARE_WITH_TIMEOUT(ProcessCounts::now().text(), workerAlive.text(), 5000);
        QCOMPARE(answers.size(), 7);
        for (const QString &answer : answers)
            QVERIFY2(deadline.match(answer).hasMatch(), qPrintable(answer));
    }

    // A statement to a stopped server (SIGSTOP) is ended at its deadline, which the text
    // names as waited; once the server wakes, the next statement logs in again and is answered.
    void statementToAStoppedServerIsEndedAndTheNextOneAnswered()
    {
        qputenv("QUINTARO_QUERY_TIMEOUT", "1");
        ConnectionWorker worker;
        QStringList answers;
        login(worker, connectionString_, answers);
        ask(worker, "select V=1", answers);
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 5000);
        QTest::qWait(100);
        const ProcessCounts before = ProcessCounts::now();

        server_->pause();
        QElapsedTimer clock;
        clock.start();
        ask(worker, "select V=2", answers);
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 10000);
        // The driver cancels at 1 s; the cancel is not answered either, and at 1.5 s the call ends.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(QRegularExpression(R"(^error: Query timeout expired: the server did not answer within 1\.[5-9] s$)")
                     .match(answers.value(2))
                     .hasMatch(),
                 qPrintable(answers.value(2)));
        QVERIFY(!worker.connected());
        QVERIFY(worker.lostLink());
        // Its socket and the driver's own descriptors are closed.
        QVERIFY2(ProcessCounts::now().descriptors < before.descriptors, qPrintable(ProcessCounts::now().text()));
        QCOMPARE(ProcessCounts::now().threads, before.threads);

        server_->resume();
        ask(worker, "select V=3", answers);
        QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 5000);
        QCOMPARE(answers, (QStringList{"open", "1", answers.value(2), "3"}));
        QVERIFY(worker.connected());
        QCOMPARE(ProcessCounts::now().text(), before.text());
    }

    void lostLinkIsClosedAndReopenedByTheNextStatement()
    {
        ConnectionWorker worker;
        QStringList answers;
        login(worker, connectionString_, answers);
        ask(worker, "select V=1", answers);
        QTRY_VERIFY(!worker.busy());
        server_->kill();
        QVERIFY(server_->restart());
        ask(worker, "select V=2", answers);
        QTRY_VERIFY(!worker.busy());
        QVERIFY(!worker.connected());
        QVERIFY(worker.lostLink());
        ask(worker, "select V=3", answers);
        QTRY_VERIFY(!worker.busy());
        QCOMPARE(answers.size(), 4);
        QCOMPARE(answers[2], QString("error: The server closed the connection"));
        QCOMPARE(answers[3], QString("3"));
        QVERIFY(worker.connected());
        QVERIFY(!worker.lostLink());
    }
};

QUINTARO_TEST(ConnectionWorkerTest)
#include "ConnectionWorkerTest.moc"
