/*
 * Wraps one SQLite connection that holds the server's data. The constructor opens it and installs
 * the busy timeout, the progress callback, the SQL functions, the casts and the typed-view module.
 * executeScript and run share one mutex, which also covers cancelled_ and the clock. run prepares
 * a single statement, fixes each result column's type, steps through the rows and returns rows, a
 * count, an interruption or an error in a QueryOutcome.
 */
#include "Database.h"

#include "SqlCasts.h"
#include "SqlFunctions.h"
#include "SqlToken.h"
#include "SqlType.h"
#include "TypedView.h"

#include <cctype>
#include <charconv>
#include <sqlite3.h>
#include <stdexcept>

namespace simserver {

namespace {

// Parts are matched in this order. "BIGINT" is Integer, "DATETIME" is Text through TIME and
// "DOUBLE" is Float. "NUMERIC" or no declaration gives nullopt, which leaves the first non-NULL
// value to decide.
std::optional<ColumnType> declaredType(const char *declared)
{
    if (!declared)
        return std::nullopt;
    const std::string type = toUpper(declared);
    auto has = [&](const char *part) { return type.find(part) != std::string::npos; };
    if (has("INT") || has("BIT"))
        return ColumnType::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT") || has("DATE") || has("TIME"))
        return ColumnType::Text;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return ColumnType::Float;
    return std::nullopt;
}

std::string hexText(const unsigned char *bytes, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int i = 0; i < size; ++i) {
        // Two upper-case digits per byte follow "0x", so byte 0xAB gives "AB" and an empty blob
        // gives just "0x".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string shortestText(double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Reads a value as the column's type, which the first non-NULL value or the declaration fixed.
Value readValue(sqlite3_stmt *statement, int column, ColumnType type)
{
    const int stored = sqlite3_column_type(statement, column);
    if (stored == SQLITE_NULL)
        return std::nullopt;
    switch (type) {
    case ColumnType::Integer:
        return std::int64_t(sqlite3_column_int64(statement, column));
    case ColumnType::Float:
        return sqlite3_column_double(statement, column);
    case ColumnType::Text:
        break;
    }
    // A text column still reads other stored forms: floats in their shortest form, blobs as hex
    // and anything else as SQLite's text.
    if (stored == SQLITE_FLOAT)
        return shortestText(sqlite3_column_double(statement, column));
    if (stored == SQLITE_BLOB)
        return hexText(static_cast<const unsigned char *>(sqlite3_column_blob(statement, column)),
                       sqlite3_column_bytes(statement, column));
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                       std::size_t(sqlite3_column_bytes(statement, column)));
}

// A column's storage class from a type the server knows: integers and floats as numbers,
// everything else as the engine stored it (decimal digits, date-time text, blobs as hex).
std::optional<ColumnType> storageOf(const SqlType &type)
{
    // Integer types other than the unsigned bigint, and bit, read as integers. Every other type,
    // unsigned bigint included, gives nullopt and is read by readStored.
    if (type.isInteger() && type.kind != TypeKind::UnsignedBigInt)
        return ColumnType::Integer;
    if (type.kind == TypeKind::Bit)
        return ColumnType::Integer;
    if (type.kind == TypeKind::Real || type.kind == TypeKind::Float)
        return ColumnType::Float;
    return std::nullopt;
}

// A value as it is stored, for columns whose declared type reads it by its own form.
Value readStored(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB:
        return hexText(static_cast<const unsigned char *>(sqlite3_column_blob(statement, column)),
                       sqlite3_column_bytes(statement, column));
    default:
        return std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                           std::size_t(sqlite3_column_bytes(statement, column)));
    }
}

ColumnType typeOfStored(int stored)
{
    return stored == SQLITE_INTEGER ? ColumnType::Integer : stored == SQLITE_FLOAT ? ColumnType::Float : ColumnType::Text;
}

} // namespace

Database::Database(const std::string &file, bool deterministicClock) : clock_(deterministicClock)
{
    const std::string name = file.empty() ? ":memory:" : file;
    // An empty file name opens a private in-memory database. Full-mutex mode lets several threads
    // share the handle.
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // A failed open can still leave a handle that holds the message, so it is closed here.
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + name + ": " + message);
    }
    // A locked database is retried for up to 5000 milliseconds before the statement fails.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_progress_handler(db_, 1000, &Database::progress, this);
    registerFunctions();
}

Database::~Database() { sqlite3_close(db_); }

int Database::progress(void *self)
{
    const auto *cancelled = static_cast<Database *>(self)->cancelled_;
    // Returns 1 only while run has set cancelled_ and the callback is non-empty and returns true.
    // SQLite then interrupts the statement.
    return cancelled && *cancelled && (*cancelled)() ? 1 : 0;
}

void Database::registerFunctions()
{
    SqlFunctions::registerAll(db_, clock_);
    SqlCasts::registerAll(db_);
    TypedView::registerModule(db_);
}

void Database::executeScript(const std::string &sql)
{
    const std::lock_guard lock(mutex_);
    char *message = nullptr;
    // Runs every statement of the script and discards results. The first failure throws with
    // SQLite's message and the script text.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text + " in: " + sql);
    }
}

QueryOutcome Database::run(const std::string &sql, const std::function<bool()> &cancelled, bool advancesClock)
{
    const std::lock_guard lock(mutex_);
    QueryOutcome outcome;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        outcome.error = sqlite3_errmsg(db_);
        return outcome;
    }
    // A blank statement returns an empty outcome before the clock or cancelled_ is touched.
    if (!statement) // nothing but blanks
        return outcome;
    const int columnCount = sqlite3_column_count(statement);
    // Only statements that return columns advance the clock, and only when the caller allows it.
    clock_.beginStatement(columnCount > 0 && advancesClock);
    cancelled_ = &cancelled;

    std::vector<std::optional<ColumnType>> types(std::size_t(columnCount), std::nullopt);
    std::vector<bool> keepsStored(std::size_t(columnCount), false);
    if (columnCount > 0) {
        outcome.result.emplace();
        for (int c = 0; c < columnCount; ++c) {
            Column column{sqlite3_column_name(statement, c), ColumnType::Text, {}};
            // A cast's type travels in its column's name, after a marker.
            if (const auto marker = column.name.find(typeMarker); marker != std::string::npos) {
                column.declared = column.name.substr(marker + 1);
                column.name.resize(marker);
            } else if (const char *declared = sqlite3_column_decltype(statement, c); declared && parseSqlType(declared)) {
                column.declared = declared;
            }
            for (char &letter : column.declared)
                letter = char(std::tolower(static_cast<unsigned char>(letter)));
            // A declared type that storageOf gives no storage for keeps its values in stored form.
            // An undeclared column uses the loose match.
            if (!column.declared.empty()) {
                types[std::size_t(c)] = storageOf(*parseSqlType(column.declared));
                keepsStored[std::size_t(c)] = !types[std::size_t(c)];
            } else {
                types[std::size_t(c)] = declaredType(sqlite3_column_decltype(statement, c));
            }
            outcome.result->columns.push_back(std::move(column));
        }
    }
    const auto changesBefore = sqlite3_total_changes64(db_);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<Value> row;
        for (int c = 0; c < columnCount; ++c) {
            auto &type = types[std::size_t(c)];
            if (keepsStored[std::size_t(c)]) {
                row.push_back(readStored(statement, c));
                continue;
            }
            if (!type && sqlite3_column_type(statement, c) != SQLITE_NULL)
                type = typeOfStored(sqlite3_column_type(statement, c));
            row.push_back(readValue(statement, c, type.value_or(ColumnType::Text)));
        }
        outcome.result->rows.push_back(std::move(row));
    }
    cancelled_ = nullptr;
    if (step == SQLITE_INTERRUPT) {
        outcome.interrupted = true;
    } else if (step != SQLITE_DONE) {
        outcome.error = sqlite3_errmsg(db_);
    } else if (outcome.result) {
        for (int c = 0; c < columnCount; ++c)
            if (!keepsStored[std::size_t(c)])
                outcome.result->columns[std::size_t(c)].type = types[std::size_t(c)].value_or(ColumnType::Text);
        outcome.rowCount = std::int64_t(outcome.result->rows.size());
    } else {
        // A statement without columns reports how much the total change count grew, so an update
        // that touches 3 rows reports 3.
        outcome.rowCount = sqlite3_total_changes64(db_) - changesBefore;
    }
    sqlite3_finalize(statement);
    return outcome;
}

} // namespace simserver
