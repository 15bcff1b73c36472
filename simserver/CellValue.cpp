/*
 * Converts one engine value, held as text, a 64-bit integer or a double, into the form a column's
 * type needs, and picks the type a result column is sent with. Decimal, money, date-time and
 * binary conversions go through asText and the typed parsers. wireType prefers a declared type and
 * otherwise uses the column's storage class, sizing integers with integerWidth.
 */
#include "CellValue.h"

#include "Utf16.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace simserver::cell {

std::string asText(const Present &value)
{
    if (const auto *text = std::get_if<std::string>(&value))
        return *text;
    if (const auto *integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    char buffer[32];
    // Shortest text that reads back as the same double, so 2.5 gives "2.5".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value)).ptr;
    return std::string(buffer, end);
}

double asFloat(const Present &value)
{
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *integer = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*integer);
    // Text that holds no number gives 0, as strtod does when nothing converts.
    return std::strtod(std::get<std::string>(value).c_str(), nullptr);
}

std::int64_t asInteger(const Present &value)
{
    if (const auto *integer = std::get_if<std::int64_t>(&value))
        return *integer;
    // A double truncates toward zero, so 2.9 gives 2. Text stops at its first non-digit, so
    // "12abc" gives 12.
    if (const auto *number = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*number);
    return std::strtoll(std::get<std::string>(value).c_str(), nullptr, 10);
}

std::uint64_t asUnsigned(const Present &value)
{
    // Text is parsed as unsigned so values beyond int64 keep their value. Numbers go through
    // asInteger, so -1 becomes 2^64 - 1.
    if (const auto *text = std::get_if<std::string>(&value))
        return std::strtoull(text->c_str(), nullptr, 10);
    return static_cast<std::uint64_t>(asInteger(value));
}

std::optional<typed::ScaledDecimal> asDecimal(const Present &value, int precision, int scale)
{
    return typed::scaledDecimal(asText(value), precision, scale);
}

std::optional<std::int64_t> asMoney(const Present &value)
{
    const auto scaled = typed::scaledDecimal(asText(value), 38, 4);
    // The range is that of a 64-bit integer, the lowest value included.
    const auto largest = (unsigned __int128)(std::numeric_limits<std::int64_t>::max());
    // With scale 4, "1.5" has magnitude 15000. A negative magnitude may exceed int64 max by one,
    // reaching the lowest int64.
    if (!scaled || scaled->magnitude > largest + (scaled->negative ? 1 : 0))
        return std::nullopt;
    const auto magnitude = static_cast<std::uint64_t>(scaled->magnitude);
    // Negates on the unsigned value, so magnitude 1 negative gives -1 and magnitude 2^63 gives the
    // lowest int64 with no signed overflow.
    return static_cast<std::int64_t>(scaled->negative ? ~magnitude + 1 : magnitude);
}

std::optional<typed::DateTimeParts> asDateTime(const Present &value, const SqlType &type)
{
    const auto parts = typed::parseDateTime(asText(value));
    if (!parts)
        return std::nullopt;
    return typed::roundFor(*parts, type);
}

std::string asBytes(const Present &value)
{
    const std::string text = asText(value);
    if (auto bytes = typed::parseHex(text))
        return *bytes;
    return text;
}

std::string toCp1252(std::string_view utf8)
{
    // Indexed by the output byte minus 0x80; a zero entry never matches because of the unit != 0
    // test.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    for (char16_t unit : utf16::fromUtf8(utf8)) {
        // These code units are written as the same single byte.
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            out += char(unit);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (high[i] == unit && unit != 0)
                mapped = char(0x80 + i);
        out += mapped;
    }
    return out;
}

int integerWidth(const ResultSet &result, std::size_t column)
{
    for (const std::vector<Value> &row : result.rows) {
        if (!row[column])
            continue;
        const std::int64_t value = asInteger(*row[column]);
        // One value outside int32, such as 3000000000, makes the whole column 8 wide. NULL cells
        // are skipped, so an all-NULL column stays 4.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return 8;
    }
    return 4;
}

SqlType wireType(const ResultSet &result, std::size_t column, TypeKind textType)
{
    const Column &declared = result.columns[column];
    if (!declared.declared.empty())
        if (const std::optional<SqlType> type = parseSqlType(declared.declared))
            return *type;
    SqlType type;
    switch (declared.type) {
    case ColumnType::Integer:
        type.kind = integerWidth(result, column) == 4 ? TypeKind::Int : TypeKind::BigInt;
        return type;
    case ColumnType::Float:
        type.kind = TypeKind::Float;
        return type;
    case ColumnType::Text:
        break;
    }
    type.kind = textType;
    return type; // length 0: the dialect sizes it from the values
}

} // namespace simserver::cell
