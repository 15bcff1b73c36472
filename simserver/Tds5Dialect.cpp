/*
 * Implements the TDS 5.0 dialect: it reads the login record and client requests from received
 * messages and writes the server's replies as tokens into a ByteWriter. Login takes user, password
 * and packet size from fixed offsets and is answered with environment changes, a login
 * acknowledgement and a done token. For results, each column is planned once by planColumn, which
 * picks a wire type and size from the declared SqlType or, failing that, from the values. The row
 * format is written from those plans, and writeCell reuses them for every row, so planning and
 * writing must agree column by column. Errors go out as EED tokens.
 */
#include "Tds5Dialect.h"

#include "CellValue.h"
#include "DoneStatus.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace simserver {

namespace {
constexpr std::uint8_t tokenLanguage = 0x21;
constexpr std::uint8_t tokenLogout = 0x71;
constexpr std::uint8_t tokenLoginAck = 0xAD;
constexpr std::uint8_t tokenRow = 0xD1;
constexpr std::uint8_t tokenEnvChange = 0xE3;
constexpr std::uint8_t tokenEed = 0xE5;
constexpr std::uint8_t tokenDynamic = 0xE7;
constexpr std::uint8_t tokenRowFormat = 0xEE;
constexpr std::uint8_t tokenDone = 0xFD;
constexpr std::uint8_t tokenDynamic2 = 0x62;

constexpr std::uint8_t envDatabase = 1;
constexpr std::uint8_t envCharset = 3;
constexpr std::uint8_t envPacketSize = 4;

constexpr std::uint8_t typeVarChar = 0x27;
constexpr std::uint8_t typeIntN = 0x26;
constexpr std::uint8_t typeFloatN = 0x6D;
constexpr std::uint8_t typeLongChar = 0xAF;

constexpr std::uint8_t loginSucceeded = 5;
constexpr std::uint8_t loginFailed = 6;
constexpr std::uint8_t columnNullable = 0x20;
constexpr std::size_t varcharMaxBytes = 255;

// Offsets in the login record.
constexpr std::size_t userAt = 31, userLengthAt = 61;
constexpr std::size_t passwordAt = 62, passwordLengthAt = 92;
constexpr std::size_t packetSizeAt = 557, packetSizeLengthAt = 563;

const char *serverName = "SIMSERVER";

// One length byte precedes the text, which is cut to 255 bytes so that length fits; longer names
// and values lose their tail.
void writeShortString(ByteWriter &out, std::string_view text)
{
    const std::string_view cut = text.substr(0, 255);
    out.u8(static_cast<std::uint8_t>(cut.size()));
    out.raw(cut);
}

void writeDoneToken(ByteWriter &out, std::uint16_t status, std::int64_t count)
{
    out.u8(tokenDone);
    out.u16(status);
    out.u16(0); // transaction state
    // The count is clamped to 0..0x7FFFFFFF before the 32-bit write, so a count of -1 goes out as
    // 0.
    out.u32(static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, 0x7FFFFFFF)));
}

void writeEnvChange(ByteWriter &out, std::uint8_t type, std::string_view newValue, std::string_view oldValue)
{
    const std::size_t mark = out.openToken(tokenEnvChange);
    out.u8(type);
    writeShortString(out, newValue);
    writeShortString(out, oldValue);
    out.closeToken(mark);
}

// Fields follow in the token's fixed order: number, state, severity, a short text, the parameter
// flag and the transaction state. Then come the message with a two-byte length (hence the cut to
// 0xFFFF bytes), the server name, an empty short string and a two-byte 1.
void writeEed(ByteWriter &out, const ServerError &error)
{
    const std::size_t mark = out.openToken(tokenEed);
    out.u32(static_cast<std::uint32_t>(error.number));
    out.u8(static_cast<std::uint8_t>(error.state));
    out.u8(static_cast<std::uint8_t>(error.severity));
    writeShortString(out, "ZZZZZ");
    out.u8(0);  // no parameters follow
    out.u16(0); // transaction state
    const std::string_view message = std::string_view(error.message).substr(0, 0xFFFF);
    out.u16(static_cast<std::uint16_t>(message.size()));
    out.raw(message);
    writeShortString(out, serverName);
    writeShortString(out, "");
    out.u16(1);
    out.closeToken(mark);
}

constexpr std::uint8_t typeImage = 0x22;
constexpr std::uint8_t typeText = 0x23;
constexpr std::uint8_t typeVarBinary = 0x25;
constexpr std::uint8_t typeBit = 0x32;
constexpr std::uint8_t typeUIntN = 0x44;
constexpr std::uint8_t typeDecimalN = 0x6A;
constexpr std::uint8_t typeNumericN = 0x6C;
constexpr std::uint8_t typeMoneyN = 0x6E;
constexpr std::uint8_t typeDateTimeN = 0x6F;
constexpr std::uint8_t typeDateN = 0x7B;
constexpr std::uint8_t typeTimeN = 0x93;
constexpr std::uint8_t typeBigDateTimeN = 0xBB;
constexpr std::uint8_t typeBigTimeN = 0xBC;
constexpr std::uint8_t typeLongBinary = 0xE1;

constexpr std::uint32_t largeObjectMaxBytes = 0x7FFFFFFF;
constexpr std::int64_t bigDateTimeEpochDays = 693961; // 0000-01-01 to 1900-01-01
constexpr std::int64_t microsecondsPerDay = 86'400'000'000;

// Bytes of a numeric, sign included, for its precision (1..38).
int numericBytes(int precision)
{
    // The size is looked up by precision directly; parseSqlType only admits precisions 1 through
    // 38, which stay inside the 39 entries.
    static const std::uint8_t bytes[] = {1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,  7,  8,  8,  9,  9, 9,
                                         10, 10, 11, 11, 11, 12, 12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16, 17, 17};
    return bytes[precision];
}

// How a column goes out: ASE's own type for what the engine declared.
enum class Wire { IntN, UIntN, Bit, Numeric, Money, FltN, DateTimeN, DateN, TimeN, BigDateTime, BigTime, VarChar, LongChar,
                  Text, VarBinary, LongBinary, Image };

// The plan for one column, made once per result by planColumn and used both for the row format and
// for every cell.
struct WireColumn {
    SqlType type;
    Wire wire = Wire::VarChar;
    int width = 0;            // IntN, UIntN, Money, FltN, DateTimeN: bytes of the value
    std::uint32_t length = 0; // VarChar, LongChar, VarBinary, LongBinary: declared bytes
};

// ASE turns '' into a single blank: a zero length means NULL on the wire.
std::string wireText(const cell::Present &value)
{
    std::string text = cell::asText(value);
    return text.empty() ? std::string(" ") : text;
}

// The text ASE sends for a type it has no wire form of (uniqueidentifier, datetimeoffset).
std::string textOf(const cell::Present &value, const SqlType &type)
{
    // Date and time values are formatted as the type's text. A value that fails to convert, or a
    // value of any other type, goes through wireText, so empty text still becomes one blank.
    if (type.isDateOrTime())
        if (const auto parts = cell::asDateTime(value, type))
            return typed::formatDateTime(*parts, type);
    return wireText(value);
}

WireColumn planColumn(const ResultSet &result, std::size_t c)
{
    WireColumn column;
    column.type = cell::wireType(result, c, TypeKind::VarChar);
    const SqlType &type = column.type;
    // A type of fixed form: its wire type and, for the sized ones, the value's bytes.
    const auto fixed = [&column](Wire wire, int width = 0) {
        column.wire = wire;
        column.width = width;
        return column;
    };
    switch (type.kind) {
    case TypeKind::TinyInt:
        return fixed(Wire::IntN, 1);
    case TypeKind::SmallInt:
        return fixed(Wire::IntN, 2);
    case TypeKind::Int:
        return fixed(Wire::IntN, 4);
    case TypeKind::BigInt:
        return fixed(Wire::IntN, 8);
    case TypeKind::UnsignedSmallInt:
        return fixed(Wire::UIntN, 2);
    case TypeKind::UnsignedInt:
        return fixed(Wire::UIntN, 4);
    case TypeKind::UnsignedBigInt:
        return fixed(Wire::UIntN, 8);
    case TypeKind::Bit:
        return fixed(Wire::Bit);
    case TypeKind::Numeric:
    case TypeKind::Decimal:
        return fixed(Wire::Numeric);
    case TypeKind::Money:
        return fixed(Wire::Money, 8);
    case TypeKind::SmallMoney:
        return fixed(Wire::Money, 4);
    case TypeKind::Float:
        return fixed(Wire::FltN, 8);
    case TypeKind::Real:
        return fixed(Wire::FltN, 4);
    case TypeKind::DateTime:
        return fixed(Wire::DateTimeN, 8);
    case TypeKind::SmallDateTime:
        return fixed(Wire::DateTimeN, 4);
    case TypeKind::Date:
        return fixed(Wire::DateN);
    case TypeKind::Time:
        return fixed(Wire::TimeN);
    case TypeKind::DateTime2:
    case TypeKind::BigDateTime:
        return fixed(Wire::BigDateTime);
    case TypeKind::BigTime:
        return fixed(Wire::BigTime);
    case TypeKind::Text:
    case TypeKind::NText:
    case TypeKind::UniText:
        return fixed(Wire::Text);
    case TypeKind::Image:
        return fixed(Wire::Image);
    case TypeKind::Binary:
    case TypeKind::VarBinary:
        // varbinary(max) has no length, so it goes out as an image. Otherwise a declared length
        // above 255 bytes needs the long binary with its four-byte length: varbinary(300) becomes
        // LongBinary of 300, while binary(16) stays VarBinary.
        if (type.max) {
            column.wire = Wire::Image;
            return column;
        }
        column.length = static_cast<std::uint32_t>(type.length);
        column.wire = type.length > int(varcharMaxBytes) ? Wire::LongBinary : Wire::VarBinary;
        return column;
    case TypeKind::SqlVariant: {
        // ASE has none: the values' own type, as an undeclared column has.
        Column plain = result.columns[c];
        plain.declared.clear();
        plain.type = ColumnType::Text;
        // The first non-NULL value decides the kind for the whole column: an integer, a double, or
        // otherwise text; a column that is all NULL stays text.
        for (const std::vector<Value> &row : result.rows)
            if (row[c]) {
                plain.type = std::holds_alternative<std::int64_t>(*row[c]) ? ColumnType::Integer
                             : std::holds_alternative<double>(*row[c])     ? ColumnType::Float
                                                                           : ColumnType::Text;
                break;
            }
        // A one-column probe carrying only this column's values is planned recursively. The
        // variant type is then put back, so writeCell sees the column's own SqlType.
        ResultSet probe;
        probe.columns = {plain};
        for (const std::vector<Value> &row : result.rows)
            probe.rows.push_back({row[c]});
        WireColumn inner = planColumn(probe, 0);
        inner.type = type;
        return inner;
    }
    default:
        break;
    }
    // Character types, and the ones ASE sends as text.
    if (type.max) {
        column.wire = Wire::Text;
        return column;
    }
    // The widest value in the bytes that will actually be sent, NULLs skipped, so an undeclared
    // column still fits its longest text.
    std::size_t longest = 0;
    for (const std::vector<Value> &row : result.rows)
        if (row[c])
            longest = std::max(longest, textOf(*row[c], type).size());
    const bool declaredLength = type.isCharacter() && type.length > 0;
    // nchar and nvarchar hold up to three UTF-8 bytes a character.
    const std::size_t declaredBytes = declaredLength ? std::size_t(type.length) * (type.isUnicode() ? 3 : 1) : 0;
    // The length is the larger of the declared bytes and the longest value, or of 255 and the
    // longest value when nothing was declared. So varchar(10) holding a 20-byte value gets 20 and
    // stays VarChar, while nvarchar(100) gets 300 and becomes LongChar.
    column.length = static_cast<std::uint32_t>(std::max(declaredLength ? declaredBytes : varcharMaxBytes, longest));
    column.wire = column.length > varcharMaxBytes ? Wire::LongChar : Wire::VarChar;
    // An undeclared column that outgrew 255 is sized to its longest value, e.g. 1000, not kept at
    // the 255 floor.
    if (!declaredLength && column.wire == Wire::LongChar)
        column.length = static_cast<std::uint32_t>(longest);
    return column;
}

// Writes the type byte and the size fields each wire type carries in the row format; writeCell
// must later send values in those same sizes.
void writeTypeInfo(ByteWriter &out, const WireColumn &column)
{
    switch (column.wire) {
    case Wire::IntN:
    case Wire::UIntN:
        out.u8(column.wire == Wire::IntN ? typeIntN : typeUIntN);
        out.u8(static_cast<std::uint8_t>(column.width));
        return;
    case Wire::Bit:
        out.u8(typeBit);
        return;
    case Wire::Numeric:
        // The first size byte is the full byte count from numericBytes, sign included; precision
        // and scale follow from the SqlType.
        out.u8(column.type.kind == TypeKind::Decimal ? typeDecimalN : typeNumericN);
        out.u8(static_cast<std::uint8_t>(numericBytes(column.type.precision)));
        out.u8(static_cast<std::uint8_t>(column.type.precision));
        out.u8(static_cast<std::uint8_t>(column.type.scale));
        return;
    case Wire::Money:
    case Wire::FltN:
    case Wire::DateTimeN:
        out.u8(column.wire == Wire::Money ? typeMoneyN : column.wire == Wire::FltN ? typeFloatN : typeDateTimeN);
        out.u8(static_cast<std::uint8_t>(column.width));
        return;
    case Wire::DateN:
    case Wire::TimeN:
        out.u8(column.wire == Wire::DateN ? typeDateN : typeTimeN);
        out.u8(4);
        return;
    case Wire::BigDateTime:
    case Wire::BigTime:
        out.u8(column.wire == Wire::BigDateTime ? typeBigDateTimeN : typeBigTimeN);
        out.u8(8);
        out.u8(6); // microseconds
        return;
    case Wire::VarChar:
    case Wire::VarBinary:
        out.u8(column.wire == Wire::VarChar ? typeVarChar : typeVarBinary);
        out.u8(static_cast<std::uint8_t>(column.length));
        return;
    case Wire::LongChar:
    case Wire::LongBinary:
        out.u8(column.wire == Wire::LongChar ? typeLongChar : typeLongBinary);
        out.u32(column.length);
        return;
    case Wire::Text:
    case Wire::Image:
        out.u8(column.wire == Wire::Text ? typeText : typeImage);
        // Large objects announce the 0x7FFFFFFF maximum rather than a measured size, followed by
        // an empty table name.
        out.u32(largeObjectMaxBytes);
        out.u16(0); // no table name
        return;
    }
}

// A length byte equal to width comes first, then width bytes, least significant first. For IntN
// the signed value is reinterpreted, so -1 in a 2-byte column goes out as FF FF.
void writeUnsigned(ByteWriter &out, std::uint64_t value, int width)
{
    out.u8(static_cast<std::uint8_t>(width));
    for (int i = 0; i < width; ++i)
        out.u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

void writeCell(ByteWriter &out, const WireColumn &column, const Value &cellValue)
{
    const bool largeObject = column.wire == Wire::Text || column.wire == Wire::Image;
    const bool fourByteLength = column.wire == Wire::LongChar || column.wire == Wire::LongBinary;
    // NULL is a zero length in the field's own length width: four bytes for LongChar and
    // LongBinary, one byte otherwise, including the text-pointer length of Text and Image. A NULL
    // bit is sent as the value 0.
    if (!cellValue) {
        if (column.wire == Wire::Bit)
            out.u8(0); // ASE's bit has no NULL
        else if (fourByteLength)
            out.u32(0);
        else
            out.u8(0); // length or text pointer length 0
        return;
    }
    const cell::Present &value = *cellValue;
    const SqlType &type = column.type;
    switch (column.wire) {
    case Wire::IntN:
        return writeUnsigned(out, static_cast<std::uint64_t>(cell::asInteger(value)), column.width);
    case Wire::UIntN:
        return writeUnsigned(out, cell::asUnsigned(value), column.width);
    case Wire::Bit:
        // Any nonzero value, such as 0.5 or -3, is sent as 1.
        out.u8(cell::asFloat(value) != 0 ? 1 : 0);
        return;
    case Wire::Numeric: {
        const auto decimal = cell::asDecimal(value, type.precision, type.scale);
        // A value that asDecimal cannot fit to the column's precision and scale is sent as NULL.
        if (!decimal) {
            out.u8(0);
            return;
        }
        // Sign byte (1 negative), then the magnitude big-endian.
        const int bytes = numericBytes(type.precision);
        out.u8(static_cast<std::uint8_t>(bytes));
        out.u8(decimal->negative ? 1 : 0);
        // After the sign byte, the magnitude fills the remaining bytes minus one positions, most
        // significant first.
        for (int i = bytes - 2; i >= 0; --i)
            out.u8(static_cast<std::uint8_t>(decimal->magnitude >> (8 * i)));
        return;
    }
    case Wire::Money: {
        const auto money = cell::asMoney(value);
        // Money that fails to convert is sent as NULL. The 8-byte form writes the high 32 bits
        // before the low 32.
        if (!money) {
            out.u8(0);
            return;
        }
        out.u8(static_cast<std::uint8_t>(column.width));
        if (column.width == 4) {
            out.u32(static_cast<std::uint32_t>(*money));
        } else {
            out.u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*money) >> 32));
            out.u32(static_cast<std::uint32_t>(*money));
        }
        return;
    }
    case Wire::FltN:
        out.u8(static_cast<std::uint8_t>(column.width));
        // real goes out as the bit pattern of a 4-byte float, float as 8 bytes.
        if (column.width == 4)
            out.u32(std::bit_cast<std::uint32_t>(static_cast<float>(cell::asFloat(value))));
        else
            out.f64(cell::asFloat(value));
        return;
    case Wire::DateTimeN:
    case Wire::DateN:
    case Wire::TimeN:
    case Wire::BigDateTime:
    case Wire::BigTime: {
        // rounding is the type the value is converted as. time is rounded as datetime is, and the
        // 8-byte forms as bigdatetime or bigtime, so a datetime2 column converts as bigdatetime.
        SqlType rounding = type;
        if (column.wire == Wire::TimeN)
            rounding.kind = TypeKind::DateTime; // ASE's time counts 1/300 s as datetime does
        if (column.wire == Wire::BigDateTime || column.wire == Wire::BigTime)
            rounding.kind = column.wire == Wire::BigDateTime ? TypeKind::BigDateTime : TypeKind::BigTime;
        const auto parts = cell::asDateTime(value, rounding);
        if (!parts) {
            out.u8(0);
            return;
        }
        // Days are counted from 1900-01-01, which the datetime, smalldatetime and date forms send
        // as they are.
        const std::int64_t days1900 = parts->days - typed::days1900;
        // The time of day is rounded to the nearest 1/300 second. Half a second, ticksPerSecond/2
        // ticks, gives (150·tps + tps/2)/tps = 150.
        const auto ticks300 = static_cast<std::uint32_t>((parts->ticks * 300 + typed::ticksPerSecond / 2) / typed::ticksPerSecond);
        switch (column.wire) {
        case Wire::DateTimeN:
            out.u8(static_cast<std::uint8_t>(column.width));
            if (column.width == 8) {
                out.u32(static_cast<std::uint32_t>(days1900));
                out.u32(ticks300);
            } else {
                // smalldatetime sends two 16-bit fields: the days since 1900 and the whole minutes
                // since midnight, truncated.
                out.u16(static_cast<std::uint16_t>(days1900));
                out.u16(static_cast<std::uint16_t>(parts->ticks / (60 * typed::ticksPerSecond)));
            }
            return;
        case Wire::DateN:
            out.u8(4);
            out.u32(static_cast<std::uint32_t>(days1900));
            return;
        case Wire::TimeN:
            out.u8(4);
            out.u32(ticks300);
            return;
        case Wire::BigDateTime:
            out.u8(8);
            // bigdatetime counts from 0000-01-01, so bigDateTimeEpochDays is added to the
            // 1900-based days before they are scaled by microseconds per day; ticks divided by 10
            // adds the time of day.
            out.u64(static_cast<std::uint64_t>((days1900 + bigDateTimeEpochDays) * microsecondsPerDay + parts->ticks / 10));
            return;
        default:
            out.u8(8);
            // bigtime carries only the time of day, ticks divided by 10.
            out.u64(static_cast<std::uint64_t>(parts->ticks / 10));
            return;
        }
    }
    case Wire::VarBinary:
    case Wire::LongBinary:
    case Wire::Image: {
        std::string bytes = cell::asBytes(value);
        // Non-large binaries are cut to the planned length, and binary(n) is zero-padded up to it,
        // so 3 bytes in binary(8) go out as 8. Large objects keep their full size.
        if (!largeObject && bytes.size() > column.length)
            bytes.resize(column.length);
        if (type.isPadded() && bytes.size() < column.length)
            bytes.append(column.length - bytes.size(), '\0');
        if (bytes.empty() && !largeObject)
            bytes = std::string(1, '\0'); // a zero length would read as NULL
        // Large objects send a 16-byte text pointer and an 8-byte timestamp, both zero, before a
        // four-byte data length.
        if (largeObject) {
            out.u8(16);
            out.zeros(16 + 8); // text pointer and timestamp
            out.u32(static_cast<std::uint32_t>(bytes.size()));
        } else if (fourByteLength) {
            out.u32(static_cast<std::uint32_t>(bytes.size()));
        } else {
            out.u8(static_cast<std::uint8_t>(bytes.size()));
        }
        out.raw(bytes);
        return;
    }
    default:
        break;
    }
    // VarChar, LongChar, Text.
    std::string text = largeObject ? cell::asText(value) : textOf(value, type);
    if (!largeObject && text.size() > column.length)
        text.resize(column.length);
    if (largeObject) {
        out.u8(16);
        out.zeros(16 + 8);
        out.u32(static_cast<std::uint32_t>(text.size()));
    } else if (fourByteLength) {
        out.u32(static_cast<std::uint32_t>(text.size()));
    } else {
        out.u8(static_cast<std::uint8_t>(text.size()));
    }
    out.raw(text);
}

void writeResultTokens(ByteWriter &out, const ResultSet &result)
{
    std::vector<WireColumn> columns;
    columns.reserve(result.columns.size());
    // The plans are kept in columns so that each row's cells use the wire form the row format
    // announced.
    const std::size_t mark = out.openToken(tokenRowFormat);
    out.u16(static_cast<std::uint16_t>(result.columns.size()));
    for (std::size_t c = 0; c < result.columns.size(); ++c) {
        columns.push_back(planColumn(result, c));
        writeShortString(out, result.columns[c].name);
        out.u8(columnNullable);
        out.u32(0); // user type
        writeTypeInfo(out, columns.back());
        out.u8(0); // no locale
    }
    out.closeToken(mark);

    for (const std::vector<Value> &row : result.rows) {
        // Each row is a row token followed by its cells in column order, with no length for the
        // row.
        out.u8(tokenRow);
        for (std::size_t c = 0; c < result.columns.size(); ++c)
            writeCell(out, columns[c], row[c]);
    }
}

// The length byte is capped at capacity; a payload too short to hold the length byte gives an
// empty string.
std::string fixedField(const Bytes &p, std::size_t at, std::size_t lengthAt, std::size_t capacity)
{
    if (p.size() <= lengthAt)
        return {};
    const std::size_t length = std::min<std::size_t>(p[lengthAt], capacity);
    return std::string(reinterpret_cast<const char *>(p.data() + at), length);
}
} // namespace

std::optional<LoginRequest> Tds5Dialect::parseLogin(const Message &message) const
{
    const Bytes &p = message.payload;
    // The payload must reach past the password's length byte, or the login is refused. A
    // packet-size field that is absent or not a number leaves login.packetSize unchanged, since
    // from_chars writes nothing on failure.
    if (message.type != packet::login || p.size() <= passwordLengthAt)
        return std::nullopt;
    LoginRequest login;
    // User and password each hold up to 30 bytes; the packet size holds up to 6 characters.
    login.user = fixedField(p, userAt, userLengthAt, 30);
    login.password = fixedField(p, passwordAt, passwordLengthAt, 30);
    const std::string packetSize = fixedField(p, packetSizeAt, packetSizeLengthAt, 6);
    std::from_chars(packetSize.data(), packetSize.data() + packetSize.size(), login.packetSize);
    return login;
}

void Tds5Dialect::writeLoginAck(ByteWriter &out, std::uint8_t status) const
{
    const std::size_t mark = out.openToken(tokenLoginAck);
    out.u8(status);
    // The version bytes follow the status; the program name and version bytes after them depend on
    // the persona.
    out.raw(Bytes{5, 0, 0, 0}); // TDS 5.0
    if (persona_ == Persona::Ase) {
        writeShortString(out, "Adaptive Server Enterprise");
        out.raw(Bytes{16, 0, 0, 0});
    } else {
        writeShortString(out, "Microsoft SQL Server");
        out.raw(Bytes{16, 0, 0x03, 0xE8});
    }
    out.closeToken(mark);
}

Bytes Tds5Dialect::loginAccepted(const std::string &database, std::size_t packetSize) const
{
    ByteWriter out;
    // The client learns the database, the utf8 charset and the agreed packet size, with 512
    // reported as the old size, before the acknowledgement and a done token with status 0.
    writeEnvChange(out, envDatabase, database, "");
    writeEnvChange(out, envCharset, "utf8", "");
    writeEnvChange(out, envPacketSize, std::to_string(packetSize), "512");
    writeLoginAck(out, loginSucceeded);
    writeDoneToken(out, 0, 0);
    return out.bytes();
}

Bytes Tds5Dialect::loginRejected(const std::string &) const
{
    ByteWriter out;
    // Rejection sends error 4002 first, then a failed acknowledgement, then a done token flagged
    // with done::error.
    writeEed(out, ServerError{4002, 14, 1, "Login failed."});
    writeLoginAck(out, loginFailed);
    writeDoneToken(out, done::error, 0);
    return out.bytes();
}

ClientRequest Tds5Dialect::parseRequest(const Message &message) const
{
    ClientRequest request;
    const Bytes &p = message.payload;
    if (message.type == packet::sqlBatch) {
        request.kind = ClientRequest::Kind::Batch;
        // A language batch packet carries the SQL text as its whole payload.
        request.text.assign(p.begin(), p.end());
        return request;
    }
    if (message.type != packet::tokens || p.empty()) {
        request.error = ServerError{4016, 16, 1, "This request type is not supported by this server."};
        return request;
    }
    // In a token packet, the first byte says which request it holds.
    switch (p[0]) {
    case tokenLanguage: {
        // Length (4 bytes, counting the status byte), status, then the text.
        if (p.size() < 6)
            break;
        // The four-byte length is read least significant first. For "select 1" the length is 9 and
        // the payload 14 bytes, so textLength is min(8, 8) = 8. A length larger than what arrived
        // is clipped to the payload, and a length of 0 gives empty text.
        const std::size_t length = p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<std::size_t>(p[4]) << 24);
        const std::size_t textLength = std::min(length > 0 ? length - 1 : 0, p.size() - 6);
        request.kind = ClientRequest::Kind::Batch;
        request.text.assign(p.begin() + 6, p.begin() + 6 + static_cast<std::ptrdiff_t>(textLength));
        return request;
    }
    case tokenLogout:
        // Logout is handled as housekeeping rather than run as a statement.
        request.kind = ClientRequest::Kind::Housekeeping;
        return request;
    case tokenDynamic:
    case tokenDynamic2:
        // Refusing makes the client run its statements as plain language text instead.
        request.error = ServerError{2782, 16, 1, "Dynamic SQL is not supported by this server."};
        return request;
    default:
        break;
    }
    // Any other token, including a language token too short to hold its header, gets error 4016.
    request.error = ServerError{4016, 16, 1, "This request type is not supported by this server."};
    return request;
}

// These members only forward to the token writers defined above.
void Tds5Dialect::writeDatabaseChange(ByteWriter &out, const std::string &database, const std::string &previous) const
{
    writeEnvChange(out, envDatabase, database, previous);
}

void Tds5Dialect::writeMessage(ByteWriter &out, const ServerError &error) const { writeEed(out, error); }

void Tds5Dialect::writeResult(ByteWriter &out, const ResultSet &result) const { writeResultTokens(out, result); }

void Tds5Dialect::writeDone(ByteWriter &out, std::uint16_t status, std::int64_t count) const
{
    writeDoneToken(out, status, count);
}

} // namespace simserver
