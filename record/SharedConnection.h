#pragma once

#include "ConnectionWorker.h"
#include "RetryPause.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// One connection to a server that several slots sample on: their statements queue on its one
// worker, in the order they are made. It logs in once for all of them; when the link is lost or
// a call outlives its deadline, what they had queued is dropped and the connection is opened
// again once, after a pause that doubles from a second up to a minute, while they wait. Each of
// its changes of state is one log line naming its slots.
class SharedConnection : public QObject {
public:
    // A slot on the connection.
    class Member {
    public:
        virtual QString memberName() const = 0;
        // Logged in (again) as the process; statements may go out.
        virtual void connectionOpened(const QString &processId) = 0;
        // A login failed or the link was lost: whatever the slot had out is gone. The
        // connection has logged it.
        virtual void connectionFailed() = 0;

    protected:
        ~Member() = default;
    };

    SharedConnection(const QString &connectionString, const QString &serverName);
    ~SharedConnection() override;

    ConnectionWorker &worker() { return worker_; }
    bool isOpen() const { return state_ == State::Open; }
    QString processId() const { return processId_; }

    void join(Member &member);
    void leave(Member &member);
    qsizetype memberCount() const { return members_.size(); }

    // Logs in unless the connection is open or on its way; no retry is left pending by stop().
    void open();
    void stop();

    // A statement for the worker, with the statement's deadline. A failure that leaves the
    // connection closed is the connection's: its members hear of it, and `done` does not run.
    template <class Value>
    ConnectionWorker::RequestId request(std::function<void(TConnection &, TQuery &, Value &)> job,
                                        std::function<void(const ConnectionWorker::Reply<Value> &)> done)
    {
        return worker_.request<Value>(ConnectionWorker::Deadline::Query, std::move(job),
                                      [this, done = std::move(done)](const ConnectionWorker::Reply<Value> &reply) {
                                          if (!reply.ok() && !worker_.connected())
                                              return failed(reply.error);
                                          done(reply);
                                      });
    }

private:
    enum class State { Closed, LoggingIn, Open, Failed };

    void login();
    void failed(const QString &error);
    void log(const QString &text) const;

    ConnectionWorker worker_;
    QString connectionString_;
    QString serverName_;
    QList<Member *> members_;
    State state_ = State::Closed;
    bool everOpen_ = false;
    QString processId_;
    QString lastFailure_;
    QTimer retry_;
    RetryPause pause_;
    ConnectionWorker::RequestId loginRequest_ = 0;
};
