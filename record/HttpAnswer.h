#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// An answer of the endpoint: status, content type, extra headers and body. Content-Length is
// always sent, so a kept connection knows where the next answer starts.
struct HttpAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // A plain text answer (an error's words).
    static HttpAnswer text(int status, QByteArray body);

    // The bytes on the wire; without the body for HEAD (its length still given). A connection
    // value ("close", or "keep-alive" for an HTTP/1.0 client that keeps it) is sent when given.
    QByteArray wire(bool withBody, const QByteArray &connection = {}) const;

    static QByteArray reason(int status);
};
