/*
 * Writes timestamped lines to standard error, and holds back slot lines with the same text for a
 * quarter of a second so that their slot names share one line. Held lines live in one static list.
 * The first held line starts a timer that writes the list, and every plain write() writes the list
 * first, so lines keep their order.
 */
#include "RecorderLog.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace {

constexpr int togetherMs = 250;

// A held line: its text, the time of its first slot, and every slot that gave the same text since
// then.
struct Together {
    QString text;
    QDateTime time;
    QStringList names;
};

QList<Together> &waiting()
{
    static QList<Together> lines;
    return lines;
}

void writeLine(const QDateTime &time, const QString &text)
{
    const QByteArray line = (time.toString(Qt::ISODate) + u' ' + text + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void writeWaiting()
{
    // The list is taken out before writing, which leaves it empty, so the next writeTogether
    // starts a new timer.
    const QList<Together> lines = std::exchange(waiting(), {});
    for (const Together &line : lines)
        writeLine(line.time, u'[' + line.names.join(QStringLiteral("] [")) + QStringLiteral("] ") + line.text);
}

} // namespace

namespace RecorderLog {

QString oneLine(QString text)
{
    // "\r\n" is replaced first so that one Windows line end becomes one blank, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.trimmed();
}

void write(const QString &text)
{
    writeWaiting();
    writeLine(QDateTime::currentDateTime(), text);
}

void write(const QString &slot, const QString &text)
{
    write(u'[' + slot + QStringLiteral("] ") + text);
}

void writeTogether(const QString &slot, const QString &text)
{
    QList<Together> &lines = waiting();
    for (Together &line : lines)
        if (line.text == text)
            return line.names.append(slot);
    // Only the first held line starts the timer. If write() has emptied the list before the timer
    // fires, it writes nothing.
    if (lines.isEmpty())
        QTimer::singleShot(togetherMs, [] { writeWaiting(); });
    lines.append({text, QDateTime::currentDateTime(), {slot}});
}

} // namespace RecorderLog
