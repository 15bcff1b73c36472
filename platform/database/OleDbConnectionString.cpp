/*
 * Parses an OLE DB connection string into ordered pairs keyed without regard to case, and rebuilds
 * it as ODBC connection text for one of two providers. The constructor scans the text by hand and
 * throws DatabaseError on malformed input; set keeps a key's first spelling and position while a
 * later value wins. toOdbcLogin picks the values and passes each through odbcValue so the driver
 * reads it back unchanged, and toOdbc joins the parts and applies closingBraced to the whole.
 */
#include "OleDbConnectionString.h"

#include "DatabaseError.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool hasOuterBlank(const QString &value)
{
    return !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()));
}

// FreeTDS 1.3 ends a braced value at the first "}" followed by ";" (one at the very end of the
// string keeps its "}") and takes no "}}" escape. So a value is braced only when it must be,
// one holding "};" cannot be braced at all, and a braced value is always followed by ";".
QString odbcValue(const QString &name, const QString &value)
{
    // Empty values are never braced. For example, "a;b" becomes "{a;b}" and " x" becomes "{ x}",
    // while "x}" stays as it is.
    const bool needsBraces = value.contains(u';') || (!value.isEmpty() && (value.front() == u'{'
                                                                            || isBlank(value.front())
                                                                            || isBlank(value.back())));
    if (!needsBraces)
        return value;
    if (value.contains(QStringLiteral("};")))
        throw DatabaseError(QStringLiteral("The %1 cannot be passed to the ODBC driver: it holds \"};\"")
                                .arg(name));
    return u'{' + value + u'}';
}

// DatabaseError masks the password the text may hold.
DatabaseError malformed(QStringView text, const char *reason)
{
    return DatabaseError(QStringLiteral("Malformed connection string (%1): %2")
                             .arg(QString::fromLatin1(reason), text.toString()));
}

} // namespace

OleDbConnectionString::OleDbConnectionString(QStringView text)
{
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (at < end) {
        // Blanks and stray semicolons between pairs are skipped, so ";;a=1;" and "a=1" read the
        // same; text made only of these gives no pairs.
        while (at < end && (isBlank(text[at]) || text[at] == u';'))
            ++at;
        if (at == end)
            break;

        // A key runs to the first single "="; "==" stands for an "=" inside the key.
        QString key;
        for (;;) {
            // Reaching ";" or the end before "=" means the key has no value.
            if (at == end || text[at] == u';')
                throw malformed(text, "a key without \"=\"");
            if (text[at] == u'=') {
                if (at + 1 < end && text[at + 1] == u'=') {
                    key += u'=';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            key += text[at++];
        }
        // Blanks around the key are dropped and inner ones kept, so " User ID " matches "User ID".
        key = key.trimmed();

        while (at < end && isBlank(text[at]))
            ++at;
        QString value;
        // A value opening with a quote runs to its matching quote, with a doubled quote inside
        // standing for one: 'it''s' gives it's.
        if (at < end && (text[at] == u'"' || text[at] == u'\'')) {
            const QChar quote = text[at++];
            for (;;) {
                if (at == end)
                    throw malformed(text, "an unterminated quoted value");
                if (text[at] == quote) {
                    if (at + 1 < end && text[at + 1] == quote) {
                        value += quote;
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at++];
            }
            while (at < end && isBlank(text[at]))
                ++at;
            // Only blanks may follow the closing quote before ";" or the end.
            if (at < end && text[at] != u';')
                throw malformed(text, "text after a quoted value");
        } else {
            const qsizetype start = at;
            while (at < end && text[at] != u';')
                ++at;
            // An unquoted value runs to the next ";" and loses its outer blanks, so it can hold
            // neither; quoting keeps both.
            value = text.sliced(start, at - start).toString().trimmed();
        }
        set(std::move(key), std::move(value));
    }
}

void OleDbConnectionString::set(QString key, QString value)
{
    // Keys compare without regard to case; a repeated key replaces the value in place, keeping the
    // first spelling and the position that pairs() shows.
    for (auto &entry : entries_) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool OleDbConnectionString::contains(QStringView key) const
{
    for (const auto &entry : entries_)
        if (QStringView(entry.first).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString OleDbConnectionString::value(QStringView key) const
{
    // An absent key gives empty text, the same as an empty value; contains tells the two apart.
    for (const auto &entry : entries_)
        if (QStringView(entry.first).compare(key, Qt::CaseInsensitive) == 0)
            return entry.second;
    return {};
}

QString OleDbConnectionString::quoteValue(const QString &value)
{
    // A plain scan, not a regular expression: every login comes here, and a process that
    // never compiles one never pages in the regular-expression library.
    const bool needsQuotes = std::any_of(value.cbegin(), value.cend(), [](QChar c) {
        return c == u';' || c == u'=' || c == u'"' || c == u'\'';
    });
    if (!needsQuotes && !hasOuterBlank(value))
        return value;
    // Double quotes are used when the value has none, and single quotes when it has no single
    // quote. A value holding both gets its double quotes doubled: a"b'c becomes "a""b'c".
    if (!value.contains(u'"'))
        return u'"' + value + u'"';
    if (!value.contains(u'\''))
        return u'\'' + value + u'\'';
    QString doubled = value;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString OleDbConnectionString::database() const
{
    const QString named = value(u"Database");
    // An empty Database falls back to Initial Catalog just as an absent one does.
    return named.isEmpty() ? value(u"Initial Catalog") : named;
}

OdbcLogin OleDbConnectionString::toOdbcLogin() const
{
    const QString provider = value(u"Provider");
    // Server and data source names never hold outer blanks; a stray one typed into the server
    // box must not make the name unknown.
    const QString dataSource = value(u"Data Source").trimmed();
    const QString db = database();
    OdbcLogin login;
    // Presence, not content, decides: an empty User ID still yields an empty UID.
    if (contains(u"User ID"))
        login.user = odbcValue(QStringLiteral("user name"), value(u"User ID"));
    if (contains(u"Password"))
        login.password = odbcValue(QStringLiteral("password"), value(u"Password"));

    if (provider.compare(u"MSDASQL.1", Qt::CaseInsensitive) == 0) {
        login.connection = QStringLiteral("DSN=") + odbcValue(QStringLiteral("data source"), dataSource);
        if (!db.isEmpty())
            login.database = QStringLiteral(";DATABASE=") + odbcValue(QStringLiteral("database"), db);
        return login;
    }

    if (provider.compare(u"ASEOLEDB.1", Qt::CaseInsensitive) == 0) {
        // An environment value that is set but empty counts as unset.
        QString odbc = qEnvironmentVariable(aseDriverVariable);
        if (odbc.isEmpty())
            odbc = QString::fromLatin1(defaultAseDriver);
        // The host part is greedy, so only the last colon before all-digit text splits off the
        // port: "::1:5000" gives host "::1" and port 5000, while "host:abc" is taken whole as a
        // server name.
        static const QRegularExpression hostAndPort(QStringLiteral("^(.+):(\\d+)$"));
        const QRegularExpressionMatch match = hostAndPort.match(dataSource);
        if (match.hasMatch())
            odbc += QStringLiteral(";Server=") + odbcValue(QStringLiteral("server name"), match.captured(1))
                    + QStringLiteral(";Port=") + match.captured(2);
        else
            odbc += QStringLiteral(";Servername=") + odbcValue(QStringLiteral("server name"), dataSource);
        login.connection = odbc + QStringLiteral(";ClientCharset=UTF-8");
        if (!db.isEmpty())
            login.database = QStringLiteral(";Database=") + odbcValue(QStringLiteral("database"), db);
        return login;
    }

    // Any other provider is refused, an absent one included.
    throw DatabaseError(
        QStringLiteral("The OLE DB provider \"%1\" is not supported; use ASEOLEDB.1 or MSDASQL.1")
            .arg(provider));
}

QString OleDbConnectionString::toOdbc() const
{
    const OdbcLogin login = toOdbcLogin();
    QString odbc = login.connection;
    // Credentials go between the connection part and the database part, which already starts with
    // its own ";".
    if (login.user)
        odbc += QStringLiteral(";UID=") + *login.user;
    if (login.password)
        odbc += QStringLiteral(";PWD=") + *login.password;
    return closingBraced(odbc + login.database);
}

QString OleDbConnectionString::closingBraced(const QString &odbc)
{
    // Example: "DSN=x;PWD={a;b}" becomes "DSN=x;PWD={a;b};", so the braced value is closed before
    // the string ends.
    return odbc.endsWith(u'}') ? odbc + u';' : odbc;
}
