/*
 * Helpers for tests that run one recorder with several slots. They build INI sections, wait for
 * data lines, count log lines per slot, count TCP connections from /proc, fetch /metrics and pick
 * a counter out of it. All of them read the recorder from the outside, through its folder, its
 * standard error, the kernel's socket tables or its HTTP endpoint.
 */
#include "RecorderFleet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

namespace RecorderFleet {

// For example, section("a", dsn, "select 1") yields "[a]...DataFile=a.csv\n" followed by an empty
// line. Anything in more is added as extra lines.
QString section(const QString &name, const QString &dsn, const QString &statement, const QString &more)
{
    return QStringLiteral("[%1]\nServer=%2\nProvider=ODBC\nUser=sa\nPasswordFile=pw\nDatabase=master\n"
                          "Statement=%3\nInterval=1\nDataFile=%1.csv\n%4\n")
        .arg(name, dsn, statement, more);
}

// fileLines leaves out the header, so than = 0 means waiting for the first sample. The file is
// polled every 20 ms for up to 15 s.
bool waitForLines(RecorderProcess &recorder, const QString &file, qsizetype than)
{
    QElapsedTimer clock;
    clock.start();
    while (recorder.fileLines(file).size() <= than) {
        if (clock.elapsed() > 15000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The slot must appear in brackets, so "[a]" does not also count lines for a slot named "ab".
qsizetype linesNaming(RecorderProcess &recorder, const QString &slot, const QString &text)
{
    qsizetype count = 0;
    for (const QString &line : recorder.log().split(u'\n'))
        count += line.contains(text) && line.contains(u'[' + slot + u']') ? 1 : 0;
    return count;
}

int connectionsTo(quint16 port)
{
    int count = 0;
    // The tables print ports as four uppercase hexadecimal digits; for example, 5000 becomes
    // ":1388".
    const QString remote = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // A table that cannot be read, such as tcp6 on a system without IPv6, is skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "sl local_address rem_address st ...": 01 is ESTABLISHED.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Field 2 is rem_address and field 3 is st. The header line never has "01" in field 3,
            // so it is not counted.
            if (fields.size() > 3 && fields[2].endsWith(remote.toLatin1()) && fields[3] == "01")
                ++count;
        }
    }
    return count;
}

QByteArray scrape(RecorderProcess &recorder)
{
    // The address comes from the log, so this returns empty until the recorder has said where it
    // serves.
    const QRegularExpression serving(QStringLiteral("serving /metrics on (127\\.0\\.0\\.1:\\d+)"));
    const QRegularExpressionMatch match = serving.match(recorder.log());
    if (!match.hasMatch())
        return {};
    QNetworkAccessManager network;
    QNetworkReply *reply =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/metrics").arg(match.captured(1)))));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {};
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

double counter(const QByteArray &metrics, const QByteArray &family, const QString &slot)
{
    // Only matches when slot is the first label. The value is the text after the last space.
    const QByteArray start = family + "{slot=\"" + slot.toUtf8() + "\"";
    for (const QByteArray &line : metrics.split('\n'))
        if (line.startsWith(start))
            return line.mid(line.lastIndexOf(' ') + 1).toDouble();
    // The first matching line wins. -1 cannot be mistaken for a counter, which is never negative.
    return -1;
}

} // namespace RecorderFleet
