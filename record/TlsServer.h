#pragma once

#include "WebConfig.h"

#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

class QSslCertificate;
class QSslError;
class QSslSocket;

// Hands on connections whose TLS handshake is done, as QSslSockets. Qt 6.4's QSslServer counts
// connections still in their handshake against the pending ones, stops accepting at that limit
// and, when such handshakes fail, never starts again: a burst of silent connections left the
// endpoint deaf for good. Here a handshake gets a few seconds, at most a hundred run at once,
// and only finished ones are pending.
class TlsServer : public QTcpServer {
public:
    explicit TlsServer(const WebConfig &web, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    static constexpr qsizetype maxHandshakes = 100;
    static constexpr int handshakeTimeoutMs = 10000;

    void drop(QSslSocket *socket);
    void checkClientCertificate(QSslSocket *socket, const QList<QSslError> &errors) const;
    bool namesAnAllowedName(const QSslCertificate &certificate) const;

    QSslConfiguration tls_;
    WebConfig::ClientAuth policy_;
    std::optional<QStringList> allowedNames_;
    QList<QSslSocket *> handshaking_; // oldest first
};
