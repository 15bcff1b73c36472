/*
 * Runs one login for all members on the worker and tells each member when it opens or fails. A
 * failure starts a single-shot timer, whose pause comes from RetryPause, and the timer logs in
 * again. The state goes from Closed to LoggingIn, then to Open or Failed; stop() returns it to
 * Closed, and failed() ignores everything until the next login.
 */
#include "SharedConnection.h"

#include "RecorderLog.h"
#include "ServerSteps.h"

#include <QStringList>
#include <algorithm>

using RecorderLog::oneLine;

SharedConnection::SharedConnection(const QString &connectionString, const QString &serverName)
    : connectionString_(connectionString), serverName_(serverName)
{
    retry_.setSingleShot(true);
    // The timer is single-shot, so it fires once for each failure that starts it.
    connect(&retry_, &QTimer::timeout, this, [this] { login(); });
}

SharedConnection::~SharedConnection() = default;

void SharedConnection::join(Member &member)
{
    members_ << &member;
}

void SharedConnection::leave(Member &member)
{
    members_.removeAll(&member);
}

void SharedConnection::open()
{
    if (state_ == State::Closed)
        login();
}

void SharedConnection::stop()
{
    retry_.stop();
    // The login still out is given up by its id; 0 marks that no login is out.
    worker_.abandon(loginRequest_);
    loginRequest_ = 0;
    state_ = State::Closed;
}

void SharedConnection::login()
{
    state_ = State::LoggingIn;
    // Whatever is still queued or stuck on the old connection goes; the login runs on a new one.
    worker_.startAfresh();
    // Taken by value, so the job holds no pointer to this object.
    const QString connectionString = connectionString_;
    loginRequest_ = worker_.request<QString>(
        ConnectionWorker::Deadline::Login,
        [connectionString](TConnection &connection, TQuery &query, QString &spid) {
            ServerSteps::login(connection, query, connectionString);
            spid = ServerSteps::processId(query);
        },
        [this](const ConnectionWorker::Reply<QString> &reply) {
            loginRequest_ = 0;
            if (!reply.ok())
                return failed(reply.error);
            state_ = State::Open;
            processId_ = reply.value;
            log(QStringLiteral("%1 %2 as process %3")
                    .arg(everOpen_ ? QStringLiteral("reconnected to") : QStringLiteral("connected to"), serverName_,
                         processId_));
            everOpen_ = true;
            lastFailure_.clear();
            pause_.reset();
            // The loop walks a copy, so a member that joins or leaves in its callback does not
            // change the list being walked.
            for (Member *member : QList<Member *>(members_))
                member->connectionOpened(processId_);
        });
}

void SharedConnection::failed(const QString &error)
{
    // The login's own failure, or the first of the queued statements to find the link gone:
    // the others were dropped with it.
    if (state_ == State::Failed || state_ == State::Closed)
        return;
    const bool wasLoggingIn = state_ == State::LoggingIn;
    state_ = State::Failed;
    // After a failed login, login() has already put the worker on a new connection. An open link
    // that is lost has its queued statements dropped here instead.
    if (!wasLoggingIn)
        worker_.startAfresh();
    const QString text = oneLine(error);
    // The same error repeated is logged once; a successful login clears lastFailure_ so that it is
    // logged again later.
    if (text != lastFailure_)
        log(RetryPause::failedLine(text));
    lastFailure_ = text;
    for (Member *member : QList<Member *>(members_))
        member->connectionFailed();
    retry_.start(pause_.next());
}

void SharedConnection::log(const QString &text) const
{
    QStringList names;
    for (const Member *member : members_)
        names << u'[' + member->memberName() + u']';
    // Example: members a and b give "[a] [b] connected to ..." after the time.
    RecorderLog::write(names.join(u' ') + u' ' + text);
}
