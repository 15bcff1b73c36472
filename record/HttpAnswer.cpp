/*
 * Builds HTTP/1.1 responses. text makes a UTF-8 plain-text answer, reason maps a status to its
 * phrase, and wire writes the status line, the headers and an optional body into one buffer.
 */
#include "HttpAnswer.h"

HttpAnswer HttpAnswer::text(int status, QByteArray body)
{
    return HttpAnswer{status, QByteArrayLiteral("text/plain; charset=utf-8"), std::move(body), {}};
}

QByteArray HttpAnswer::reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // An unlisted status gets an empty phrase, so its status line ends in a space, as in
        // "HTTP/1.1 418 " before the line end.
        return {};
    }
}

QByteArray HttpAnswer::wire(bool withBody, const QByteArray &connection) const
{
    QByteArray bytes;
    // This reserves room for the status line and headers, plus the body when it is sent, so
    // appending rarely reallocates.
    bytes.reserve(160 + (withBody ? body.size() : 0));
    bytes += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty())
        bytes += "Content-Type: " + contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    if (!connection.isEmpty())
        bytes += "Connection: " + connection + "\r\n";
    bytes += "\r\n";
    if (withBody)
        bytes += body;
    return bytes;
}
