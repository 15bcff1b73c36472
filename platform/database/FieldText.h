#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// How a value read from a result becomes the text every caller sees, by the column's type.
// NULL is empty text; nothing else ever is, save an empty string or binary.
namespace FieldText {

// Integers exact, no group separators; unsigned ones too.
QString fromInteger(std::int64_t value);
QString fromUnsigned(std::uint64_t value);
// A 64-bit float: the shortest text that reads back the same, the regional decimal point;
// exponent form only where it is much shorter.
QString fromDouble(double value);
// A 32-bit float: the shortest digits of the float itself, not those of the widened double.
QString fromReal(float value);
// numeric, decimal, money, smallmoney as the driver writes them: every digit the server holds,
// the scale's trailing zeros included ("12.3400"), never an exponent; the regional point.
QString fromDecimal(QStringView digits);
// "0x" and the bytes in upper-case hex.
QString fromBinary(const unsigned char *bytes, std::size_t size);

// A date, a time or a date and time as the driver writes them in ISO form
// ("2024-05-17", "13:45:12.1234567", "2024-05-17 13:45:12.127", the latter followed by an
// offset " +02:00" for a datetimeoffset): the date in the short date format, the time in the
// long time format, a date and time as the time line. A moment with an offset is shown at the
// same instant in this machine's local time, like every other time line. Nothing when the
// text is not one of those forms.
std::optional<QString> fromIsoDateTime(QStringView text);
// A sql_variant as the driver writes the value it carries: a date or time as above, a plain
// decimal number with the regional point, anything else (text, an integer) as it is.
QString fromVariant(QStringView text);

} // namespace FieldText
