#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

// A request's head as the endpoint reads it: the method, the path asked for, whether the client
// keeps the connection, and the headers as sent.
struct HttpRequest {
    QByteArray method;
    // The target's path without its query ("/metrics" of "/metrics?x=1" or of
    // "http://host/metrics"); "*" for "OPTIONS *".
    QByteArray path;
    bool http10 = false;
    bool keepAlive = true;
    qint64 contentLength = 0;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of the last header of that name, in any case; empty when none.
    QByteArray header(QByteArrayView name) const;

    struct Parsed;
    // Reads one head: the request line, the header lines and the empty line that ends them,
    // lines ending in CRLF or LF. A head the endpoint cannot take gives the status to answer.
    static Parsed parse(QByteArrayView head);
};

struct HttpRequest::Parsed {
    HttpRequest request;
    int status = 0; // 0: a request to serve; else 400, 501 or 505
};
