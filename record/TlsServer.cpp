#include "TlsServer.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

TlsServer::TlsServer(const WebConfig &web, QObject *parent)
    : QTcpServer(parent), tls_(*web.tls), policy_(web.clientAuth), allowedNames_(web.clientAllowedSans)
{
}

void TlsServer::incomingConnection(qintptr descriptor)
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

// Only for a connection still in its handshake: one handed on belongs to whoever took it.
void TlsServer::drop(QSslSocket *socket)
{
    if (!handshaking_.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Qt verifies a client certificate or does not; the policies between (any certificate, or
// a verified one only when given) are decided from the errors of each handshake.
void TlsServer::checkClientCertificate(QSslSocket *socket, const QList<QSslError> &errors) const
{
    using ClientAuth = WebConfig::ClientAuth;
    const bool none = std::any_of(errors.begin(), errors.end(),
                                  [](const QSslError &error) { return error.error() == QSslError::NoPeerCertificate; });
    if ((policy_ == ClientAuth::RequireAnyClientCert && !none) ||
        (policy_ == ClientAuth::VerifyClientCertIfGiven && none && errors.size() == 1))
        socket->ignoreSslErrors();
}

bool TlsServer::namesAnAllowedName(const QSslCertificate &certificate) const
{
    const QList<QString> names = certificate.subjectAlternativeNames().values();
    return std::any_of(names.begin(), names.end(),
                       [this](const QString &name) { return allowedNames_->contains(name); });
}
