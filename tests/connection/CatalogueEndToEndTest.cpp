/*
 * Drives ConnectWindow end to end against simulated ASE and SQL Server servers, checking which
 * catalogue statements each edit of the table, column and server boxes sends, and what the window
 * then shows. It also covers the Test button: the query it composes or runs as typed, and the grid
 * or status panel it fills. Each check records the server's logged batch count as a mark before
 * acting, calls settle(), then compares the batches logged since the mark with exact expected
 * text. The shared servers live for the whole class, and tests that kill a server or plant
 * catalogue rows start a SampledServer of their own in the shared sandbox.
 */
#include "ConnectWindow.h"
#include "ShownMessage.h"
#include "SimulatedServers.h"
#include "TStringGrid.h"
#include "TConnection.h"
#include "TQuery.h"
#include "TestRegistry.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// Description of monState held by the simulated ASE catalogue, compared against the table
// description box.
const QString monStateDescription = QStringLiteral("Provides information regarding the overall state of Adaptive Server");

QString aseTableStatements(const QString &typed)
{
    return QStringLiteral("/**/\nselect Description\nfrom master..monTables\nwhere TableName = \"%1\"").arg(typed);
}

// Builds the ASE column list batch that follows the description batch; order by 1 sorts the names,
// so the column lists the tests compare come back in that order.
QString aseColumnListStatement(const QString &typed)
{
    return QStringLiteral("/**/\nselect ColumnName\nfrom master..monTableColumns\nwhere TableName = \"%1\"\norder by 1")
        .arg(typed);
}

// Collects one grid row as cells 0 to colCount()-1, so it can be compared whole with expected
// titles or values; an all-empty row gives colCount empty strings.
QStringList gridRow(const TStringGrid *grid, int row)
{
    QStringList cells;
    for (int col = 0; col < grid->colCount(); ++col)
        cells << grid->cells(col, row);
    return cells;
}

} // namespace

// Browsing the catalogue and Test on connected windows, against the simulated servers.
class CatalogueEndToEndTest : public QObject {
    Q_OBJECT

    QString startDir_ = QDir::currentPath();
    // Shared by every test: started in initTestCase and stopped in cleanupTestCase, so logged
    // batches pile up across tests and only those after a mark are compared.
    SimulatedServers servers_;

    // Gives each test its own window, connected to the shared ASE server with its password and
    // destroyed when the test ends.
    std::unique_ptr<ConnectWindow> connectedToAse()
    {
        auto w = std::make_unique<ConnectWindow>();
        w->connect(servers_.aseDsn, SimulatedServers::asePassword, true);
        return w;
    }

private slots:
    // A failed start fails the class before any test runs.
    void initTestCase() { QVERIFY(servers_.start()); }
    void cleanupTestCase() { servers_.stop(); }
    // Puts back the directory captured when the object was built, so a test that changes it cannot
    // affect the next one.
    void cleanup() { QDir::setCurrent(startDir_); }

    // Typed text counts once it matches a list entry in any case, and goes into the statements as typed.
    void aseTableTypedPartlyThenInOtherCase()
    {
        const auto w = connectedToAse();
        QComboBox *table = w->window->cbMonTable;
        qsizetype mark = servers_.ase.loggedBatches().size();
        table->setFocus();
        // "monsta" fully matches no table, so nothing may be sent yet.
        QTest::keyClicks(table, "monsta");
        w->settle();
        QCOMPARE(batchesSince(servers_.ase, mark), QStringList());
        // Completing "monstate" matches monState only when case is ignored; both statements must
        // carry the lowercase text as typed.
        QTest::keyClicks(table, "te");
        w->settle();
        QCOMPARE(table->currentText(), QString("monstate"));
        QCOMPARE(batchesSince(servers_.ase, mark),
                 QStringList({aseTableStatements("monstate"), aseColumnListStatement("monstate")}));
        QCOMPARE(w->window->meTableDesc->toPlainText(), monStateDescription);
        const QStringList columns = w->items(w->window->cbMonColumn);
        // The simulated monState has 25 columns, and CheckPoints is first because the list is
        // sorted by the query.
        QCOMPARE(columns.size(), 25);
        QCOMPARE(columns.first(), QString("CheckPoints"));
        QVERIFY(columns.contains("LockWaits"));
        // Filling the list does not pick a column for the user.
        QCOMPARE(w->window->cbMonColumn->currentText(), QString());

        mark = servers_.ase.loggedBatches().size();
        // The column description query carries both the table and the column name as typed.
        w->window->cbMonColumn->setEditText("lockwaits");
        w->settle();
        QCOMPARE(batchesSince(servers_.ase, mark),
                 QStringList({"/**/\nselect Description\nfrom master..monTableColumns\nwhere TableName = \"monstate\"\n"
                              "and ColumnName = \"lockwaits\""}));
        QCOMPARE(w->window->meColumnDesc->toPlainText(),
                 QString("Number of processes that have waited longer than LockWaitThreshold seconds"));
        // Nothing along the way was shown as a dialog.
        QCOMPARE(w->dialogs->asked, QStringList());

        // Typing in the server box asks for the chosen table's description and columns again.
        mark = servers_.ase.loggedBatches().size();
        // One key in the server box is enough to trigger the refetch checked below.
        QTest::keyClicks(w->window->edSRV, "x");
        w->settle();
        QCOMPARE(batchesSince(servers_.ase, mark),
                 QStringList({aseTableStatements("monstate"), aseColumnListStatement("monstate")}));
    }

    // A column chosen for one table stays in the box and counts for the next table that has it.
    void columnChoiceSurvivesTableChange()
    {
        const auto w = connectedToAse();
        w->window->cbMonTable->setEditText("monEngine");
        w->settle();
        w->window->cbMonColumn->setEditText("Connections");
        w->settle();
        // Marker text: any refetch of the column description would overwrite it.
        w->window->meColumnDesc->setPlainText("engine's");
        const qsizetype mark = servers_.ase.loggedBatches().size();
        w->window->cbMonTable->setEditText("monState");
        w->settle();
        QCOMPARE(w->window->cbMonColumn->currentText(), QString("Connections"));
        // Only the two table statements are sent, with no column description query after them.
        QCOMPARE(batchesSince(servers_.ase, mark).size(), 2);
        QVERIFY(w->items(w->window->cbMonColumn).contains("Connections"));
        // The column box's text did not change, so its description is not asked for.
        QCOMPARE(w->window->meColumnDesc->toPlainText(), QString("engine's"));
    }

    void msSqlCatalogue()
    {
        ConnectWindow w;
        // Connects to the shared SQL Server simulation; "any" is passed as the password.
        w.connect(servers_.msSqlDsn, "any", true);
        // Marker text that must survive, since no column description is fetched here.
        w.window->meColumnDesc->setPlainText("kept");
        qsizetype mark = servers_.msSql.loggedBatches().size();
        // The uppercase name goes into the statements inside single quotes, unlike the double
        // quotes used for ASE.
        w.window->cbMonTable->setEditText("DM_OS_WAIT_STATS");
        w.settle();
        QCOMPARE(batchesSince(servers_.msSql, mark),
                 QStringList({"/**/\nselect Description=type_desc\nfrom sys.all_objects\nwhere name = 'DM_OS_WAIT_STATS'",
                              "/**/\nselect a.name as ColumnName\nfrom sys.all_columns a, sys.all_objects b\n"
                              "where a.object_id = b.object_id\nand b.name = 'DM_OS_WAIT_STATS'\norder by 1"}));
        // type_desc is shown as the table description.
        QCOMPARE(w.window->meTableDesc->toPlainText(), QString("VIEW"));
        QCOMPARE(w.items(w.window->cbMonColumn), QStringList({"max_wait_time_ms", "signal_wait_time_ms",
                                                               "wait_time_ms", "wait_type", "waiting_tasks_count"}));
        // SQL Server has no column descriptions to fetch.
        mark = servers_.msSql.loggedBatches().size();
        w.window->cbMonColumn->setEditText("wait_type");
        w.settle();
        QCOMPARE(batchesSince(servers_.msSql, mark), QStringList());
        QCOMPARE(w.window->meColumnDesc->toPlainText(), QString("kept"));
        QCOMPARE(w.dialogs->asked, QStringList());
    }

    // With the connection lost, the table's own description query fails first and is the one reported.
    void lostConnectionReportedByTableChange()
    {
        // Own ASE server, so killing it leaves the shared servers running for the other tests.
        SampledServer own(*servers_.sandbox, {SimServer::Persona::Ase, {}, {}, false});
        QVERIFY(own.isRunning());
        const QString dsn = own.dsn;
        ConnectWindow w;
        w.connect(dsn, "any", true);
        w.window->cbMonTable->setEditText("monState");
        w.settle();
        // Marker text: the failed description query must leave it in place.
        w.window->meTableDesc->setPlainText("kept");
        const QStringList columns = w.items(w.window->cbMonColumn);
        // The server dies before the server box edit, so the refetch that edit triggers meets a
        // lost connection.
        own.kill();
        QTest::keyClicks(w.window->edSRV, "x");
        w.settle();
        QCOMPARE(w.dialogs->asked.size(), 1);
        // Exactly one dialog, whose text names the table change handler.
        QVERIFY2(w.dialogs->asked[0].startsWith("error: Exception in cbMonTableChange\n"), qPrintable(w.dialogs->asked[0]));
        // Sampling is reported as stopped in status panel 2.
        QCOMPARE(w.panel(2), QString("Sampling Stopped Due to Exception..."));
        QCOMPARE(w.window->meTableDesc->toPlainText(), QString("kept"));
        // The column list also keeps its entries from before the failure.
        QCOMPARE(w.items(w.window->cbMonColumn), columns);
    }

    // Names planted in the server's own catalogue stay inside their literals: the quote is
    // doubled, the statements are exactly these, and the catalogue is whole afterwards.
    void plantedNamesStayInTheirLiterals_data()
    {
        QTest::addColumn<bool>("ase");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("plant");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("expected");
        // The ASE table name holds double quotes that would end a double-quoted literal early and
        // leave a delete statement behind it.
        const QString aseTable = QStringLiteral("monX\"; delete from master..monTableColumns where \"1\"=\"1");
        // The literal expected in ASE batches: wrapped in double quotes, with each inner double
        // quote doubled.
        const QString aseLiteral = QStringLiteral("\"monX\"\"; delete from master..monTableColumns where \"\"1\"\"=\"\"1\"");
        // The plant statements insert the name with single-quoted literals, where its double
        // quotes are plain characters. Three statements are expected: table description, column
        // list and column description.
        QTest::newRow("ASE")
            << true << aseTable << QStringLiteral("Col\"x")
            << QStringList{QStringLiteral("insert into master..monTables (TableID, TableName, Description) "
                                          "values (99, 'monX\"; delete from master..monTableColumns where \"1\"=\"1', "
                                          "'planted')"),
                           QStringLiteral("insert into master..monTableColumns (TableID, TableName, ColumnName, "
                                          "Description) values (99, 'monX\"; delete from master..monTableColumns "
                                          "where \"1\"=\"1', 'Col\"x', 'planted column')")}
            << QStringLiteral("select count(*) as v from master..monTableColumns")
            << QStringList{QStringLiteral("/**/\nselect Description\nfrom master..monTables\nwhere TableName = ")
                               + aseLiteral,
                           QStringLiteral("/**/\nselect ColumnName\nfrom master..monTableColumns\nwhere TableName = ")
                               + aseLiteral + QStringLiteral("\norder by 1"),
                           QStringLiteral("/**/\nselect Description\nfrom master..monTableColumns\nwhere TableName = ")
                               + aseLiteral + QStringLiteral("\nand ColumnName = \"Col\"\"x\"")};
        // The SQL Server literal: single quotes around the name, each inner single quote doubled.
        const QString msLiteral = QStringLiteral("'dmX''; delete from sys.all_columns where ''1''=''1'");
        // Only two statements are expected for SQL Server, as it fetches no column description.
        QTest::newRow("SQL Server")
            << false << QStringLiteral("dmX'; delete from sys.all_columns where '1'='1") << QStringLiteral("c'x")
            << QStringList{QStringLiteral("insert into sys.all_objects (name, object_id, type_desc) values ("
                                          "'dmX''; delete from sys.all_columns where ''1''=''1', 99, 'planted')"),
                           QStringLiteral("insert into sys.all_columns (object_id, name) values (99, 'c''x')")}
            << QStringLiteral("select count(*) as v from sys.all_columns")
            << QStringList{QStringLiteral("/**/\nselect Description=type_desc\nfrom sys.all_objects\nwhere name = ")
                               + msLiteral,
                           QStringLiteral("/**/\nselect a.name as ColumnName\nfrom sys.all_columns a, sys.all_objects b\n"
                                          "where a.object_id = b.object_id\nand b.name = ")
                               + msLiteral + QStringLiteral("\norder by 1")};
    }
    void plantedNamesStayInTheirLiterals()
    {
        QFETCH(bool, ase);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, plant);
        QFETCH(QString, count);
        QFETCH(QStringList, expected);
        // Each row gets a server of its own, so planted rows never reach the shared catalogue.
        SampledServer own(*servers_.sandbox, {ase ? SimServer::Persona::Ase : SimServer::Persona::MsSql, {}, {}, false});
        QVERIFY(own.isRunning());
        const QString dsn = own.dsn;

        // A separate connection as sa plants the rows and counts columns, apart from the window
        // under test.
        TConnection planter;
        planter.setConnectionString(
            QStringLiteral("Provider=MSDASQL.1;User ID=sa;Password=pw;Data Source=%1;Initial Catalog=master").arg(dsn));
        TQuery query(planter);
        // Closes, clears and reopens the count query and returns field v; called before and after
        // the window's queries.
        const auto countColumns = [&query, &count] {
            query.close();
            query.clear();
            query.add(count);
            query.open();
            return query.fieldByName(QStringLiteral("v"));
        };
        // Each plant statement runs as a command, without opening a result.
        for (const QString &statement : plant) {
            query.clear();
            query.add(statement);
            query.execSQL();
        }
        const QString columnsBefore = countColumns();
        query.close();

        ConnectWindow w;
        w.connect(dsn, "pw", true);
        const qsizetype mark = own.loggedBatches().size();
        w.window->cbMonTable->setEditText(table);
        w.settle();
        // Finding the planted description proves the quoted name matched the stored one exactly.
        QCOMPARE(w.window->meTableDesc->toPlainText(), QString("planted"));
        QCOMPARE(w.items(w.window->cbMonColumn), QStringList{column});
        w.window->cbMonColumn->setEditText(column);
        w.settle();
        // Only ASE has a column description to show.
        if (ase)
            QCOMPARE(w.window->meColumnDesc->toPlainText(), QString("planted column"));
        QCOMPARE(batchesSince(own, mark), expected);
        QCOMPARE(w.dialogs->asked, QStringList());
        // An unchanged column count shows the delete embedded in the name never ran.
        QCOMPARE(countColumns(), columnsBefore);
        query.close();
    }

    void composedForEachAggregate_data()
    {
        // Index into the aggregate radio group: 0 is the bare column, then avg, max, min, count
        // and sum. The expressions use the table's spelling LockCount, which the test swaps for
        // the typed spelling.
        QTest::addColumn<int>("aggregate");
        QTest::addColumn<QString>("expression");
        QTest::newRow("NA") << 0 << "LockCount";
        QTest::newRow("AVG") << 1 << "LockCount=avg(LockCount)";
        QTest::newRow("MAX") << 2 << "LockCount=max(LockCount)";
        QTest::newRow("MIN") << 3 << "LockCount=min(LockCount)";
        QTest::newRow("CNT") << 4 << "LockCount=count(*)";
        QTest::newRow("SUM") << 5 << "LockCount=sum(LockCount)";
    }
    void composedForEachAggregate()
    {
        QFETCH(int, aggregate);
        QFETCH(QString, expression);
        const auto w = connectedToAse();
        w->window->cbMonTable->setEditText("monState");
        w->settle();
        // Typed in lowercase, so the composed text can show which spelling it uses.
        w->window->cbMonColumn->setEditText("lockcount");
        w->settle();
        w->window->rgGRP->setItemIndex(aggregate);
        // Text already in the query box is appended after the from clause as the filter.
        w->window->reSQL->setPlainText("where 1 = 1");
        // Stale panel text and a set abort flag, both of which a successful Test must clear.
        w->window->sbStatus->setPanelText(2, "old");
        w->window->state.bAbort = true;
        const qsizetype mark = servers_.ase.loggedBatches().size();
        w->window->bbtSample->click();
        w->settle();

        // replace changes expression in place; for row AVG this gives "select
        // lockcount=avg(lockcount) from master..monState where 1 = 1".
        const QString composed = "select " + expression.replace("LockCount", "lockcount")
                                 + " from master..monState where 1 = 1";
        QCOMPARE(w->window->reSQL->toPlainText(), composed);
        // Test ticks the custom box once it has composed the query.
        QVERIFY(w->window->cbCustom->isChecked());
        QCOMPARE(batchesSince(servers_.ase, mark), QStringList({"/**/\n" + composed}));
        QCOMPARE(w->panel(2), QString());
        QVERIFY(!w->window->state.bAbort);
        QCOMPARE(w->scratch, QStringList());
        const TStringGrid *grid = w->window->sgTest;
        QCOMPARE(grid->colCount(), 1);
        // Three rows: titles, one value row, and an empty last row.
        QCOMPARE(grid->rowCount(), 3);
        // A bare column keeps the table's spelling, an aggregate is named as typed.
        QCOMPARE(grid->cells(0, 0), aggregate == 0 ? QString("LockCount") : QString("lockcount"));
        bool number = false;
        const int value = grid->cells(0, 1).toInt(&number);
        QVERIFY2(number, qPrintable(grid->cells(0, 1)));
        if (aggregate == 4)
            QCOMPARE(value, 1);
        QCOMPARE(grid->cells(0, 2), QString());
        // The new empty last row is the selected one; the user may size and move columns.
        QCOMPARE(grid->row(), 2);
        const auto options = TStringGrid::RowSelect | TStringGrid::ColSizing | TStringGrid::ColMoving;
        QCOMPARE(grid->options() & options, options);
    }

    // Test runs the query box's own text: ticked, nothing chosen to compose from, or a rerun.
    void runsQueryBoxText_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QStringList>>("rows");
        // Ticked, so the chosen column is ignored. The titles come from three alias forms:
        // name=value, value as the result of a quoted string, and value followed by name.
        QTest::newRow("custom") << true << "LockWaits" << "select one=1, two='zwei'\n, 3 three"
                                << QStringList({"one", "two", "three"})
                                << QList<QStringList>({{"1", "zwei", "3"}});
        // Unticked, but "Lock" matches no column, so nothing is composed and the box text runs as
        // written.
        QTest::newRow("no column chosen") << false << "Lock"
                                          << "select TableName from master..monTables where TableName like 'monS%'"
                                          << QStringList({"TableName"})
                                          << QList<QStringList>({{"monState"}, {"monSysWaits"}});
        // A result with no rows still gives a title row and the empty last row.
        QTest::newRow("empty result") << true << ""
                                      << "select TableName, Description from master..monTables where 1 = 0"
                                      << QStringList({"TableName", "Description"}) << QList<QStringList>();
        // An expression with no name is titled COLUMN1.
        QTest::newRow("unnamed column") << true << "" << "select 1+1" << QStringList({"COLUMN1"})
                                        << QList<QStringList>({{"2"}});
    }
    void runsQueryBoxText()
    {
        QFETCH(bool, custom);
        QFETCH(QString, column);
        QFETCH(QString, sql);
        QFETCH(QStringList, titles);
        QFETCH(QList<QStringList>, rows);
        const auto w = connectedToAse();
        w->window->cbMonTable->setEditText("monState");
        w->settle();
        w->window->cbMonColumn->setEditText(column);
        w->settle();
        w->window->cbCustom->setChecked(custom);
        w->window->reSQL->setPlainText(sql);
        // A wider grid from an earlier Test is emptied first.
        w->window->sgTest->setColCount(4);
        w->window->sgTest->setRowCount(5);
        w->window->sgTest->setCells(3, 4, "stale");
        // The second run checks that a rerun sends the same text and rebuilds the grid the same
        // way.
        for (int run = 1; run <= 2; ++run) {
            const qsizetype mark = servers_.ase.loggedBatches().size();
            w->window->bbtSample->click();
            w->settle();
            QCOMPARE(batchesSince(servers_.ase, mark), QStringList({"/**/\n" + sql}));
            QCOMPARE(w->window->reSQL->toPlainText(), sql);
            QCOMPARE(w->window->cbCustom->isChecked(), custom);
            const TStringGrid *grid = w->window->sgTest;
            QCOMPARE(grid->colCount(), titles.size());
            // Title row plus one trailing empty row; "no column chosen" has 2 result rows, so 4.
            QCOMPARE(grid->rowCount(), rows.size() + 2);
            QCOMPARE(gridRow(grid, 0), titles);
            for (int row = 0; row < rows.size(); ++row)
                QCOMPARE(gridRow(grid, row + 1), rows[row]);
            QCOMPARE(gridRow(grid, grid->rowCount() - 1), QStringList(titles.size(), QString()));
            QCOMPARE(w->panel(2), QString());
        }
    }

    // After a Test the box holds the query; unticked again, that query becomes the next one's filter.
    void composedQueryReusedAsFilter()
    {
        const auto w = connectedToAse();
        w->window->cbMonTable->setEditText("monSysWaits");
        w->settle();
        w->window->cbMonColumn->setEditText("Waits");
        w->settle();
        // Index 4 composes a count(*) aggregate.
        w->window->rgGRP->setItemIndex(4);
        w->window->bbtSample->click();
        w->settle();
        // The trailing space comes from the empty filter box.
        const QString first = "select Waits=count(*) from master..monSysWaits ";
        QCOMPARE(w->window->reSQL->toPlainText(), first);
        // The simulated monSysWaits yields a count of 7.
        QCOMPARE(w->window->sgTest->cells(0, 1), QString("7"));
        // Unticking makes the next Test compose again, with a bare column this time.
        w->window->cbCustom->setChecked(false);
        w->window->rgGRP->setItemIndex(0);
        const qsizetype mark = servers_.ase.loggedBatches().size();
        w->window->bbtSample->click();
        w->settle();
        // The previous query is appended as the filter, so the batch holds two selects.
        const QString second = "select Waits from master..monSysWaits " + first;
        QCOMPARE(w->window->reSQL->toPlainText(), second);
        QVERIFY(w->window->cbCustom->isChecked());
        QCOMPARE(batchesSince(servers_.ase, mark), QStringList({"/**/\n" + second}));
        // Two statements in one batch: the grid shows the first one's rows.
        QCOMPARE(w->panel(2), QString());
        QCOMPARE(w->window->sgTest->cells(0, 0), QString("Waits"));
        // 9 rows: titles, 7 Waits rows and the empty last row.
        QCOMPARE(w->window->sgTest->rowCount(), 9);
    }

    // Test's failures go to panel 2 in the server's words, cut to a readable length; the rows
    // read before an error after the first result stay in the grid.
    void serverErrorInMessagePanel_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("firstCell");
        QTest::addColumn<int>("gridRows");
        // gridRows 2 means only the title row and the empty last row remain after the failure.
        QTest::newRow("unknown column") << "select NoSuchColumn from master..monState" << "NoSuchColumn" << "" << 2;
        // The first result's value 5 is kept in the grid even though the second statement fails.
        QTest::newRow("error after the first result")
            << "select 5 as v\nselect * from master..monNoSuchTable" << "monNoSuchTable" << "5" << 3;
        // An unterminated literal of 1 << 20 characters; the empty reported text leaves only the
        // length bound to check.
        QTest::newRow("huge value in the message") << "select '" + QString(1 << 20, u'x') << QString() << "" << 2;
        // The quoted 20000-character name is expected cut to quotedLimit characters, followed by
        // an ellipsis (U+2026).
        QTest::newRow("huge quoted name in the message")
            << "select " + QString(20000, u'y') + " from master..monState"
            << "Invalid column name '" + QString(ShownMessage::quotedLimit, u'y') + QChar(0x2026) + "'" << "" << 2;
    }
    void serverErrorInMessagePanel()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reported);
        QFETCH(QString, firstCell);
        QFETCH(int, gridRows);
        const auto w = connectedToAse();
        w->window->cbCustom->setChecked(true);
        w->window->reSQL->setPlainText(statement);
        w->window->bbtSample->click();
        w->settle();
        const QString prefix = QStringLiteral("Exception in Test SQL...");
        const QString panel = w->panel(2);
        // The panel starts with the prefix and the server's text follows it directly, with no
        // space between.
        QVERIFY2(panel.startsWith(prefix) && panel.size() > prefix.size() && panel[prefix.size()] != u' ',
                 qPrintable(panel.left(300)));
        QVERIFY2(panel.contains(reported), qPrintable(panel.left(400)));
        // The panel may run at most 30 characters past messageLimit, even for a megabyte-sized
        // message.
        QVERIFY2(panel.size() <= ShownMessage::messageLimit + 30, qPrintable(QString::number(panel.size())));
        // Test failures go only to the panel, never to a dialog.
        QCOMPARE(w->dialogs->asked, QStringList());
        QCOMPARE(w->window->sgTest->rowCount(), gridRows);
        QCOMPARE(w->window->sgTest->cells(0, 1), firstCell);
        // A failed run leaves the query box text unchanged.
        QCOMPARE(w->window->reSQL->toPlainText(), statement);
    }
};

QUINTARO_TEST(CatalogueEndToEndTest)
#include "CatalogueEndToEndTest.moc"
