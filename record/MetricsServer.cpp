#include "MetricsServer.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSslServer>
#include <QSslSocket>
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
    tokens_ = std::min<double>(web_.rateBurst, tokens_ + double(sinceRefill_.nsecsElapsed()) / double(web_.rateIntervalNs));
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
        return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), QByteArrayLiteral("Too Many Requests\n"),
                                   QHttpServerResponse::StatusCode::TooManyRequests);
    if (auth_.enabled()) {
        QByteArray authorization;
        for (const auto &[name, value] : request.headers())
            if (name.compare("authorization", Qt::CaseInsensitive) == 0)
                authorization = value;
        if (!auth_.allows(authorization)) {
            QHttpServerResponse refused(QByteArrayLiteral("text/plain; charset=utf-8"), QByteArrayLiteral("Unauthorized\n"),
                                        QHttpServerResponse::StatusCode::Unauthorized);
            refused.setHeader(QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic"));
            return withHeaders(std::move(refused));
        }
    }
    return withHeaders(QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                                           prometheusText(source_())));
}

// Qt verifies a client certificate or does not; the policies between (any certificate, or a
// verified one only when given) are decided here from the errors of each handshake.
void MetricsServer::checkClientCertificates(QSslServer *server) const
{
    using ClientAuth = WebConfig::ClientAuth;
    const ClientAuth policy = web_.clientAuth;
    QObject::connect(server, &QSslServer::sslErrors, server, [policy](QSslSocket *socket, const QList<QSslError> &errors) {
        const bool none = std::any_of(errors.begin(), errors.end(), [](const QSslError &error) {
            return error.error() == QSslError::NoPeerCertificate;
        });
        if ((policy == ClientAuth::RequireAnyClientCert && !none) ||
            (policy == ClientAuth::VerifyClientCertIfGiven && none && errors.size() == 1))
            socket->ignoreSslErrors();
    });
    if (!web_.clientAllowedSans)
        return;
    const QStringList allowed = *web_.clientAllowedSans;
    QObject::connect(server, &QSslServer::startedEncryptionHandshake, server, [allowed](QSslSocket *socket) {
        QObject::connect(socket, &QSslSocket::encrypted, socket, [socket, allowed] {
            const QList<QString> names = socket->peerCertificate().subjectAlternativeNames().values();
            if (std::none_of(names.begin(), names.end(), [&](const QString &name) { return allowed.contains(name); }))
                socket->abort();
        });
    });
}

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
        auto *tls = new QSslServer;
        tls->setSslConfiguration(*web_.tls);
        checkClientCertificates(tls);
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
