#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class TConnection;
class TQuery;

// One server connection living on a thread of its own, so that no server, however slow or
// silent, holds the window. Requests run there one after the other; each one's outcome comes
// back to the owner's thread, where its continuation runs, unless the request was abandoned.
// A request that outlives its deadline is ended: the call it is inside in the driver is broken
// off (the connection's socket is shut down), so its thread returns, the connection is closed
// and freed there, and the request fails with a time-out. A worker has one thread for its
// whole life: a request never runs beside another, and one made while a call is being ended
// waits for that end.
class ConnectionWorker : public QObject {
    Q_OBJECT
public:
    // What a request gets back: what its job wrote into the value (read up to a failure), or
    // the error the server, the driver or the deadline gave.
    template <class Value>
    struct Reply {
        Value value{};
        QString error;
        bool ok() const { return error.isNull(); }
    };
    using RequestId = quint64;

    // A login is given TConnection::loginTimeoutSeconds(); a statement the driver's query
    // time-out, after which the driver cancels it, and a little more for the cancel to come back.
    enum class Deadline { Login, Query };

    explicit ConnectionWorker(QObject *parent = nullptr);
    // Never waits for the thread: the call it is inside is ended, and the thread closes the
    // connection and ends on its own.
    ~ConnectionWorker() override;

    // Runs job(connection, query, value) on the worker's thread. The deadline starts when the
    // job does, not while it waits behind earlier ones.
    template <class Value>
    RequestId request(Deadline deadline, std::function<void(TConnection &, TQuery &, Value &)> job,
                      std::function<void(const Reply<Value> &)> done)
    {
        auto reply = std::make_shared<Reply<Value>>();
        return post(
            deadline,
            [job = std::move(job), reply](TConnection &connection, TQuery &query) {
                job(connection, query, reply->value);
            },
            [done = std::move(done), reply](const QString &error, bool jobEnded) {
                if (!jobEnded) {
                    Reply<Value> timedOut;
                    timedOut.error = error;
                    return done(timedOut);
                }
                reply->error = error;
                done(*reply);
            });
    }

    // The request's outcome is dropped; the job itself runs to its end on the worker.
    void abandon(RequestId id);
    // The request's outcome is dropped and its statement ended without closing the connection:
    // a request not yet started never runs, and the server is asked to cancel the one running.
    void cancel(RequestId id);
    bool isPending(RequestId id) const;
    // True while any request, abandoned or not, has not finished on the worker's thread.
    bool busy() const { return inFlight_ > 0; }
    // True from a successful open until a close, a lost link or a deadline; read on the
    // owner's thread from what the worker last reported.
    bool connected() const { return connected_; }
    // The connection was open until the server or the network dropped it, or until a deadline
    // ended it: the next statement on it logs in again with the same string.
    bool lostLink() const { return lostLink_; }

    // The call running now is ended and this worker's requests are dropped; the next request
    // runs, once that call has returned, on a new connection with the same string.
    void startAfresh();
    // As startAfresh(), and the connection counts as closed, not lost: nothing logs in again on
    // its own until a new login succeeds (a Connect that failed or was abandoned).
    void close();

    // How long a request of this kind may take when the driver cancels statements after
    // `driverQueryTimeoutSeconds`.
    static std::chrono::milliseconds deadlineFor(Deadline deadline, int driverQueryTimeoutSeconds);

    // For the program's end, once the owners are gone: every worker thread's call and
    // connection is ended and the threads are waited for, at most `within`. False when a thread
    // is still inside the driver; then nothing may clean up after it (no Qt SQL clean-up, no
    // static destructors), so the program must leave with _Exit.
    static bool endAll(std::chrono::milliseconds within);

private:
    struct Thread;
    using Job = std::function<void(TConnection &, TQuery &)>;
    // Called with the job's error (null for none); jobEnded is false when the job never came
    // back after its deadline and the owner stopped waiting for it.
    using Done = std::function<void(const QString &error, bool jobEnded)>;

    RequestId post(Deadline deadline, Job job, Done done);
    Thread &thread();
    // The running request's deadline has passed and its call is being ended.
    void deadlinePassed(RequestId id, int generation, Deadline deadline, std::chrono::steady_clock::time_point since);
    void finished(RequestId id, int generation, const QString &error, bool connected, bool lost);
    void neverCameBack();

    Thread *thread_ = nullptr;
    RequestId lastId_ = 0;
    RequestId runningId_ = 0;
    int inFlight_ = 0;
    bool connected_ = false;
    bool lostLink_ = false;
    Deadline runningDeadline_ = Deadline::Query;
    std::chrono::steady_clock::time_point runningSince_;
    // Requests made before the last startAfresh() carry an older generation; their outcome
    // tells nothing about the connection the next request gets.
    int generation_ = 0;
    // Fires only when a job has not come back well after its deadline ended its call.
    QTimer backstop_;
    struct Pending {
        RequestId id;
        Done done;
    };
    std::vector<Pending> pending_;
};
