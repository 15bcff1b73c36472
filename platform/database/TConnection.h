#pragma once

#include <QString>
#include <memory>

class CallBreaker;

// One server connection, opened from an OLE DB connection string through the ODBC driver it
// names (unixODBC, FreeTDS), in ODBC 3 mode. Queries bound to it must be destroyed before it,
// and all of it lives on one thread: the driver's handles are freed only there.
class TConnection {
public:
    // How long a login is given: 10 seconds, or QUINTARO_LOGIN_TIMEOUT. The driver's own login
    // time-out is set well beyond it: FreeTDS 1.3 never returns from a TDS 5.0 login once its
    // own time-out has fired (its logout then waits forever), so the caller ends the call
    // through breaker() at this deadline instead, while the driver still waits on the socket.
    static int loginTimeoutSeconds();
    // The driver cancels a statement the server has not answered in this many seconds: 60, or
    // QUINTARO_QUERY_TIMEOUT. A Timeout= of the connection string's own wins.
    static int queryTimeoutSeconds();
    // The time-out the driver was given for statements at the last open(): the default above
    // or the string's own Timeout= (the default again for a Timeout=0, which never ends).
    int driverQueryTimeoutSeconds() const { return driverQueryTimeout_; }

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

    // Ends, from another thread, the call this connection is inside; after that the connection
    // is of no use but to be closed and destroyed on its own thread.
    std::shared_ptr<CallBreaker> breaker() const { return breaker_; }

private:
    void freeHandles();

    QString oleDbString_;
    void *env_ = nullptr; // SQLHENV
    void *dbc_ = nullptr; // SQLHDBC
    bool connected_ = false;
    unsigned long session_ = 0;
    int driverQueryTimeout_ = queryTimeoutSeconds();
    std::shared_ptr<CallBreaker> breaker_;
};
