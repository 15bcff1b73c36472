/*
 * Defines the SQLite virtual table module sim_typed, which gives a view a fresh set of column
 * declarations. The table declares the columns it is given, and each scan runs SELECT * FROM the
 * view and passes every value through by position. registerModule must be called on a connection
 * before any statement from createSql runs there. Because columns are matched by position, the
 * declarations must follow the view's column order.
 */
#include "TypedView.h"

#include <sqlite3.h>
#include <stdexcept>

namespace simserver::TypedView {

namespace {

struct Table {
    sqlite3_vtab base{};
    sqlite3 *db = nullptr;
    std::string source; // "schema"."view"
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    sqlite3_stmt *rows = nullptr;
    bool atEnd = true;
    sqlite3_int64 rowid = 0;
};

std::string quoted(const std::string &name)
{
    // Double quotes inside the name are doubled: a"b becomes "a""b".
    std::string text = "\"";
    for (char c : name) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + "\"";
}

// Arguments: the source view's name, then the column declarations, one an argument.
int connect(sqlite3 *db, void *, int argc, const char *const *argv, sqlite3_vtab **table, char **error)
{
    // SQLite passes the module name, database name and table name first, so the source view is
    // argv[3] and column declarations start at argv[4]. Fewer than five arguments means no columns
    // were given.
    if (argc < 5) {
        *error = sqlite3_mprintf("sim_typed needs a source view and columns");
        return SQLITE_ERROR;
    }
    std::string declaration = "CREATE TABLE x(";
    for (int i = 4; i < argc; ++i)
        declaration += std::string(i > 4 ? ", " : "") + argv[i];
    declaration += ")";
    const int rc = sqlite3_declare_vtab(db, declaration.c_str());
    if (rc != SQLITE_OK)
        return rc;
    auto *created = new Table;
    created->db = db;
    std::string source = argv[3];
    // createSql wraps the source in brackets; they are stripped here, and the name is re-quoted
    // together with the database name from argv[1].
    if (source.size() > 2 && source.front() == '[' && source.back() == ']')
        source = source.substr(1, source.size() - 2);
    created->source = quoted(argv[1]) + "." + quoted(source);
    *table = &created->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *table)
{
    delete reinterpret_cast<Table *>(table);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    // No constraint is taken over, so SQLite checks every WHERE term itself on each row the full
    // scan yields.
    info->estimatedCost = 100;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    *cursor = &(new Cursor)->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor *cursor)
{
    auto *c = reinterpret_cast<Cursor *>(cursor);
    sqlite3_finalize(c->rows);
    delete c;
    return SQLITE_OK;
}

int step(Cursor *c)
{
    const int rc = sqlite3_step(c->rows);
    c->atEnd = rc != SQLITE_ROW;
    // rowid counts fetched rows, so the first row has rowid 1. Any SQLite result other than a row
    // or the end of rows is returned to the caller.
    ++c->rowid;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return SQLITE_OK;
    return rc;
}

int filter(sqlite3_vtab_cursor *cursor, int, const char *, int, sqlite3_value **)
{
    auto *c = reinterpret_cast<Cursor *>(cursor);
    auto *table = reinterpret_cast<Table *>(cursor->pVtab);
    // Each scan prepares the query afresh and reads the first row, so eof is already correct
    // before the first next call.
    sqlite3_finalize(c->rows);
    c->rows = nullptr;
    c->rowid = 0;
    const std::string sql = "SELECT * FROM " + table->source;
    const int rc = sqlite3_prepare_v2(table->db, sql.c_str(), -1, &c->rows, nullptr);
    if (rc != SQLITE_OK) {
        table->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(table->db));
        return rc;
    }
    return step(c);
}

int next(sqlite3_vtab_cursor *cursor) { return step(reinterpret_cast<Cursor *>(cursor)); }

int eof(sqlite3_vtab_cursor *cursor) { return reinterpret_cast<Cursor *>(cursor)->atEnd; }

int column(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int index)
{
    // The view's value at the same index is handed back unchanged, whatever the declared column
    // type.
    sqlite3_result_value(context, sqlite3_column_value(reinterpret_cast<Cursor *>(cursor)->rows, index));
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *id)
{
    *id = reinterpret_cast<Cursor *>(cursor)->rowid;
    return SQLITE_OK;
}

sqlite3_module module()
{
    sqlite3_module m{};
    // Create and connect share one function and keep no storage beyond the Table, so destroy only
    // frees it, just as disconnect does.
    m.xCreate = connect;
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

const sqlite3_module typedModule = module();

} // namespace

void registerModule(sqlite3 *db)
{
    if (sqlite3_create_module(db, "sim_typed", &typedModule, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot register sim_typed");
}

std::string createSql(const std::string &schema, const std::string &name, const std::string &source,
                      const std::string &columns)
{
    return "CREATE VIRTUAL TABLE " + schema + ".[" + name + "] USING sim_typed([" + source + "], " + columns + ");";
}

} // namespace simserver::TypedView
