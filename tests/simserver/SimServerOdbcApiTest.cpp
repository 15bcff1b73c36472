/*
 * Tests FreeTDS's ODBC driver against the simulated server. Each test starts a SimServer,
 * registers it in an OdbcSandbox freetds.conf entry for TDS 7.4 or 5.0, connects through
 * OdbcConnection, and checks return codes, SQLSTATEs and converted values. OdbcConnection owns one
 * environment, one connection and one statement handle. connect must succeed before any statement
 * call, and closeCursor must run between statements because the single statement handle is reused.
 * Most tests are data-driven over the protocol version; the encryption test also puts a
 * RecordingRelay between driver and server to inspect the bytes the client sent.
 */
#include "OdbcSandbox.h"
#include "RecordingRelay.h"
#include "SimServer.h"
#include "TestRegistry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <iterator>
#include <optional>
#include <sql.h>
#include <sqlext.h>
#include <thread>

namespace {
// Drives FreeTDS's driver through the ODBC C API: SQLCancel from a second thread makes the
// driver send a real ATTENTION while SQLExecDirect waits, and SQLGetData reads long text in
// pieces the way applications other than QODBC do.
class OdbcConnection {
public:
    // ODBC requires the version attribute to be set on the environment before a connection handle
    // is allocated from it, hence this order.
    OdbcConnection()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
        SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
    }
    // Frees the handles in reverse order of allocation. The statement handle exists only if
    // connect got far enough to allocate it.
    ~OdbcConnection()
    {
        if (statement_)
            SQLFreeHandle(SQL_HANDLE_STMT, statement_);
        SQLDisconnect(connection_);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
        SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    }

    // SQL_DRIVER_NOPROMPT makes a missing or wrong setting fail instead of opening a dialog. The
    // statement handle is allocated only after the connection succeeds, and false is returned if
    // either step fails.
    bool connect(const QByteArray &connectionString)
    {
        const SQLRETURN rc = SQLDriverConnect(connection_, nullptr, sqlText(connectionString), SQL_NTS, nullptr, 0,
                                              nullptr, SQL_DRIVER_NOPROMPT);
        return SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_));
    }
    // SQL_NTS means the text is read up to its terminating NUL, which QByteArray's data always
    // has.
    SQLRETURN execute(const QByteArray &sql) { return SQLExecDirect(statement_, sqlText(sql), SQL_NTS); }
    SQLRETURN cancel() { return SQLCancel(statement_); }
    // Discards any rows or results still pending, so the next execute on the same handle starts
    // clean.
    void closeCursor() { SQLFreeStmt(statement_, SQL_CLOSE); }

    // The first diagnostic's text.
    QByteArray message() const
    {
        SQLCHAR state[6] = {};
        SQLCHAR text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(SQL_HANDLE_STMT, statement_, 1, state, &native, text, sizeof text, &length);
        return QByteArray(reinterpret_cast<const char *>(text));
    }

    // The five-character state plus its terminator, for example "HY008".
    QByteArray sqlState() const
    {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(SQL_HANDLE_STMT, statement_, 1, state, &native, nullptr, 0, &length);
        return QByteArray(reinterpret_cast<const char *>(state));
    }

    // Fetches the next row and converts column 1 to a 32-bit integer. Gives nullopt when there is
    // no row or the conversion fails.
    std::optional<long> fetchInteger()
    {
        if (!SQL_SUCCEEDED(SQLFetch(statement_)))
            return std::nullopt;
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLGetData(statement_, 1, SQL_C_SLONG, &value, 0, &indicator)))
            return std::nullopt;
        return value;
    }

    bool setAutocommit(bool on)
    {
        return SQL_SUCCEEDED(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                               reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0));
    }
    bool commit() { return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT)); }

    // Reads the database name the driver currently holds; empty if the call fails, since the
    // buffer starts zeroed.
    QByteArray currentCatalog()
    {
        char name[128] = {};
        SQLINTEGER length = 0;
        SQLGetConnectAttr(connection_, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &length);
        return QByteArray(name);
    }

    // Prepares `sql` with one integer parameter and runs it.
    SQLRETURN executeWithParameter(const QByteArray &sql, SQLINTEGER &value)
    {
        // `value` is bound by address, so it is read when SQLExecute runs and must still be alive
        // then.
        SQLPrepare(statement_, sqlText(sql), SQL_NTS);
        SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
        return SQLExecute(statement_);
    }

    // The first column as UTF-16, read in small pieces; nullopt for NULL or failure.
    std::optional<QString> fetchText()
    {
        if (!SQL_SUCCEEDED(SQLFetch(statement_)))
            return std::nullopt;
        QString text;
        for (;;) {
            // 257 units is 256 of text plus the NUL terminator the driver adds to each truncated
            // piece.
            char16_t piece[257];
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(statement_, 1, SQL_C_WCHAR, piece, sizeof piece, &indicator);
            if (rc == SQL_NO_DATA)
                return text;
            if (!SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA)
                return std::nullopt;
            // SQL_SUCCESS_WITH_INFO means the piece was truncated and holds 256 units. Otherwise
            // indicator is the remaining length in bytes, halved to get UTF-16 units. A 300-unit
            // value gives 256 units, then an indicator of 88 bytes, which is 44 units.
            const bool more = rc == SQL_SUCCESS_WITH_INFO;
            const qsizetype units = more ? qsizetype(std::size(piece) - 1) : qsizetype(indicator / 2);
            text += QStringView(piece, units).toString();
            if (!more)
                return text;
        }
    }

    // `read` separates a value or NULL that was actually fetched from a describe, fetch or
    // conversion failure, which leaves it false.
    struct Cell {
        SQLSMALLINT sqlType = 0;
        std::optional<QString> text; // nullopt for NULL
        bool read = false;
    };

    // The first column of the first row as FreeTDS describes it and converts it to SQL_C_CHAR,
    // read in small pieces. A piece that holds the rest of the value ends the read even when the
    // driver warns of truncation: FreeTDS 1.3 does so forever for a sql_variant holding an int.
    Cell fetchCharCell()
    {
        Cell cell;
        SQLCHAR name[128];
        SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(statement_, 1, name, sizeof name, &nameLength, &cell.sqlType, &size, &digits,
                                          &nullable))
            || !SQL_SUCCEEDED(SQLFetch(statement_)))
            return cell;
        QByteArray text;
        // The cap of 100000 pieces of up to 63 bytes bounds a read that would otherwise never end.
        for (int piece = 0; piece < 100000; ++piece) {
            char buffer[64];
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(statement_, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                return cell;
            if (indicator == SQL_NULL_DATA) {
                cell.read = true;
                return cell;
            }
            // A piece is whole either when the call succeeded outright or when the reported
            // remaining length fits the 64-byte buffer. A 10-byte value gives indicator 10 and is
            // whole. A 200-byte value gives a truncation warning and a NUL-terminated 63-byte
            // piece, which QByteArray(buffer) reads up to the NUL.
            const bool whole = rc == SQL_SUCCESS || (indicator != SQL_NO_TOTAL && indicator < SQLLEN(sizeof buffer));
            text += whole ? QByteArray(buffer, int(indicator)) : QByteArray(buffer);
            if (whole)
                break;
        }
        cell.read = true;
        cell.text = QString::fromUtf8(text);
        return cell;
    }

private:
    // The ODBC C API takes input text as non-const SQLCHAR pointers, so the cast only adapts the
    // type for these input-only calls.
    static SQLCHAR *sqlText(const QByteArray &text)
    {
        return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData()));
    }

    SQLHENV environment_ = SQL_NULL_HENV;
    SQLHDBC connection_ = SQL_NULL_HDBC;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

// A simulated server of its own, reached through a freetds.conf entry over one TDS version.
struct ServerSession {
    ServerSession() = default;
    // Used by tests that need a specific persona; the default constructor leaves SimServer's
    // default options.
    explicit ServerSession(SimServer::Persona persona) : server(optionsFor(persona)) {}

    static SimServer::Options optionsFor(SimServer::Persona persona)
    {
        SimServer::Options options;
        options.persona = persona;
        return options;
    }

    // Returns false if the server does not start or the driver cannot log in. Every session uses
    // the entry name "simtds" with UTF-8 as the client charset.
    bool open(const QString &version)
    {
        if (!server.start())
            return false;
        sandbox.addFreeTdsServer(QStringLiteral("simtds"), server.port(), version);
        return odbc.connect(QByteArrayLiteral("DRIVER=FreeTDS;Servername=simtds;UID=sa;PWD=;ClientCharset=UTF-8;"));
    }
    SimServer server;
    OdbcSandbox sandbox;
    OdbcConnection odbc; // closed before the server stops
};
// SQL Server's own type codes, which FreeTDS reports too.
constexpr SQLSMALLINT SQL_SS_VARIANT = -150;
constexpr SQLSMALLINT SQL_SS_TIME2 = -154;
constexpr SQLSMALLINT SQL_SS_TIMESTAMPOFFSET = -155;

// One row of the type tables, turned into one test row per TDS version.
struct TypedCase {
    const char *type;
    QString statement;
    SQLSMALLINT sqlType; // as FreeTDS describes the column it was sent
    QString text;        // as FreeTDS converts the value to SQL_C_CHAR
};

// Expected text for a NULL value: typedValues maps a nullopt cell to this string, so it can
// compare NULL and non-NULL rows the same way.
const QString nullText = QStringLiteral("<NULL>");

// What SQL Server's types look like on TDS 7.4, each checked through FreeTDS's driver.
QList<TypedCase> typesOnTds74()
{
    const QString guid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The expected texts carry the server's rounding and the driver's formatting. For example,
    // 2.345 as numeric(5,2) becomes 2.35, datetime2(3) turns .1236 into .124, and smalldatetime
    // turns 13:45:29 into 13:45:00. Binary values come back as two hex digits per byte, so 9000
    // bytes give 18000 characters.
    return {
        {"numeric(38,0)", "select cast(12345678901234567890123456789012345678 as numeric(38,0))", SQL_NUMERIC,
         "12345678901234567890123456789012345678"},
        {"numeric(20,6)", "select cast(123456789012.123456 as numeric(20,6))", SQL_NUMERIC, "123456789012.123456"},
        {"numeric rounded", "select cast(2.345 as numeric(5,2))", SQL_NUMERIC, "2.35"},
        {"decimal negative", "select convert(decimal(5,2), -0.5)", SQL_NUMERIC, "-0.50"},
        {"money max", "select cast(922337203685477.5807 as money)", SQL_DECIMAL, "922337203685477.5807"},
        {"money min", "select cast(-922337203685477.5808 as money)", SQL_DECIMAL, "-922337203685477.5808"},
        {"money scale", "select cast(12.34 as money)", SQL_DECIMAL, "12.3400"},
        {"smallmoney", "select cast(-214748.3648 as smallmoney)", SQL_DECIMAL, "-214748.3648"},
        {"real", "select cast(0.6666667 as real)", SQL_REAL, "0.666666687"},
        {"real pi", "select cast(3.1415927 as real)", SQL_REAL, "3.14159274"},
        {"float", "select cast(0.1 as float)", SQL_DOUBLE, "0.10000000000000001"},
        {"bit", "select cast(1 as bit)", SQL_BIT, "1"},
        {"tinyint", "select cast(255 as tinyint)", SQL_TINYINT, "255"},
        {"smallint", "select cast(-32768 as smallint)", SQL_SMALLINT, "-32768"},
        {"int", "select cast(-2147483648 as int)", SQL_INTEGER, "-2147483648"},
        {"bigint", "select cast(9223372036854775807 as bigint)", SQL_BIGINT, "9223372036854775807"},
        {"varchar(max) long", "select cast(replicate('ab', 5000) as varchar(max))", SQL_VARCHAR, QStringLiteral("ab").repeated(5000)},
        {"nvarchar(max) long", "select cast(replicate(N'\u00e9', 9000) as nvarchar(max))", SQL_WVARCHAR,
         QString(9000, QChar(0xE9))},
        {"nvarchar(max) short", "select cast(N'x' as nvarchar(max))", SQL_WVARCHAR, "x"},
        {"varbinary(max)", "select cast(replicate('x', 9000) as varbinary(max))", SQL_VARBINARY, QStringLiteral("78").repeated(9000)},
        {"varchar(max) NULL", "select cast(null as varchar(max))", SQL_VARCHAR, nullText},
        {"datetime", "select cast('2024-05-17 13:45:12.127' as datetime)", SQL_TYPE_TIMESTAMP, "2024-05-17 13:45:12.127"},
        {"smalldatetime", "select cast('2024-05-17 13:45:29' as smalldatetime)", SQL_TYPE_TIMESTAMP, "2024-05-17 13:45:00"},
        {"date", "select cast('2024-05-17' as date)", SQL_TYPE_DATE, "2024-05-17"},
        {"time", "select cast('13:45:12.1234567' as time)", SQL_SS_TIME2, "13:45:12.1234567"},
        {"datetime2(3)", "select cast('2024-05-17 13:45:12.1236' as datetime2(3))", SQL_TYPE_TIMESTAMP, "2024-05-17 13:45:12.124"},
        {"datetimeoffset", "select cast('2024-05-17 13:45:12.1234567 +02:00' as datetimeoffset)", SQL_SS_TIMESTAMPOFFSET,
         "2024-05-17 13:45:12.1234567 +02:00"},
        {"datetimeoffset west", "select cast('2024-01-01 01:00:00 -05:30' as datetimeoffset(0))", SQL_SS_TIMESTAMPOFFSET,
         "2024-01-01 01:00:00 -05:30"},
        {"uniqueidentifier", "select cast('" + guid + "' as uniqueidentifier)", SQL_GUID, guid},
        {"sql_variant text", "select SERVERPROPERTY('ProductVersion')", SQL_SS_VARIANT, "15.0.4261.1"},
        {"sql_variant int", "select value_in_use from sys.configurations where name = 'network packet size (B)'",
         SQL_SS_VARIANT, "4096"},
        {"nchar padded", "select cast(N'abc' as nchar(5))", SQL_WCHAR, "abc  "},
        {"varchar collation", "select cast('caf\u00e9' as varchar(10))", SQL_VARCHAR, QStringLiteral("caf\u00e9")},
        {"varbinary", "select cast(0x414243 as varbinary(10))", SQL_VARBINARY, "414243"},
        {"catalogue bigint", "select max_wait_time_ms from sys.dm_os_wait_stats where wait_type = 'CXPACKET'", SQL_BIGINT,
         "1050"},
        {"catalogue nchar", "select top 1 counter_name from sys.dm_os_performance_counters",
         SQL_WCHAR, QStringLiteral("Batch Requests/sec").leftJustified(128)},
        {"catalogue datetime", "select create_date from sys.all_objects where name = 'all_objects'", SQL_TYPE_TIMESTAMP,
         "2022-09-12 15:07:06.000"},
        {"catalogue bit", "select top 1 is_online from sys.dm_os_schedulers", SQL_BIT, "1"},
    };
}

// What ASE's types look like on TDS 5.0.
QList<TypedCase> typesOnTds50()
{
    // Here the unsigned types are described as the signed SQL types of the same width, while the
    // text keeps the full unsigned value, such as 65535 for unsigned smallint.
    return {
        {"numeric(38,0)", "select cast(12345678901234567890123456789012345678 as numeric(38,0))", SQL_NUMERIC,
         "12345678901234567890123456789012345678"},
        {"numeric(20,6)", "select cast(123456789012.123456 as numeric(20,6))", SQL_NUMERIC, "123456789012.123456"},
        {"decimal negative", "select convert(decimal(5,2), -0.5)", SQL_NUMERIC, "-0.50"},
        {"money max", "select cast(922337203685477.5807 as money)", SQL_DECIMAL, "922337203685477.5807"},
        {"money min", "select cast(-922337203685477.5808 as money)", SQL_DECIMAL, "-922337203685477.5808"},
        {"smallmoney", "select cast(214748.3647 as smallmoney)", SQL_DECIMAL, "214748.3647"},
        {"real", "select cast(0.6666667 as real)", SQL_REAL, "0.666666687"},
        {"float", "select cast(0.1 as float)", SQL_DOUBLE, "0.10000000000000001"},
        {"bit", "select cast(1 as bit)", SQL_BIT, "1"},
        {"tinyint", "select cast(255 as tinyint)", SQL_TINYINT, "255"},
        {"smallint", "select cast(-32768 as smallint)", SQL_SMALLINT, "-32768"},
        {"int", "select cast(-2147483648 as int)", SQL_INTEGER, "-2147483648"},
        {"bigint", "select cast(-9223372036854775808 as bigint)", SQL_BIGINT, "-9223372036854775808"},
        {"unsigned smallint", "select cast(65535 as unsigned smallint)", SQL_SMALLINT, "65535"},
        {"unsigned int", "select cast(4294967295 as unsigned int)", SQL_INTEGER, "4294967295"},
        {"unsigned bigint", "select cast(18446744073709551615 as unsigned bigint)", SQL_BIGINT, "18446744073709551615"},
        {"text", "select cast(replicate('t', 20000) as text)", SQL_LONGVARCHAR, QString(20000, QLatin1Char('t'))},
        {"image", "select cast(replicate('x', 9000) as image)", SQL_LONGVARBINARY, QStringLiteral("78").repeated(9000)},
        {"long varchar", "select cast(replicate('v', 300) as varchar(400))", SQL_CHAR, QString(300, QLatin1Char('v'))},
        {"text NULL", "select cast(null as text)", SQL_LONGVARCHAR, nullText},
        {"datetime", "select cast('2024-05-17 13:45:12.127' as datetime)", SQL_TYPE_TIMESTAMP, "2024-05-17 13:45:12.127"},
        {"smalldatetime", "select cast('2024-05-17 13:45:29' as smalldatetime)", SQL_TYPE_TIMESTAMP, "2024-05-17 13:45:00"},
        {"date", "select cast('2024-05-17' as date)", SQL_TYPE_DATE, "2024-05-17"},
        {"time", "select cast('13:45:12.123' as time)", SQL_SS_TIME2, "13:45:12.123"},
        {"bigdatetime", "select cast('2024-05-17 13:45:12.123456' as bigdatetime)", SQL_TYPE_TIMESTAMP,
         "2024-05-17 13:45:12.123456"},
        {"bigtime", "select cast('13:45:12.123456' as bigtime)", SQL_SS_TIME2, "13:45:12.123456"},
        {"char padded", "select cast('abc' as char(5))", SQL_VARCHAR, "abc  "},
        {"varbinary", "select cast(0x414243 as varbinary(10))", SQL_VARBINARY, "414243"},
        {"catalogue int", "select LockWaitThreshold from master..monState", SQL_INTEGER, "5"},
        {"catalogue smallint", "select EngineNumber from master..monEngine where EngineNumber = 1", SQL_SMALLINT, "1"},
        {"catalogue varchar", "select Status from master..monEngine where EngineNumber = 0", SQL_VARCHAR, "online"},
        {"catalogue datetime NULL", "select StopTime from master..monEngine where EngineNumber = 0", SQL_TYPE_TIMESTAMP,
         nullText},
    };
}
} // namespace

class SimServerOdbcApiTest : public QObject {
    Q_OBJECT
private slots:
    void cancelStopsWaitfor_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("7.4") << QStringLiteral("7.4");
        QTest::newRow("5.0") << QStringLiteral("5.0");
    }

    // A second thread blocks in SQLExecDirect on a 30-second wait while this thread sends the
    // cancel. The test then expects SQL_ERROR with HY008, and checks that the connection still
    // answers a query afterwards.
    void cancelStopsWaitfor()
    {
        QFETCH(QString, version);
        ServerSession session;
        QVERIFY(session.open(version));
        OdbcConnection &odbc = session.odbc;

        const QByteArray wait = QByteArrayLiteral("waitfor delay '00:00:30'");
        // Written on the waiter thread and read here while that thread may still be running, hence
        // atomic.
        std::atomic<SQLRETURN> waitResult = SQL_SUCCESS;
        std::atomic<bool> waitEnded = false;
        std::thread waiter([&] {
            waitResult = odbc.execute(wait);
            waitEnded = true;
        });
        // Cancel only once the server is running the wait, so the ATTENTION meets a busy batch.
        QTRY_VERIFY_WITH_TIMEOUT(session.server.loggedBatches().contains(QString::fromLatin1(wait)) || waitEnded, 10000);
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        odbc.cancel();
        // The join ensures waitResult holds the execute's final return code before it is compared.
        waiter.join();

        QCOMPARE(waitResult.load(), SQLRETURN(SQL_ERROR));
        QCOMPARE(odbc.sqlState(), QByteArrayLiteral("HY008"));
        // Not a speed check: without the server's help the wait would take its full 30 s.
        QVERIFY2(sinceCancel.elapsed() < 15000, "the cancel waited for the statement to finish");

        // Clears the canceled statement's state before the handle is reused.
        odbc.closeCursor();
        QVERIFY(SQL_SUCCEEDED(odbc.execute(QByteArrayLiteral("select @@spid SPID"))));
        QCOMPARE(odbc.fetchInteger(), std::optional<long>(51));
    }

    // What the driver sends besides batches: transaction-manager requests (7.4) or transaction
    // text (5.0) for autocommit and commit, an RPC (7.4) or parameters substituted into text
    // (5.0) for a bound parameter. Each is answered and the connection stays usable.
    void housekeeping_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("parametersWork");
        QTest::newRow("7.4") << QStringLiteral("7.4") << false;
        QTest::newRow("5.0") << QStringLiteral("5.0") << true;
    }

    // Turns autocommit off, runs a query, commits and turns autocommit back on. It then switches
    // database and runs a parameterized statement, and after each step the connection must still
    // answer a plain query.
    void housekeeping()
    {
        QFETCH(QString, version);
        QFETCH(bool, parametersWork);
        ServerSession session;
        QVERIFY(session.open(version));
        OdbcConnection &odbc = session.odbc;

        QVERIFY(odbc.setAutocommit(false));
        QVERIFY(SQL_SUCCEEDED(odbc.execute(QByteArrayLiteral("select @@spid SPID"))));
        QCOMPARE(odbc.fetchInteger(), std::optional<long>(51));
        odbc.closeCursor();
        QVERIFY(odbc.commit());
        QVERIFY(odbc.setAutocommit(true));

        // The server reports the new database and the driver takes it up.
        QVERIFY(odbc.execute(QByteArrayLiteral("use tempdb")) != SQL_ERROR);
        QCOMPARE(odbc.currentCatalog(), QByteArrayLiteral("tempdb"));
        odbc.closeCursor();

        SQLINTEGER value = 7;
        // The row data expects this to succeed on 5.0 and return 7, but to fail with SQL_ERROR on
        // 7.4.
        const SQLRETURN withParameter = odbc.executeWithParameter(QByteArrayLiteral("select Value=?"), value);
        if (parametersWork) {
            QVERIFY(SQL_SUCCEEDED(withParameter));
            QCOMPARE(odbc.fetchInteger(), std::optional<long>(7));
        } else {
            QCOMPARE(withParameter, SQLRETURN(SQL_ERROR));
        }
        odbc.closeCursor();
        QVERIFY(SQL_SUCCEEDED(odbc.execute(QByteArrayLiteral("select @@spid SPID"))));
        QCOMPARE(odbc.fetchInteger(), std::optional<long>(51));
    }

    // Every type goes out as the real server sends it: FreeTDS describes the column as that type
    // and converts the value to the exact text. SQL Server on TDS 7.4, ASE on TDS 5.0.
    void typedValues_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("sqlType");
        QTest::addColumn<QString>("text");
        for (const TypedCase &c : typesOnTds74())
            QTest::addRow("7.4 %s", c.type) << QStringLiteral("7.4") << c.statement << int(c.sqlType) << c.text;
        for (const TypedCase &c : typesOnTds50())
            QTest::addRow("5.0 %s", c.type) << QStringLiteral("5.0") << c.statement << int(c.sqlType) << c.text;
    }

    void typedValues()
    {
        QFETCH(QString, version);
        QFETCH(QString, statement);
        QFETCH(int, sqlType);
        QFETCH(QString, text);
        // Version 7.4 runs against the MsSql persona and any other version against Ase, matching
        // the two tables.
        ServerSession session(version == QLatin1String("7.4") ? SimServer::Persona::MsSql : SimServer::Persona::Ase);
        QVERIFY(session.open(version));
        // On failure, the SQLSTATE is shown as the message.
        QVERIFY2(SQL_SUCCEEDED(session.odbc.execute(statement.toUtf8())), session.odbc.sqlState().constData());
        const OdbcConnection::Cell cell = session.odbc.fetchCharCell();
        QVERIFY(cell.read);
        QCOMPARE(int(cell.sqlType), sqlType);
        QCOMPARE(cell.text.value_or(nullText), text);
    }

    // PRINT and raiserror up to severity 10 come as information beside the result; above it fails.
    void informationalMessages_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("7.4") << QStringLiteral("7.4");
        QTest::newRow("5.0") << QStringLiteral("5.0");
    }

    // Only the end of each diagnostic is checked, so any prefix the driver adds before the
    // server's text does not matter. The last batch shows the connection still works after the
    // severity-16 error.
    void informationalMessages()
    {
        QFETCH(QString, version);
        ServerSession session(version == QLatin1String("7.4") ? SimServer::Persona::MsSql : SimServer::Persona::Ase);
        QVERIFY(session.open(version));
        OdbcConnection &odbc = session.odbc;

        QCOMPARE(odbc.execute(QByteArrayLiteral("print 'starting' select 1")), SQLRETURN(SQL_SUCCESS_WITH_INFO));
        QVERIFY2(odbc.message().endsWith("starting"), odbc.message().constData());
        QCOMPARE(odbc.fetchInteger(), std::optional<long>(1));
        odbc.closeCursor();

        QCOMPARE(odbc.execute(QByteArrayLiteral("raiserror('low', 10, 1) select 2")), SQLRETURN(SQL_SUCCESS_WITH_INFO));
        QVERIFY2(odbc.message().endsWith("low"), odbc.message().constData());
        QCOMPARE(odbc.fetchInteger(), std::optional<long>(2));
        odbc.closeCursor();

        QCOMPARE(odbc.execute(QByteArrayLiteral("raiserror('high', 16, 1)")), SQLRETURN(SQL_ERROR));
        QVERIFY2(odbc.message().endsWith("high"), odbc.message().constData());
        odbc.closeCursor();

        QVERIFY(SQL_SUCCEEDED(odbc.execute(QByteArrayLiteral("declare @v int select @v = 41 select @v + 1"))));
        QCOMPARE(odbc.fetchInteger(), std::optional<long>(42));
    }

    // TDS 7.4 with TLS: a certificate the test makes, FreeTDS's encryption setting against the
    // server's, and on the wire (through a relay) what stays readable. "request" is FreeTDS's
    // default, which encrypts only the login when the server offers TLS.
    void encryption_data()
    {
        // An empty server string leaves TLS off on the server, and an empty client string adds no
        // encryption line to freetds.conf. loginReadable and batchReadable say whether the user
        // name and the marker appear in plain UTF-16 in the client's bytes.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("loginReadable");
        QTest::addColumn<bool>("batchReadable");
        QTest::newRow("off, client default") << "" << "" << true << true << true;
        QTest::newRow("off, client requires") << "" << "require" << false << false << false;
        QTest::newRow("offered, client default") << "request" << "" << true << false << true;
        QTest::newRow("offered, client off") << "request" << "off" << true << true << true;
        QTest::newRow("offered, client requires") << "request" << "require" << true << false << false;
        QTest::newRow("required, client default") << "require" << "" << true << false << false;
        QTest::newRow("required, client requires") << "require" << "require" << true << false << false;
        QTest::newRow("required, client off") << "require" << "off" << false << false << false;
    }

    void encryption()
    {
        QFETCH(QString, server);
        QFETCH(QString, client);
        QFETCH(bool, loggedIn);
        QFETCH(bool, loginReadable);
        QFETCH(bool, batchReadable);
        // The certificate and key live in this temporary directory, which is removed when the test
        // returns.
        QTemporaryDir folder;
        SimServer::Options options;
        options.persona = SimServer::Persona::MsSql;
        if (!server.isEmpty()) {
            options.tls = server;
            options.certificate = folder.filePath(QStringLiteral("cert.pem"));
            options.key = folder.filePath(QStringLiteral("key.pem"));
            QProcess openssl;
            // Makes a self-signed RSA certificate for CN=localhost, valid one day, with an
            // unencrypted key.
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                           "-keyout", options.key, "-out", options.certificate});
            QVERIFY(openssl.waitForFinished(30000));
            QCOMPARE(openssl.exitCode(), 0);
        }
        SimServer simServer(options);
        QVERIFY(simServer.start());
        // The driver is pointed at the relay's port, so every byte it sends passes through the
        // recording.
        RecordingRelay relay(simServer.port());
        OdbcSandbox sandbox;
        sandbox.addFreeTdsServer(QStringLiteral("simtds"), relay.port(), QStringLiteral("7.4"),
                                 client.isEmpty() ? QString() : QStringLiteral("\tencryption = %1\n").arg(client));
        const QString user = QStringLiteral("tls_probe_user");
        const QString marker = QStringLiteral("tls-probe-marker");
        {
            // The block ends, and the connection closes, before clientBytes runs. clientBytes
            // waits for the client to go, so otherwise it would wait until the relay's idle limit.
            OdbcConnection odbc;
            QCOMPARE(odbc.connect(QStringLiteral("DRIVER=FreeTDS;Servername=simtds;UID=%1;PWD=;").arg(user).toUtf8()),
                     loggedIn);
            if (loggedIn) {
                QVERIFY(SQL_SUCCEEDED(odbc.execute(QStringLiteral("select '%1'").arg(marker).toUtf8())));
                QCOMPARE(odbc.fetchText(), std::optional<QString>(marker));
            }
        }
        const QByteArray sent = relay.clientBytes();
        // Encodes the text as the raw bytes of its UTF-16 units, the form text takes in TDS 7.4
        // login and batch packets. A match means it crossed the wire unencrypted.
        const auto utf16 = [](const QString &text) {
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        // A refused client may have sent its login before it saw the server go: not checked.
        if (loggedIn)
            QCOMPARE(sent.contains(utf16(user)), loginReadable);
        QCOMPARE(sent.contains(utf16(marker)), batchReadable);
    }

    // TDS 7.4 sends text beyond nvarchar(4000) as nvarchar(max), in PLP chunks.
    void longTextInPieces_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("7.4") << QStringLiteral("7.4");
        QTest::newRow("5.0") << QStringLiteral("5.0");
    }

    // For 7.4, the 4501 characters exceed 4000 and come as nvarchar(max). fetchText reads them in
    // 256-unit pieces: 17 full pieces (4352 units), then a last piece of 149. The snowman adds a
    // character outside Latin-1 to the check.
    void longTextInPieces()
    {
        QFETCH(QString, version);
        ServerSession session;
        QVERIFY(session.open(version));
        OdbcConnection &odbc = session.odbc;

        const QString text = QString(4500, QChar(0xE9)) + QStringLiteral("☃");
        QVERIFY(SQL_SUCCEEDED(odbc.execute(QStringLiteral("select Long='%1'").arg(text).toUtf8())));
        QCOMPARE(odbc.fetchText(), std::optional<QString>(text));
    }
};

QUINTARO_TEST(SimServerOdbcApiTest)
#include "SimServerOdbcApiTest.moc"
