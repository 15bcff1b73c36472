/*
 * Classifies a column type into families and turns a declared type name, written as users write
 * it, into an SqlType. parseSqlType upper-cases and compacts the text, splits off at most two
 * numeric parameters or MAX, and looks the base name up in a fixed table of names and synonyms. It
 * then checks the parameters and fills in defaults for each kind, returning nullopt for anything
 * it cannot accept. The predicates read only kind, except isLong, which also honours the max flag
 * the parser sets.
 */
#include "SqlType.h"

#include "SqlToken.h"

#include <map>

namespace simserver {

// Bit is not counted among the integers, so callers that treat bit separately must test for it
// themselves.
bool SqlType::isInteger() const
{
    switch (kind) {
    case TypeKind::TinyInt:
    case TypeKind::SmallInt:
    case TypeKind::Int:
    case TypeKind::BigInt:
    case TypeKind::UnsignedSmallInt:
    case TypeKind::UnsignedInt:
    case TypeKind::UnsignedBigInt:
        return true;
    default:
        return false;
    }
}

bool SqlType::isExactDecimal() const
{
    return kind == TypeKind::Numeric || kind == TypeKind::Decimal || kind == TypeKind::Money || kind == TypeKind::SmallMoney;
}

bool SqlType::isDateOrTime() const
{
    switch (kind) {
    case TypeKind::DateTime:
    case TypeKind::SmallDateTime:
    case TypeKind::Date:
    case TypeKind::Time:
    case TypeKind::DateTime2:
    case TypeKind::DateTimeOffset:
    case TypeKind::BigDateTime:
    case TypeKind::BigTime:
        return true;
    default:
        return false;
    }
}

bool SqlType::isCharacter() const
{
    switch (kind) {
    case TypeKind::Char:
    case TypeKind::VarChar:
    case TypeKind::NChar:
    case TypeKind::NVarChar:
    case TypeKind::Text:
    case TypeKind::NText:
    case TypeKind::UniText:
        return true;
    default:
        return false;
    }
}

bool SqlType::isUnicode() const
{
    return kind == TypeKind::NChar || kind == TypeKind::NVarChar || kind == TypeKind::NText || kind == TypeKind::UniText;
}

bool SqlType::isBinary() const
{
    return kind == TypeKind::Binary || kind == TypeKind::VarBinary || kind == TypeKind::Image;
}

// A (max) declaration counts as long whatever its kind, so varchar(max) and varbinary(max) are
// long alongside text, ntext, unitext and image.
bool SqlType::isLong() const
{
    return max || kind == TypeKind::Text || kind == TypeKind::NText || kind == TypeKind::UniText || kind == TypeKind::Image;
}

std::optional<SqlType> parseSqlType(std::string_view declared)
{
    std::string text = toUpper(std::string(declared));
    // Blanks collapse to one and none stay beside the punctuation: "unsigned  int", "numeric ( 20 , 6 )".
    std::string compact;
    // A blank is added only after a character that is not a blank, '(' or ','; a pending blank is
    // dropped before punctuation. So "numeric ( 20 , 6 )" becomes "NUMERIC(20,6)" and "unsigned
    // int" becomes "UNSIGNED INT".
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        const bool punctuation = c == '(' || c == ')' || c == ',';
        if (blank) {
            if (!compact.empty() && compact.back() != ' ' && compact.back() != '(' && compact.back() != ',')
                compact += ' ';
            continue;
        }
        if (punctuation && !compact.empty() && compact.back() == ' ')
            compact.pop_back();
        compact += c;
    }
    // Text ending in whitespace leaves one trailing blank, which is trimmed so the map lookup key
    // matches.
    while (!compact.empty() && compact.back() == ' ')
        compact.pop_back();

    const auto open = compact.find('(');
    std::string base = compact.substr(0, open);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    std::optional<int> first, second;
    bool max = false;
    if (open != std::string::npos) {
        const auto close = compact.find(')', open);
        // The first ')' must be the last character, so "INT(4)X" and "NUMERIC(1)(2)" are both
        // rejected.
        if (close == std::string::npos || close + 1 != compact.size())
            return std::nullopt;
        const std::string inside = compact.substr(open + 1, close - open - 1);
        // Only the first comma splits: in "NUMERIC(1,2,3)", b is "2,3", which then fails the digit
        // test below.
        const auto comma = inside.find(',');
        const std::string a = inside.substr(0, comma);
        if (a == "MAX") {
            max = true;
        } else {
            // Allowing at most nine digits keeps std::stoi inside int range; empty parentheses
            // give an empty a and are rejected.
            if (a.empty() || a.find_first_not_of("0123456789") != std::string::npos || a.size() > 9)
                return std::nullopt;
            first = std::stoi(a);
        }
        if (comma != std::string::npos) {
            const std::string b = inside.substr(comma + 1);
            // MAX takes no second parameter, so "VARCHAR(MAX,2)" is rejected, as is a trailing
            // comma with nothing after it.
            if (max || b.empty() || b.find_first_not_of("0123456789") != std::string::npos || b.size() > 9)
                return std::nullopt;
            second = std::stoi(b);
        }
    }

    // Several names share a kind: INTEGER, DEC, CHARACTER, DOUBLE PRECISION and SYSNAME are
    // synonyms. The map is built once, on the first call.
    static const std::map<std::string, TypeKind> kinds{
        {"TINYINT", TypeKind::TinyInt},
        {"SMALLINT", TypeKind::SmallInt},
        {"INT", TypeKind::Int},
        {"INTEGER", TypeKind::Int},
        {"BIGINT", TypeKind::BigInt},
        {"UNSIGNED SMALLINT", TypeKind::UnsignedSmallInt},
        {"UNSIGNED INT", TypeKind::UnsignedInt},
        {"UNSIGNED INTEGER", TypeKind::UnsignedInt},
        {"UNSIGNED BIGINT", TypeKind::UnsignedBigInt},
        {"BIT", TypeKind::Bit},
        {"NUMERIC", TypeKind::Numeric},
        {"DECIMAL", TypeKind::Decimal},
        {"DEC", TypeKind::Decimal},
        {"MONEY", TypeKind::Money},
        {"SMALLMONEY", TypeKind::SmallMoney},
        {"REAL", TypeKind::Real},
        {"FLOAT", TypeKind::Float},
        {"DOUBLE PRECISION", TypeKind::Float},
        {"DATETIME", TypeKind::DateTime},
        {"SMALLDATETIME", TypeKind::SmallDateTime},
        {"DATE", TypeKind::Date},
        {"TIME", TypeKind::Time},
        {"DATETIME2", TypeKind::DateTime2},
        {"DATETIMEOFFSET", TypeKind::DateTimeOffset},
        {"BIGDATETIME", TypeKind::BigDateTime},
        {"BIGTIME", TypeKind::BigTime},
        {"UNIQUEIDENTIFIER", TypeKind::UniqueIdentifier},
        {"CHAR", TypeKind::Char},
        {"CHARACTER", TypeKind::Char},
        {"VARCHAR", TypeKind::VarChar},
        {"NCHAR", TypeKind::NChar},
        {"NVARCHAR", TypeKind::NVarChar},
        {"SYSNAME", TypeKind::NVarChar},
        {"TEXT", TypeKind::Text},
        {"NTEXT", TypeKind::NText},
        {"UNITEXT", TypeKind::UniText},
        {"BINARY", TypeKind::Binary},
        {"VARBINARY", TypeKind::VarBinary},
        {"IMAGE", TypeKind::Image},
        {"SQL_VARIANT", TypeKind::SqlVariant},
    };
    const auto found = kinds.find(base);
    if (found == kinds.end())
        return std::nullopt;
    SqlType type;
    type.kind = found->second;
    type.max = max;
    switch (type.kind) {
    case TypeKind::Numeric:
    case TypeKind::Decimal:
        if (max)
            return std::nullopt;
        // A bare "NUMERIC" is numeric(18,0); "NUMERIC(5,6)" fails because the scale exceeds the
        // precision, and "NUMERIC(39)" fails the 38 limit.
        type.precision = first.value_or(18);
        type.scale = second.value_or(0);
        if (type.precision < 1 || type.precision > 38 || type.scale > type.precision)
            return std::nullopt;
        return type;
    case TypeKind::Money:
        type.precision = 19;
        type.scale = 4;
        return type;
    case TypeKind::SmallMoney:
        type.precision = 10;
        type.scale = 4;
        return type;
    case TypeKind::Float:
        // float(1..24) is a real.
        if (first && *first <= 24)
            type.kind = TypeKind::Real;
        return type;
    case TypeKind::Time:
    case TypeKind::DateTime2:
    case TypeKind::DateTimeOffset:
        // Fractional-second digits default to 7, so "TIME" gets scale 7, while "TIME(8)" and
        // "TIME(3,1)" are rejected.
        if (max || second || first.value_or(7) > 7)
            return std::nullopt;
        type.scale = first.value_or(7);
        return type;
    case TypeKind::Char:
    case TypeKind::NChar:
    case TypeKind::Binary:
        if (max)
            return std::nullopt;
        // The fixed-length kinds refuse (max) and then share the length checks of the variable
        // kinds.
        [[fallthrough]];
    case TypeKind::VarChar:
    case TypeKind::NVarChar:
    case TypeKind::VarBinary:
        if (second)
            return std::nullopt;
        // Without a parameter the length defaults to 1, or 128 for SYSNAME; (max) stores 0, and
        // "VARCHAR(0)" fails the check below.
        type.length = max ? 0 : first.value_or(base == "SYSNAME" ? 128 : 1);
        if (!max && type.length < 1)
            return std::nullopt;
        return type;
    default:
        // Every other kind takes no parameters, so "INT(4)" and "TEXT(MAX)" are rejected.
        if (first || max)
            return std::nullopt;
        return type;
    }
}

} // namespace simserver
