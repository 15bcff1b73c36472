#include "TQuery.h"

#include "DatabaseError.h"
#include "FieldText.h"
#include "OdbcDiagnostics.h"
#include "TConnection.h"
#include "TextTable.h"

#include <sqlext.h>
#include <sqlucode.h>

namespace {

// SQL Server's own type codes, which FreeTDS reports as well.
constexpr SQLSMALLINT sqlServerVariant = -150;
constexpr SQLSMALLINT sqlServerTime = -154;
constexpr SQLSMALLINT sqlServerDateTimeOffset = -155;

// Long values come in pieces of this many characters (or twice as many bytes of binary); a
// sql_variant, at most 8,016 bytes, always in one.
constexpr std::size_t pieceCharacters = 8192;

// The server's names, with "COLUMN" + k for a column without one and "_" + k after a name
// already taken, k the smallest number from 1 that makes the name unique in the result.
QStringList uniqueFieldNames(const QStringList &reported)
{
    QStringList names;
    const auto taken = [&names](const QString &name) {
        return names.contains(name, Qt::CaseInsensitive);
    };
    for (QString name : reported) {
        if (name.isEmpty() || taken(name)) {
            const QString stem = name.isEmpty() ? QStringLiteral("COLUMN") : name + u'_';
            int k = 1;
            do
                name = stem + QString::number(k++);
            while (taken(name));
        }
        names.append(name);
    }
    return names;
}

TQuery::Reader readerFor(SQLSMALLINT type, bool isUnsigned)
{
    using Reader = TQuery::Reader;
    switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return isUnsigned ? Reader::Unsigned : Reader::Signed;
    case SQL_REAL:
        return Reader::Real;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Reader::Double;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return Reader::Decimal;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case sqlServerTime:
    case sqlServerDateTimeOffset:
        return Reader::DateTime;
    case sqlServerVariant:
        return Reader::Variant;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Reader::Binary;
    default: // characters of every kind, uniqueidentifier, xml and whatever else: the driver's text
        return Reader::Text;
    }
}

SQLHSTMT statementOf(void *handle)
{
    return static_cast<SQLHSTMT>(handle);
}

// A value of fixed size read as the C type and written as text; the caller empties the cell for
// a NULL.
template <class Value, class Text>
SQLRETURN readFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLLEN &indicator, QString &cell,
                    Text text)
{
    Value value{};
    const SQLRETURN rc = SQLGetData(statement, column, cType, &value, sizeof value, &indicator);
    if (SQL_SUCCEEDED(rc) && indicator != SQL_NULL_DATA)
        cell = text(value);
    return rc;
}

// A value read piece after piece into `buffer` (`bytes` long, `capacity` of them data), each
// piece's length handed to `take`; a NULL sets isNull. A warning on a piece that holds the rest
// ends the value: FreeTDS 1.3 keeps warning of truncation, and handing the same value again, for
// a sql_variant holding a number. A failed call's code is returned for the caller to raise.
template <class Take>
SQLRETURN readPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, void *buffer, SQLLEN bytes,
                     SQLLEN capacity, bool &isNull, Take take)
{
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, cType, buffer, bytes, &indicator);
        if (rc == SQL_NO_DATA)
            return SQL_SUCCESS;
        if (!SQL_SUCCEEDED(rc))
            return rc;
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return rc;
        }
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > capacity);
        take(more ? capacity : indicator);
        if (!more)
            return rc;
    }
}

} // namespace



TQuery::TQuery(TConnection &connection) : connection_(connection)
{
}

TQuery::~TQuery()
{
    close();
}

void TQuery::close()
{
    freeStatement();
    fieldNames_.clear();
    readers_.clear();
    row_.clear();
    onRow_ = false;
}

void TQuery::freeStatement()
{
    std::lock_guard locked(statementLock_);
    // A statement of an earlier login went with that login's disconnect.
    if (statement_ && connection_.handle() && connection_.session() == session_)
        SQLFreeHandle(SQL_HANDLE_STMT, statementOf(statement_));
    statement_ = nullptr;
}

void TQuery::cancel()
{
    std::lock_guard locked(statementLock_);
    if (statement_)
        SQLCancel(statementOf(statement_));
}

void TQuery::clear()
{
    lines_.clear();
}

void TQuery::add(const QString &line)
{
    lines_.append(line);
}

void TQuery::setStatement(const QStringList &lines)
{
    close();
    clear();
    add(QStringLiteral("/**/"));
    for (const QString &line : lines)
        add(line);
}

void TQuery::readRows(TextTable &rows)
{
    rows = TextTable(fieldNames_);
    while (!eof()) {
        for (const QString &cell : row_)
            rows.append(cell);
        next();
    }
}

void TQuery::run()
{
    close();
    if (!connection_.connected())
        connection_.open();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_.handle()), &statement))) {
        QString state;
        const QString message =
            OdbcDiagnostics::messages(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection_.handle()), &state);
        throw DatabaseError(message.isEmpty() ? QStringLiteral("The ODBC driver could not make a statement") : message,
                            state);
    }
    {
        std::lock_guard locked(statementLock_);
        statement_ = statement;
    }
    session_ = connection_.session();
    const QString text = sql();
    roundTrip_ = {};
    sent_.start();
    const SQLRETURN rc = SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(text.utf16())),
                                        SQLINTEGER(text.size()));
    // SQL_NO_DATA: a statement that touched no rows, not a failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        fail();
}

void TQuery::open()
{
    run();
    // Row counts and other results without columns come before the rows a batch selects.
    SQLSMALLINT columns = 0;
    for (;;) {
        if (!SQL_SUCCEEDED(SQLNumResultCols(statementOf(statement_), &columns)))
            fail();
        if (columns > 0)
            break;
        const SQLRETURN rc = SQLMoreResults(statementOf(statement_));
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail();
    }
    if (columns == 0) {
        close();
        throw DatabaseError(QStringLiteral("The statement returned no result set"));
    }
    describe(columns);
    step();
}

void TQuery::describe(int columns)
{
    const SQLHSTMT statement = statementOf(statement_);
    QStringList reported;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(statement, column, name, SQLSMALLINT(std::size(name)), &nameLength, &type,
                                           &size, &digits, &nullable)))
            fail();
        reported.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                           std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1)));
        SQLLEN isUnsigned = SQL_FALSE;
        if (type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT)
            SQLColAttributeW(statement, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        readers_.push_back(readerFor(type, isUnsigned == SQL_TRUE));
    }
    fieldNames_ = uniqueFieldNames(reported);
    row_.resize(std::size_t(columns));
}

void TQuery::fail()
{
    QString state;
    QString message = statement_ ? OdbcDiagnostics::messages(SQL_HANDLE_STMT, statementOf(statement_), &state)
                                 : QString();
    if (message.isEmpty())
        message = QStringLiteral("The ODBC driver reported a failure without a message");
    close();
    throw DatabaseError(message, state);
}

void TQuery::execSQL()
{
    run();
    finish();
    close();
}

void TQuery::finish()
{
    // The server reports an error in a later statement of the batch only when its result is
    // asked for; the rows and counts of the others are of no use here.
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(statementOf(statement_));
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail();
    }
    roundTrip_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(sent_.nsecsElapsed()));
}

void TQuery::next()
{
    if (statement_ && onRow_)
        step();
}

void TQuery::step()
{
    const SQLRETURN rc = SQLFetch(statementOf(statement_));
    onRow_ = SQL_SUCCEEDED(rc);
    if (onRow_)
        return readRow();
    if (rc != SQL_NO_DATA)
        fail();
    finish();
}

void TQuery::readRow()
{
    const SQLHSTMT statement = statementOf(statement_);
    for (std::size_t index = 0; index < readers_.size(); ++index) {
        const auto column = SQLUSMALLINT(index + 1);
        QString &cell = row_[index];
        SQLLEN indicator = 0;
        SQLRETURN rc = SQL_SUCCESS;
        switch (readers_[index]) {
        case Reader::Signed:
            rc = readFixed<SQLBIGINT>(statement, column, SQL_C_SBIGINT, indicator, cell, FieldText::fromInteger);
            break;
        case Reader::Unsigned:
            rc = readFixed<SQLUBIGINT>(statement, column, SQL_C_UBIGINT, indicator, cell, FieldText::fromUnsigned);
            break;
        case Reader::Real:
            rc = readFixed<SQLREAL>(statement, column, SQL_C_FLOAT, indicator, cell, FieldText::fromReal);
            break;
        case Reader::Double:
            rc = readFixed<SQLDOUBLE>(statement, column, SQL_C_DOUBLE, indicator, cell, FieldText::fromDouble);
            break;
        case Reader::Decimal:
            cell = readText(int(column), SQL_C_CHAR);
            if (!cell.isNull())
                cell = FieldText::fromDecimal(cell);
            continue;
        case Reader::DateTime:
            cell = readText(int(column), SQL_C_CHAR);
            if (!cell.isNull())
                cell = FieldText::fromIsoDateTime(cell).value_or(cell);
            continue;
        case Reader::Variant:
            cell = readText(int(column), SQL_C_WCHAR);
            if (!cell.isNull())
                cell = FieldText::fromVariant(cell);
            continue;
        case Reader::Binary:
            cell = readBinary(int(column));
            continue;
        case Reader::Text:
            cell = readText(int(column), SQL_C_WCHAR);
            continue;
        }
        if (!SQL_SUCCEEDED(rc))
            fail();
        if (indicator == SQL_NULL_DATA)
            cell = QString();
    }
}

// The whole value, piece after piece; null for NULL. SQL_C_CHAR is read as Latin-1: it serves
// only the driver's own digits and date forms.
QString TQuery::readText(int column, short cType)
{
    const bool wide = cType == SQL_C_WCHAR;
    const std::size_t unit = wide ? sizeof(SQLWCHAR) : 1;
    textBuffer_.resize(pieceCharacters + 1);
    auto *buffer = reinterpret_cast<char *>(textBuffer_.data());
    const SQLLEN bytes = SQLLEN(textBuffer_.size() * sizeof(char16_t));
    const SQLLEN capacity = bytes - SQLLEN(unit); // the terminator's room
    QString text;
    bool isNull = false;
    const SQLRETURN rc = readPieces(statementOf(statement_), SQLUSMALLINT(column), cType, buffer, bytes, capacity, isNull,
                                    [&](SQLLEN piece) {
                                        if (wide)
                                            text.append(QStringView(reinterpret_cast<const char16_t *>(buffer),
                                                                    piece / SQLLEN(unit)));
                                        else
                                            text.append(QLatin1String(buffer, piece));
                                    });
    if (!SQL_SUCCEEDED(rc))
        fail();
    if (isNull)
        return {};
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

QString TQuery::readBinary(int column)
{
    binaryBuffer_.resize(2 * pieceCharacters);
    std::vector<unsigned char> value;
    const SQLLEN bytes = SQLLEN(binaryBuffer_.size());
    bool isNull = false;
    const SQLRETURN rc = readPieces(statementOf(statement_), SQLUSMALLINT(column), SQL_C_BINARY, binaryBuffer_.data(),
                                    bytes, bytes, isNull, [&](SQLLEN piece) {
                                        value.insert(value.end(), binaryBuffer_.begin(), binaryBuffer_.begin() + piece);
                                    });
    if (!SQL_SUCCEEDED(rc))
        fail();
    if (isNull)
        return {};
    return FieldText::fromBinary(value.data(), value.size());
}

QString TQuery::fieldByName(const QString &name) const
{
    qsizetype column = fieldNames_.size() - 1;
    while (column >= 0 && fieldNames_[column].compare(name, Qt::CaseInsensitive) != 0)
        --column;
    if (column < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    if (!onRow_)
        return {};
    return row_[std::size_t(column)];
}

void TQuery::getFieldNames(QStringList &names) const
{
    names.append(fieldNames_);
}
