#pragma once

#include <QList>

// Which line of the slot's lists each point of its chart was drawn from, and whether it shows
// the line's value or its difference from the line before: the delta box is read when drawing,
// so a chart appended to after the box changed holds both until it is rebuilt. Points are drawn
// in time order and lines with an empty text draw none, so points and lines can part; while they
// do not (every line drawn, each after the last) nothing is stored for them.
class PointLines {
public:
    void clear();
    // The point drawn from `line` went in at index `point` of the chart. Lines are drawn in
    // ascending order from one clear to the next.
    void added(qsizetype point, qsizetype line, bool difference);
    // -1 for a point not drawn through here.
    qsizetype lineOf(qsizetype point) const;
    bool drawnAsDifference(qsizetype line) const;

private:
    bool differenceAfter(qsizetype switches) const { return firstDifference_ != (switches % 2 == 1); }

    qsizetype count_ = 0;
    // Empty while point i is line i.
    QList<qsizetype> lines_;
    // The lines from which on points were drawn the other way than those before.
    QList<qsizetype> switches_;
    // Whether the first line was drawn as a difference.
    bool firstDifference_ = false;
};
