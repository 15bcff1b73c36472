#pragma once

// A column's type as the real servers declare it ("numeric(20,6)", "nvarchar(max)",
// "unsigned int"), so each wire dialect can send the type it would send for it.

#include <optional>
#include <string>
#include <string_view>

namespace simserver {

enum class TypeKind {
    TinyInt, SmallInt, Int, BigInt,
    UnsignedSmallInt, UnsignedInt, UnsignedBigInt,
    Bit,
    Numeric, Decimal, Money, SmallMoney,
    Real, Float,
    DateTime, SmallDateTime, Date, Time, DateTime2, DateTimeOffset, BigDateTime, BigTime,
    UniqueIdentifier,
    Char, VarChar, NChar, NVarChar, Text, NText, UniText,
    Binary, VarBinary, Image,
    SqlVariant,
};

struct SqlType {
    TypeKind kind = TypeKind::Int;
    int length = 0;    // characters or bytes for the string and binary kinds; 0 when (max)
    bool max = false;  // varchar(max), nvarchar(max), varbinary(max)
    int precision = 0; // numeric and decimal
    int scale = 0;     // numeric, decimal; fractional digits of time, datetime2, datetimeoffset

    bool isInteger() const;
    bool isExactDecimal() const; // numeric, decimal, money, smallmoney
    bool isDateOrTime() const;
    bool isCharacter() const;
    bool isUnicode() const;
    bool isBinary() const;
    bool isLong() const; // sent as a large object: (max), text, ntext, unitext, image
    // Fixed-length character or binary: values are padded to `length`.
    bool isPadded() const { return kind == TypeKind::Char || kind == TypeKind::NChar || kind == TypeKind::Binary; }
};

// nullopt for a name the server does not know; case and blanks as users write them.
std::optional<SqlType> parseSqlType(std::string_view declared);

} // namespace simserver
