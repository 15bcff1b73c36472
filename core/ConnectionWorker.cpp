#include "ConnectionWorker.h"

#include "CallBreaker.h"
#include "DatabaseError.h"
#include "TConnection.h"
#include "TQuery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The driver cancels a statement at its query time-out; the cancel normally comes back in
// milliseconds. The call is ended this long after the time-out (at most), and always before
// the driver's second time-out, at twice it: from there on FreeTDS no longer waits on the
// socket, and breaking the socket could not end the call.
constexpr std::chrono::milliseconds longestCancelGrace = 5s;
// How long past a deadline the owner still waits for an ended call to come back.
constexpr std::chrono::milliseconds backstopMargin = 5s;
// Outcomes of requests made together reach the owner together, but none waits longer than
// this for the ones after it.
constexpr qint64 holdAnswersMs = 50;

// Whole seconds from ten on, tenths below.
QString secondsText(qint64 milliseconds)
{
    if (milliseconds >= 9950)
        return QString::number((milliseconds + 500) / 1000);
    const qint64 tenths = (milliseconds + 50) / 100;
    return tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(double(tenths) / 10.0, 'f', 1);
}

QString deadlineText(ConnectionWorker::Deadline deadline, qint64 waitedMs)
{
    return (deadline == ConnectionWorker::Deadline::Login
                ? QStringLiteral("Login timeout expired: the server did not answer within %1 s")
                : QStringLiteral("Query timeout expired: the server did not answer within %1 s"))
        .arg(secondsText(waitedMs));
}

// Breaks the calls whose deadline has passed, on a thread of its own, so that neither a busy
// owner thread nor the stuck thread itself can delay it.
class DeadlineKeeper {
public:
    static DeadlineKeeper &instance()
    {
        // Never destroyed: a call may still be armed when the program ends.
        static DeadlineKeeper *keeper = new DeadlineKeeper;
        return *keeper;
    }

    // `passed` runs on the keeper's thread, just before the call is broken when there is a breaker.
    quint64 arm(std::shared_ptr<CallBreaker> breaker, std::chrono::milliseconds after, std::function<void()> passed)
    {
        std::lock_guard locked(lock_);
        const quint64 id = ++lastId_;
        const auto due = std::chrono::steady_clock::now() + after;
        armed_.emplace(id, Armed{std::move(breaker), due, std::move(passed)});
        if (!watching_) {
            std::thread watcher([this] { watch(); });
            pthread_setname_np(watcher.native_handle(), "quintaro-deadln");
            watcher.detach();
            watching_ = true;
        }
        // The watcher wakes by then anyway and looks again: a call armed every few hundred
        // microseconds must not wake it each time.
        if (due < wakesAt_)
            changed_.notify_one();
        return id;
    }

    // Once this returns, the call is never broken for this arming.
    void disarm(quint64 id)
    {
        std::lock_guard locked(lock_);
        armed_.erase(id);
    }

private:
    struct Armed {
        std::shared_ptr<CallBreaker> breaker;
        std::chrono::steady_clock::time_point due;
        std::function<void()> passed;
    };

    void watch()
    {
        std::unique_lock locked(lock_);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            auto next = std::chrono::steady_clock::time_point::max();
            for (auto it = armed_.begin(); it != armed_.end();) {
                if (it->second.due <= now) {
                    // Told first, so the owner hears of it before the call's own end.
                    it->second.passed();
                    if (it->second.breaker)
                        it->second.breaker->breakCall();
                    it = armed_.erase(it);
                } else {
                    next = std::min(next, it->second.due);
                    ++it;
                }
            }
            wakesAt_ = next;
            if (next == std::chrono::steady_clock::time_point::max())
                changed_.wait(locked);
            else
                changed_.wait_until(locked, next);
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<quint64, Armed> armed_;
    quint64 lastId_ = 0;
    bool watching_ = false;
    // When the watcher looks next, unless it is woken before.
    std::chrono::steady_clock::time_point wakesAt_ = std::chrono::steady_clock::time_point::min();
};

// Cancels sent from threads of their own that have not yet returned from the driver.
std::atomic<int> cancelsInDriver{0};

} // namespace

// The worker's side: a thread and the connection and query created, used and destroyed on it.
// It outlives its owner until the call it is inside has returned and its connection is closed,
// and deletes itself once its thread has ended; until then `owner` tells it whether anyone
// still listens.
struct ConnectionWorker::Thread {
    Thread(ConnectionWorker *owner) : owner(owner)
    {
        {
            std::lock_guard locked(everyLock());
            every().insert(this);
        }
        context.moveToThread(&thread);
        thread.setObjectName(QStringLiteral("quintaro-connection"));
        thread.start();
    }

    ~Thread()
    {
        std::lock_guard locked(everyLock());
        every().erase(this);
    }

    // Every thread not yet deleted, for the program's end.
    static std::set<Thread *> &every()
    {
        static std::set<Thread *> threads;
        return threads;
    }
    static std::mutex &everyLock()
    {
        static std::mutex lock;
        return lock;
    }

    // The request running now and its query, for a cancel from another thread. The query is
    // read under `lock`; which request runs is also kept under the thread's skipLock, so that
    // a cancel either finds its request running or has it skipped.
    struct RunningStatement {
        std::mutex lock;
        RequestId request = 0;
        TQuery *query = nullptr;
    };

    // Publishes the job's query for cancel() while the job runs; false when the request was
    // cancelled before it started.
    bool enter(RequestId id)
    {
        std::lock_guard published(statement->lock);
        std::lock_guard locked(skipLock);
        // Requests run in order: any id below this one has had its turn.
        skipped.erase(skipped.begin(), skipped.lower_bound(id));
        if (skipped.erase(id) > 0)
            return false;
        statement->request = id;
        statement->query = query.get();
        return true;
    }

    void leave()
    {
        std::lock_guard published(statement->lock);
        std::lock_guard locked(skipLock);
        statement->request = 0;
        statement->query = nullptr;
    }

    // Owner's thread: a request not yet started is skipped; a running one gets the driver's
    // cancel, sent from a thread of its own because the driver may wait there for the server.
    void cancel(RequestId id)
    {
        {
            std::lock_guard locked(skipLock);
            if (statement->request != id) {
                skipped.insert(id);
                return;
            }
        }
        ++cancelsInDriver;
        std::thread canceller([running = statement, id] {
            {
                std::lock_guard published(running->lock);
                if (running->request == id && running->query)
                    running->query->cancel();
            }
            --cancelsInDriver;
        });
        pthread_setname_np(canceller.native_handle(), "quintaro-cancel");
        canceller.detach();
    }

    // Runs on the worker's thread. The outcome goes to the owner at once when nothing more is
    // queued; requests made together are answered together, which spares the owner's thread a
    // wake-up for each.
    void run(RequestId id, int requestGeneration, Deadline deadline, const Job &job)
    {
        queued.fetch_sub(1);
        runOne(id, requestGeneration, deadline, job);
        handOver(queued.load() > 0);
    }

    void runOne(RequestId id, int requestGeneration, Deadline deadline, const Job &job)
    {
        // A request made before startAfresh(), or after the owner left, is of no use to anyone.
        if (requestGeneration < generation.load() || !listened()) {
            tell([id, requestGeneration](ConnectionWorker &owner) {
                owner.finished(id, requestGeneration, QString(), false, false);
            });
            return;
        }
        QString error;
        bool failed = false;
        bool lost = false;
        bool wasOpen = false;
        std::shared_ptr<CallBreaker> breaker;
        std::chrono::milliseconds limit{};
        QElapsedTimer clock;
        try {
            useConnectionOf(requestGeneration);
            if (!enter(id)) {
                const bool open = connection->connected();
                tell([id, requestGeneration, open](ConnectionWorker &owner) {
                    owner.finished(id, requestGeneration, QString(), open, false);
                });
                return;
            }
            breaker = connection->breaker();
            wasOpen = connection->connected();
            limit = deadlineFor(deadline, connection->driverQueryTimeoutSeconds());
            {
                std::lock_guard locked(runningLock);
                running = breaker;
            }
            // A startAfresh() that came before `running` was set could not break this call.
            if (requestGeneration < generation.load())
                breaker->breakCall();
            clock.start();
            // Answers held back for the owner must not wait behind this call, however long it takes.
            const quint64 handOverArmed = armHandOver();
            const quint64 armed = DeadlineKeeper::instance().arm(
                breaker, limit, [this, id, requestGeneration, deadline, since = std::chrono::steady_clock::now()] {
                    tellNow([id, requestGeneration, deadline, since](ConnectionWorker &owner) {
                        owner.deadlinePassed(id, requestGeneration, deadline, since);
                    });
                });
            try {
                job(*connection, *query);
            } catch (...) {
                DeadlineKeeper::instance().disarm(armed);
                DeadlineKeeper::instance().disarm(handOverArmed);
                leave();
                throw;
            }
            DeadlineKeeper::instance().disarm(armed);
            DeadlineKeeper::instance().disarm(handOverArmed);
            leave();
        } catch (const DatabaseError &e) {
            failed = true;
            error = e.message();
            // A dead link is never reused: the next request opens a fresh one.
            if (e.linkLost()) {
                close();
                lost = true;
                // The driver calls a connection the server has closed an "Unknown error".
                if (wasOpen && !(breaker && breaker->broken()))
                    error = QStringLiteral("The server closed the connection");
            }
        } catch (const std::exception &e) {
            failed = true;
            error = QString::fromUtf8(e.what());
        }
        {
            std::lock_guard locked(runningLock);
            running.reset();
        }
        if (breaker && breaker->broken()) {
            // Ended at its deadline (or for startAfresh or the owner's end, where nobody
            // listens): whatever the job had done, the connection is gone.
            if (failed)
                error = deadlineText(deadline, clock.elapsed());
            lost = lost || wasOpen || (connection && connection->connected());
            dropConnection();
        }
        if (failed && error.isNull())
            error = QStringLiteral("");
        const bool open = connection && connection->connected();
        tell([id, requestGeneration, error, open, lost](ConnectionWorker &owner) {
            owner.finished(id, requestGeneration, error, open, lost);
        });
    }

    // The connection a request of `requestGeneration` runs on: made afresh, with the string
    // the last one had, when the one there is older or was broken off.
    void useConnectionOf(int requestGeneration)
    {
        if (connection && connectionGeneration != requestGeneration)
            dropConnection();
        if (connection)
            return;
        connection = std::make_unique<TConnection>();
        // A query on a closed connection opens it with the string it had last.
        connection->setConnectionString(connectionString);
        query = std::make_unique<TQuery>(*connection);
        connectionGeneration = requestGeneration;
        std::lock_guard locked(runningLock);
        current = connection->breaker();
    }

    void close()
    {
        if (query)
            query->close();
        if (connection)
            connection->close();
    }

    void dropConnection()
    {
        if (!connection)
            return;
        connectionString = connection->connectionString();
        close();
        {
            std::lock_guard locked(runningLock);
            current.reset();
        }
        query.reset();
        connection.reset();
    }

    // Any thread: the call running now returns at once.
    void breakRunning()
    {
        std::lock_guard locked(runningLock);
        if (running)
            running->breakCall();
    }

    // Any thread: the running call and the open connection are both broken off, so closing
    // the connection waits for no server either.
    void breakAll()
    {
        std::lock_guard locked(runningLock);
        if (current)
            current->breakCall();
        if (running)
            running->breakCall();
    }

    // The owner leaves: the call running now is ended, requests still queued are skipped, and
    // the connection is closed on the worker's thread, which then ends.
    void retire()
    {
        {
            QMutexLocker locked(&ownerLock);
            owner = nullptr;
        }
        breakRunning();
        QMetaObject::invokeMethod(&context, [this] {
            dropConnection();
            // Handed back so that the thread that deletes it owns it.
            context.moveToThread(qApp->thread());
            thread.quit();
        });
        // Deleted on the thread that made it, once the worker's thread has ended.
        QObject::connect(&thread, &QThread::finished, qApp, [this] {
            thread.wait();
            delete this;
        }, Qt::QueuedConnection);
    }

    bool listened()
    {
        QMutexLocker locked(&ownerLock);
        return owner != nullptr;
    }

    using Report = std::function<void(ConnectionWorker &)>;

    // Any thread: hands a report to the owner's thread, unless the owner has let this thread go.
    void tellNow(Report report)
    {
        QMutexLocker locked(&ownerLock);
        if (ConnectionWorker *listener = owner)
            QMetaObject::invokeMethod(listener, [listener, report = std::move(report)] { report(*listener); },
                                      Qt::QueuedConnection);
    }

    // On the worker's thread: a report held until handOver().
    void tell(Report report)
    {
        std::lock_guard locked(heldLock);
        if (held.empty())
            heldSince.start();
        held.push_back(std::move(report));
    }

    // The worker's thread, or the keeper's while the worker is inside a call: held reports go
    // to the owner in the order they were made; with unlessFresh, only once they have waited
    // their time.
    void handOver(bool unlessFresh = false)
    {
        std::lock_guard locked(heldLock);
        if (held.empty() || (unlessFresh && !heldSince.hasExpired(holdAnswersMs)))
            return;
        tellNow([reports = std::move(held)](ConnectionWorker &owner) {
            QPointer<ConnectionWorker> alive(&owner);
            // A report's continuation may delete the owner.
            for (const Report &report : reports)
                if (alive)
                    report(owner);
        });
        held.clear();
    }

    // On the worker's thread, before a call: held reports are handed over when their time is
    // up, by the keeper if the call is still out then. 0 when nothing is held.
    quint64 armHandOver()
    {
        std::chrono::milliseconds left{};
        {
            std::lock_guard locked(heldLock);
            if (held.empty())
                return 0;
            left = std::chrono::milliseconds(std::max<qint64>(holdAnswersMs - heldSince.elapsed(), 0));
        }
        return DeadlineKeeper::instance().arm(nullptr, left, [this] { handOver(); });
    }

    QMutex ownerLock;
    ConnectionWorker *owner;
    // Requests posted and not yet begun on the worker's thread.
    std::atomic<int> queued{0};
    // Reports not yet handed over, the oldest this old.
    std::mutex heldLock;
    std::vector<Report> held;
    QElapsedTimer heldSince;
    // Raised by the owner's startAfresh(); requests and connections of older ones are dropped.
    std::atomic<int> generation{0};
    QThread thread;
    QObject context;
    // Used on the worker's thread only.
    std::unique_ptr<TConnection> connection;
    std::unique_ptr<TQuery> query;
    int connectionGeneration = 0;
    QString connectionString;
    std::shared_ptr<RunningStatement> statement = std::make_shared<RunningStatement>();
    std::mutex skipLock;
    std::set<RequestId> skipped;
    // The breakers of the connection there is and of the call running now, for other threads.
    std::mutex runningLock;
    std::shared_ptr<CallBreaker> current;
    std::shared_ptr<CallBreaker> running;
};

ConnectionWorker::ConnectionWorker(QObject *parent) : QObject(parent)
{
    backstop_.setSingleShot(true);
    connect(&backstop_, &QTimer::timeout, this, &ConnectionWorker::neverCameBack);
}

ConnectionWorker::~ConnectionWorker()
{
    if (thread_)
        thread_->retire();
}

std::chrono::milliseconds ConnectionWorker::deadlineFor(Deadline deadline, int driverQueryTimeoutSeconds)
{
    if (deadline == Deadline::Login)
        return std::chrono::seconds(TConnection::loginTimeoutSeconds());
    const std::chrono::milliseconds driver = std::chrono::seconds(std::max(driverQueryTimeoutSeconds, 1));
    return driver + std::min(longestCancelGrace, driver / 2);
}

ConnectionWorker::Thread &ConnectionWorker::thread()
{
    if (!thread_)
        thread_ = new Thread(this);
    return *thread_;
}

ConnectionWorker::RequestId ConnectionWorker::post(Deadline deadline, Job job, Done done)
{
    const RequestId id = ++lastId_;
    pending_.push_back({id, std::move(done)});
    ++inFlight_;
    Thread &worker = thread();
    worker.queued.fetch_add(1);
    QMetaObject::invokeMethod(&worker.context,
                              [&worker, id, generation = generation_, deadline, job = std::move(job)] {
                                  worker.run(id, generation, deadline, job);
                              });
    return id;
}

void ConnectionWorker::abandon(RequestId id)
{
    std::erase_if(pending_, [id](const Pending &request) { return request.id == id; });
}

void ConnectionWorker::cancel(RequestId id)
{
    if (!isPending(id))
        return;
    abandon(id);
    thread().cancel(id);
}

bool ConnectionWorker::isPending(RequestId id) const
{
    return std::any_of(pending_.begin(), pending_.end(), [id](const Pending &request) { return request.id == id; });
}

void ConnectionWorker::startAfresh()
{
    backstop_.stop();
    pending_.clear();
    runningId_ = 0;
    lostLink_ = lostLink_ || connected_;
    connected_ = false;
    ++generation_;
    if (thread_) {
        thread_->generation.store(generation_);
        thread_->breakRunning();
    }
}

void ConnectionWorker::close()
{
    startAfresh();
    lostLink_ = false;
}

void ConnectionWorker::deadlinePassed(RequestId id, int generation, Deadline deadline,
                                      std::chrono::steady_clock::time_point since)
{
    if (generation != generation_)
        return;
    runningId_ = id;
    runningDeadline_ = deadline;
    runningSince_ = since;
    backstop_.start(backstopMargin);
}

void ConnectionWorker::finished(RequestId id, int generation, const QString &error, bool connected, bool lost)
{
    --inFlight_;
    if (generation != generation_)
        return;
    if (id == runningId_) {
        backstop_.stop();
        runningId_ = 0;
    }
    connected_ = connected;
    lostLink_ = (lostLink_ || lost) && !connected;
    const auto request = std::find_if(pending_.begin(), pending_.end(),
                                      [id](const Pending &pending) { return pending.id == id; });
    if (request == pending_.end())
        return;
    const Done done = std::move(request->done);
    pending_.erase(request);
    done(error, true);
}

void ConnectionWorker::neverCameBack()
{
    // The call was broken off at its deadline but the driver has not let go of it: the owner
    // hears of the time-out now, and the requests it makes from here on wait for that call.
    const QString error = deadlineText(
        runningDeadline_,
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - runningSince_).count());
    const std::vector<Pending> failed = std::move(pending_);
    startAfresh();
    for (const Pending &request : failed)
        request.done(error, false);
}

bool ConnectionWorker::endAll(std::chrono::milliseconds within)
{
    const QDeadlineTimer deadline(within);
    std::lock_guard locked(Thread::everyLock());
    for (Thread *thread : Thread::every())
        thread->breakAll();
    bool allEnded = true;
    for (Thread *thread : Thread::every())
        allEnded = thread->thread.wait(deadline) && allEnded;
    // A cancel's thread returns once its connection's call has been broken off above.
    while (cancelsInDriver.load() > 0 && !deadline.hasExpired())
        std::this_thread::sleep_for(5ms);
    return allEnded && cancelsInDriver.load() == 0;
}
