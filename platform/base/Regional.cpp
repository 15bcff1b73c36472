/*
 * Converts time lines and numbers between text and values using one set of regional settings: date
 * and time separators, a Qt long time format and a decimal point. The constructor compiles the
 * time format once into a list of fields. appendTime walks that list to write a time and readTime
 * walks it to read one, so writing and reading follow the same layout. Reading tries the fixed
 * dd/MM/yyyy layout first and falls back to QLocale parsing with several candidate formats. A
 * process-wide instance is built from the system locale on first use, and each object caches the
 * zone offset of the last local date and hour it converted.
 */
#include "Regional.h"

#include "DecimalDigits.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads between minDigits and maxDigits digits at `at`; -1 when there are too few.
int readDigits(QStringView text, qsizetype &at, int minDigits, int maxDigits)
{
    int value = 0;
    int count = 0;
    while (count < maxDigits && at < text.size() && isDigit(text[at])) {
        // Stops at maxDigits even when more digits follow, leaving at on the next digit; e.g.
        // "1234" with a maximum of 2 gives 12 and moves at by 2.
        value = value * 10 + (text[at].unicode() - u'0');
        ++at;
        ++count;
    }
    // at has moved past the digits read even when the result is -1.
    return count < minDigits ? -1 : value;
}

// Compares what is written to it with a text, piece by piece: checks a line as it would be written
// without writing it, which a ten-million-line load does for every line.
class TextMatch {
public:
    explicit TextMatch(QStringView text) : text_(text) {}
    void append(QStringView piece)
    {
        // The size check keeps sliced inside the text; once a piece fails, matches_ stays false,
        // but at_ still advances so the total written length is known.
        matches_ = matches_ && text_.size() - at_ >= piece.size() && text_.sliced(at_, piece.size()) == piece;
        at_ += piece.size();
    }
    TextMatch &operator+=(QStringView piece)
    {
        append(piece);
        return *this;
    }
    TextMatch &operator+=(QChar c) { return *this += QStringView(&c, 1); }
    // True only if every piece matched and together they cover the text exactly, so a written line
    // shorter or longer than the text fails.
    bool matchesWhole() const { return matches_ && at_ == text_.size(); }

private:
    QStringView text_;
    qsizetype at_ = 0;
    bool matches_ = true;
};

// A separator as a literal inside a Qt date or time format.
QString literal(QChar c)
{
    // Letters would read as format fields and a quote starts quoting, so both are wrapped in
    // quotes; a quote becomes four quotes, a doubled quote inside quotes.
    if (c.isLetter() || c == u'\'')
        return u'\'' + (c == u'\'' ? QStringLiteral("''") : QString(c)) + u'\'';
    return QString(c);
}

QChar firstSeparator(const QString &format, QChar fallback)
{
    bool quoted = false;
    // Skips quoted text, letters (fields) and blanks; e.g. "dd.MM.yyyy" gives '.', while a format
    // of only letters and blanks gives the fallback.
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// The long time format without its time-zone field ("t") and the blank before it.
QString withoutZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // Drops each unquoted 't' together with the blanks written before it, e.g. "HH:mm:ss t"
        // becomes "HH:mm:ss"; a 't' inside quotes is kept.
        if (!quoted && c == u't') {
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

Regional &instance()
{
    // Built from the system locale on the first call only; setCurrent assigns over this same
    // object, so references already returned by current() see the new settings.
    static Regional regional = Regional::fromSystem();
    return regional;
}

} // namespace

// timeFields_ is declared after timeFormat_, so parseFormat reads the member that already holds
// the moved-in format, not the moved-from parameter.
Regional::Regional(QChar dateSeparator, QChar timeSeparator, QString longTimeFormat,
                   QChar decimalPoint)
    : dateSep_(dateSeparator), timeSep_(timeSeparator), timeFormat_(std::move(longTimeFormat)),
      point_(decimalPoint), timeFields_(parseFormat(timeFormat_))
{
}

Regional Regional::fromSystem()
{
    const QLocale locale = QLocale::system();
    // The time separator is taken from the format with its zone field already removed; a locale
    // whose decimal point is empty falls back to '.'.
    const QString time = withoutZone(locale.timeFormat(QLocale::LongFormat));
    const QString decimal = locale.decimalPoint();
    return Regional(firstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/'),
                    firstSeparator(time, u':'), time,
                    decimal.isEmpty() ? QChar(u'.') : decimal.front());
}

const Regional &Regional::current()
{
    return instance();
}

void Regional::setCurrent(const Regional &regional)
{
    // Copies every member, the cached zone offset included.
    instance() = regional;
}

QString Regional::shortDateFormat() const
{
    // The separator is quoted where it would otherwise read as a field or a quote, so the result
    // stays a usable Qt date format.
    const QString separator = literal(dateSep_);
    return QStringLiteral("dd") + separator + QStringLiteral("MM") + separator
           + QStringLiteral("yyyy");
}

std::vector<Regional::TimeField> Regional::parseFormat(const QString &format)
{
    // Quoted text and characters that are not field letters become literal text, adjacent literal
    // characters merge into one Literal field, and each run of one field letter becomes a single
    // field.
    std::vector<TimeField> fields;
    const auto addLiteral = [&fields](QChar c) {
        if (fields.empty() || fields.back().kind != TimeField::Literal)
            fields.push_back({TimeField::Literal, false, false, {}});
        fields.back().text += c;
    };
    qsizetype at = 0;
    while (at < format.size()) {
        const QChar c = format[at];
        if (c == u'\'') {
            ++at;
            // Two quotes in a row outside quoted text stand for one literal quote.
            if (at < format.size() && format[at] == u'\'') {
                addLiteral(u'\'');
                ++at;
                continue;
            }
            while (at < format.size()) {
                if (format[at] == u'\'') {
                    // Inside quoted text a doubled quote is a literal quote and a single quote
                    // closes it; a quote left open runs to the end of the format.
                    if (at + 1 < format.size() && format[at + 1] == u'\'') {
                        addLiteral(u'\'');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                addLiteral(format[at++]);
            }
            continue;
        }
        // Counts the repeats of c, e.g. "HH" gives run 2 and a padded hour, while milliseconds
        // need "zzz" to be padded.
        qsizetype run = 1;
        while (at + run < format.size() && format[at + run] == c)
            ++run;
        switch (c.unicode()) {
        case u'H': fields.push_back({TimeField::Hour24, run >= 2, false, {}}); break;
        case u'h': fields.push_back({TimeField::Hour12, run >= 2, false, {}}); break;
        case u'm': fields.push_back({TimeField::Minute, run >= 2, false, {}}); break;
        case u's': fields.push_back({TimeField::Second, run >= 2, false, {}}); break;
        case u'z': fields.push_back({TimeField::Millisecond, run >= 3, false, {}}); break;
        case u'A':
        case u'a':
            // AM/PM takes one character, or two when an a or A is followed by p or P, so "AP" and
            // "ap" are one field; only the first letter decides the case.
            run = 1;
            if (at + 1 < format.size() && format[at + 1].toLower() == u'p')
                run = 2;
            fields.push_back({TimeField::AmPm, false, c == u'A', {}});
            break;
        default:
            // Any other character, repeated or not, is written as literal text.
            for (qsizetype i = 0; i < run; ++i)
                addLiteral(c);
        }
        at += run;
    }
    // Without AM/PM, "h" counts the hours of the whole day, as Qt reads it.
    const bool hasAmPm = std::any_of(fields.begin(), fields.end(),
                                     [](const TimeField &f) { return f.kind == TimeField::AmPm; });
    if (!hasAmPm)
        for (TimeField &field : fields)
            if (field.kind == TimeField::Hour12)
                field.kind = TimeField::Hour24;
    return fields;
}

template <typename Out> void Regional::appendTime(Out &out, const QTime &time) const
{
    for (const TimeField &field : timeFields_) {
        switch (field.kind) {
        case TimeField::Literal: out += field.text; break;
        case TimeField::Hour24: appendDecimalDigits(out, time.hour(), field.padded ? 2 : 1); break;
        case TimeField::Hour12: {
            // Hours 0 and 12 both show as 12; e.g. hour 13 shows as 1.
            const int hour = time.hour() % 12;
            appendDecimalDigits(out, hour == 0 ? 12 : hour, field.padded ? 2 : 1);
            break;
        }
        case TimeField::Minute: appendDecimalDigits(out, time.minute(), field.padded ? 2 : 1); break;
        case TimeField::Second: appendDecimalDigits(out, time.second(), field.padded ? 2 : 1); break;
        case TimeField::Millisecond: {
            int ms = time.msec();
            int width = 3;
            // Unpadded milliseconds drop trailing zeros down to one digit, e.g. 500 is written
            // with value 5 and width 1, 50 with value 5 and width 2, so readTime's fraction rule
            // reads them back.
            if (!field.padded) {
                while (width > 1 && ms % 10 == 0) {
                    ms /= 10;
                    --width;
                }
            }
            appendDecimalDigits(out, ms, width);
            break;
        }
        case TimeField::AmPm: {
            const bool pm = time.hour() >= 12;
            // The marks are always the English ones; only their case follows the format's A or a.
            out += field.upper ? (pm ? u"PM" : u"AM") : (pm ? u"pm" : u"am");
            break;
        }
        }
    }
}

QString Regional::formatTimeLine(const QDateTime &local) const
{
    QString line;
    // Room for a typical line so the appends seldom reallocate.
    line.reserve(32);
    appendTimeLine(line, {local.date(), local.time()});
    return line;
}

void Regional::appendTimeLine(QString &out, const LocalTime &local) const
{
    // Here the template writes into a QString; readOwnTimeLine runs the same template with a
    // TextMatch to compare instead of write.
    writeTimeLine(out, local);
}

template <typename Out> void Regional::writeTimeLine(Out &out, const LocalTime &local) const
{
    // One calendar reckoning for the three fields.
    int year = 0;
    int month = 0;
    int day = 0;
    local.date.getDate(&year, &month, &day);
    // Day and month are written with two digits and the year with four, which puts the separators
    // at 2 and 5 and the blank at 10, where readFixedTimeLine looks for them.
    appendDecimalDigits(out, day, 2);
    out += dateSep_;
    appendDecimalDigits(out, month, 2);
    out += dateSep_;
    appendDecimalDigits(out, year, 4);
    out += u' ';
    appendTime(out, local.time);
}

std::optional<Regional::LocalTime> Regional::readFixedTimeLine(QStringView text) const
{
    // The fixed places are checked before any digit is read; a line of 11 characters or fewer has
    // no time after the blank and goes to the lenient parser.
    if (text.size() <= 11 || text[2] != dateSep_ || text[5] != dateSep_ || text[10] != u' ')
        return std::nullopt;
    qsizetype at = 0;
    const int day = readDigits(text, at, 2, 2);
    // Each increment skips a separator or the blank checked above.
    ++at;
    const int month = readDigits(text, at, 2, 2);
    ++at;
    const int year = readDigits(text, at, 4, 4);
    ++at;
    const QDate date(year, month, day);
    QTime time;
    // The time must start right after the blank and take up the whole rest of the line; trailing
    // characters reject it.
    if (at != 11 || !date.isValid() || !readTime(text, at, time) || at != text.size())
        return std::nullopt;
    return LocalTime{date, time};
}

std::optional<Regional::LocalTime> Regional::readOwnTimeLine(QStringView text) const
{
    const std::optional<LocalTime> local = readFixedTimeLine(text);
    if (!local)
        return std::nullopt;
    // Read leniently (one digit for two, am for AM), the line may still be written otherwise.
    TextMatch written(text);
    // The parsed value is written back through TextMatch; any difference, e.g. "9:05" where the
    // format pads the hour to "09:05", rejects the line.
    writeTimeLine(written, *local);
    if (!written.matchesWhole())
        return std::nullopt;
    return local;
}

qint64 Regional::msecsSinceEpoch(const LocalTime &local) const
{
    constexpr qint64 epochDay = 2440588; // 1 January 1970
    constexpr qint64 msecsPerDay = 86400000;
    // Days since the epoch times a day's milliseconds plus the time of day give local
    // milliseconds; subtracting the offset turns them into UTC, e.g. an offset of 3600 s takes off
    // 3 600 000 ms.
    return (local.date.toJulianDay() - epochDay) * msecsPerDay + local.time.msecsSinceStartOfDay()
           - qint64(offsetAt(local.date, local.time)) * 1000;
}

bool Regional::sameTimeLines(const Regional &other) const
{
    // The decimal point plays no part in time lines, and timeFields_ follows from timeFormat_, so
    // these three members decide both writing and reading.
    return dateSep_ == other.dateSep_ && timeSep_ == other.timeSep_ && timeFormat_ == other.timeFormat_;
}

bool Regional::readTime(QStringView text, qsizetype &at, QTime &time) const
{
    int hour = 0, minute = 0, second = 0, ms = 0;
    bool twelveHour = false, pm = false;
    for (const TimeField &field : timeFields_) {
        // A padded field needs two digits and an unpadded one takes one or two.
        const int width = field.padded ? 2 : 1;
        switch (field.kind) {
        case TimeField::Literal:
            // Literal text must match exactly, including case.
            if (!text.sliced(at).startsWith(field.text))
                return false;
            at += field.text.size();
            break;
        case TimeField::Hour24:
        case TimeField::Hour12:
            hour = readDigits(text, at, width, 2);
            twelveHour = field.kind == TimeField::Hour12;
            // A 12-hour field accepts only 1 to 12.
            if (hour < 0 || (twelveHour && (hour < 1 || hour > 12)))
                return false;
            break;
        case TimeField::Minute:
            if ((minute = readDigits(text, at, width, 2)) < 0)
                return false;
            break;
        case TimeField::Second:
            if ((second = readDigits(text, at, width, 2)) < 0)
                return false;
            break;
        case TimeField::Millisecond: {
            const qsizetype start = at;
            // e.g. unpadded "5" reads as 500 ms and "05" as 50 ms; padded milliseconds need three
            // digits.
            if ((ms = readDigits(text, at, field.padded ? 3 : 1, 3)) < 0)
                return false;
            // Without padding the digits are a fraction of the second.
            for (qsizetype digits = at - start; digits < 3; ++digits)
                ms *= 10;
            break;
        }
        case TimeField::AmPm: {
            // Takes up to two characters in either case; a shorter remainder fails both
            // comparisons.
            const QStringView mark = text.sliced(at).left(2);
            if (mark.compare(u"PM", Qt::CaseInsensitive) == 0)
                pm = true;
            else if (mark.compare(u"AM", Qt::CaseInsensitive) != 0)
                return false;
            at += 2;
            break;
        }
        }
    }
    if (twelveHour)
        hour = hour % 12 + (pm ? 12 : 0);
    time = QTime(hour, minute, second, ms);
    // QTime rejects values out of range, such as 24 hours or 61 minutes, so the read fails on
    // them.
    return time.isValid();
}

std::optional<QDateTime> Regional::parseTimeLine(QStringView text) const
{
    // The fixed layout needs no QLocale parsing; only lines that fail it take the slower path.
    if (const std::optional<LocalTime> local = readFixedTimeLine(text))
        return localDateTime(local->date, local->time);
    return parseLeniently(text);
}

std::optional<QDateTime> Regional::parseLeniently(QStringView text) const
{
    const QStringView line = text.trimmed();
    // The first blank splits date from time; a line with no blank is a date alone and reads as
    // midnight.
    const qsizetype blank = line.indexOf(u' ');
    const QStringView datePart = blank < 0 ? line : line.left(blank);
    const QStringView timePart = blank < 0 ? QStringView() : line.sliced(blank).trimmed();

    const QList<QStringView> parts = datePart.split(dateSep_);
    // Day and month take one or two digits and the year exactly four, in day, month, year order.
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        qsizetype at = 0;
        // A part with a stray character leaves at short of its length and is rejected.
        numbers[i] = readDigits(parts[i], at, 1, 4);
        if (numbers[i] < 0 || at != parts[i].size())
            return std::nullopt;
    }
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return std::nullopt;
    if (timePart.isEmpty())
        return localDateTime(date, QTime(0, 0));

    const QString sep = literal(timeSep_);
    // The configured format first, then 24-hour and 12-hour forms with and without seconds and
    // with or without a blank before AM/PM, all with the configured time separator.
    const QString formats[] = {
        timeFormat_,
        QStringLiteral("H%1m%1s").arg(sep),
        QStringLiteral("H%1m").arg(sep),
        QStringLiteral("h%1m%1s AP").arg(sep),
        QStringLiteral("h%1m AP").arg(sep),
        QStringLiteral("h%1m%1sAP").arg(sep),
        QStringLiteral("h%1mAP").arg(sep),
    };
    // The system locale's AM/PM texts first, then the English ones the program writes.
    const QString timeText = timePart.toString();
    for (const QLocale &locale : {QLocale::system(), QLocale::c()}) {
        for (const QString &format : formats) {
            const QTime time = locale.toTime(timeText, format);
            if (time.isValid())
                return localDateTime(date, time);
        }
    }
    return std::nullopt;
}

QDateTime Regional::localDateTime(const QDate &date, const QTime &time) const
{
    // A fixed-offset value carrying the zone's offset at that local time, taken from the cache in
    // offsetAt.
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetAt(date, time));
}

int Regional::offsetAt(const QDate &date, const QTime &time) const
{
    // Reuses the cached offset while date and hour match the last call, so lines within one hour
    // cost no zone look-up; offsetHour_ starts at -1, so the first call always looks up.
    if (date != offsetDate_ || time.hour() != offsetHour_) {
        offsetSeconds_ = QDateTime(date, time).offsetFromUtc();
        offsetDate_ = date;
        offsetHour_ = time.hour();
    }
    return offsetSeconds_;
}

QString Regional::formatNumber(double value) const
{
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Plain digits for everyday magnitudes, exponent form only where it is much shorter.
    const std::to_chars_result written =
        (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15))
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    // Only the decimal point is localised; no group separators are inserted.
    if (point_ != u'.')
        text.replace(u'.', point_);
    return text;
}

std::optional<double> Regional::parseNumber(QStringView text) const
{
    QStringView trimmed = text.trimmed();
    // from_chars takes a minus sign only; one plus sign is allowed too.
    if (trimmed.startsWith(u'+')) {
        trimmed = trimmed.sliced(1);
        // "+-" is refused because from_chars would still accept the minus after the plus is
        // removed.
        if (trimmed.startsWith(u'-'))
            return std::nullopt;
    }
    // The limit keeps the copy within the 64-byte buffer.
    if (trimmed.isEmpty() || trimmed.size() > 63)
        return std::nullopt;
    char buffer[64];
    qsizetype length = 0;
    for (QChar c : trimmed) {
        // The configured point becomes '.', a '.' that is not the configured point is refused, and
        // non-ASCII characters are refused before narrowing to char.
        if (c == point_)
            c = u'.';
        else if (c == u'.' || c.unicode() > 127)
            return std::nullopt;
        buffer[length++] = char(c.unicode());
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(buffer, buffer + length, value);
    // Trailing text, out-of-range values and results that are infinite or NaN all fail; from_chars
    // reads "inf" and "nan", which isfinite then rejects.
    if (read.ec != std::errc() || read.ptr != buffer + length || !std::isfinite(value))
        return std::nullopt;
    return value;
}
