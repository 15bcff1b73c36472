#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class TConnection;
class TextTable;

// A statement on one connection, read forward row by row, every value as text by its type.
// Used as close -> clear -> add lines -> open -> while !eof(): fieldByName, next -> close.
class TQuery {
public:
    explicit TQuery(TConnection &connection);
    ~TQuery();
    TQuery(const TQuery &) = delete;
    TQuery &operator=(const TQuery &) = delete;

    void close();
    void clear();
    void add(const QString &line);
    // close -> clear -> "/**/" -> the statement's lines: how every statement starts.
    void setStatement(const QStringList &lines);
    QString sql() const { return lines_.join(u'\n'); }

    // Opens the connection first when it is closed; stands on the first row. Raises
    // DatabaseError on a server error and when the statement yields no result set. Reading
    // past the last row reads the batch's further results and raises the error of any.
    // A value the driver fails to read raises its error too, never an empty value.
    void open();
    // Runs the statement without reading a result; raises DatabaseError on a server error.
    void execSQL();

    bool eof() const { return !onRow_; }
    void next();
    // The current row's value as text; empty at the end of the data. Names match in any letter
    // case; a name the result does not have raises DatabaseError.
    QString fieldByName(const QString &name) const;
    void getFieldNames(QStringList &names) const;
    // The rows from the current one to the end, every value as text, into `rows` (made anew
    // with the result's names); the rows read before a failure stay there.
    void readRows(TextTable &rows);
    // The last statement's round trip: from its sending to its last row read (the end of the
    // batch's results), a login before it left out. Zero until a statement has been read to its end.
    std::chrono::microseconds roundTrip() const { return roundTrip_; }

    // The driver's statement handle (SQLHSTMT) while a statement runs, else null.
    void *handle() const { return statement_; }

    // From another thread: asks the server to cancel the statement this query is running. The
    // call on the query's own thread then ends with the driver's "cancelled" error and the
    // connection stays usable. The driver may wait here for the server's acknowledgement, so
    // never call it from a thread that must not block.
    void cancel();

    // How a column's values are read from the driver and written as text.
    enum class Reader : std::uint8_t { Signed, Unsigned, Real, Double, Decimal, DateTime, Variant, Binary, Text };

private:
    void run();
    void describe(int columns);
    void step();
    void readRow();
    QString readText(int column, short cType);
    QString readBinary(int column);
    // Reads the results left in the batch; raises the first error among them.
    void finish();
    // Raises the statement's diagnostics, with the SQLSTATE, after closing.
    [[noreturn]] void fail();
    void freeStatement();

    TConnection &connection_;
    QStringList lines_;
    void *statement_ = nullptr; // SQLHSTMT
    // Held while the handle is made or freed on the query's thread and while cancel() uses it
    // on another.
    std::mutex statementLock_;
    unsigned long session_ = 0; // the connection's login the statement belongs to
    QStringList fieldNames_;
    std::vector<Reader> readers_;
    std::vector<QString> row_;
    std::vector<char16_t> textBuffer_;
    std::vector<unsigned char> binaryBuffer_;
    bool onRow_ = false;
    QElapsedTimer sent_;
    std::chrono::microseconds roundTrip_{};
};
