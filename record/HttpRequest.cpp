/*
 * Turns one request head into an HttpRequest, or into the status to answer instead. parse splits
 * the head into lines, checks the request line (method token, printable target, HTTP/1.x version),
 * then each header line in turn. The helpers check tokens and field values, trim blanks, find a
 * token in a comma list and take the path from the target. The first check that fails returns at
 * once, so the request may be left partly filled, and status stays 0 only when every check passes.
 */
#include "HttpRequest.h"

namespace {

// Digits, ASCII letters and the fifteen listed marks; a space, a colon or any other byte ends a
// token.
bool isTokenChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    // all_of alone would accept an empty view, so an empty name or method is refused here.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A header value: visible characters, spaces, tabs and bytes above ASCII; never a control
// character, which a proxy in front might read otherwise (a CR splitting the header).
bool isFieldValue(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Read unsigned so that bytes above 0x7f compare high and pass; as a signed char they
        // would be negative and fail.
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

QByteArrayView trimmed(QByteArrayView text)
{
    // Only spaces and tabs are trimmed; any other byte stays and is judged by isFieldValue.
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// Whether a comma-separated header value (Connection) names the token, in any case.
bool namesToken(QByteArrayView list, QByteArrayView token)
{
    // "keep-alive, Upgrade" splits into "keep-alive" and " Upgrade", and each is trimmed before
    // the comparison; an empty list gives one empty item, which matches no token.
    for (const QByteArrayView item : QByteArray::fromRawData(list.data(), list.size()).split(','))
        if (trimmed(item).compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The path of an origin-form ("/metrics?x") or absolute-form ("http://host/metrics") target.
std::optional<QByteArray> pathOf(QByteArrayView target)
{
    if (target == "*")
        return QByteArray("*");
    if (!target.startsWith('/')) {
        const qsizetype scheme = target.indexOf("://");
        const QByteArrayView name = scheme < 0 ? QByteArrayView() : target.first(scheme);
        if (name.compare("http", Qt::CaseInsensitive) != 0 && name.compare("https", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const qsizetype slash = target.indexOf('/', scheme + 3);
        target = slash < 0 ? QByteArrayView("/") : target.sliced(slash);
    }
    const qsizetype query = target.indexOf('?');
    return (query < 0 ? target : target.first(query)).toByteArray();
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    // Walks from the back, so the first match is the last one sent.
    for (auto at = headers.crbegin(); at != headers.crend(); ++at)
        if (at->first.compare(name, Qt::CaseInsensitive) == 0)
            return at->second;
    return {};
}

HttpRequest::Parsed HttpRequest::parse(QByteArrayView head)
{
    Parsed parsed;
    HttpRequest &request = parsed.request;
    // Returns a copy of parsed with the status set; what the request holds by then goes with it.
    const auto fail = [&parsed](int status) {
        parsed.status = status;
        return parsed;
    };
    QList<QByteArrayView> lines;
    // A line without a final LF is taken whole; the loop stops at the first empty line, so nothing
    // after it is read.
    while (!head.isEmpty()) {
        const qsizetype end = head.indexOf('\n');
        QByteArrayView line = end < 0 ? head : head.first(end);
        head = end < 0 ? QByteArrayView() : head.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        lines.append(line);
    }
    if (lines.isEmpty())
        return fail(400);

    // METHOD SP TARGET SP HTTP/1.x, single spaces.
    const QByteArrayView requestLine = lines.takeFirst();
    // "GET /metrics HTTP/1.1" has spaces at 3 and 12: the target is the 8 bytes from 4,
    // "/metrics", and the version the rest; "GET  / HTTP/1.1" puts a space into the target and is
    // refused below.
    const qsizetype firstSpace = requestLine.indexOf(' ');
    const qsizetype lastSpace = requestLine.lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace == firstSpace)
        return fail(400);
    const QByteArrayView method = requestLine.first(firstSpace);
    const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = requestLine.sliced(lastSpace + 1);
    // A space, a control byte or a byte above 0x7e fails one of the two bounds whether char is
    // signed or not.
    const bool targetPrintable = std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!isToken(method) || target.isEmpty() || !targetPrintable)
        return fail(400);
    // "HTTP/1.10" has nine bytes and gets 400; "HTTP/2.0" passes this test and gets 505 below.
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' || !isdigit(uchar(version[5])) ||
        !isdigit(uchar(version[7])))
        return fail(400);
    if (version[5] != '1')
        return fail(505);
    // Only a minor digit of 0 counts as HTTP/1.0: "HTTP/1.5" is served as 1.1.
    const bool http10 = version[7] == '0';
    const std::optional<QByteArray> path = pathOf(target);
    if (!path)
        return fail(400);
    request.http10 = http10;
    request.method = method.toByteArray();
    request.path = *path;

    int hosts = 0;
    std::optional<QByteArrayView> length;
    for (const QByteArrayView line : std::as_const(lines)) {
        // A line folded onto the one before is refused, as the standard lets a server do.
        const qsizetype colon = line.indexOf(':');
        // A folded line starts with a space or tab, which is no token character, so it fails here,
        // as does "Name : value".
        if (colon <= 0 || !isToken(line.first(colon)))
            return fail(400);
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (!isFieldValue(value))
            return fail(400);
        const QByteArrayView name = line.first(colon);
        if (name.compare("host", Qt::CaseInsensitive) == 0)
            ++hosts;
        // Any Transfer-Encoding, whatever its value, is refused, so a body is only ever measured
        // by Content-Length.
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0)
            return fail(501);
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Two lengths that differ would leave the next request's start in doubt.
            const bool digits = !value.isEmpty() && value.size() <= 15 &&
                                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || (length && *length != value))
                return fail(400);
            length = value;
        }
        request.headers.append({name.toByteArray(), value.toByteArray()});
    }
    // HTTP/1.1 needs exactly one Host; HTTP/1.0 may have none or one.
    if (hosts > 1 || (hosts == 0 && !http10))
        return fail(400);
    if (length)
        request.contentLength = length->toLongLong();
    const QByteArray connection = request.header("connection");
    // header returns only the last Connection line: HTTP/1.0 stays open only when it lists
    // keep-alive, HTTP/1.1 unless it lists close.
    request.keepAlive = http10 ? namesToken(connection, "keep-alive") : !namesToken(connection, "close");
    return parsed;
}
