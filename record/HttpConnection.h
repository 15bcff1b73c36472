#pragma once

#include "HttpAnswer.h"
#include "HttpRequest.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

// One client's connection to the endpoint, plain or already through its TLS handshake. It
// reads requests one after another (kept alive, pipelined) and answers each in order through
// the handler, one answer on its way at a time. A client that sends too much, stops halfway
// or does not take its answer is let go: the connection closes and deletes itself, so nothing
// of it stays.
class HttpConnection : public QObject {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest &)>;

    struct Limits {
        qsizetype headBytes = 16 * 1024; // request line and headers
        qint64 bodyBytes = 64 * 1024;    // read and let go: the endpoint takes no body
        int requestMs = 10'000;          // from a request's first byte (or the connection's start) to its end
        int idleMs = 120'000;            // between requests on a kept connection
        int writeMs = 30'000;            // an answer the client takes nothing of for this long
    };

    // Takes the socket (a child from now on) and serves what it has already received.
    HttpConnection(QTcpSocket *socket, Handler handler, Limits limits, QObject *parent = nullptr);

    // Whether an answer is still on its way to the client.
    bool answering() const;
    // Closes at once; the connection deletes itself.
    void drop();

private:
    enum class Phase { Request, Idle, Answer };

    void serve();
    void await(Phase phase);
    void answer(bool head, const HttpAnswer &answer, bool keepAlive, bool http10);
    void fail(int status);
    void close();
    void pull();
    qint64 unsent() const;
    void finish();

    QTcpSocket *socket_;
    Handler handler_;
    Limits limits_;
    QByteArray input_;
    qint64 bodyLeft_ = 0;
    Phase phase_ = Phase::Request;
    bool closing_ = false;
    bool shutDown_ = false;
    bool finished_ = false;
    QTimer deadline_;
};
