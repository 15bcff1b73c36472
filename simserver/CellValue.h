#pragma once

// A result cell in the form its column was declared with; the engine's values normally match
// their column already, these cover the odd one that does not.

#include "Engine.h"
#include "SqlType.h"
#include "TypedValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace simserver::cell {

using Present = Value::value_type;

std::string asText(const Present &value);
double asFloat(const Present &value);
std::int64_t asInteger(const Present &value);
std::uint64_t asUnsigned(const Present &value);
// nullopt when the value does not fit precision and scale.
std::optional<typed::ScaledDecimal> asDecimal(const Present &value, int precision, int scale);
// Money as a count of ten-thousandths.
std::optional<std::int64_t> asMoney(const Present &value);
// Rounded to what `type` holds; nullopt when the text is no date or time.
std::optional<typed::DateTimeParts> asDateTime(const Present &value, const SqlType &type);
// Binary values travel through the engine as "0x..." text.
std::string asBytes(const Present &value);
// UTF-8 to Windows-1252, the code page of the collation the server announces; '?' for the rest.
std::string toCp1252(std::string_view utf8);

// 4 when every value of the integer column fits an int, else 8: clients (FreeTDS's own spid
// probe among them) expect the int that real servers send for small numbers.
int integerWidth(const ResultSet &result, std::size_t column);

// The column's declared type, or for an undeclared one what its values are: int or bigint,
// float, or text of `textType` (varchar or nvarchar) long enough for the longest value.
SqlType wireType(const ResultSet &result, std::size_t column, TypeKind textType);

} // namespace simserver::cell
