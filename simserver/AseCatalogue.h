#pragma once

// ASE's monitoring tables: master..monTables and master..monTableColumns describing live
// mon* tables whose counters move with the clock.

#include <string>

namespace simserver {

class Database;

namespace AseCatalogue {
void install(Database &database);
// The live tables' names (monState, monEngine, ...), without monTables and monTableColumns.
bool isLiveTable(const std::string &name);
}

} // namespace simserver
