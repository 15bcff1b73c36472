#pragma once

// A live table whose columns carry the types the real server declares. SQLite reports no
// declared type for a view's computed columns, so each live table is a virtual table
// (module sim_typed) with the declared columns, reading its rows from a plain view.

#include <string>

struct sqlite3;

namespace simserver::TypedView {

void registerModule(sqlite3 *db);

// CREATE VIRTUAL TABLE <schema>.[name] over the view <schema>.[source]; `columns` is the
// column list as in CREATE TABLE ("a int, b nvarchar(60) COLLATE NOCASE").
std::string createSql(const std::string &schema, const std::string &name, const std::string &source,
                      const std::string &columns);

} // namespace simserver::TypedView
