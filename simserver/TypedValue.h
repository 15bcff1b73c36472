#pragma once

// Values in the text forms the engine keeps for typed columns, and the exact parts the wire
// needs from them: decimal digits without rounding through a double, date and time parts,
// GUID and binary bytes.

#include "SqlType.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simserver::typed {

// Digits with exactly `scale` after the point, rounded half away from zero as the servers do;
// nullopt when the text is no number or needs more than `precision` digits.
std::optional<std::string> decimalText(std::string_view text, int precision, int scale);

struct ScaledDecimal {
    bool negative = false;
    unsigned __int128 magnitude = 0; // the value times 10^scale
};
std::optional<ScaledDecimal> scaledDecimal(std::string_view text, int precision, int scale);
std::string decimalDigits(unsigned __int128 magnitude);

struct DateTimeParts {
    bool hasDate = true;
    std::int64_t days = 693595; // since 0001-01-01; 1900-01-01 when only a time was given
    std::int64_t ticks = 0;     // 100 ns since midnight
    bool hasOffset = false;
    int offsetMinutes = 0;      // local time = UTC + offset
};
constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::int64_t ticksPerDay = 86'400 * ticksPerSecond;
constexpr std::int64_t days1900 = 693595; // 1900-01-01 counted from 0001-01-01

std::int64_t daysFromCivil(int year, int month, int day); // since 0001-01-01
void civilFromDays(std::int64_t days, int &year, int &month, int &day);

// "yyyy-mm-dd[ hh:mm[:ss[.fffffff]]][ +hh:mm]", "yyyymmdd", "hh:mm[:ss[.f]]", with 'T' allowed.
std::optional<DateTimeParts> parseDateTime(std::string_view text);
// Rounded to what the type holds (1/300 s for datetime, minutes for smalldatetime, ...).
DateTimeParts roundFor(DateTimeParts parts, const SqlType &type);
// The server's own text form of the value in `type`.
std::string formatDateTime(const DateTimeParts &parts, const SqlType &type);

std::optional<std::array<std::uint8_t, 16>> parseGuid(std::string_view text); // bytes in text order
std::optional<std::string> parseHex(std::string_view text);                  // "0x4142" -> "AB"
std::string hexText(std::string_view bytes);                                 // "AB" -> "0x4142"

} // namespace simserver::typed
