#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

class CallBreaker;

// One server connection, opened from an OLE DB connection string through Qt's ODBC driver.
// Queries bound to it must be destroyed before it, and all of it lives on one thread.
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
    bool connected() const;

    // The Qt connection the queries on this connection run on.
    QSqlDatabase database() const;

    // Ends, from another thread, the call this connection is inside; after that the connection
    // is of no use but to be closed and destroyed on its own thread.
    std::shared_ptr<CallBreaker> breaker() const { return breaker_; }

private:
    QString connectionName_;
    QString oleDbString_;
    int driverQueryTimeout_ = queryTimeoutSeconds();
    std::shared_ptr<CallBreaker> breaker_;
};
