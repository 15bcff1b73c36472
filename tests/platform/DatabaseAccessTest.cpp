/*
 * Exercises TConnection and TQuery end to end against a real driver. initTestCase writes both ODBC
 * configuration files into a temporary directory, points the driver manager at them through
 * environment variables, opens one shared connection and fills a six-column table with three rows
 * keyed 'null', 'set' and 'other'. Most slots reuse the shared query through the start, rows,
 * fieldNames and execute helpers, so they depend on that table and on start resetting the query
 * before each statement. Other slots build their own TConnection to test opening, failure and
 * session separation without disturbing the shared one.
 */
#include "DatabaseError.h"
#include "OleDbConnectionString.h"
#include "Regional.h"
#include "TConnection.h"
#include "TQuery.h"
#include "TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// TConnection and TQuery through Qt's ODBC driver, unixODBC and the SQLite ODBC driver, with a
// private ODBC configuration naming one data source over a temporary SQLite file.
class DatabaseAccessTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the SQLite file in dir. The data source in odbc.ini names it, and so does the
    // Database value of the connection string.
    QString databaseFile;
    std::unique_ptr<TConnection> connection;
    // Built over *connection, so it must go first: cleanupTestCase resets it before the
    // connection, and declaring it after the connection gives the same order on destruction.
    std::unique_ptr<TQuery> query;

    // Replaces any earlier content of path with text; a file that cannot be opened is recorded as
    // a test failure.
    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The string the program builds, the SQLite file given as the database.
    static QString connectionString(const QString &dataSource, const QString &database)
    {
        // Every field is fixed except Data Source and Database. Only the database passes through
        // quoteValue, so a file name holding '=', quotes or blanks still arrives as one value (see
        // awkwardDatabaseNameReachesDriver).
        return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=sa;Data Source=")
               + dataSource + QStringLiteral(";Initial Catalog=master;Password=;Database=")
               + OleDbConnectionString::quoteValue(database);
    }

    static void start(TQuery &q, const QString &sql)
    {
        q.close();
        q.clear();
        q.add(QStringLiteral("/**/"));
        q.add(sql);
    }

    // The whole calling pattern; each row its values in column order.
    QList<QStringList> rows(const QString &sql)
    {
        // Names are read once, just after open, and each row is then read by name in that order
        // until eof. An empty result is eof straight after open, which gives an empty list. If
        // open throws, close is skipped, and the next start closes instead.
        start(*query, sql);
        query->open();
        QStringList names;
        query->getFieldNames(names);
        QList<QStringList> result;
        while (!query->eof()) {
            QStringList row;
            for (const QString &name : names)
                row << query->fieldByName(name);
            result << row;
            query->next();
        }
        query->close();
        return result;
    }

    // Names come straight after open, without reading a row, so columnNames also works on one-row
    // selects with no table.
    QStringList fieldNames(const QString &sql)
    {
        start(*query, sql);
        query->open();
        QStringList names;
        query->getFieldNames(names);
        query->close();
        return names;
    }

    // Used for statements without a result set. Nothing is closed here; the next start does that.
    void execute(const QString &sql)
    {
        start(*query, sql);
        query->execSQL();
    }

    // The message of the DatabaseError that `action` raises; empty when it raises none.
    template <typename Action>
    static QString errorOf(Action action)
    {
        // Only DatabaseError is caught, so any other exception still escapes and fails the test.
        try {
            action();
        } catch (const DatabaseError &error) {
            return error.message();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // dir has to exist before any configuration file is written into it.
        QVERIFY(dir.isValid());
        databaseFile = dir.filePath(QStringLiteral("monitor.db"));
        // odbcinst.ini registers the driver SQLite3 by its library path; odbc.ini defines the data
        // source quintaro_test on that driver over databaseFile.
        write(dir.filePath(QStringLiteral("odbcinst.ini")),
              "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        write(dir.filePath(QStringLiteral("odbc.ini")),
              "[quintaro_test]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(databaseFile) + "\n");
        // Set before the first open, so the driver manager reads these two files and not the
        // system ones: ODBCSYSINI names the directory of odbcinst.ini, ODBCINI the data source
        // file.
        qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
        qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));

        connection = std::make_unique<TConnection>();
        query = std::make_unique<TQuery>(*connection);
        connection->setConnectionString(connectionString(QStringLiteral("quintaro_test"), databaseFile));
        connection->open();
        // One column per kind of value the valueText rows read: text key, integer, real, text,
        // blob and timestamp.
        execute(QStringLiteral("create table sample(k text, i bigint, r double, s varchar(40), "
                               "b blob, d timestamp)"));
        // Row 'null' is null in every value column. Row 'set' holds ordinary non-empty values, and
        // its doubled quote stores a single quote. Row 'other' holds a negative integer, a large
        // real, empty text and an empty blob.
        execute(QStringLiteral("insert into sample values ('null', null, null, null, null, null)"));
        execute(QStringLiteral("insert into sample values ('set', 9007199254740993, 0.1, "
                               "'Grüße € ''x''', x'00ff10', '2024-02-29 13:04:05')"));
        execute(QStringLiteral("insert into sample values ('other', -42, 1e20, '', x'', "
                               "'2023-12-31 23:59:59')"));
    }

    // The query goes before the connection it was built over. The variables are then removed so
    // later test classes see the system configuration.
    void cleanupTestCase()
    {
        query.reset();
        connection.reset();
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }

    // Rules the rows expect: an unnamed column becomes COLUMNn by its position, and a name equal
    // to an earlier one, ignoring letter case, gets the next free suffix. For "a, a_1, a", the
    // third 'a' clashes with 'a', and 'a_1' is already taken, so it becomes 'a_2'.
    void columnNames_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("named") << "1 as SPID, 2 as VERS" << QStringList{"SPID", "VERS"};
        QTest::newRow("unnamed") << "1 as \"\", 2 as \"\"" << QStringList{"COLUMN1", "COLUMN2"};
        QTest::newRow("COLUMN1 taken by a real column")
            << "1 as COLUMN1, 2 as \"\"" << QStringList{"COLUMN1", "COLUMN2"};
        QTest::newRow("real column after a given name")
            << "1 as \"\", 2 as COLUMN1" << QStringList{"COLUMN1", "COLUMN1_1"};
        QTest::newRow("duplicates, letter case ignored")
            << "1 as a, 2 as a, 3 as A" << QStringList{"a", "a_1", "A_2"};
        QTest::newRow("suffix already taken")
            << "1 as a, 2 as a_1, 3 as a" << QStringList{"a", "a_1", "a_2"};
    }
    void columnNames()
    {
        QFETCH(QString, columns);
        QFETCH(QStringList, expected);
        QCOMPARE(fieldNames(QStringLiteral("select ") + columns), expected);
    }

    // Each row reads one column of one sample row under the settings valueText installs. Null and
    // empty text both come out empty, a real shows the regional comma, a blob shows 0x and
    // upper-case hex, and the timestamp shows the day first.
    void valueText_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null integer") << "i" << "null" << "";
        QTest::newRow("null real") << "r" << "null" << "";
        QTest::newRow("null text") << "s" << "null" << "";
        QTest::newRow("null binary") << "b" << "null" << "";
        QTest::newRow("null date-time") << "d" << "null" << "";
        QTest::newRow("big integer exact") << "i" << "set" << "9007199254740993";
        QTest::newRow("negative integer") << "i" << "other" << "-42";
        QTest::newRow("real, regional point") << "r" << "set" << "0,1";
        QTest::newRow("large real") << "r" << "other" << "1e+20";
        QTest::newRow("non-ASCII text") << "s" << "set" << "Grüße € 'x'";
        QTest::newRow("empty text") << "s" << "other" << "";
        QTest::newRow("binary") << "b" << "set" << "0x00FF10";
        QTest::newRow("date-time, regional format") << "d" << "set" << "29-02-2024 13.04.05";
    }
    void valueText()
    {
        QFETCH(QString, column);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The settings are restored before QCOMPARE, because a failing QCOMPARE returns from the
        // slot and would leave the test settings in place for later tests.
        const Regional saved = Regional::current();
        Regional::setCurrent(Regional(u'-', u'.', QStringLiteral("HH.mm.ss"), u','));
        const auto found = rows(QStringLiteral("select ") + column
                                + QStringLiteral(" from sample where k = '") + key + u'\'');
        Regional::setCurrent(saved);
        // Exactly one row with one column, holding the expected text.
        QCOMPARE(found, QList<QStringList>{{expected}});
    }

    void rowsReadInOrderUntilEof()
    {
        // SQLite puts nulls first in ascending order, so the keys come out null, other (-42), set.
        start(*query, QStringLiteral("select k, i from sample order by i"));
        query->open();
        QStringList keys;
        while (!query->eof()) {
            keys << query->fieldByName(QStringLiteral("K")); // names match in any letter case
            query->next();
        }
        QCOMPARE(keys, (QStringList{"null", "other", "set"}));
        // Moving past the end keeps eof, and reading a field there gives an empty string rather
        // than an error.
        query->next(); // past the end stays at the end
        QVERIFY(query->eof());
        QCOMPARE(query->fieldByName(QStringLiteral("k")), QString());
        query->close();
    }

    void emptyResultIsEofAtOnce()
    {
        QCOMPARE(rows(QStringLiteral("select k from sample where 1 = 0")), QList<QStringList>());
    }

    // The exact message names the field as asked; the query is still closed afterwards.
    void unknownFieldRaises()
    {
        start(*query, QStringLiteral("select k from sample"));
        query->open();
        QCOMPARE(errorOf([this] { query->fieldByName(QStringLiteral("nope")); }),
                 QStringLiteral("Field 'nope' not found"));
        query->close();
    }

    // open on a statement that returns no rows raises this error, rather than yielding an empty
    // result.
    void statementWithoutResultSetRaisesOnOpen()
    {
        const QString message = errorOf([this] {
            rows(QStringLiteral("update sample set k = k where 1 = 0"));
        });
        QCOMPARE(message, QStringLiteral("The statement returned no result set"));
    }

    // The driver's own text reaches the message without Qt's QODBC prefix, both when open fails
    // and when execSQL fails.
    void serverErrorCarriesDriverText()
    {
        const QString onOpen = errorOf([this] { rows(QStringLiteral("select * from nowhere")); });
        QVERIFY2(onOpen.contains(QStringLiteral("no such table: nowhere")), qPrintable(onOpen));
        QVERIFY2(!onOpen.contains(QStringLiteral("QODBC")), qPrintable(onOpen));
        const QString onExec = errorOf([this] { execute(QStringLiteral("drop table nowhere")); });
        QVERIFY2(onExec.contains(QStringLiteral("no such table: nowhere")), qPrintable(onExec));
    }

    // A failed open and a failed execSQL each leave the shared query usable. That depends on start
    // closing and clearing it.
    void nextUseAfterErrorStartsClean()
    {
        QVERIFY(!errorOf([this] { rows(QStringLiteral("select broken(")); }).isEmpty());
        QCOMPARE(rows(QStringLiteral("select 7 as n")), QList<QStringList>{{"7"}});
        QVERIFY(!errorOf([this] { execute(QStringLiteral("insert into nowhere values (1)")); }).isEmpty());
        QCOMPARE(fieldNames(QStringLiteral("select k from sample")), QStringList{"k"});
    }

    // Closing twice is harmless. A query opened on a closed connection reconnects it, which leaves
    // it connected for the slots after this one.
    void openOnClosedConnectionOpensIt()
    {
        connection->close();
        connection->close(); // harmless when closed
        QVERIFY(!connection->connected());
        QCOMPARE(rows(QStringLiteral("select count(*) as n from sample")), QList<QStringList>{{"3"}});
        QVERIFY(connection->connected());
    }

    // File names holding characters that carry meaning inside connection strings.
    void awkwardDatabaseNameReachesDriver_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("equals, quotes, blanks") << "a=b \"c' d.db";
        // Qt's ODBC driver takes a string holding these words as complete and adds no "DSN=".
        QTest::newRow("words a driver manager might look for") << "driver=x server=y.db";
        QTest::newRow("a file DSN's extension") << "old.dsn";
    }
    // A separate connection per row, so the shared one is untouched. Creating a table makes SQLite
    // create the file, so the file existing under the exact name shows the name arrived intact.
    void awkwardDatabaseNameReachesDriver()
    {
        QFETCH(QString, fileName);
        const QString file = dir.filePath(fileName);
        TConnection other;
        other.setConnectionString(connectionString(QStringLiteral("quintaro_test"), file));
        other.open();
        TQuery statement(other);
        statement.add(QStringLiteral("create table marker(a)"));
        statement.execSQL();
        QVERIFY(QFile::exists(file));
    }

    // The driver manager's message passes through unchanged, and a failed open leaves the
    // connection unconnected.
    void unknownDataSourceFailsWithDriverText()
    {
        TConnection other;
        other.setConnectionString(connectionString(QStringLiteral("no_such_dsn"), QString()));
        const QString message = errorOf([&other] { other.open(); });
        QCOMPARE(message, QStringLiteral("[unixODBC][Driver Manager]Data source name not found "
                                         "and no default driver specified"));
        QVERIFY(!other.connected());
    }

    // Each connection is a session of its own at the driver: what one creates in its
    // temporary space the other does not see, and closing one leaves the other working.
    void eachConnectionIsItsOwnSession()
    {
        // Both copy the shared connection's string and so open the same file. The temporary table
        // exists only in the first session: the second cannot see it, and it still works after the
        // first one closes.
        TConnection first;
        TConnection second;
        first.setConnectionString(connection->connectionString());
        second.setConnectionString(connection->connectionString());
        TQuery one(first);
        TQuery two(second);
        one.add(QStringLiteral("create temp table mine(a)"));
        one.execSQL();
        one.clear();
        one.add(QStringLiteral("select count(*) as n from temp.mine"));
        one.open();
        QCOMPARE(one.fieldByName(QStringLiteral("n")), QStringLiteral("0"));
        one.close();
        two.add(QStringLiteral("select count(*) as n from temp.mine"));
        QVERIFY(!errorOf([&two] { two.open(); }).isEmpty());
        first.close();
        two.clear();
        two.add(QStringLiteral("select 5 as n"));
        two.open();
        QCOMPARE(two.fieldByName(QStringLiteral("n")), QStringLiteral("5"));
        two.close();
    }

    // A provider other than the one the program builds is refused, and the message names it.
    void unknownProviderFails()
    {
        TConnection other;
        other.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=x"));
        const QString message = errorOf([&other] { other.open(); });
        QVERIFY2(message.contains(QStringLiteral("SQLOLEDB.1")), qPrintable(message));
        QVERIFY(!other.connected());
    }
};

QUINTARO_TEST(DatabaseAccessTest)
#include "DatabaseAccessTest.moc"
