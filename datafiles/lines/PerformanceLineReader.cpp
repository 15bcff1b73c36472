/*
 * Feeds the lines of a performance file into the date and value lists one at a time and classifies
 * each as a header, a pair or skipped. A header's name is held until the next read and handed out
 * with that line. A copy of the last line is kept so its date part can be asked for afterwards.
 */
#include "PerformanceLineReader.h"

#include "LineList.h"

#include <algorithm>

namespace {

constexpr qsizetype maxValueLength = 100;

bool isHeader(QStringView datePart)
{
    // Only ASCII letters change case here, so no other character passes for one of "DATE".
    return datePart.size() == 4 && QStringView(u"DATE").compare(datePart, Qt::CaseInsensitive) == 0
           && std::all_of(datePart.begin(), datePart.end(), [](QChar c) { return c.unicode() < 128; });
}

QStringView datePartOf(QStringView line)
{
    return line.left(std::max<qsizetype>(0, line.indexOf(u',')));
}

} // namespace

PerformanceLineReader::PerformanceLineReader(LineList &vDateList, LineList &vValueList, const Regional &regional)
    : vDateList_(vDateList), vValueList_(vValueList), regional_(regional)
{
}

PerformanceLineReader::Line PerformanceLineReader::read(QStringView line)
{
    lastLine_.resize(0);
    lastLine_ += line;
    const qsizetype comma = line.indexOf(u',');
    // indexOf gives -1 without a comma, and max turns that into an empty date part.
    const QStringView datePart = line.left(std::max<qsizetype>(0, comma));
    // Without a comma the whole line is the value part.
    const QStringView valuePart = line.sliced(comma + 1).left(maxValueLength);
    // The held header name moves into this line's result and is then reset, so it reaches only the
    // line right after the header.
    Line read{Kind::Skipped, datePart, std::move(headerName_)};
    headerName_.reset();
    if (isHeader(datePart)) {
        read.kind = Kind::Header;
        headerName_ = valuePart.toString();
    } else if (vDateList_.appendTimeLine(datePart, regional_)) {
        read.kind = Kind::Pair;
        vValueList_.append(valuePart);
    }
    return read;
}

QStringView PerformanceLineReader::lastDatePart() const
{
    return datePartOf(lastLine_);
}
