/*
 * Turns a LiveTable into SQL. Each column expression becomes a SELECT item over the table's
 * literal rows, and TypedView::createSql then builds the named typed view over that plain rows
 * view. The counter and gauge helpers build those expressions from sim_clock() and sim_wave(),
 * scaled by each row's k.
 */
#include "LiveTable.h"

#include "TypedView.h"

#include <cstdlib>
#include <sstream>

namespace simserver {

DeclaredType parseDeclaredType(const std::string &type)
{
    const auto open = type.find('(');
    if (open == std::string::npos)
        return {type, 0};
    // atoi reads the digits after the parenthesis and stops at ')'. So "nvarchar(60)" gives
    // {"nvarchar", 60}, and a type with no parenthesis, like "bigint", gives length 0.
    return {type.substr(0, open), std::atoi(type.c_str() + open + 1)};
}

std::string createViewSql(const LiveTable &table, const std::string &schema)
{
    // The rows come from a plain view; the table the server shows is a typed view over it.
    const std::string rowsView = table.name + "__rows";
    std::ostringstream sql;
    sql << "CREATE VIEW " << schema << ".[" << rowsView << "] AS WITH r(" << table.rowColumns << ") AS ("
        << table.rows << ") SELECT ";
    std::string declarations;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const LiveColumn &column = table.columns[i];
        sql << (i ? ", " : "") << column.expression << " AS [" << column.name << "]";
        declarations += (i ? ", [" : "[") + column.name + "] " + column.type;
        // A collation already appended to the expression is repeated in the declaration list, so
        // the typed view declares the same collation.
        if (column.expression.find("COLLATE NOCASE") != std::string::npos)
            declarations += " COLLATE NOCASE";
    }
    sql << " FROM r;";
    sql << TypedView::createSql(schema, table.name, rowsView, declarations);
    return sql.str();
}

std::string counterExpression(double base, double perSecond)
{
    std::ostringstream sql;
    // At the default six significant digits, 327680000 would print as 3.2768e+08 and larger bases
    // would be rounded. Fifteen digits keeps such bases exact in the SQL text.
    sql.precision(15);
    // counterExpression(50000, 3) yields "cast(50000 * k + 3 * k * sim_clock() as integer)". A row
    // with k = 2 then starts at 100000 and rises by 6 per unit of sim_clock().
    sql << "cast(" << base << " * k + " << perSecond << " * k * sim_clock() as integer)";
    return sql.str();
}

std::string gaugeExpression(double low, double high, int phase)
{
    std::ostringstream sql;
    sql.precision(15);
    // gaugeExpression(0, 2000, 1) yields "cast(0 + 2000 * sim_wave(1 + k) as integer)". Adding k
    // to the phase puts rows with different k at different points of the wave.
    sql << "cast(" << low << " + " << (high - low) << " * sim_wave(" << phase << " + k) as integer)";
    return sql.str();
}

LiveColumn counterColumn(std::string name, std::string type, double base, double perSecond, std::string description)
{
    // Counters carry true in the last field; gauges and fixed columns carry false.
    return {std::move(name), std::move(type), counterExpression(base, perSecond), std::move(description), true};
}

LiveColumn gaugeColumn(std::string name, std::string type, double low, double high, int phase, std::string description)
{
    return {std::move(name), std::move(type), gaugeExpression(low, high, phase), std::move(description), false};
}

LiveColumn fixedColumn(std::string name, std::string type, std::string expression, std::string description)
{
    return {std::move(name), std::move(type), std::move(expression), std::move(description), false};
}

} // namespace simserver
