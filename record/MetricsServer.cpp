#include "MetricsServer.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <stdexcept>

MetricsServer::MetricsServer(Source source, WebConfig web)
    : source_(std::move(source)), web_(std::move(web)), auth_(web_.users), tokens_(web_.rateBurst),
      server_(std::make_unique<QHttpServer>())
{
    sinceRefill_.start();
    server_->route(QStringLiteral("/metrics"), [this](const QHttpServerRequest &request) { return respond(request); });
}

MetricsServer::~MetricsServer() = default;

// A token bucket as Go's rate limiter keeps it: one token every interval, at most burst kept.
bool MetricsServer::takeToken()
{
    if (web_.rateIntervalNs <= 0)
        return true;
    tokens_ =
        std::min<double>(web_.rateBurst, tokens_ + double(sinceRefill_.nsecsElapsed()) / double(web_.rateIntervalNs));
    sinceRefill_.restart();
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

QHttpServerResponse MetricsServer::respond(const QHttpServerRequest &request)
{
    const auto withHeaders = [this](QHttpServerResponse response) {
        for (const auto &[name, value] : web_.headers)
            response.setHeader(name, value);
        return response;
    };
    if (!takeToken())
        return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
                                   QByteArrayLiteral("Too Many Requests\n"),
                                   QHttpServerResponse::StatusCode::TooManyRequests);
    if (auth_.enabled()) {
        QByteArray authorization;
        for (const auto &[name, value] : request.headers())
            if (name.compare("authorization", Qt::CaseInsensitive) == 0)
                authorization = value;
        const BasicAuth::Verdict verdict = auth_.check(authorization);
        if (verdict == BasicAuth::Verdict::Busy)
            return withHeaders(QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
                                                   QByteArrayLiteral("Too many password checks, try again later\n"),
                                                   QHttpServerResponse::StatusCode::TooManyRequests));
        if (verdict == BasicAuth::Verdict::Refused) {
            QHttpServerResponse refused(QByteArrayLiteral("text/plain; charset=utf-8"),
                                        QByteArrayLiteral("Unauthorized\n"),
                                        QHttpServerResponse::StatusCode::Unauthorized);
            refused.setHeader(QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic"));
            return withHeaders(std::move(refused));
        }
    }
    return withHeaders(
        QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"), prometheusText(source_())));
}

namespace {

// Hands Qt's HTTP server connections whose TLS handshake is done. Qt 6.4's QSslServer counts
// connections still in their handshake against the pending ones, stops accepting at that limit
// and, when such handshakes fail, never starts again: a burst of silent connections left the
// endpoint deaf for good. Here a handshake gets a few seconds, at most a hundred run at once,
// and only finished ones are pending.
class TlsServer : public QTcpServer {
public:
    explicit TlsServer(const WebConfig &web)
        : tls_(*web.tls), policy_(web.clientAuth), allowedNames_(web.clientAllowedSans)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The oldest handshake makes room: a client that goes on to send its hello gets in,
        // however many others are silent.
        if (handshaking_.size() >= maxHandshakes)
            drop(handshaking_.first());
        handshaking_.append(socket);
        socket->setSslConfiguration(tls_);
        connect(socket, &QObject::destroyed, this, [this, socket] { handshaking_.removeOne(socket); });
        connect(socket, &QSslSocket::sslErrors, this,
                [this, socket](const QList<QSslError> &errors) { checkClientCertificate(socket, errors); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { drop(socket); });
        connect(socket, &QSslSocket::encrypted, this, [this, socket] {
            if (allowedNames_ && !namesAnAllowedName(socket->peerCertificate())) {
                drop(socket);
                return;
            }
            handshaking_.removeOne(socket);
            socket->disconnect(this);
            addPendingConnection(socket);
        });
        QTimer::singleShot(handshakeTimeoutMs, this, [this, socket = QPointer<QSslSocket>(socket)] {
            if (socket)
                drop(socket);
        });
        socket->startServerEncryption();
    }

private:
    static constexpr qsizetype maxHandshakes = 100;
    static constexpr int handshakeTimeoutMs = 10000;

    // Only for a connection still in its handshake: one handed on belongs to the HTTP server.
    void drop(QSslSocket *socket)
    {
        if (!handshaking_.removeOne(socket))
            return;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    // Qt verifies a client certificate or does not; the policies between (any certificate, or
    // a verified one only when given) are decided from the errors of each handshake.
    void checkClientCertificate(QSslSocket *socket, const QList<QSslError> &errors) const
    {
        using ClientAuth = WebConfig::ClientAuth;
        const bool none = std::any_of(errors.begin(), errors.end(), [](const QSslError &error) {
            return error.error() == QSslError::NoPeerCertificate;
        });
        if ((policy_ == ClientAuth::RequireAnyClientCert && !none) ||
            (policy_ == ClientAuth::VerifyClientCertIfGiven && none && errors.size() == 1))
            socket->ignoreSslErrors();
    }

    bool namesAnAllowedName(const QSslCertificate &certificate) const
    {
        const QList<QString> names = certificate.subjectAlternativeNames().values();
        return std::any_of(names.begin(), names.end(),
                           [this](const QString &name) { return allowedNames_->contains(name); });
    }

    QSslConfiguration tls_;
    WebConfig::ClientAuth policy_;
    std::optional<QStringList> allowedNames_;
    QList<QSslSocket *> handshaking_; // oldest first
};

} // namespace

QString MetricsServer::listen(const QString &addressAndPort)
{
    const qsizetype colon = addressAndPort.lastIndexOf(u':');
    QString host = addressAndPort.left(std::max<qsizetype>(colon, 0));
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool isNumber = false;
    const uint port = addressAndPort.mid(colon + 1).toUInt(&isNumber);
    const QHostAddress address(host);
    if (colon < 0 || address.isNull() || !isNumber || port > 65535)
        throw std::invalid_argument(QStringLiteral("--listen takes ADDRESS:PORT, such as 127.0.0.1:9464, not \"%1\"")
                                        .arg(addressAndPort)
                                        .toStdString());
    quint16 listening = 0;
    if (web_.tls) {
        auto *tls = new TlsServer(web_);
        if (tls->listen(address, quint16(port))) {
            listening = tls->serverPort();
            server_->bind(tls);
        } else {
            delete tls;
        }
    } else {
        listening = server_->listen(address, quint16(port));
    }
    if (listening == 0)
        throw std::invalid_argument(QStringLiteral("cannot listen on %1").arg(addressAndPort).toStdString());
    const QString shown =
        address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    return shown + u':' + QString::number(listening);
}
