#pragma once

#include <QString>
#include <QStringView>
#include <optional>

class LineList;
class Regional;

// The lines of a performance data file as Load reads them, one at a time: each is split at its
// first comma into a date part and a value part (at most 100 characters). A header ("Date" in
// any case before the comma) names the value; a line whose date part reads as a time line is a
// pair and goes into the lists as written; any other line is skipped.
class PerformanceLineReader {
public:
    enum class Kind { Header, Pair, Skipped };

    struct Line {
        Kind kind;
        // Before the first comma (a view into the line read); empty for a line without one.
        QStringView datePart;
        // For the line right after a header: the name that header gave, which the chart's title
        // puts before this line's date part.
        std::optional<QString> afterHeader;
    };

    // The lists and the regional settings outlive the reader.
    PerformanceLineReader(LineList &vDateList, LineList &vValueList, const Regional &regional);

    Line read(QStringView line);
    // The date part of the last line read, whatever it was.
    QStringView lastDatePart() const;

private:
    LineList &vDateList_;
    LineList &vValueList_;
    const Regional &regional_;
    std::optional<QString> headerName_;
    // Copied into room kept from line to line: only the last one is wanted.
    QString lastLine_;
};
