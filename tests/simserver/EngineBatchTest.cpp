/*
 * Runs batches through a simulated server and checks what each statement yielded: shape() reduces
 * an outcome to one code per statement, and the tests also check messages, variable values,
 * cancellation, concurrent sessions and the two files the engine writes. Most tests build a Server
 * for one persona and call run or a session's execute directly. execute takes a callback that the
 * engine polls, and returning true cancels the batch. Threaded tests share one engine between
 * sessions and join their threads before reading what those threads wrote.
 */
#include "EngineFixture.h"
#include "TestRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace EngineFixture;
using simserver::Persona;

namespace {
// One letter per statement: R<rows> for a result set, N for none, E for an error; U<db> for use.
QString shape(const simserver::BatchOutcome &outcome)
{
    // The checks go error, then newDatabase, then result, so a statement carrying an error is
    // coded E whatever else it holds. No statements gives an empty string, and "R1 Usales" means a
    // one-row result followed by a use of sales.
    QStringList parts;
    for (const auto &statement : outcome.statements) {
        if (statement.error)
            parts << "E" + QString::number(statement.error->number);
        else if (statement.newDatabase)
            parts << "U" + QString::fromStdString(*statement.newDatabase);
        else if (statement.result)
            parts << "R" + QString::number(statement.result->rows.size());
        else
            parts << "N";
    }
    return parts.join(' ');
}
} // namespace

// Batches as drivers and users send them: several statements, housekeeping, delays, the log.
class EngineBatchTest : public QObject {
    Q_OBJECT
private slots:
    void batches_data()
    {
        QTest::addColumn<Persona>("persona");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("shape");
        const Persona ase = Persona::Ase;
        const Persona msSql = Persona::MsSql;
        QTest::newRow("spid then use") << ase << "select @@spid use [sales]" << "R1 Usales";
        QTest::newRow("use bare name") << msSql << "use tempdb" << "Utempdb";
        QTest::newRow("textsize then select") << ase << "set textsize 64512 select 1" << "N R1";
        QTest::newRow("semicolons") << msSql << "select 1; select 2;" << "R1 R1";
        // A union with all its parts is one statement of three rows; a select in parentheses
        // likewise stays inside its statement, as the next row checks.
        QTest::newRow("union stays one") << msSql << "select 1 union select 2 union all select 3" << "R3";
        QTest::newRow("subquery stays inside") << msSql << "select (select 1) select 2" << "R1 R1";
        QTest::newRow("view takes its select") << msSql << "create view v as select 1 as a select * from v" << "N R1";
        // The set inside update belongs to it, so only the following set rowcount begins a
        // statement: create, update and set give N N N.
        QTest::newRow("update takes its set") << msSql
                                              << "create table u (a int) update u set a = 1 set rowcount 0" << "N N N";
        QTest::newRow("quoted identifier") << msSql << "SET QUOTED_IDENTIFIER ON" << "N";
        QTest::newRow("implicit transactions") << msSql << "set implicit_transactions off" << "N";
        QTest::newRow("transaction") << msSql << "BEGIN TRAN\nCOMMIT\nBEGIN TRANSACTION ROLLBACK" << "N N N N";
        QTest::newRow("guarded commit") << msSql << "IF @@TRANCOUNT > 0 COMMIT" << "N";
        // An if whose test fails still counts as a statement with no result, N, instead of
        // vanishing.
        QTest::newRow("guarded select") << ase << "if 1 = 1 select 'a' if 1 = 2 select 'b' select 'c'" << "R1 N R1";
        QTest::newRow("datatype info") << ase << "sp_datatype_info 12" << "R0";
        QTest::newRow("datatype info 100") << msSql << "exec sp_datatype_info_100 -9" << "R0";
        QTest::newRow("short delay") << ase << "waitfor delay '00:00:00.02' select 1" << "N R1";
        // The error ends the batch: the last select is never run and so has no code at all.
        QTest::newRow("error stops the batch") << msSql << "select 1 select * from nowhere select 2" << "R1 E208";
        QTest::newRow("bad delay") << msSql << "waitfor delay 'soon'" << "E148";
        QTest::newRow("only a comment") << ase << "/**/" << "";
    }
    void batches()
    {
        QFETCH(Persona, persona);
        QFETCH(QString, batch);
        QFETCH(QString, shape);
        Server server(persona);
        // This is the prefix the program puts before every batch, so each row is parsed as the
        // server would receive it.
        const auto outcome = server.run("/**/\n" + batch);
        QCOMPARE(::shape(outcome), shape);
        QVERIFY(!outcome.cancelled);
    }

    // PRINT and raiserror up to severity 10 inform and the batch goes on; above 10 it stops.
    // Variables hold what select and set assign, in their declared type.
    void messagesAndVariables_data()
    {
        QTest::addColumn<Persona>("persona");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("messages"); // number:severity:text, in order
        QTest::addColumn<QString>("lastValue");    // the last result's first cell
        QTest::addColumn<QString>("lastType");     // its declared type
        const Persona ase = Persona::Ase;
        const Persona msSql = Persona::MsSql;
        // An empty lastType expects no declared type, as for the literal 1 here.
        QTest::newRow("print") << msSql << "print 'hello' select 1" << "N R1" << QStringList{"0:0:hello"} << "1" << "";
        QTest::newRow("print variable") << ase << "declare @s varchar(10) select @s = 'ab' print @s" << "N N N"
                                        << QStringList{"0:0:ab"} << "" << "";
        QTest::newRow("raiserror informs") << msSql << "raiserror('note', 10, 1) select 2" << "N R1"
                                           << QStringList{"50000:10:note"} << "2" << "";
        // At severity 16 the raiserror becomes the statement's error rather than one of its
        // messages, so the message list stays empty and the select after it never runs.
        QTest::newRow("raiserror fails") << msSql << "raiserror('bad', 16, 1) select 2" << "E50000" << QStringList{} << ""
                                         << "";
        QTest::newRow("ase raiserror fails") << ase << "raiserror 20001 'bad' select 2" << "E20001" << QStringList{} << ""
                                             << "";
        QTest::newRow("select assigns") << ase << "declare @v int select @v = count(*) from master..monEngine select @v"
                                        << "N N R1" << QStringList{} << "2" << "int";
        // 12.345 assigned to numeric(10,2) is rounded to two places, 12.35, and the column reports
        // the variable's declared type.
        QTest::newRow("set assigns typed") << msSql << "declare @n numeric(10,2)\nset @n = 12.345\nselect n = @n"
                                           << "N N R1" << QStringList{} << "12.35" << "numeric(10,2)";
        QTest::newRow("unassigned is null") << msSql << "declare @v bigint select @v" << "N R1" << QStringList{} << "NULL"
                                            << "bigint";
        // An assigning select over many rows leaves the variable with the last row's column_id in
        // column_id order, 16 here; adding 0 makes an expression whose declared type is empty.
        QTest::newRow("last row assigns") << msSql << "declare @v int select @v = column_id from sys.all_columns order by column_id select @v + 0"
                                          << "N N R1" << QStringList{} << "16" << "";
        QTest::newRow("undeclared") << msSql << "select @nothing" << "E137" << QStringList{} << "" << "";
        QTest::newRow("unknown type") << msSql << "declare @v nosuchtype" << "E2715" << QStringList{} << "" << "";
    }

    void messagesAndVariables()
    {
        QFETCH(Persona, persona);
        QFETCH(QString, batch);
        QFETCH(QString, shape);
        QFETCH(QStringList, messages);
        QFETCH(QString, lastValue);
        QFETCH(QString, lastType);
        Server server(persona);
        const auto outcome = server.run(batch);
        QCOMPARE(::shape(outcome), shape);
        QStringList seen;
        for (const auto &statement : outcome.statements)
            for (const auto &message : statement.messages)
                seen << QString("%1:%2:%3").arg(message.number).arg(message.severity).arg(QString::fromStdString(message.message));
        QCOMPARE(seen, messages);
        // An empty lastValue skips the cell check. Every row whose batch ends without a result
        // leaves it empty, because back().result would then be absent.
        if (!lastValue.isEmpty()) {
            const auto &result = *outcome.statements.back().result;
            QCOMPARE(columnValues(result, 0).at(0), lastValue);
            QCOMPARE(QString::fromStdString(result.columns.at(0).declared), lastType);
        }
    }

    void tranCountFollowsTransactions()
    {
        Server server(Persona::MsSql);
        const auto outcome = server.run("begin tran select @@trancount commit tran select @@trancount");
        QCOMPARE(shape(outcome), "N R1 N R1");
        // The first count is read inside the transaction and the second after commit, so the
        // concatenation is "1" then "0".
        QCOMPARE(text(outcome.statements[1].result->rows[0][0]) + text(outcome.statements[3].result->rows[0][0]), "10");
    }

    void useChangesTheSessionDatabase()
    {
        Server server(Persona::Ase);
        const auto outcome = server.run("use [pubs2] select db_name()");
        // use changes the session's database as well as reporting it, so db_name() in the same
        // batch already answers pubs2.
        QCOMPARE(server.session->database(), "pubs2");
        QCOMPARE(shape(outcome), "Upubs2 R1");
        QCOMPARE(text(outcome.statements[1].result->rows[0][0]), "pubs2");
    }

    void cancelStopsTheBatch_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::newRow("delay") << "waitfor delay '00:10:00' select 1";
        QTest::newRow("long query")
            << "with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n select 1";
    }
    void cancelStopsTheBatch()
    {
        QFETCH(QString, batch);
        Server server(Persona::Ase);
        int polls = 0;
        QElapsedTimer timer;
        timer.start();
        // The callback cancels on its 21st poll, while the first statement is still waiting or
        // counting, so nothing is reported and the trailing select 1 never runs.
        const auto outcome = server.session->execute(batch.toStdString(), [&] { return ++polls > 20; });
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.statements.empty());
        // Thirty seconds is far below a ten-minute delay and an unbounded recursive count, so
        // passing shows that the polls reach inside those statements.
        QVERIFY(timer.elapsed() < 30000);
    }

    // A session waiting in waitfor leaves the database to the others.
    void delayDoesNotBlockOtherSessions()
    {
        Server server(Persona::MsSql);
        std::atomic<bool> stop{false};
        std::atomic<bool> waiting{false};
        simserver::BatchOutcome waited;
        // waited is written only on this thread and read after join, which orders the write before
        // the read.
        std::thread sleeper([&] {
            auto session = server.engine.openSession(50, "sa", "master");
            // The callback first marks that the engine has begun polling, then keeps the session
            // waiting until the main thread sets stop.
            waited = session->execute("select 1 waitfor delay '01:00:00'", [&] {
                waiting = true;
                return stop.load();
            });
        });
        // Spinning until the first poll ensures that the main query runs while the other session
        // is inside its delay.
        while (!waiting)
            std::this_thread::yield();
        const auto outcome = server.run("select name from sys.all_objects");
        stop = true;
        sleeper.join();
        QCOMPARE(shape(outcome).left(1), "R");
        QVERIFY(waited.cancelled);
        // The select before the cancelled delay keeps its result; only what the cancel cut short
        // is missing.
        QCOMPARE(shape(waited), "R1");
    }

    // Sessions on their own threads share one database and keep their own state.
    void concurrentSessions()
    {
        Server server(Persona::Ase, true);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        // Four sessions, spids 100 to 103, send 100 batches each; any answer with another
        // session's spid, or a monEngine count other than 2, is counted as wrong.
        for (int spid = 100; spid < 104; ++spid)
            threads.emplace_back([&, spid] {
                auto session = server.engine.openSession(spid, "sa", "master");
                for (int query = 0; query < 100; ++query) {
                    const auto outcome = session->execute("select @@spid SPID select count(*) from master..monEngine", {});
                    if (shape(outcome) != "R1 R1" || text(outcome.statements[0].result->rows[0][0]) != QString::number(spid)
                        || text(outcome.statements[1].result->rows[0][0]) != "2")
                        ++wrong;
                }
            });
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    // Each batch exactly as received, then a line holding 0x1E, readable while the server runs.
    void logKeepsBatchesVerbatim()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("batches.log");
        Server server(Persona::MsSql, false, path.toStdString());
        // The first batch keeps its CR LF, showing that the log does not normalise line endings.
        const QByteArray first = "/**/\r\nselect @@version_number VERS";
        const QByteArray second = "/**/\nselect TableName=name , Description=type_desc\nfrom sys.all_objects\n";
        server.run(first);
        auto other = server.engine.openSession(7, "sa", "master");
        other->execute(second.toStdString(), {});
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is read while server is still alive. It holds both sessions' batches in the
        // order sent, each followed by a newline, 0x1E and a newline.
        QCOMPARE(log.readAll(), first + "\n\x1E\n" + second + "\n\x1E\n");
    }

    // How often each login sent each batch: the file follows while the server runs, takes what
    // came after its last turn when the server ends, and keeps one line per batch whatever the
    // batch holds.
    void countsEachLoginsBatches()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("counts");
        simserver::EngineOptions options;
        options.persona = Persona::MsSql;
        options.countsFile = path.toStdString();
        const auto lines = [&path] {
            QFile file(path);
            // Sorting makes the comparison independent of line order. The trailing newline leaves
            // an empty last element, which sorts first, and a missing file reads as no lines.
            QStringList read = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n') : QStringList();
            read.sort();
            return read;
        };
        {
            simserver::Engine engine(options);
            auto sa = engine.openSession(51, "sa", "master");
            auto monitor = engine.openSession(52, "monitor", "master");
            sa->execute("select 1", {});
            sa->execute("select 1", {});
            monitor->execute("select 1", {});
            // The counts appear while the engine still lives, so the test polls for up to five
            // seconds until they show.
            QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringList({"", "1\tmonitor\tselect 1", "2\tsa\tselect 1"}), 5000);
            sa->execute("select 1", {});
            // The backslash, tab, CR and LF in this batch are written as \\, \t, \r and \n, which
            // keeps the batch on one line of the file.
            sa->execute("select '\\a\tb'\r\nselect 2", {});
            sa->execute("select 'x' -- \n", {});
        }
        // Leaving the scope ends the engine, which writes the last three batches: sa's select 1
        // now totals 3, and the comment's trailing newline is kept as \n.
        QCOMPARE(lines(), QStringList({"", "1\tmonitor\tselect 1", "1\tsa\tselect '\\\\a\\tb'\\r\\nselect 2",
                                       "1\tsa\tselect 'x' -- \\n", "3\tsa\tselect 1"}));
    }
};

QUINTARO_TEST(EngineBatchTest)
#include "EngineBatchTest.moc"
