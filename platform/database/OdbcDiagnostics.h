#pragma once

#include <QString>
#include <sql.h>

// The diagnostic records an ODBC call left on a handle, as the user reads them.
namespace OdbcDiagnostics {

// Every record's message text in order, one blank between two, a repeat of the one before
// left out; `state` (if given) gets the first record's SQLSTATE.
QString messages(SQLSMALLINT handleType, SQLHANDLE handle, QString *state = nullptr);

// Whether a record on the handle has this SQLSTATE.
bool hasState(SQLSMALLINT handleType, SQLHANDLE handle, const char *state);

} // namespace OdbcDiagnostics
