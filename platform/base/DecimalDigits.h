#pragma once

#include <QString>
#include <QStringView>
#include <iterator>

// The decimal digits of value appended to out (a QString, or anything taking a QStringView in
// append), padded with leading zeros to at least atLeast digits; without going through a
// number-to-text conversion, which the time lines and packed numbers of a ten-million-line save
// would pay for on every line.
template <typename Out> void appendDecimalDigits(Out &out, quint64 value, qsizetype atLeast)
{
    char16_t digits[24];
    constexpr qsizetype end = std::size(digits);
    qsizetype first = end;
    do {
        digits[--first] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (first > 0 && end - first < atLeast)
        digits[--first] = u'0';
    out.append(QStringView(digits + first, end - first));
}
