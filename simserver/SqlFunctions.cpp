/*
 * Registers scalar SQL functions and an avg aggregate on an SQLite connection. The time functions
 * read the SimClock given to registerAll through SQLite's user-data pointer; the clock is not
 * copied, so it must outlive every statement that calls them. len, replicate and
 * sim_serverproperty work from their arguments alone. avg replaces SQLite's built-in version,
 * keeping one Average record for each group in SQLite's aggregate context: averageStep fills it
 * and averageFinal reads it.
 */
#include "SqlFunctions.h"

#include "SimClock.h"

#include <cmath>
#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace simserver::SqlFunctions {

namespace {

// The user data is the SimClock pointer given to each scalar at registration. avg is registered
// with no user data and never calls this.
const SimClock &clockOf(sqlite3_context *context) { return *static_cast<const SimClock *>(sqlite3_user_data(context)); }

void simClock(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_double(context, clockOf(context).elapsedSeconds());
}

void simWave(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const double phase = sqlite3_value_double(arguments[0]);
    const double t = clockOf(context).elapsedSeconds();
    // The result stays within 0 to 1 (0.5 ± 0.3 ± 0.2). The two sines repeat about every 144.5 s
    // (23·2π) and 33.3 s (5.3·2π), and phase shifts both, so different rows draw different curves.
    // At t = 0 with phase 0 the result is 0.5.
    sqlite3_result_double(context, 0.5 + 0.3 * std::sin(t / 23.0 + phase) + 0.2 * std::sin(t / 5.3 + 1.7 * phase));
}

void resultText(sqlite3_context *context, const std::string &text)
{
    sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

void simTime(sqlite3_context *context, int, sqlite3_value **arguments)
{
    resultText(context, clockOf(context).timestamp(sqlite3_value_double(arguments[0])));
}

// getdate is sim_time with argument 0.
void getDate(sqlite3_context *context, int, sqlite3_value **) { resultText(context, clockOf(context).timestamp(0)); }

void length(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    // The text is read up to its first NUL byte.
    std::string text(reinterpret_cast<const char *>(sqlite3_value_text(arguments[0])));
    // Only trailing spaces are dropped, not tabs. The characters are then counted by UTF-8 start
    // bytes, so "héé  " gives 3.
    while (!text.empty() && text.back() == ' ') // T-SQL ignores trailing blanks
        text.pop_back();
    std::int64_t characters = 0;
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    sqlite3_result_int64(context, characters);
}

void replicate(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const std::string unit(reinterpret_cast<const char *>(sqlite3_value_text(arguments[0])));
    const std::int64_t count = sqlite3_value_int64(arguments[1]);
    // A negative count gives NULL, and a count of 0 gives an empty string.
    if (count < 0)
        return sqlite3_result_null(context);
    // Results above 100,000,000 bytes fail with SQLite's "too big" error instead of being built.
    if (unit.size() * std::size_t(count) > 100'000'000)
        return sqlite3_result_error_toobig(context);
    std::string text;
    text.reserve(unit.size() * std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i)
        text += unit;
    resultText(context, text);
}

// SERVERPROPERTY's answers for the properties monitoring scripts ask for; NULL for others.
void serverProperty(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    std::string name(reinterpret_cast<const char *>(sqlite3_value_text(arguments[0])));
    // Property names match without regard to case because the argument is lowercased and the table
    // holds lowercase names.
    for (char &c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    struct Property {
        const char *name;
        const char *text;
        std::int64_t number;
    };
    static const Property properties[] = {
        {"productversion", "15.0.4261.1", 0}, {"productlevel", "RTM", 0},
        {"productupdatelevel", "CU18", 0},    {"productmajorversion", "15", 0},
        {"edition", "Developer Edition (64-bit)", 0}, {"engineedition", nullptr, 3},
        {"machinename", "SIMSERVER", 0},      {"servername", "SIMSERVER", 0},
        {"collation", "SQL_Latin1_General_CP1_CI_AS", 0}, {"isclustered", nullptr, 0},
        {"ishadrenabled", nullptr, 0},        {"processid", nullptr, 4711},
    };
    for (const Property &property : properties) {
        if (name != property.name)
            continue;
        // Entries with no text answer with their number; unknown names fall through to NULL.
        if (property.text)
            return resultText(context, property.text);
        return sqlite3_result_int64(context, property.number);
    }
    sqlite3_result_null(context);
}

// SQLite hands out zeroed memory for it; no constructor runs.
struct Average {
    double sum;
    std::int64_t integerSum;
    std::int64_t count;
    bool sawNonInteger;
};

void averageStep(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const int type = sqlite3_value_type(arguments[0]);
    // NULL inputs are skipped entirely, so count holds non-NULL rows only.
    if (type == SQLITE_NULL)
        return;
    // The first call allocates the record; a null pointer here means the allocation failed.
    auto *average = static_cast<Average *>(sqlite3_aggregate_context(context, sizeof(Average)));
    if (!average)
        return sqlite3_result_error_nomem(context);
    ++average->count;
    average->sum += sqlite3_value_double(arguments[0]);
    if (type == SQLITE_INTEGER)
        average->integerSum += sqlite3_value_int64(arguments[0]);
    else
        average->sawNonInteger = true;
}

void averageFinal(sqlite3_context *context)
{
    // Size 0 asks for the record without allocating it. It is null when no step ever allocated
    // one, so a group of no rows or only NULLs gives NULL.
    auto *average = static_cast<Average *>(sqlite3_aggregate_context(context, 0));
    if (!average || average->count == 0)
        return sqlite3_result_null(context);
    // When every input was an integer, the average uses integer division, which truncates toward
    // zero: avg(1, 2) gives 1 and avg(-1, -2) gives -1. Any float or text input switches to the
    // double sum, so avg(1, 2.0) gives 1.5.
    if (!average->sawNonInteger)
        return sqlite3_result_int64(context, average->integerSum / average->count);
    sqlite3_result_double(context, average->sum / double(average->count));
}

} // namespace

void registerAll(sqlite3 *db, const SimClock &clock)
{
    void *data = const_cast<SimClock *>(&clock);
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    // The clock functions lack SQLITE_DETERMINISTIC because their results change with elapsed
    // time, so SQLite must call them each time.
    const int fixed = flags | SQLITE_DETERMINISTIC;
    struct Scalar {
        const char *name;
        int arguments;
        int flags;
        void (*function)(sqlite3_context *, int, sqlite3_value **);
    };
    const Scalar scalars[] = {{"sim_clock", 0, flags, simClock}, {"sim_wave", 1, flags, simWave},
                              {"sim_time", 1, flags, simTime},   {"getdate", 0, flags, getDate},
                              {"len", 1, fixed, length},         {"sim_serverproperty", 1, fixed, serverProperty},
                              {"replicate", 2, fixed, replicate}};
    for (const Scalar &scalar : scalars)
        if (sqlite3_create_function_v2(db, scalar.name, scalar.arguments, scalar.flags, data, scalar.function, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(std::string("cannot register ") + scalar.name);
    // avg is registered with step and final callbacks and no scalar function, which makes it an
    // aggregate.
    if (sqlite3_create_function_v2(db, "avg", 1, fixed, nullptr, nullptr, averageStep, averageFinal, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot register avg");
}

} // namespace simserver::SqlFunctions
