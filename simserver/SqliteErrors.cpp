/*
 * Maps an error message from SQLite, raised while running a rewritten statement, to the server
 * error the persona would report. The statement's table references are used to give back table
 * names as the user wrote them. Messages that match none of the known forms pass through unchanged
 * as error 50000.
 */
#include "SqliteErrors.h"

#include "PersonaRules.h"
#include "SqlToken.h"

namespace simserver {

namespace {

bool startsWith(const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; }

// Matching ignores case. A reported "main.orders" with no matching reference comes back as
// "orders".
std::string writtenName(const std::string &reported, const std::vector<TableReference> &tables)
{
    for (const TableReference &table : tables)
        if (toUpper(table.rewritten) == toUpper(reported))
            return table.written;
    // A name the user left unqualified, looked up in main by a view standing in for it.
    const std::string main = "main.";
    return reported.rfind(main, 0) == 0 ? reported.substr(main.size()) : reported;
}

} // namespace

ServerError translateSqliteError(Persona persona, const std::string &message, const std::vector<TableReference> &tables)
{
    // A failed conversion names the server's message number: "8115|Arithmetic overflow ...".
    if (const auto bar = message.find('|'); bar != std::string::npos && bar > 0 && bar <= 5
        && message.find_first_not_of("0123456789") == bar)
        return {std::stoi(message.substr(0, bar)), 16, 1, message.substr(bar + 1)};
    const std::string noTable = "no such table: ";
    const std::string noColumn = "no such column: ";
    const std::string noFunction = "no such function: ";
    if (startsWith(message, noTable))
        return PersonaRules::unknownObject(persona, writtenName(message.substr(noTable.size()), tables));
    if (startsWith(message, noColumn))
        return {207, 16, 1, "Invalid column name '" + message.substr(noColumn.size()) + "'."};
    if (startsWith(message, noFunction))
        return {195, 15, 10, "'" + message.substr(noFunction.size()) + "' is not a recognized built-in function name."};
    const std::string near = "near \"";
    const auto syntax = message.find(": syntax error");
    // From `near "foo": syntax error`, only "foo" is passed on; the minus one drops the closing
    // quote.
    if (startsWith(message, near) && syntax != std::string::npos && syntax > near.size())
        return PersonaRules::syntaxErrorNear(message.substr(near.size(), syntax - near.size() - 1));
    if (message == "incomplete input")
        return {102, 15, 1, "Incorrect syntax near the end of the statement."};
    return {50000, 16, 1, message};
}

} // namespace simserver
