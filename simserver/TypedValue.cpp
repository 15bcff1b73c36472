/*
 * Converts between the text forms that typed values are kept in and the parts the wire needs.
 * Decimal text is normalised digit by digit to a fixed scale, and scaledDecimal turns that result
 * into an integer magnitude. Dates go through a day count since 0001-01-01 and 100 ns ticks:
 * parseDateTime reads text, roundFor trims the parts to a type's resolution and formatDateTime
 * writes them back. formatDateTime only truncates, so rounding has to happen before it. GUID and
 * binary values are read from and written as hexadecimal text.
 */
#include "TypedValue.h"

#include <cctype>
#include <cstdio>

namespace simserver::typed {

std::optional<std::string> decimalText(std::string_view text, int precision, int scale)
{
    // Leading blanks and one sign are allowed; the sign is kept apart and applied only at the end,
    // so rounding below works on the magnitude and goes half away from zero.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::string digits;
    int pointAt = -1;
    bool any = false;
    // Collects every digit and records where the first point fell; a second point ends the number,
    // and any text left after it fails the end check below. For "12.345", digits is "12345" and
    // pointAt is 2.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            any = true;
        } else if (c == '.' && pointAt < 0) {
            pointAt = int(digits.size());
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    int exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            negativeExponent = text[at++] == '-';
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
            return std::nullopt;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), 1000);
        if (negativeExponent)
            exponent = -exponent;
    }
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at != text.size())
        return std::nullopt;
    // value = digits * 10^(exponent - fraction digits)
    int power = exponent - (pointAt < 0 ? 0 : int(digits.size()) - pointAt);
    // Bring to exactly `scale` fraction digits.
    const int shift = power + scale;
    // Shift is how many zeros to append (positive) or digits to drop (negative). "12.345" at scale
    // 2 has power -3 and shift -1; "1e2" at scale 2 has power 2 and shift 4, giving "10000".
    bool roundUp = false;
    if (shift >= 0) {
        digits.append(std::size_t(shift), '0');
    } else {
        const std::size_t drop = std::size_t(-shift);
        // Dropping more digits than exist leaves zero with no rounding, since the first dropped
        // digit would then be an implied leading zero.
        if (drop > digits.size()) {
            digits = "0";
        } else {
            // Only the first dropped digit decides the rounding: for "12.345" it is '5', so "1234"
            // becomes "1235".
            roundUp = digits[digits.size() - drop] >= '5';
            digits.resize(digits.size() - drop);
            if (digits.empty())
                digits = "0";
        }
    }
    if (roundUp) {
        // Carries through trailing nines and adds a new leading digit when every digit was a nine:
        // "999" becomes "1000".
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
            digits[std::size_t(i)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[std::size_t(i)];
    }
    // Leading zeros are stripped, then padded back so that at least one integer digit precedes the
    // scale fraction digits: "5" at scale 2 becomes "005", written "0.05".
    const auto firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? std::string("0") : digits.substr(firstNonZero);
    if (digits.size() < std::size_t(scale) + 1)
        digits.insert(0, std::size_t(scale) + 1 - digits.size(), '0');
    const std::size_t integerDigits = digits.size() - std::size_t(scale);
    // A lone zero integer part never counts against precision, so 0.5 still fits precision 1,
    // scale 1. Otherwise "123.45" needs three integer digits, more than precision 4 with scale 2
    // allows.
    const bool integerZero = integerDigits == 1 && digits[0] == '0';
    if (!integerZero && integerDigits > std::size_t(precision - scale))
        return std::nullopt;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // A value that rounded to zero loses its minus sign, so "-0.001" at scale 2 gives "0.00".
    std::string out = negative && !zero ? "-" : "";
    out += digits.substr(0, digits.size() - std::size_t(scale));
    if (scale > 0)
        out += '.' + digits.substr(digits.size() - std::size_t(scale));
    return out;
}

std::optional<ScaledDecimal> scaledDecimal(std::string_view text, int precision, int scale)
{
    // The normalised text already has exactly scale fraction digits, so reading its digits while
    // skipping the point yields the value times 10^scale: "-12.35" gives negative with magnitude
    // 1235.
    const std::optional<std::string> normal = decimalText(text, precision, scale);
    if (!normal)
        return std::nullopt;
    ScaledDecimal value;
    for (char c : *normal) {
        if (c == '-')
            value.negative = true;
        else if (c != '.')
            value.magnitude = value.magnitude * 10 + unsigned(c - '0');
    }
    return value;
}

std::string decimalDigits(unsigned __int128 magnitude)
{
    std::string digits;
    // The do-while writes "0" for a zero magnitude.
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

std::int64_t daysFromCivil(int year, int month, int day)
{
    // Days since 1970-01-01 (proleptic Gregorian), shifted to 0001-01-01.
    const int y = year - (month <= 2);
    // Years are counted from March, so February's leap day is the last day of its year. y is that
    // year, era its 400-year cycle rounded toward negative infinity, yoe the year within the
    // cycle, doy the day within the March-based year and doe the day within the cycle.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the count from the March-based origin to 1970-01-01, and 719162 moves it from
    // there to 0001-01-01. For 1900-01-01: y is 1899, era 4, yoe 299, doy 306, doe 109513 and
    // fromEpoch -25567, so the result is 693595, matching days1900.
    const std::int64_t fromEpoch = std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
    return fromEpoch + 719162;
}

void civilFromDays(std::int64_t days, int &year, int &month, int &day)
{
    // Inverse of daysFromCivil: it undoes the 0001-01-01 shift, splits the count into 400-year
    // eras and days within the era, then recovers the March-based year, day and month, moving
    // January and February into the next calendar year.
    const std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(std::int64_t(yoe) + era * 400 + (month <= 2));
}

namespace {

struct Reader {
    std::string_view text;
    std::size_t at = 0;
    bool done() const { return at >= text.size(); }
    // peek yields '\0' past the end, so take and the digit checks fail there without reading
    // outside text.
    char peek() const { return done() ? '\0' : text[at]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++at;
        return true;
    }
    void blanks()
    {
        while (!done() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    // Exactly `count` digits, or nullopt.
    std::optional<int> digits(std::size_t count)
    {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(peek())))
                return std::nullopt;
            value = value * 10 + (text[at++] - '0');
        }
        return value;
    }
    std::size_t digitRun() const
    {
        std::size_t n = 0;
        while (at + n < text.size() && std::isdigit(static_cast<unsigned char>(text[at + n])))
            ++n;
        return n;
    }
};

bool readTime(Reader &r, std::int64_t &ticks)
{
    // A one-digit hour is accepted only when the digit run is exactly one long; minutes and
    // seconds always need two digits.
    const auto hour = r.digitRun() == 1 ? r.digits(1) : r.digits(2);
    if (!hour || !r.take(':'))
        return false;
    const auto minute = r.digits(2);
    if (!minute)
        return false;
    int second = 0;
    std::int64_t fraction = 0;
    if (r.take(':')) {
        const auto s = r.digits(2);
        if (!s)
            return false;
        second = *s;
        if (r.take('.') || r.take(':')) {
            // Each fraction digit is worth a tenth of the one before, starting at 1,000,000 ticks,
            // so seven digits fill the ticks exactly and ".5" gives 5,000,000. The eighth digit
            // rounds the seventh, and any digits beyond that are read and ignored.
            std::int64_t scale = ticksPerSecond;
            bool roundUp = false;
            std::size_t n = r.digitRun();
            for (std::size_t i = 0; i < n; ++i) {
                const int digit = r.text[r.at++] - '0';
                if (scale > 1) {
                    scale /= 10;
                    fraction += digit * scale;
                } else if (i == 7) {
                    roundUp = digit >= 5;
                }
            }
            fraction += roundUp;
        }
    }
    // Ranges are checked only after the whole time is read, so "24:00" parses fully and then fails
    // here.
    if (*hour > 23 || *minute > 59 || second > 59)
        return false;
    ticks = ((std::int64_t(*hour) * 60 + *minute) * 60 + second) * ticksPerSecond + fraction;
    return true;
}

} // namespace

std::optional<DateTimeParts> parseDateTime(std::string_view text)
{
    Reader r{text};
    r.blanks();
    DateTimeParts parts;
    bool hasTime = false;
    // A run of four digits starts a separated date and eight a compact yyyymmdd date; anything
    // else is read as a time alone, keeping the default 1900-01-01 day.
    if (r.digitRun() == 4 || r.digitRun() == 8) {
        int year, month, day;
        if (r.digitRun() == 8) {
            year = *r.digits(4);
            month = *r.digits(2);
            day = *r.digits(2);
        } else {
            year = *r.digits(4);
            const char separator = r.peek();
            // The separator after the year may be '-', '/' or '.', and the same one must follow
            // the month.
            if (separator != '-' && separator != '/' && separator != '.')
                return std::nullopt;
            ++r.at;
            const auto m = r.digitRun() == 1 ? r.digits(1) : r.digits(2);
            if (!m || !r.take(separator))
                return std::nullopt;
            const auto d = r.digitRun() == 1 ? r.digits(1) : r.digits(2);
            if (!d)
                return std::nullopt;
            month = *m;
            day = *d;
        }
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
            return std::nullopt;
        int checkYear, checkMonth, checkDay;
        parts.days = daysFromCivil(year, month, day);
        // Converting to a day count and back rejects days past the month's end: 2023-02-30 counts
        // as 2 March, so checkDay is 2, not 30.
        civilFromDays(parts.days, checkYear, checkMonth, checkDay);
        if (checkDay != day)
            return std::nullopt;
        if (!r.take('T'))
            r.blanks();
        // A time follows unless the text ends or an offset starts right away.
        if (!r.done() && r.peek() != '+' && r.peek() != '-' && r.peek() != 'Z') {
            if (!readTime(r, parts.ticks))
                return std::nullopt;
            hasTime = true;
        }
    } else {
        if (!readTime(r, parts.ticks))
            return std::nullopt;
        parts.hasDate = false;
        hasTime = true;
    }
    (void)hasTime;
    r.blanks();
    // "Z" sets hasOffset with offset zero; other offsets need the +hh:mm form and at most 14
    // hours.
    if (r.take('Z')) {
        parts.hasOffset = true;
    } else if (r.peek() == '+' || r.peek() == '-') {
        const int sign = r.text[r.at++] == '-' ? -1 : 1;
        const auto hours = r.digits(2);
        if (!hours || !r.take(':'))
            return std::nullopt;
        const auto minutes = r.digits(2);
        if (!minutes || *hours > 14 || *minutes > 59)
            return std::nullopt;
        parts.hasOffset = true;
        parts.offsetMinutes = sign * (*hours * 60 + *minutes);
    }
    r.blanks();
    if (!r.done())
        return std::nullopt;
    return parts;
}

DateTimeParts roundFor(DateTimeParts parts, const SqlType &type)
{
    std::int64_t step = 1;
    switch (type.kind) {
    case TypeKind::DateTime: {
        // Whole 1/300 s, rounded: .000, .003, .007.
        const std::int64_t n300 = (parts.ticks * 300 + ticksPerSecond / 2) / ticksPerSecond;
        // n300 is the time rounded to the nearest 1/300 s, then turned back into rounded ticks:
        // 0.005 s (50,000 ticks) becomes 2/300 s, which is 66,667 ticks.
        parts.ticks = (n300 * ticksPerSecond + 150) / 300;
        // Rounding can reach midnight: 23:59:59.999 gives an n300 of 25,920,000, so the value
        // moves to the next day at zero ticks.
        if (n300 >= 300LL * 86400) {
            parts.ticks = 0;
            ++parts.days;
        }
        parts.hasOffset = false;
        parts.offsetMinutes = 0;
        return parts;
    }
    case TypeKind::SmallDateTime:
        // smalldatetime rounds to whole minutes through the shared step below.
        step = 60 * ticksPerSecond;
        parts.hasOffset = false;
        parts.offsetMinutes = 0;
        break;
    case TypeKind::Date:
        parts.ticks = 0;
        parts.hasOffset = false;
        parts.offsetMinutes = 0;
        return parts;
    case TypeKind::BigDateTime:
    case TypeKind::BigTime:
        // Both of these keep microseconds, so they round in steps of 10 ticks.
        step = 10;
        parts.hasOffset = false;
        parts.offsetMinutes = 0;
        break;
    case TypeKind::Time:
    case TypeKind::DateTime2:
    case TypeKind::DateTimeOffset:
        // The step is 10^(7 - scale) ticks: scale 3 rounds to 10,000 ticks (one millisecond), and
        // scale 7 keeps every tick. Only datetimeoffset keeps its offset.
        for (int i = type.scale; i < 7; ++i)
            step *= 10;
        if (type.kind != TypeKind::DateTimeOffset) {
            parts.hasOffset = false;
            parts.offsetMinutes = 0;
        }
        break;
    default:
        return parts;
    }
    // Rounds half up to a whole step. A result at 24:00 wraps to midnight, and only types with a
    // date move to the next day, so a time of 23:59:59.9999999 at scale 0 becomes 00:00:00.
    parts.ticks = (parts.ticks + step / 2) / step * step;
    if (parts.ticks >= ticksPerDay) {
        parts.ticks -= ticksPerDay;
        if (type.kind != TypeKind::Time && type.kind != TypeKind::BigTime)
            ++parts.days;
    }
    return parts;
}

std::string formatDateTime(const DateTimeParts &parts, const SqlType &type)
{
    int year, month, day;
    civilFromDays(parts.days, year, month, day);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    const std::int64_t seconds = parts.ticks / ticksPerSecond;
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    int digits = 0;
    // datetime shows three fraction digits and bigdatetime and bigtime show six; date,
    // smalldatetime and the other types show none.
    switch (type.kind) {
    case TypeKind::DateTime:
        digits = 3;
        break;
    case TypeKind::BigDateTime:
    case TypeKind::BigTime:
        digits = 6;
        break;
    case TypeKind::Time:
    case TypeKind::DateTime2:
    case TypeKind::DateTimeOffset:
        digits = type.scale;
        break;
    default:
        break;
    }
    std::string fraction;
    if (digits > 0) {
        char all[16];
        // Cuts the seven-digit tick fraction to the type's digit count and drops the rest, so the
        // text is exact only when the ticks were first rounded with roundFor.
        std::snprintf(all, sizeof all, "%07lld", static_cast<long long>(parts.ticks % ticksPerSecond));
        fraction = "." + std::string(all, std::size_t(digits));
    }
    switch (type.kind) {
    case TypeKind::Date:
        return date;
    case TypeKind::Time:
    case TypeKind::BigTime:
        return time + fraction;
    case TypeKind::DateTimeOffset: {
        char offset[16];
        // The offset's sign is written apart from its absolute minutes: -330 becomes " -05:30".
        const int minutes = parts.offsetMinutes < 0 ? -parts.offsetMinutes : parts.offsetMinutes;
        std::snprintf(offset, sizeof offset, " %c%02d:%02d", parts.offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
        return std::string(date) + " " + time + fraction + offset;
    }
    default:
        return std::string(date) + " " + time + fraction;
    }
}

std::optional<std::array<std::uint8_t, 16>> parseGuid(std::string_view text)
{
    // Braces around the 36-character form are optional. Dashes must sit at positions 8, 13, 18 and
    // 23, and every other pair of hex digits becomes one byte.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t b = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return std::nullopt;
        bytes[b++] = std::uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return bytes;
}

std::optional<std::string> parseHex(std::string_view text)
{
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    text.remove_prefix(2);
    std::string bytes;
    // nibble is only applied to characters that have passed isxdigit.
    const auto nibble = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10); };
    // An odd digit count has an implied leading zero, as T-SQL reads 0x123.
    std::size_t i = 0;
    // For "0x123" the lone first digit becomes byte 0x01 and "23" becomes byte 0x23; "0x" alone
    // gives an empty string.
    if (text.size() % 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[0])))
            return std::nullopt;
        bytes += char(nibble(text[0]));
        i = 1;
    }
    for (; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return std::nullopt;
        bytes += char(nibble(text[i]) * 16 + nibble(text[i + 1]));
    }
    return bytes;
}

std::string hexText(std::string_view bytes)
{
    // Each byte is written as two uppercase digits, high nibble first.
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    text.reserve(2 + bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

} // namespace simserver::typed
