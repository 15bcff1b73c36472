/*
 * Turns driver text and native values into display text. Integers go through std::to_chars, and
 * floats and decimals through the Regional settings. ISO date and time text goes through small
 * fixed-position readers (readDigits, readDate, readTime), which check each field's place and
 * separator before QDate or QTime judges the values. fromVariant tries those readers before the
 * decimal test, so text that reads as a date or time is shown as one before it could pass as a
 * number.
 */
#include "FieldText.h"

#include "Regional.h"

#include <QDateTime>
#include <charconv>

namespace FieldText {

namespace {

QString fromAscii(const char *text, const char *end)
{
    return QString::fromLatin1(text, end - text);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads `count` digits at `at` as a number; false when one is not a digit.
bool readDigits(QStringView text, qsizetype at, qsizetype count, int &value)
{
    // Checked before any digit is read, so a field running past the end fails instead of indexing
    // out of range.
    if (at + count > text.size())
        return false;
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(text[i]))
            return false;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return true;
}

// "yyyy-mm-dd" at `at`.
std::optional<QDate> readDate(QStringView text, qsizetype at)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // The length check comes after the year, so the dashes at at+4 and at+7 are read only once ten
    // characters are known to exist.
    if (!readDigits(text, at, 4, year) || text.size() < at + 10 || text[at + 4] != u'-' || text[at + 7] != u'-'
        || !readDigits(text, at + 5, 2, month) || !readDigits(text, at + 8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate refuses what the digits allow but the calendar does not, such as 2023-02-29 or month
    // 13.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// "hh:mm:ss" and any fraction at `at`; `at` moves past them. The fraction is cut to the
// millisecond, the finest a time line can hold.
std::optional<QTime> readTime(QStringView text, qsizetype &at)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!readDigits(text, at, 2, hour) || text.size() < at + 8 || text[at + 2] != u':' || text[at + 5] != u':'
        || !readDigits(text, at + 3, 2, minute) || !readDigits(text, at + 6, 2, second))
        return std::nullopt;
    at += 8;
    int milliseconds = 0;
    if (at < text.size() && text[at] == u'.') {
        ++at;
        // Each digit is worth a tenth of the one before, and from the fourth digit on place is 0,
        // so the fraction is cut, not rounded: ".1234567" gives 100+20+3 = 123 ms.
        int place = 100;
        const qsizetype first = at;
        for (; at < text.size() && isDigit(text[at]); ++at, place /= 10)
            milliseconds += place * (text[at].unicode() - u'0');
        // A point with no digit after it is not a time.
        if (at == first)
            return std::nullopt;
    }
    const QTime time(hour, minute, second, milliseconds);
    // QTime refuses hour 24 or second 60 even though the digits read.
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// Accepts an optional leading minus, at least one digit and exactly one point anywhere among them
// ("12.", ".5"). Text with no point, such as an integer, fails and is shown as it is.
bool isPlainDecimal(QStringView text)
{
    qsizetype at = text.startsWith(u'-') ? 1 : 0;
    qsizetype digits = 0;
    qsizetype points = 0;
    for (; at < text.size(); ++at) {
        if (isDigit(text[at]))
            ++digits;
        else if (text[at] == u'.' && points == 0)
            ++points;
        else
            return false;
    }
    return digits > 0 && points == 1;
}

} // namespace

QString fromInteger(std::int64_t value)
{
    // 24 chars hold any 64-bit integer (at most 20 with the sign), so to_chars always has room
    // here.
    char digits[24];
    return fromAscii(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

QString fromUnsigned(std::uint64_t value)
{
    char digits[24];
    return fromAscii(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

QString fromDouble(double value)
{
    return Regional::current().formatNumber(value);
}

QString fromReal(float value)
{
    // The float's own shortest digits, read back as the double that prints as those digits.
    char digits[32];
    // Example: 0.1f prints as "0.1", which reads back as the double 0.1 rather than
    // 0.100000001490116, the float's exact value widened.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    double widened = 0;
    std::from_chars(digits, written.ptr, widened);
    return Regional::current().formatNumber(widened);
}

QString fromDecimal(QStringView digits)
{
    QString text = digits.toString();
    const QChar point = Regional::current().decimalPoint();
    if (point != u'.')
        text.replace(u'.', point);
    return text;
}

QString fromBinary(const unsigned char *bytes, std::size_t size)
{
    static const char hex[] = "0123456789ABCDEF";
    // Sized up front to two characters for "0x" plus two per byte; an empty input gives "0x".
    QString text(qsizetype(2 + 2 * size), Qt::Uninitialized);
    QChar *out = text.data();
    *out++ = u'0';
    *out++ = u'x';
    for (std::size_t i = 0; i < size; ++i) {
        *out++ = QLatin1Char(hex[bytes[i] >> 4]);
        *out++ = QLatin1Char(hex[bytes[i] & 15]);
    }
    return text;
}

std::optional<QString> fromIsoDateTime(QStringView text)
{
    const Regional &regional = Regional::current();
    qsizetype at = 0;
    // A bare time is tried first and must fill the whole text; a date fails it at once, as its
    // third character is not ":".
    if (const std::optional<QTime> time = readTime(text, at); time && at == text.size())
        return time->toString(regional.longTimeFormat());
    const std::optional<QDate> date = readDate(text, 0);
    if (!date)
        return std::nullopt;
    if (text.size() == 10)
        return date->toString(regional.shortDateFormat());
    at = 11;
    // readDate succeeded, so the size is at least 10, and it is not 10, so index 10 exists.
    if (text[10] != u' ' && text[10] != u'T')
        return std::nullopt;
    const std::optional<QTime> time = readTime(text, at);
    if (!time)
        return std::nullopt;
    if (at == text.size())
        return regional.formatTimeLine(QDateTime(*date, *time));
    // " +hh:mm": the same instant in local time.
    int hours = 0;
    int minutes = 0;
    // The offset must be exactly the last 7 characters; hours above 14 and minutes above 59 are
    // refused.
    if (text.size() != at + 7 || text[at] != u' ' || (text[at + 1] != u'+' && text[at + 1] != u'-')
        || !readDigits(text, at + 2, 2, hours) || text[at + 4] != u':' || !readDigits(text, at + 5, 2, minutes)
        || hours > 14 || minutes > 59)
        return std::nullopt;
    // Signed seconds east of UTC: "-05:30" gives -(5*3600 + 30*60) = -19800.
    const int offset = (text[at + 1] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return regional.formatTimeLine(QDateTime(*date, *time, Qt::OffsetFromUTC, offset).toLocalTime());
}

QString fromVariant(QStringView text)
{
    if (std::optional<QString> moment = fromIsoDateTime(text))
        return *moment;
    if (isPlainDecimal(text))
        return fromDecimal(text);
    return text.toString();
}

} // namespace FieldText
