/*
 * Reads the diagnostic records of an ODBC handle one by one, from record 1 until SQLGetDiagRec
 * stops succeeding. It either joins their wide-character messages into one text or looks for an
 * SQLSTATE among them.
 */
#include "OdbcDiagnostics.h"

#include <cstring>
#include <sqlext.h>
#include <sqlucode.h>
#include <vector>

namespace OdbcDiagnostics {

QString messages(SQLSMALLINT handleType, SQLHANDLE handle, QString *state)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
    QString joined;
    QString previous;
    // Starts at SQL_MAX_MESSAGE_LENGTH and only grows, so later records reuse a larger buffer.
    std::vector<SQLWCHAR> text(SQL_MAX_MESSAGE_LENGTH);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR recordState[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, recordState, &nativeError, text.data(),
                                      SQLSMALLINT(text.size()), &length);
        // A message that did not fit reports its full length; the buffer grows to hold it plus the
        // terminator, and the same record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(std::size_t(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, record, recordState, &nativeError, text.data(),
                                SQLSMALLINT(text.size()), &length);
        }
        // The end of the records, or any failure, ends the loop.
        if (!SQL_SUCCEEDED(rc))
            break;
        // The state comes from record 1 even when that record's message is empty and left out.
        if (record == 1 && state)
            *state = QString::fromUtf16(reinterpret_cast<const char16_t *>(recordState), SQL_SQLSTATE_SIZE);
        const QString message =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()),
                               std::min<qsizetype>(length, qsizetype(text.size()) - 1));
        // Only the last appended message counts as previous, so a repeat with another message
        // between them is kept.
        if (message.isEmpty() || message == previous)
            continue;
        if (!joined.isEmpty())
            joined += u' ';
        joined += message;
        previous = message;
    }
    return joined;
}

bool hasState(SQLSMALLINT handleType, SQLHANDLE handle, const char *state)
{
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR recordState[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        // No message buffer is passed, as only the state is compared.
        if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, record, recordState, &nativeError, nullptr, 0, &length)))
            return false;
        if (std::strncmp(reinterpret_cast<const char *>(recordState), state, SQL_SQLSTATE_SIZE) == 0)
            return true;
    }
}

} // namespace OdbcDiagnostics
