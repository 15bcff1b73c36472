#pragma once

#include <QString>

// One server connection, opened from an OLE DB connection string through the ODBC driver it
// names (unixODBC, FreeTDS), in ODBC 3 mode. Queries bound to it must be destroyed before it,
// and all of it lives on one thread: the driver's handles are freed only there.
class TConnection {
public:
    // Bounds how long open() waits for a server that accepts the connection but never answers.
    // FreeTDS 1.3 keeps to it for TDS 7.x; with TDS 5.0 its logout after the time-out waits
    // again, five seconds at a time, so a silent ASE port still holds open(): only a caller on
    // another thread can stop waiting for it.
    static constexpr int loginTimeoutSeconds = 10;
    // The driver cancels a statement the server has not answered in this many seconds: 60, or
    // QUINTARO_QUERY_TIMEOUT. A Timeout= of the connection string's own wins.
    static int queryTimeoutSeconds();

    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    void setConnectionString(const QString &connectionString); // while closed
    QString connectionString() const { return oleDbString_; }

    // Raises DatabaseError with the driver's own message; never prompts for a login.
    void open();
    void close(); // harmless when closed
    // True from a successful open() until close(), even after the link has died: only a
    // statement's SQLSTATE tells that (DatabaseError::linkLost).
    bool connected() const { return connected_; }

    // The driver's connection handle (SQLHDBC) while connected, else null: the statements of
    // this connection are allocated on it. Kept as void * so that the ODBC headers, with their
    // Windows-style type names, stay out of every caller.
    void *handle() const { return connected_ ? dbc_ : nullptr; }
    // Counts the logins: a statement allocated under an earlier one went with its disconnect.
    unsigned long session() const { return session_; }

private:
    void freeHandles();

    QString oleDbString_;
    void *env_ = nullptr; // SQLHENV
    void *dbc_ = nullptr; // SQLHDBC
    bool connected_ = false;
    unsigned long session_ = 0;
};
