/*
 * Serves the metrics to HTTP clients. listen parses the address and makes a plain or TLS listener
 * whose new sockets go to take. take wraps each socket in an HttpConnection whose handler is
 * respond, which picks the path, takes a rate token, checks basic auth and builds the text from
 * source_. connections_ holds the live connections in arrival order; each one leaves it when
 * destroyed, so the cap in take counts only live ones. The constructor starts the refill clock.
 */
#include "MetricsServer.h"

#include "TlsServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

// auth_ and tokens_ read web_, which is declared before them and so is built first; the bucket
// starts full at the burst.
MetricsServer::MetricsServer(Source source, WebConfig web, HttpConnection::Limits limits)
    : source_(std::move(source)), web_(std::move(web)), limits_(limits), auth_(web_.users), tokens_(web_.rateBurst)
{
    sinceRefill_.start();
}

MetricsServer::~MetricsServer() = default;

// A token bucket as Go's rate limiter keeps it: one token every interval, at most burst kept.
bool MetricsServer::takeToken()
{
    // An interval of zero or less turns the limit off.
    if (web_.rateIntervalNs <= 0)
        return true;
    // With an interval of 1 s, 0.3 tokens and 2.5 s elapsed, the bucket holds 2.8 (capped at
    // burst) and one is taken, leaving 1.8; the clock restarts on every call, refused or not.
    tokens_ =
        std::min<double>(web_.rateBurst, tokens_ + double(sinceRefill_.nsecsElapsed()) / double(web_.rateIntervalNs));
    sinceRefill_.restart();
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

// /metrics for any method, as the exporters serve it (HEAD without the body); other paths
// are not found, with no body.
HttpAnswer MetricsServer::respond(const HttpRequest &request)
{
    // parse has already cut the query, so "/metrics?x=1" matches here while "/metrics/" does not.
    if (request.path != "/metrics")
        return HttpAnswer{404, {}, {}, {}};
    const auto withHeaders = [this](HttpAnswer answer) {
        answer.headers += web_.headers;
        return answer;
    };
    // The token is taken before the password check, so every request for /metrics costs one,
    // authorized or not.
    if (!takeToken())
        return HttpAnswer::text(429, QByteArrayLiteral("Too Many Requests\n"));
    if (auth_.enabled()) {
        const BasicAuth::Verdict verdict = auth_.check(request.header("authorization"));
        if (verdict == BasicAuth::Verdict::Busy)
            return withHeaders(HttpAnswer::text(429, QByteArrayLiteral("Too many password checks, try again later\n")));
        if (verdict == BasicAuth::Verdict::Refused) {
            HttpAnswer refused = HttpAnswer::text(401, QByteArrayLiteral("Unauthorized\n"));
            refused.headers.append({QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic")});
            return withHeaders(std::move(refused));
        }
    }
    // source_ is called only once both checks have passed.
    return withHeaders(HttpAnswer{200, QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                                  prometheusText(source_()),
                                  {}});
}

void MetricsServer::take()
{
    // nextPendingConnection returns null when none is left, so one signal takes every pending
    // socket.
    while (QTcpSocket *socket = listener_->nextPendingConnection()) {
        if (connections_.size() >= maxConnections) {
            // One still waiting for its request (or its time) goes before one being answered.
            const auto waiting = std::find_if(connections_.begin(), connections_.end(),
                                              [](const HttpConnection *c) { return !c->answering(); });
            // Taken out of the list before drop, so the destroyed handler later finds nothing to
            // remove; at most maxConnections remain after the new one is added.
            HttpConnection *oldest = waiting != connections_.end() ? *waiting : connections_.first();
            connections_.removeOne(oldest);
            oldest->drop();
        }
        // The listener is the parent, so resetting listener_ deletes every connection with it.
        auto *connection =
            new HttpConnection(socket, [this](const HttpRequest &request) { return respond(request); }, limits_,
                               listener_.get());
        connections_.append(connection);
        QObject::connect(connection, &QObject::destroyed, listener_.get(),
                         [this, connection] { connections_.removeOne(connection); });
    }
}

QString MetricsServer::listen(const QString &addressAndPort)
{
    // The last colon splits, so an IPv6 address keeps its own: "[::1]:9464" gives the host "::1"
    // and the port "9464"; with no colon, the check below refuses the text.
    const qsizetype colon = addressAndPort.lastIndexOf(u':');
    QString host = addressAndPort.left(std::max<qsizetype>(colon, 0));
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool isNumber = false;
    const uint port = addressAndPort.mid(colon + 1).toUInt(&isNumber);
    // Only a numeric address gives a non-null QHostAddress, so a host name or an empty host is
    // refused.
    const QHostAddress address(host);
    if (colon < 0 || address.isNull() || !isNumber || port > 65535)
        throw std::invalid_argument(QStringLiteral("--listen takes ADDRESS:PORT, such as 127.0.0.1:9464, not \"%1\"")
                                        .arg(addressAndPort)
                                        .toStdString());
    listener_.reset(web_.tls ? new TlsServer(web_) : new QTcpServer);
    QObject::connect(listener_.get(), &QTcpServer::pendingConnectionAvailable, listener_.get(), [this] { take(); });
    // A listener that cannot listen is deleted before the throw.
    if (!listener_->listen(address, quint16(port))) {
        listener_.reset();
        throw std::invalid_argument(QStringLiteral("cannot listen on %1").arg(addressAndPort).toStdString());
    }
    const QString shown =
        address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    // serverPort gives the port the system chose when 0 was asked for.
    return shown + u':' + QString::number(listener_->serverPort());
}
