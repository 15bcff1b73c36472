/*
 * Opens a server connection by turning the stored OLE DB string into an ODBC one, then allocating
 * environment and connection handles and logging in through SQLDriverConnectW without a prompt.
 * The ODBC string gets a Timeout= when its driver part names none, then the credentials and the
 * database. The login runs while a CallBreaker::Login is held on the shared breaker, and the
 * driver's own login time-out is set a margin past the caller's deadline. open() calls close()
 * first, and each successful login increments session_ so that statements made under an earlier
 * login can be recognised.
 */
#include "TConnection.h"

#include "CallBreaker.h"
#include "DatabaseError.h"
#include "OdbcDiagnostics.h"
#include "OleDbConnectionString.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

// Used when the matching environment variable is unset, not a number, zero or negative.
constexpr int defaultQueryTimeoutSeconds = 60;
constexpr int defaultLoginTimeoutSeconds = 10;
// The driver's own login time-out comes this long after the caller's deadline.
constexpr int driverLoginMarginSeconds = 20;

// The Timeout= the string names itself, if any.
std::optional<int> namedQueryTimeout(const QString &odbc)
{
    // The key is the text before the first '=', compared in any letter case, and the first match
    // wins; "DSN=x;timeout=30" gives 30, while a bare "Timeout" or "Timeout=abc" gives 0 through
    // toInt.
    const QStringList pairs = odbc.split(u';');
    for (const QString &pair : pairs) {
        if (pair.section(u'=', 0, 0).trimmed().compare(u"Timeout", Qt::CaseInsensitive) == 0)
            return pair.section(u'=', 1).trimmed().toInt();
    }
    return std::nullopt;
}

QString withQueryTimeout(const QString &odbc)
{
    if (namedQueryTimeout(odbc))
        return odbc;
    // A ';' is added only to a non-empty string that lacks one, so "DSN=x" becomes
    // "DSN=x;Timeout=60" under the defaults and an empty string becomes "Timeout=60".
    return odbc + (odbc.endsWith(u';') || odbc.isEmpty() ? QString() : QStringLiteral(";"))
           + QStringLiteral("Timeout=%1").arg(TConnection::queryTimeoutSeconds());
}

// The string handed to SQLDriverConnect: the driver part (which alone may name its own
// time-out), the credentials, the database.
QString driverConnectString(const OdbcLogin &login)
{
    QString odbc = withQueryTimeout(login.connection);
    if (login.user)
        odbc += QStringLiteral(";UID=") + *login.user;
    if (login.password)
        odbc += QStringLiteral(";PWD=") + *login.password;
    odbc = OleDbConnectionString::closingBraced(odbc + login.database);
    // The prefix test runs on the finished string and ignores letter case.
    if (!odbc.startsWith(u"DRIVER=", Qt::CaseInsensitive) && !odbc.startsWith(u"DSN=", Qt::CaseInsensitive))
        throw DatabaseError(
            QStringLiteral("The ODBC connection string must begin with DRIVER= or DSN=: %1").arg(odbc));
    return odbc;
}

} // namespace

int TConnection::loginTimeoutSeconds()
{
    bool whole = false;
    // whole stays false when the variable is unset or not an integer; "abc", "0" and "-5" all fall
    // back to 10.
    const int seconds = qEnvironmentVariableIntValue("QUINTARO_LOGIN_TIMEOUT", &whole);
    return whole && seconds > 0 ? seconds : defaultLoginTimeoutSeconds;
}

int TConnection::queryTimeoutSeconds()
{
    bool whole = false;
    const int seconds = qEnvironmentVariableIntValue("QUINTARO_QUERY_TIMEOUT", &whole);
    return whole && seconds > 0 ? seconds : defaultQueryTimeoutSeconds;
}

TConnection::TConnection() : breaker_(std::make_shared<CallBreaker>())
{
}

TConnection::~TConnection()
{
    close();
}

void TConnection::setConnectionString(const QString &connectionString)
{
    oleDbString_ = connectionString;
}

void TConnection::open()
{
    // Any earlier handles are freed and disconnected first, so open() may be called again on an
    // open connection.
    close();
    const QString odbc = driverConnectString(OleDbConnectionString(oleDbString_).toOdbcLogin());
    // Timeout=0 has the driver wait for ever; the caller's deadline then keeps to the default.
    const int named = namedQueryTimeout(odbc).value_or(0);
    // Because withQueryTimeout adds the default when the string names none, named is the string's
    // own value or the default; a Timeout=abc reads as 0 and also falls back to the default.
    driverQueryTimeout_ = named > 0 ? named : queryTimeoutSeconds();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DatabaseError(QStringLiteral("The ODBC driver manager (unixODBC) could not be started"));
    // Stored at once so that freeHandles() releases it on every failure below.
    env_ = env;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // ODBC 3 requires the version attribute before a connection handle is allocated on the
    // environment.
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))
        || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        const QString message = OdbcDiagnostics::messages(SQL_HANDLE_ENV, env);
        freeHandles();
        throw DatabaseError(message);
    }
    dbc_ = dbc;
    // Set before connecting, with its result unchecked; under the defaults the driver waits 10 +
    // 20 = 30 seconds.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds() + driverLoginMarginSeconds)), 0);
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
    SQLRETURN rc = SQL_ERROR;
    {
        // The guard covers only the connect call, so the breaker is armed just for the login.
        const CallBreaker::Login watched(*breaker_);
        rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(odbc.utf16())),
                               SQLSMALLINT(odbc.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostics are read before freeHandles(), falling back to the environment's when the
        // connection handle has none.
        QString message = OdbcDiagnostics::messages(SQL_HANDLE_DBC, dbc);
        if (message.isEmpty())
            message = OdbcDiagnostics::messages(SQL_HANDLE_ENV, env);
        freeHandles();
        breaker_->release();
        throw DatabaseError(message.isEmpty() ? QStringLiteral("The ODBC driver refused the login") : message);
    }
    connected_ = true;
    ++session_;
}

void TConnection::close()
{
    // Only a completed login is disconnected, but handles and the breaker are released in every
    // case, so close() can be repeated.
    if (connected_)
        SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    connected_ = false;
    freeHandles();
    breaker_->release();
}

void TConnection::freeHandles()
{
    // The connection handle is freed before its parent environment, and nulling both makes a
    // second call do nothing.
    if (dbc_)
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    if (env_)
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
    dbc_ = nullptr;
    env_ = nullptr;
}
