/*
 * Records, for each chart point, the list line it was drawn from and whether it shows a
 * difference. Nothing is stored while point i is line i, and only the lines where the drawing mode
 * flips are kept; added must be fed lines in ascending order after clear.
 */
#include "PointLines.h"

#include <algorithm>
#include <numeric>

void PointLines::clear()
{
    count_ = 0;
    lines_ = QList<qsizetype>();
    switches_.clear();
}

void PointLines::added(qsizetype point, qsizetype line, bool difference)
{
    if (count_ == 0)
        firstDifference_ = difference;
    else if (difference != differenceAfter(switches_.size()))
        switches_.append(line);
    if (lines_.isEmpty() && point == count_ && line == count_) {
        ++count_;
        return;
    }
    if (lines_.isEmpty()) {
        lines_.resize(count_);
        std::iota(lines_.begin(), lines_.end(), qsizetype(0));
    }
    lines_.insert(point, line);
    ++count_;
}

qsizetype PointLines::lineOf(qsizetype point) const
{
    if (point < 0 || point >= count_)
        return -1;
    return lines_.isEmpty() ? point : lines_[point];
}

bool PointLines::drawnAsDifference(qsizetype line) const
{
    return differenceAfter(std::upper_bound(switches_.cbegin(), switches_.cend(), line) - switches_.cbegin());
}
