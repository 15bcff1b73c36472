#include "HttpConnection.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <sys/socket.h>

HttpConnection::HttpConnection(QTcpSocket *socket, Handler handler, Limits limits, QObject *parent)
    : QObject(parent), socket_(socket), handler_(std::move(handler)), limits_(limits)
{
    socket_->setParent(this);
    // Qt stops reading from the kernel when this much waits unread: a client cannot fill the
    // memory faster than its requests are answered.
    socket_->setReadBufferSize(limits_.headBytes);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &HttpConnection::drop);
    connect(socket_, &QIODevice::readyRead, this, &HttpConnection::serve);
    // Only what the client takes gives its answer more time, not what it sends meanwhile.
    const auto sent = [this] {
        if (phase_ == Phase::Answer && !finished_)
            deadline_.start(limits_.writeMs);
        serve();
    };
    connect(socket_, &QIODevice::bytesWritten, this, sent);
    if (auto *tls = qobject_cast<QSslSocket *>(socket_))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, sent);
    connect(socket_, &QAbstractSocket::disconnected, this, &HttpConnection::finish);
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this] {
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            finish();
    });
    // The first request's time runs from the connection's start.
    await(Phase::Request);
    if (socket_->state() != QAbstractSocket::ConnectedState)
        finish();
    else
        serve();
}

bool HttpConnection::answering() const
{
    return unsent() > 0;
}

// Bytes written and not yet sent: a TLS socket's encrypted ones wait in a buffer of their own.
qint64 HttpConnection::unsent() const
{
    const auto *tls = qobject_cast<const QSslSocket *>(socket_);
    return socket_->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

// Each phase has its time limit, from when it starts; an answer's also restarts whenever some
// of it goes.
void HttpConnection::await(Phase phase)
{
    if (phase == phase_ && deadline_.isActive())
        return;
    phase_ = phase;
    deadline_.start(phase == Phase::Request ? limits_.requestMs
                    : phase == Phase::Idle  ? limits_.idleMs
                                            : limits_.writeMs);
}

void HttpConnection::drop()
{
    if (finished_)
        return;
    socket_->abort();
    finish();
}

void HttpConnection::finish()
{
    if (finished_)
        return;
    finished_ = true;
    deadline_.stop();
    deleteLater();
}

// Moves what the socket holds into the request buffer, at most a head's worth.
void HttpConnection::pull()
{
    const qint64 room = limits_.headBytes + 1 - input_.size();
    if (room > 0 && socket_->bytesAvailable() > 0)
        input_ += socket_->read(room);
}

void HttpConnection::serve()
{
    if (finished_)
        return;
    if (closing_) {
        close();
        return;
    }
    while (!finished_ && !closing_) {
        if (unsent() > 0) {
            await(Phase::Answer);
            return;
        }
        // The body of a request already answered is read and let go.
        while (bodyLeft_ > 0) {
            if (input_.isEmpty())
                pull();
            if (input_.isEmpty()) {
                await(Phase::Request);
                return;
            }
            const qsizetype taken = qsizetype(std::min<qint64>(bodyLeft_, input_.size()));
            input_.remove(0, taken);
            bodyLeft_ -= taken;
        }
        pull();
        // Empty lines before a request are allowed, and skipped; they start its time.
        qsizetype blank = 0;
        while (blank < input_.size() && (input_[blank] == '\r' || input_[blank] == '\n'))
            ++blank;
        input_.remove(0, blank);
        const qsizetype lf = input_.indexOf("\n\n");
        const qsizetype crlf = input_.indexOf("\n\r\n");
        const qsizetype end = lf >= 0 && (crlf < 0 || lf < crlf) ? lf + 2 : (crlf >= 0 ? crlf + 3 : -1);
        if (end < 0 || end > limits_.headBytes) {
            if (input_.size() > limits_.headBytes)
                fail(431);
            else
                await(blank > 0 || !input_.isEmpty() || phase_ == Phase::Request ? Phase::Request : Phase::Idle);
            return;
        }
        const HttpRequest::Parsed parsed = HttpRequest::parse(QByteArrayView(input_).first(end));
        input_.remove(0, end);
        if (parsed.status != 0) {
            fail(parsed.status);
            return;
        }
        const HttpRequest &request = parsed.request;
        if (request.contentLength > limits_.bodyBytes) {
            fail(413);
            return;
        }
        bodyLeft_ = request.contentLength;
        // A client that waits to be asked for its body may not send it once answered: what
        // follows could be the body or the next request, so the connection ends.
        const bool waitsToSend = bodyLeft_ > 0 && !request.header("expect").isEmpty();
        answer(request.method == "HEAD", handler_(request), request.keepAlive && !waitsToSend, request.http10);
    }
}

void HttpConnection::answer(bool head, const HttpAnswer &answer, bool keepAlive, bool http10)
{
    const QByteArray connection = !keepAlive ? QByteArrayLiteral("close")
                                  : http10   ? QByteArrayLiteral("keep-alive")
                                             : QByteArray();
    socket_->write(answer.wire(!head, connection));
    deadline_.stop(); // each answer gets its own time
    if (keepAlive) {
        await(unsent() > 0 ? Phase::Answer : Phase::Idle);
        return;
    }
    closing_ = true;
    input_.clear();
    close();
}

// Ends the connection once the last answer is sent. A plain one is shut for writing and then
// waits for the client to close, reading on and letting it go: closed with bytes of the
// client's still unread, it would be reset and the client might lose the answer (a 431 sent
// while the rest of the head comes in). The answer's time limit holds meanwhile.
void HttpConnection::close()
{
    socket_->skip(socket_->bytesAvailable());
    if (unsent() > 0) {
        await(Phase::Answer);
        return;
    }
    if (qobject_cast<QSslSocket *>(socket_)) {
        socket_->disconnectFromHost();
    } else if (!shutDown_) {
        shutDown_ = true;
        ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
        await(Phase::Answer);
    }
}

// The answer to a request that cannot be read on from: the connection closes after it.
void HttpConnection::fail(int status)
{
    answer(false, HttpAnswer::text(status, HttpAnswer::reason(status) + '\n'), false, false);
}
