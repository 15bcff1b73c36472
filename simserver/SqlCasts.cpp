/*
 * Implements sim_cast, an SQLite scalar function that converts its first argument to the type
 * named by the text of its second. simCast parses the type text and passes NULL through unchanged.
 * It then dispatches by type category to castInteger, castDecimal, castDateTime, castText or
 * castBinary, and handles bit, real, float, uniqueidentifier and the remaining kinds inline. Each
 * path either sets one result (integer, double, text or blob) or reports through fail, which puts
 * the message number before the message text. SQL calling sim_cast on a connection only resolves
 * after registerAll has run on that connection.
 */
#include "SqlCasts.h"

#include "SqlType.h"
#include "TypedValue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace simserver::SqlCasts {

namespace {

// Builds the type name used in messages: the written text up to the first '(' (all of it when
// there is none), with trailing blanks dropped and lowercased, so "DECIMAL (5,2)" gives "decimal".
std::string typeName(const SqlType &type, const std::string &written)
{
    (void)type;
    const auto open = written.find('(');
    std::string name = written.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char &c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

void fail(sqlite3_context *context, int number, const std::string &message)
{
    // SQLite's error result carries only text, so the number and the message travel in one string
    // joined by '|'.
    const std::string text = std::to_string(number) + "|" + message;
    sqlite3_result_error(context, text.c_str(), int(text.size()));
}

void overflow(sqlite3_context *context, const std::string &name)
{
    fail(context, 8115, "Arithmetic overflow error converting expression to data type " + name + ".");
}

std::string valueText(sqlite3_value *value)
{
    // Integers and floats are formatted here; any other storage class is read as text of the
    // value's byte count, so bytes after an embedded NUL are kept.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
        char buffer[32];
        // to_chars without a format gives the shortest text that reads back to the same double
        // (0.1 gives "0.1"); 32 bytes holds the longest such form.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value)).ptr;
        return std::string(buffer, end);
    }
    default:
        return std::string(reinterpret_cast<const char *>(sqlite3_value_text(value)), std::size_t(sqlite3_value_bytes(value)));
    }
}

std::string trimmed(std::string text)
{
    // Only spaces, tabs, CR and LF are stripped, from both ends; text that is all blanks becomes
    // empty.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Cuts UTF-8 text to `characters` characters.
std::string cutCharacters(const std::string &text, int characters)
{
    // A byte is a character start unless it is a UTF-8 continuation byte (10xxxxxx). The text is
    // cut at the start of character number characters+1, so "héllo" with 2 is cut at 'l' and gives
    // "hé". With 0 the first start byte cuts everything; a negative count never matches and keeps
    // the whole text.
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters)
            return text.substr(0, i);
    }
    return text;
}

int characterCount(const std::string &text)
{
    // Counts UTF-8 character start bytes, so "é" (two bytes) counts once.
    int count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

void castInteger(sqlite3_context *context, sqlite3_value *value, const SqlType &type, const std::string &name)
{
    // A value read exactly as int64 stays in exact; a float goes to number and is checked as long
    // double.
    long double number = 0;
    std::int64_t exact = 0;
    bool isExact = false;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        exact = sqlite3_value_int64(value);
        isExact = true;
        break;
    case SQLITE_FLOAT:
        // Truncation goes toward zero: 2.9 becomes 2, -2.9 becomes -2.
        number = std::trunc(static_cast<long double>(sqlite3_value_double(value)));
        break;
    default: {
        const std::string text = trimmed(valueText(value));
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // from_chars takes an optional '-' and digits only, and the whole trimmed text must be
        // used, so "12.5", "+3" and "" all fall through to the unsigned try and then to error 245.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            exact = parsed;
            isExact = true;
            break;
        }
        std::uint64_t unsignedValue = 0;
        const auto [uend, uerror] = std::from_chars(text.data(), text.data() + text.size(), unsignedValue);
        // Text above the int64 maximum is accepted only for UnsignedBigInt. It is returned as
        // digit text because an SQLite integer cannot hold it: "18446744073709551615" comes back
        // as that text. Text beyond uint64 fails the parse and gets error 245.
        if (type.kind == TypeKind::UnsignedBigInt && uerror == std::errc() && uend == text.data() + text.size()) {
            const std::string digits = std::to_string(unsignedValue);
            sqlite3_result_text(context, digits.c_str(), int(digits.size()), SQLITE_TRANSIENT);
            return;
        }
        return fail(context, 245, "Conversion failed when converting the varchar value '" + text + "' to data type " + name + ".");
    }
    }
    // The default branch checks every other integer kind against the signed 64-bit range. All
    // bounds are long double so that both signed and unsigned limits compare in one type.
    long double low = 0, high = 0;
    switch (type.kind) {
    case TypeKind::TinyInt:
        high = 255;
        break;
    case TypeKind::SmallInt:
        low = -32768;
        high = 32767;
        break;
    case TypeKind::Int:
        low = -2147483648.0L;
        high = 2147483647.0L;
        break;
    case TypeKind::UnsignedSmallInt:
        high = 65535;
        break;
    case TypeKind::UnsignedInt:
        high = 4294967295.0L;
        break;
    case TypeKind::UnsignedBigInt:
        high = 18446744073709551615.0L;
        break;
    default:
        low = -9223372036854775808.0L;
        high = 9223372036854775807.0L;
        break;
    }
    const long double checked = isExact ? static_cast<long double>(exact) : number;
    // For example 300 cast to tinyint gives 300 > 255 and error 8115 naming "tinyint"; -1 to any
    // unsigned kind fails against low 0.
    if (checked < low || checked > high)
        return overflow(context, name);
    // A float that passed the range check but lies above the int64 maximum cannot be an SQLite
    // integer, so it is returned as decimal digit text.
    if (!isExact && checked > 9223372036854775807.0L) {
        const std::string digits = std::to_string(static_cast<std::uint64_t>(checked));
        sqlite3_result_text(context, digits.c_str(), int(digits.size()), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_int64(context, isExact ? exact : static_cast<std::int64_t>(checked));
}

void castDecimal(sqlite3_context *context, sqlite3_value *value, const SqlType &type, const std::string &name)
{
    // Every storage class goes through its text form, so integers and floats are checked by the
    // same digit rules as strings.
    const std::string text = trimmed(valueText(value));
    const std::optional<std::string> digits = typed::decimalText(text, type.precision, type.scale);
    if (!digits) {
        // The retry with precision 77 separates two cases. Text that is a number but has too many
        // digits for the precision gets overflow 8115. Text that does not parse at all gets 8114.
        if (typed::decimalText(text, 77, type.scale))
            return overflow(context, name);
        return fail(context, 8114, "Error converting data type varchar to " + name + ".");
    }
    if (type.kind == TypeKind::Money || type.kind == TypeKind::SmallMoney) {
        const auto scaled = typed::scaledDecimal(*digits, 38, 4);
        const unsigned __int128 limit = type.kind == TypeKind::Money ? (unsigned __int128)(std::numeric_limits<std::int64_t>::max())
                                                                     : (unsigned __int128)(std::numeric_limits<std::int32_t>::max());
        // The scaled magnitude is checked against the int64 or int32 maximum. A negative value is
        // allowed one more unit, which matches the two's-complement minimum.
        if (!scaled || scaled->magnitude > limit + (scaled->negative ? 1 : 0))
            return overflow(context, name);
    }
    sqlite3_result_text(context, digits->c_str(), int(digits->size()), SQLITE_TRANSIENT);
}

void castDateTime(sqlite3_context *context, sqlite3_value *value, const SqlType &type, const std::string &name)
{
    const std::string text = trimmed(valueText(value));
    std::optional<typed::DateTimeParts> parts = typed::parseDateTime(text);
    if (!parts)
        return fail(context, 241, "Conversion failed when converting date and/or time from character string.");
    // A datetimeoffset with no offset in the text gets offset 0.
    if (type.kind == TypeKind::DateTimeOffset && !parts->hasOffset) {
        parts->hasOffset = true;
        parts->offsetMinutes = 0;
    }
    // Range checks compare day numbers: datetime rejects days before 1753-01-01, and smalldatetime
    // accepts only days from days1900 to 2079-06-06 inclusive.
    if (type.kind == TypeKind::DateTime && (parts->days < typed::daysFromCivil(1753, 1, 1)))
        return fail(context, 242, "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
    if (type.kind == TypeKind::SmallDateTime
        && (parts->days < typed::days1900 || parts->days > typed::daysFromCivil(2079, 6, 6)))
        return fail(context, 242, "The conversion of a varchar data type to a smalldatetime data type resulted in an out-of-range value.");
    (void)name;
    // roundFor brings the parsed parts to the type's precision before formatting, so the text
    // matches what the type stores.
    const std::string out = typed::formatDateTime(typed::roundFor(*parts, type), type);
    sqlite3_result_text(context, out.c_str(), int(out.size()), SQLITE_TRANSIENT);
}

void castText(sqlite3_context *context, sqlite3_value *value, const SqlType &type)
{
    // Blob bytes are taken as they are, without a text conversion.
    std::string text = sqlite3_value_type(value) == SQLITE_BLOB
                           ? std::string(static_cast<const char *>(sqlite3_value_blob(value)), std::size_t(sqlite3_value_bytes(value)))
                           : valueText(value);
    // Long types keep all their text. The others are cut to length characters, and padded types
    // are filled with spaces to length characters: char(5) from "ab" gives "ab   ", and varchar(2)
    // from "hello" gives "he".
    if (!type.isLong()) {
        text = cutCharacters(text, type.length);
        if (type.isPadded())
            text.append(std::size_t(std::max(0, type.length - characterCount(text))), ' ');
    }
    sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

void castBinary(sqlite3_context *context, sqlite3_value *value, const SqlType &type)
{
    std::string bytes;
    switch (sqlite3_value_type(value)) {
    case SQLITE_BLOB:
        bytes.assign(static_cast<const char *>(sqlite3_value_blob(value)), std::size_t(sqlite3_value_bytes(value)));
        break;
    case SQLITE_INTEGER: {
        // Big-endian, the width of the integer's type: int unless it needs bigint.
        const std::int64_t integer = sqlite3_value_int64(value);
        // An integer becomes its big-endian bytes, 4 bytes when it fits int32 and 8 otherwise: 1
        // gives 00 00 00 01, and 5000000000 takes 8 bytes.
        const int width = integer >= std::numeric_limits<std::int32_t>::min() && integer <= std::numeric_limits<std::int32_t>::max() ? 4 : 8;
        for (int i = width - 1; i >= 0; --i)
            bytes += char((static_cast<std::uint64_t>(integer) >> (8 * i)) & 0xFF);
        break;
    }
    default:
        bytes = valueText(value);
        break;
    }
    // Non-long types are cut to length bytes; padded ones are filled with zero bytes. After the
    // cut the size is at most length, so the padding count cannot underflow.
    if (!type.isLong()) {
        if (bytes.size() > std::size_t(type.length))
            bytes.resize(std::size_t(type.length));
        if (type.isPadded())
            bytes.append(std::size_t(type.length) - bytes.size(), '\0');
    }
    sqlite3_result_blob(context, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
}

void simCast(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *value = arguments[0];
    const std::string written(reinterpret_cast<const char *>(sqlite3_value_text(arguments[1])));
    // The type is checked before the NULL test, so an undefined type fails with 243 even when the
    // value is NULL.
    const std::optional<SqlType> type = parseSqlType(written);
    if (!type)
        return fail(context, 243, "Type " + written + " is not a defined system type.");
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const std::string name = typeName(*type, written);
    if (type->isInteger())
        return castInteger(context, value, *type, name);
    if (type->isExactDecimal())
        return castDecimal(context, value, *type, name);
    if (type->isDateOrTime())
        return castDateTime(context, value, *type, name);
    if (type->isCharacter())
        return castText(context, value, *type);
    if (type->isBinary())
        return castBinary(context, value, *type);
    switch (type->kind) {
    case TypeKind::Bit: {
        // Text accepts true/false only in all-lower or all-upper case; any other text must parse
        // as a number, and the result is 1 unless its digit text is exactly "0". Non-text values
        // give 1 when nonzero as a double.
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
            const std::string text = trimmed(valueText(value));
            if (text == "true" || text == "TRUE" || text == "false" || text == "FALSE")
                return sqlite3_result_int64(context, text[0] == 't' || text[0] == 'T');
            const auto digits = typed::decimalText(text, 77, 0);
            if (!digits)
                return fail(context, 245, "Conversion failed when converting the varchar value '" + text + "' to data type bit.");
            return sqlite3_result_int64(context, *digits != "0");
        }
        return sqlite3_result_int64(context, sqlite3_value_double(value) != 0);
    }
    case TypeKind::Real:
    case TypeKind::Float: {
        double number = 0;
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
            const std::string text = trimmed(valueText(value));
            // The whole trimmed text must parse as a double, or error 8114 follows.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc() || end != text.data() + text.size())
                return fail(context, 8114, "Error converting data type varchar to float.");
        } else {
            number = sqlite3_value_double(value);
        }
        // For real, a magnitude beyond the float maximum overflows. Otherwise the value is rounded
        // to float precision and stored as a double, so 0.1 comes back as 0.100000001490116...
        if (type->kind == TypeKind::Real) {
            if (std::fabs(number) > std::numeric_limits<float>::max())
                return overflow(context, "real");
            number = static_cast<double>(static_cast<float>(number));
        }
        return sqlite3_result_double(context, number);
    }
    case TypeKind::UniqueIdentifier: {
        const std::string text = trimmed(valueText(value));
        const auto bytes = typed::parseGuid(text);
        if (!bytes)
            return fail(context, 8169, "Conversion failed when converting from a character string to uniqueidentifier.");
        // After parseGuid accepts the text, a 38-character form loses its first and last
        // characters, leaving the 36-character form; the result is uppercased.
        std::string upper = text.size() == 38 ? text.substr(1, 36) : text;
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return sqlite3_result_text(context, upper.c_str(), int(upper.size()), SQLITE_TRANSIENT);
    }
    default: // sql_variant keeps what it holds
        return sqlite3_result_value(context, value);
    }
}

} // namespace

void registerAll(sqlite3 *db)
{
    // SQLITE_DETERMINISTIC lets SQLite reuse a result for equal arguments; that holds here because
    // the result depends only on the two arguments.
    if (sqlite3_create_function_v2(db, "sim_cast", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, simCast,
                                   nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot register sim_cast");
}

} // namespace simserver::SqlCasts
