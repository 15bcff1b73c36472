/*
 * Decodes the client's prelogin, login and request packets and writes the reply token streams for
 * a simulated server speaking TDS 7. For result sets, planColumn maps each engine column onto a
 * wire type and fixes its size and whether it uses PLP chunks. writeResultTokens then emits the
 * column metadata from those plans, followed by one ROW token per row, whose cells writeCell
 * encodes against the same plans. A login reply chains environment changes, a login ack and a DONE
 * token, while errors and notices share one message writer chosen by severity. The helpers share
 * the token and type codes and the fixed collation bytes.
 */
#include "Tds7Dialect.h"

#include "CellValue.h"
#include "DoneStatus.h"
#include "Utf16.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

namespace simserver {

namespace {
// Tokens with a length field (ENVCHANGE, LOGINACK, ERROR, INFO) are framed with openToken and
// closeToken; COLMETADATA, ROW and DONE are written directly.
constexpr std::uint8_t tokenColMetadata = 0x81;
constexpr std::uint8_t tokenError = 0xAA;
constexpr std::uint8_t tokenInfo = 0xAB;
constexpr std::uint8_t tokenLoginAck = 0xAD;
constexpr std::uint8_t tokenRow = 0xD1;
constexpr std::uint8_t tokenEnvChange = 0xE3;
constexpr std::uint8_t tokenDone = 0xFD;

// Subtypes of ENVCHANGE used by loginAccepted and writeDatabaseChange.
constexpr std::uint8_t envDatabase = 1;
constexpr std::uint8_t envPacketSize = 4;
constexpr std::uint8_t envCollation = 7;

constexpr std::uint8_t typeIntN = 0x26;
constexpr std::uint8_t typeFloatN = 0x6D;
constexpr std::uint8_t typeNVarChar = 0xE7;

// Byte ceiling of a non-PLP character or binary column: planColumn halves it to 4000 characters
// for undeclared text columns and caps maxBytes at it.
constexpr std::uint16_t nvarcharMaxBytes = 8000;
// planColumn stores this in maxBytes, so writeTypeInfo writes it as the declared length unchanged.
constexpr std::uint16_t plpMarker = 0xFFFF; // a (max) type
// Leads every non-null PLP value, whose data then follows as length-prefixed chunks ended by a
// zero-length chunk.
constexpr std::uint64_t plpUnknownLength = 0xFFFFFFFFFFFFFFFEull;
constexpr std::uint64_t plpNull = 0xFFFFFFFFFFFFFFFFull;

// Latin1_General_CI_AS: LCID 0x0409, case-insensitive, accent-sensitive.
constexpr std::uint8_t collation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

// Reported as the server name in every ERROR and INFO token.
const char *serverName = "SIMSERVER";

// Writes code units with no length prefix; each caller writes the count first.
void writeUtf16(ByteWriter &out, const std::u16string &text)
{
    for (char16_t unit : text)
        out.u16(unit);
}

// B_VARCHAR: a length in characters (one byte), then UTF-16.
void writeBVarChar(ByteWriter &out, std::string_view utf8)
{
    std::u16string text = utf16::fromUtf8(utf8);
    // The count must fit its single byte, so 300 units go out as 255.
    if (text.size() > 255)
        text.resize(255);
    out.u8(static_cast<std::uint8_t>(text.size()));
    writeUtf16(out, text);
}

// US_VARCHAR: a two-byte count of UTF-16 units, then the units, cut at 65535 so the count fits.
void writeUsVarChar(ByteWriter &out, std::string_view utf8)
{
    std::u16string text = utf16::fromUtf8(utf8);
    if (text.size() > 0xFFFF)
        text.resize(0xFFFF);
    out.u16(static_cast<std::uint16_t>(text.size()));
    writeUtf16(out, text);
}

// Every DONE token reports the select command; the count is cast to unsigned, so a negative count
// goes out as its two's-complement bits.
void writeDoneToken(ByteWriter &out, std::uint16_t status, std::int64_t count)
{
    out.u8(tokenDone);
    out.u16(status);
    out.u16(done::selectCommand);
    out.u64(static_cast<std::uint64_t>(count));
}

void writeEnvChange(ByteWriter &out, std::uint8_t type, std::string_view newValue, std::string_view oldValue)
{
    // Everything written between openToken and closeToken forms the token body; closeToken needs
    // the mark that openToken returned.
    const std::size_t mark = out.openToken(tokenEnvChange);
    out.u8(type);
    writeBVarChar(out, newValue);
    writeBVarChar(out, oldValue);
    out.closeToken(mark);
}

void writeMessageToken(ByteWriter &out, const ServerError &error)
{
    // Severity above 10 gives an ERROR token; 10 or below gives an INFO token.
    const std::size_t mark = out.openToken(error.severity > 10 ? tokenError : tokenInfo);
    // Number, state and severity are narrowed to the widths of their fields, so state and severity
    // keep only their low byte.
    out.u32(static_cast<std::uint32_t>(error.number));
    out.u8(static_cast<std::uint8_t>(error.state));
    out.u8(static_cast<std::uint8_t>(error.severity));
    writeUsVarChar(out, error.message);
    // The server name is followed by an empty B_VARCHAR and a fixed 32-bit value of 1.
    writeBVarChar(out, serverName);
    writeBVarChar(out, "");
    out.u32(1);
    out.closeToken(mark);
}

constexpr std::uint8_t typeGuid = 0x24;
constexpr std::uint8_t typeDateN = 0x28;
constexpr std::uint8_t typeTimeN = 0x29;
constexpr std::uint8_t typeDateTime2N = 0x2A;
constexpr std::uint8_t typeDateTimeOffsetN = 0x2B;
constexpr std::uint8_t typeVariant = 0x62;
constexpr std::uint8_t typeBitN = 0x68;
constexpr std::uint8_t typeDecimalN = 0x6A;
constexpr std::uint8_t typeNumericN = 0x6C;
constexpr std::uint8_t typeMoneyN = 0x6E;
constexpr std::uint8_t typeDateTimeN = 0x6F;
constexpr std::uint8_t typeBigVarBinary = 0xA5;
constexpr std::uint8_t typeBigVarChar = 0xA7;
constexpr std::uint8_t typeBigBinary = 0xAD;
constexpr std::uint8_t typeBigChar = 0xAF;
constexpr std::uint8_t typeNChar = 0xEF;
// Fixed types, as they appear inside a sql_variant.
constexpr std::uint8_t typeInt4 = 0x38;
constexpr std::uint8_t typeInt8 = 0x7F;
constexpr std::uint8_t typeFloat8 = 0x3E;

// The maximum length declared in the type info of every sql_variant column.
constexpr std::uint32_t variantMaxBytes = 8016;
// A 20000-byte PLP value goes out as chunks of 8000, 8000 and 4000 bytes, then a zero-length
// terminator.
constexpr std::size_t plpChunk = 8000;

// Bytes of a numeric's magnitude for its precision.
int numericBytes(int precision) { return precision <= 9 ? 4 : precision <= 19 ? 8 : precision <= 28 ? 12 : 16; }

// Bytes of a time value at a scale: scales up to 2 take 3 bytes, 3 and 4 take 4, and higher scales
// take 5.
int timeBytes(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

// What a column goes out as: SQL Server's own type for what the engine declared.
struct WireColumn {
    // The mapped type; planColumn may fill in its length and max flag for undeclared text columns.
    SqlType type;
    bool plp = false;       // (max) types: PLP chunks
    bool unicode = false;   // UTF-16 on the wire
    // Declared byte length in type info, also the limit for truncating and padding non-PLP values;
    // stays 0 for columns that are neither character nor binary.
    std::uint16_t maxBytes = 0;
};

// Replaces engine kinds that have no wire type of their own with wider ones: unsigned small int
// becomes int, unsigned int becomes bigint and unsigned bigint a 20-digit numeric, so no value
// loses range. The big date and time kinds become scale-6 time types, and the legacy text and
// image kinds become (max) columns.
SqlType msSqlType(SqlType type)
{
    switch (type.kind) {
    case TypeKind::UnsignedSmallInt:
        type.kind = TypeKind::Int;
        break;
    case TypeKind::UnsignedInt:
        type.kind = TypeKind::BigInt;
        break;
    case TypeKind::UnsignedBigInt:
        type = SqlType{TypeKind::Numeric, 0, false, 20, 0};
        break;
    case TypeKind::BigDateTime:
        type = SqlType{TypeKind::DateTime2, 0, false, 0, 6};
        break;
    case TypeKind::BigTime:
        type = SqlType{TypeKind::Time, 0, false, 0, 6};
        break;
    case TypeKind::Text:
        type = SqlType{TypeKind::VarChar, 0, true, 0, 0};
        break;
    case TypeKind::NText:
    case TypeKind::UniText:
        type = SqlType{TypeKind::NVarChar, 0, true, 0, 0};
        break;
    case TypeKind::Image:
        type = SqlType{TypeKind::VarBinary, 0, true, 0, 0};
        break;
    default:
        break;
    }
    return type;
}

// Binary values go out raw, non-Unicode text in code page 1252, and Unicode text as UTF-16 with
// the low byte first, so U+00E9 becomes E9 00. planColumn measures values with it, so sizing
// matches what writeCell sends.
std::string wireBytes(const cell::Present &value, const WireColumn &column)
{
    if (column.type.isBinary())
        return cell::asBytes(value);
    const std::string text = cell::asText(value);
    if (!column.unicode)
        return cell::toCp1252(text);
    const std::u16string units = utf16::fromUtf8(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

WireColumn planColumn(const ResultSet &result, std::size_t c)
{
    WireColumn column;
    column.type = msSqlType(cell::wireType(result, c, TypeKind::NVarChar));
    SqlType &type = column.type;
    // unicode is set before the sizing loop below, because wireBytes needs it to measure the same
    // bytes writeCell will send.
    column.unicode = type.isUnicode();
    if (type.isCharacter() || type.isBinary()) {
        const int unitBytes = column.unicode ? 2 : 1;
        // One oversized non-null value turns the whole column into a (max) column: in a Unicode
        // column, a 4001-character string is 8002 bytes, which is over 8000, so max is set.
        if (type.length == 0 && !type.max) {
            // An undeclared text column: nvarchar(4000) unless a value needs more.
            type.length = nvarcharMaxBytes / 2;
            for (const std::vector<Value> &row : result.rows)
                if (row[c] && wireBytes(*row[c], column).size() > nvarcharMaxBytes)
                    type.max = true;
        }
        column.plp = type.max;
        // Length times unit width, capped at 8000: nchar(10) gives 20, and nvarchar(5000) gives
        // 10000, which is cut to 8000.
        column.maxBytes = type.max ? plpMarker : static_cast<std::uint16_t>(std::min(type.length * unitBytes, 8000));
    }
    return column;
}

// Every column is declared nullable, so fixed-size kinds are written as their nullable variants
// plus a byte width. Character types also carry the collation, time kinds carry only their scale,
// and date carries nothing.
void writeTypeInfo(ByteWriter &out, const WireColumn &column)
{
    const SqlType &type = column.type;
    const auto collate = [&out] { out.raw(std::string_view(reinterpret_cast<const char *>(collation), sizeof collation)); };
    switch (type.kind) {
    case TypeKind::TinyInt:
        out.u8(typeIntN);
        out.u8(1);
        return;
    case TypeKind::SmallInt:
        out.u8(typeIntN);
        out.u8(2);
        return;
    case TypeKind::Int:
        out.u8(typeIntN);
        out.u8(4);
        return;
    case TypeKind::BigInt:
        out.u8(typeIntN);
        out.u8(8);
        return;
    case TypeKind::Bit:
        out.u8(typeBitN);
        out.u8(1);
        return;
    case TypeKind::Numeric:
    case TypeKind::Decimal:
        out.u8(type.kind == TypeKind::Numeric ? typeNumericN : typeDecimalN);
        // Length is a sign byte plus the magnitude, so precision 10 gives 1 + 8 = 9.
        out.u8(static_cast<std::uint8_t>(1 + numericBytes(type.precision)));
        out.u8(static_cast<std::uint8_t>(type.precision));
        out.u8(static_cast<std::uint8_t>(type.scale));
        return;
    case TypeKind::Money:
    case TypeKind::SmallMoney:
        out.u8(typeMoneyN);
        out.u8(type.kind == TypeKind::Money ? 8 : 4);
        return;
    case TypeKind::Real:
    case TypeKind::Float:
        out.u8(typeFloatN);
        out.u8(type.kind == TypeKind::Float ? 8 : 4);
        return;
    case TypeKind::DateTime:
    case TypeKind::SmallDateTime:
        out.u8(typeDateTimeN);
        out.u8(type.kind == TypeKind::DateTime ? 8 : 4);
        return;
    case TypeKind::Date:
        out.u8(typeDateN);
        return;
    case TypeKind::Time:
    case TypeKind::DateTime2:
    case TypeKind::DateTimeOffset:
        out.u8(type.kind == TypeKind::Time ? typeTimeN : type.kind == TypeKind::DateTime2 ? typeDateTime2N : typeDateTimeOffsetN);
        out.u8(static_cast<std::uint8_t>(type.scale));
        return;
    case TypeKind::UniqueIdentifier:
        out.u8(typeGuid);
        out.u8(16);
        return;
    case TypeKind::Char:
    case TypeKind::VarChar:
    case TypeKind::NChar:
    case TypeKind::NVarChar:
        out.u8(type.kind == TypeKind::Char ? typeBigChar : type.kind == TypeKind::VarChar ? typeBigVarChar
               : type.kind == TypeKind::NChar ? typeNChar : typeNVarChar);
        out.u16(column.maxBytes);
        collate();
        return;
    case TypeKind::Binary:
    case TypeKind::VarBinary:
        out.u8(type.kind == TypeKind::Binary ? typeBigBinary : typeBigVarBinary);
        out.u16(column.maxBytes);
        return;
    case TypeKind::SqlVariant:
        out.u8(typeVariant);
        out.u32(variantMaxBytes);
        return;
    default: // mapped away by msSqlType
        return;
    }
}

// ticks carry seven fractional digits, and each scale step below 7 divides by 10: at scale 3,
// 12345678 becomes 1234. The result is then written low byte first in timeBytes(scale) bytes.
void writeTime(ByteWriter &out, std::int64_t ticks, int scale)
{
    std::uint64_t units = static_cast<std::uint64_t>(ticks);
    for (int i = scale; i < 7; ++i)
        units /= 10;
    for (int i = 0; i < timeBytes(scale); ++i)
        out.u8(static_cast<std::uint8_t>(units >> (8 * i)));
}

// Low three bytes of the day count, least significant first; the callers pass the day count from
// cell::asDateTime unchanged.
void writeDate(ByteWriter &out, std::int64_t days)
{
    for (int i = 0; i < 3; ++i)
        out.u8(static_cast<std::uint8_t>(days >> (8 * i)));
}

// Low byte first, keeping only the low `bytes` bytes of the magnitude; unsigned __int128 is a GCC
// and Clang extension.
void writeMagnitude(ByteWriter &out, unsigned __int128 magnitude, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.u8(static_cast<std::uint8_t>(magnitude >> (8 * i)));
}

// A sql_variant holds the value with its own type: int, bigint, float or nvarchar here.
void writeVariant(ByteWriter &out, const cell::Present &value)
{
    // The length counts the type byte, a property-count byte and the value: 6 for int4 and 10 for
    // int8. So 3000000000, which is beyond INT32_MAX, goes out as int8.
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        const bool small = *integer >= INT32_MIN && *integer <= INT32_MAX;
        out.u32(small ? 6 : 10);
        out.u8(small ? typeInt4 : typeInt8);
        // Fixed types carry no property bytes.
        out.u8(0);
        if (small)
            out.u32(static_cast<std::uint32_t>(*integer));
        else
            out.u64(static_cast<std::uint64_t>(*integer));
        return;
    }
    if (const auto *number = std::get_if<double>(&value)) {
        out.u32(10);
        out.u8(typeFloat8);
        out.u8(0);
        out.f64(*number);
        return;
    }
    // Any other alternative is read as a string; std::get throws std::bad_variant_access if it is
    // not one.
    std::u16string text = utf16::fromUtf8(std::get<std::string>(value));
    if (text.size() > 4000)
        text.resize(4000);
    const auto bytes = static_cast<std::uint16_t>(text.size() * 2);
    // Text is capped at 4000 units so its bytes fit the 16-bit field. The 7 property bytes are 5
    // of collation and 2 of maximum length, so "hi" (4 bytes) gives a total of 13.
    out.u32(2u + 7u + bytes);
    out.u8(typeNVarChar);
    out.u8(7);
    out.raw(std::string_view(reinterpret_cast<const char *>(collation), sizeof collation));
    // The declared maximum is never below 2, even for an empty string.
    out.u16(static_cast<std::uint16_t>(std::max<int>(bytes, 2)));
    writeUtf16(out, text);
}

// The null marker matches the width of the column's length prefix: all ones in 64 bits for PLP,
// 0xFFFF for the 16-bit lengths of character and binary types, a zero 32-bit length for
// sql_variant, and a zero length byte otherwise.
void writeNull(ByteWriter &out, const WireColumn &column)
{
    if (column.plp)
        out.u64(plpNull);
    else if (column.type.isCharacter() || column.type.isBinary())
        out.u16(0xFFFF);
    else if (column.type.kind == TypeKind::SqlVariant)
        out.u32(0);
    else
        out.u8(0);
}

// Writes one value in exactly the shape writeTypeInfo declared for the column; when a conversion
// (decimal, money, date and time, GUID) yields nothing, the cell is sent as null instead.
void writeCell(ByteWriter &out, const WireColumn &column, const Value &cellValue)
{
    if (!cellValue)
        return writeNull(out, column);
    const cell::Present &value = *cellValue;
    const SqlType &type = column.type;
    switch (type.kind) {
    case TypeKind::TinyInt:
    case TypeKind::SmallInt:
    case TypeKind::Int:
    case TypeKind::BigInt: {
        // Little-endian, keeping only `width` bytes, so 300 (0x12C) in a tinyint column goes out
        // as 0x2C.
        const int width = type.kind == TypeKind::TinyInt ? 1 : type.kind == TypeKind::SmallInt ? 2 : type.kind == TypeKind::Int ? 4 : 8;
        const auto integer = static_cast<std::uint64_t>(cell::asInteger(value));
        out.u8(static_cast<std::uint8_t>(width));
        for (int i = 0; i < width; ++i)
            out.u8(static_cast<std::uint8_t>(integer >> (8 * i)));
        return;
    }
    case TypeKind::Bit:
        out.u8(1);
        // Any nonzero number is sent as 1.
        out.u8(cell::asFloat(value) != 0 ? 1 : 0);
        return;
    case TypeKind::Numeric:
    case TypeKind::Decimal: {
        const auto decimal = cell::asDecimal(value, type.precision, type.scale);
        if (!decimal)
            return writeNull(out, column);
        const int bytes = numericBytes(type.precision);
        out.u8(static_cast<std::uint8_t>(1 + bytes));
        // Sign byte: 1 for zero or positive, 0 for negative.
        out.u8(decimal->negative ? 0 : 1);
        writeMagnitude(out, decimal->magnitude, bytes);
        return;
    }
    case TypeKind::Money:
    case TypeKind::SmallMoney: {
        const auto money = cell::asMoney(value);
        if (!money)
            return writeNull(out, column);
        if (type.kind == TypeKind::SmallMoney) {
            out.u8(4);
            out.u32(static_cast<std::uint32_t>(*money));
        } else {
            out.u8(8);
            // Money is written as its high 32 bits, then its low 32 bits, so 0x0000000100000002
            // gives u32 1, then u32 2.
            out.u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*money) >> 32));
            out.u32(static_cast<std::uint32_t>(*money));
        }
        return;
    }
    case TypeKind::Real:
        out.u8(4);
        // The value is narrowed to float and sent as that float's bit pattern.
        out.u32(std::bit_cast<std::uint32_t>(static_cast<float>(cell::asFloat(value))));
        return;
    case TypeKind::Float:
        out.u8(8);
        out.f64(cell::asFloat(value));
        return;
    case TypeKind::DateTime:
    case TypeKind::SmallDateTime:
    case TypeKind::Date:
    case TypeKind::Time:
    case TypeKind::DateTime2:
    case TypeKind::DateTimeOffset: {
        auto parts = cell::asDateTime(value, type);
        if (!parts)
            return writeNull(out, column);
        // Only datetime and smalldatetime count days from typed::days1900; the other kinds write
        // parts->days as given.
        const std::int64_t days1900 = parts->days - typed::days1900;
        switch (type.kind) {
        case TypeKind::DateTime:
            out.u8(8);
            out.u32(static_cast<std::uint32_t>(days1900));
            // Time of day in units of 1/300 second, rounded to the nearest by adding half a second
            // of ticks before the division, so half a second gives 150.
            out.u32(static_cast<std::uint32_t>((parts->ticks * 300 + typed::ticksPerSecond / 2) / typed::ticksPerSecond));
            return;
        case TypeKind::SmallDateTime:
            out.u8(4);
            out.u16(static_cast<std::uint16_t>(days1900));
            // Whole minutes since midnight; the seconds are dropped, not rounded.
            out.u16(static_cast<std::uint16_t>(parts->ticks / (60 * typed::ticksPerSecond)));
            return;
        case TypeKind::Date:
            out.u8(3);
            writeDate(out, parts->days);
            return;
        case TypeKind::Time:
            out.u8(static_cast<std::uint8_t>(timeBytes(type.scale)));
            writeTime(out, parts->ticks, type.scale);
            return;
        case TypeKind::DateTime2:
            out.u8(static_cast<std::uint8_t>(timeBytes(type.scale) + 3));
            writeTime(out, parts->ticks, type.scale);
            writeDate(out, parts->days);
            return;
        default: {
            // The time and date go out in UTC, with the offset beside them.
            std::int64_t utc = parts->days * typed::ticksPerDay + parts->ticks - std::int64_t(parts->offsetMinutes) * 60 * typed::ticksPerSecond;
            out.u8(static_cast<std::uint8_t>(timeBytes(type.scale) + 5));
            writeTime(out, utc % typed::ticksPerDay, type.scale);
            writeDate(out, utc / typed::ticksPerDay);
            // The offset goes out as a signed 16-bit minute count.
            out.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(parts->offsetMinutes)));
            return;
        }
        }
    }
    case TypeKind::UniqueIdentifier: {
        const auto bytes = typed::parseGuid(cell::asText(value));
        if (!bytes)
            return writeNull(out, column);
        // The first three groups are little-endian numbers.
        const std::uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        // String bytes 00 11 22 33 at the start therefore go out as 33 22 11 00.
        out.u8(16);
        for (std::uint8_t at : order)
            out.u8((*bytes)[at]);
        return;
    }
    case TypeKind::SqlVariant:
        return writeVariant(out, value);
    default:
        break;
    }
    // Character and binary.
    std::string bytes = wireBytes(value, column);
    if (column.plp) {
        // The total is left unknown; an empty value writes only the zero terminator.
        out.u64(plpUnknownLength);
        for (std::size_t at = 0; at < bytes.size(); at += plpChunk) {
            const std::string_view chunk = std::string_view(bytes).substr(at, plpChunk);
            out.u32(static_cast<std::uint32_t>(chunk.size()));
            out.raw(chunk);
        }
        out.u32(0);
        return;
    }
    if (bytes.size() > column.maxBytes)
        bytes.resize(column.maxBytes & ~std::size_t(column.unicode ? 1 : 0));
    // Fixed-length kinds are filled up to maxBytes: zeros for binary, UTF-16 spaces for Unicode
    // and spaces otherwise, so "ab" in nchar(4) grows from 4 to 8 bytes.
    if (type.isPadded() && bytes.size() < column.maxBytes) {
        if (type.isBinary())
            bytes.append(column.maxBytes - bytes.size(), '\0');
        else if (column.unicode)
            for (std::size_t i = bytes.size(); i + 1 < column.maxBytes; i += 2)
                bytes += std::string(" \0", 2);
        else
            bytes.append(column.maxBytes - bytes.size(), ' ');
    }
    out.u16(static_cast<std::uint16_t>(bytes.size()));
    out.raw(bytes);
}

void writeResultTokens(ByteWriter &out, const ResultSet &result)
{
    // Each column is planned once and the plan is reused for every row, so the row data always
    // matches the metadata.
    std::vector<WireColumn> columns;
    columns.reserve(result.columns.size());
    out.u8(tokenColMetadata);
    out.u16(static_cast<std::uint16_t>(result.columns.size()));
    for (std::size_t c = 0; c < result.columns.size(); ++c) {
        columns.push_back(planColumn(result, c));
        out.u32(0);      // user type
        out.u16(0x0001); // nullable
        writeTypeInfo(out, columns.back());
        writeBVarChar(out, result.columns[c].name);
    }
    // Cells are written in column order; every row must hold at least as many values as there are
    // columns.
    for (const std::vector<Value> &row : result.rows) {
        out.u8(tokenRow);
        for (std::size_t c = 0; c < result.columns.size(); ++c)
            writeCell(out, columns[c], row[c]);
    }
}
} // namespace

// Walks the 5-byte entries up to 0xFF. The first 0x01 entry with a nonzero length and an offset
// inside the payload gives the byte at that offset; without one the result is encryptOff.
std::uint8_t Tds7Dialect::requestedEncryption(const Bytes &p)
{
    // Option table: token, big-endian offset and length, ended by 0xFF.
    for (std::size_t at = 0; at + 5 <= p.size() && p[at] != 0xFF; at += 5) {
        const std::size_t offset = (p[at + 1] << 8) | p[at + 2];
        const std::size_t length = (p[at + 3] << 8) | p[at + 4];
        if (p[at] == 0x01 && length >= 1 && offset < p.size())
            return p[offset];
    }
    return encryptOff;
}

Bytes Tds7Dialect::preloginReply(std::uint8_t encryption)
{
    // Option table (token, big-endian offset and length), 0xFF, then the option data.
    struct Option {
        std::uint8_t token;
        Bytes data;
    };
    const Option options[] = {
        {0x00, {16, 0, 0x03, 0xE8, 0, 0}}, // version 16.0.1000, sub-build 0
        {0x01, {encryption}},
        {0x02, {0x00}},                    // instance: accepted
        {0x03, {0, 0, 0, 0}},              // thread id
        {0x04, {0x00}},                    // no MARS
    };
    ByteWriter out;
    // Data starts after the table: 5 entries of 5 bytes plus the terminator gives offset 26. The
    // version then covers 26 to 31, encryption sits at 32, instance at 33, thread id at 34 to 37
    // and MARS at 38, for 39 bytes in total.
    std::uint16_t offset = sizeof options / sizeof options[0] * 5 + 1;
    for (const Option &option : options) {
        out.u8(option.token);
        out.u16be(offset);
        out.u16be(static_cast<std::uint16_t>(option.data.size()));
        offset += static_cast<std::uint16_t>(option.data.size());
    }
    out.u8(0xFF);
    for (const Option &option : options)
        out.raw(option.data);
    return out.bytes();
}

std::optional<LoginRequest> Tds7Dialect::parseLogin(const Message &message) const
{
    const Bytes &p = message.payload;
    // The fixed part read below must lie inside the payload, so anything shorter than 94 bytes, or
    // any other packet type, is refused.
    if (message.type != packet::login7 || p.size() < 94)
        return std::nullopt;
    const auto u16At = [&p](std::size_t at) { return static_cast<std::size_t>(p[at] | (p[at + 1] << 8)); };
    // Offsets and lengths (in characters) of the variable part; each must lie inside the record.
    const auto field = [&](std::size_t at) -> std::optional<std::pair<std::size_t, std::size_t>> {
        const std::size_t offset = u16At(at);
        const std::size_t chars = u16At(at + 2);
        if (offset + chars * 2 > p.size())
            return std::nullopt;
        return std::pair{offset, chars};
    };
    const auto user = field(40);
    const auto password = field(44);
    const auto database = field(68);
    if (!user || !password || !database)
        return std::nullopt;

    LoginRequest login;
    // A little-endian 32-bit value in bytes 8 to 11.
    login.packetSize = p[8] | (p[9] << 8) | (p[10] << 16) | (static_cast<std::size_t>(p[11]) << 24);
    login.user = utf16::decodeLittleEndian(p.data() + user->first, user->second);
    login.database = utf16::decodeLittleEndian(p.data() + database->first, database->second);
    // The password's bytes are nibble-swapped and XORed with 0xA5.
    Bytes clear(password->second * 2);
    for (std::size_t i = 0; i < clear.size(); ++i) {
        const std::uint8_t b = p[password->first + i] ^ 0xA5;
        clear[i] = static_cast<std::uint8_t>((b << 4) | (b >> 4));
    }
    login.password = utf16::decodeLittleEndian(clear.data(), password->second);
    // Trailing NUL units are dropped from the password.
    while (!login.password.empty() && login.password.back() == '\0')
        login.password.pop_back();
    return login;
}

Bytes Tds7Dialect::loginAccepted(const std::string &database, std::size_t packetSize) const
{
    ByteWriter out;
    // The database change reports "master" as the old value; a collation change with an empty old
    // value follows.
    writeEnvChange(out, envDatabase, database, "master");

    std::size_t mark = out.openToken(tokenEnvChange);
    out.u8(envCollation);
    out.u8(sizeof collation);
    out.raw(std::string_view(reinterpret_cast<const char *>(collation), sizeof collation));
    out.u8(0);
    out.closeToken(mark);

    mark = out.openToken(tokenLoginAck);
    out.u8(1);              // interface: SQL
    out.u32be(0x74000004);  // TDS 7.4
    // The persona decides the product name and the four version bytes in the ack.
    if (persona_ == Persona::Ase) {
        writeBVarChar(out, "Adaptive Server Enterprise");
        out.raw(Bytes{16, 0, 0, 0});
    } else {
        writeBVarChar(out, "Microsoft SQL Server");
        out.raw(Bytes{16, 0, 0x03, 0xE8});
    }
    out.closeToken(mark);

    // The packet size the client asked for is echoed back, with "4096" as the old value; DONE
    // closes the reply.
    writeEnvChange(out, envPacketSize, std::to_string(packetSize), "4096");
    writeDoneToken(out, 0, 0);
    return out.bytes();
}

Bytes Tds7Dialect::loginRejected(const std::string &user) const
{
    ByteWriter out;
    // A single ERROR token is followed by a DONE that carries the error status.
    writeMessageToken(out, ServerError{18456, 14, 1, "Login failed for user '" + user + "'."});
    writeDoneToken(out, done::error, 0);
    return out.bytes();
}

ClientRequest Tds7Dialect::parseRequest(const Message &message) const
{
    ClientRequest request;
    switch (message.type) {
    case packet::sqlBatch: {
        // The batch follows ALL_HEADERS, whose first four bytes give its total length.
        const Bytes &p = message.payload;
        std::size_t start = 0;
        // A header length under 4 or beyond the payload is ignored, and the whole payload is then
        // decoded as text.
        if (p.size() >= 4) {
            const std::size_t headers = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::size_t>(p[3]) << 24);
            if (headers >= 4 && headers <= p.size())
                start = headers;
        }
        request.kind = ClientRequest::Kind::Batch;
        // An odd trailing byte is dropped by the division.
        request.text = utf16::decodeLittleEndian(p.data() + start, (p.size() - start) / 2);
        break;
    }
    case packet::transactionManager:
        // Transaction manager requests carry no text; other unsupported kinds return an error in
        // request.error instead.
        request.kind = ClientRequest::Kind::Housekeeping;
        break;
    case packet::rpc:
        request.error = ServerError{2812, 16, 62, "Remote procedure calls are not supported by this server."};
        break;
    default:
        request.error = ServerError{4016, 16, 1, "This request type is not supported by this server."};
        break;
    }
    return request;
}

void Tds7Dialect::writeDatabaseChange(ByteWriter &out, const std::string &database, const std::string &previous) const
{
    writeEnvChange(out, envDatabase, database, previous);
}

void Tds7Dialect::writeMessage(ByteWriter &out, const ServerError &error) const { writeMessageToken(out, error); }

void Tds7Dialect::writeResult(ByteWriter &out, const ResultSet &result) const { writeResultTokens(out, result); }

void Tds7Dialect::writeDone(ByteWriter &out, std::uint16_t status, std::int64_t count) const
{
    writeDoneToken(out, status, count);
}

} // namespace simserver
