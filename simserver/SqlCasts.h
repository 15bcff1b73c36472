#pragma once

// sim_cast(value, 'type'): what cast(x as T) and convert(T, x) leave in SQLite, in the form the
// wire encoders read for T (decimal digits as text, date-times in the server's text form, ...).
// Failures carry the server's message number in front: "8115|Arithmetic overflow ...".

struct sqlite3;

namespace simserver::SqlCasts {

void registerAll(sqlite3 *db);

} // namespace simserver::SqlCasts
