/*
 * Builds the lines of the two data files: performance headers and date–value pairs, and delimited
 * raw rows, each ending in CR LF. Each append function adds its line to a caller's string. Each
 * write function fills a per-thread buffer the same way and passes the text to the writer's
 * pending text, so the caller chooses when to flush.
 */
#include "DataFileLines.h"

#include "DataFileWriter.h"
#include "LineList.h"
#include "TextTrim.h"

#include <algorithm>

namespace {

bool holdsText(QStringView cell)
{
    // A cell holds text when any character is above the space, so a cell of only spaces, tabs or
    // other control characters counts as empty.
    return std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.unicode() > u' '; });
}

} // namespace

namespace DataFileLines {

void appendPerformanceHeader(QString &text, const QString &valueName)
{
    text += QLatin1String("Date,");
    text += valueName.isEmpty() ? QStringLiteral("Value") : trimBlanksAndControls(valueName);
    text += QLatin1String("\r\n");
}

void writePerformanceHeader(DataFileWriter &file, const QString &valueName)
{
    QString line;
    appendPerformanceHeader(line, valueName);
    file.write(line);
}

void appendPair(QString &text, const LineList &dates, const LineList &values, qsizetype index)
{
    dates.appendTo(index, text);
    text += u',';
    values.appendTo(index, text);
    text += QLatin1String("\r\n");
}

void writePair(DataFileWriter &file, const LineList &dates, const LineList &values, qsizetype index)
{
    // Gathered in one buffer that keeps its room: no allocation a pair.
    static thread_local QString line;
    // resize(0) empties the buffer but keeps its capacity, so once one long pair has been written,
    // later pairs do not allocate.
    line.resize(0);
    appendPair(line, dates, values, index);
    file.write(line);
}

QString rawDelimiter(const QString &separator)
{
    const QString delimiter = trimBlanksAndControls(separator);
    return delimiter.isEmpty() ? QStringLiteral("^") : delimiter;
}

bool appendRawRow(QString &text, const QStringList &cells, const QString &delimiter)
{
    // An empty cell list has no cell with text, so it returns false here and cells.last() below is
    // never reached on it.
    if (std::none_of(cells.cbegin(), cells.cend(), [](const QString &cell) { return holdsText(cell); }))
        return false;
    // Every cell except the last is followed by the delimiter, so three cells give two delimiters.
    for (qsizetype col = 0; col + 1 < cells.size(); ++col) {
        text += cells[col];
        text += delimiter;
    }
    text += cells.last();
    text += QLatin1String("\r\n");
    return true;
}

bool writeRawRow(DataFileWriter &file, const QStringList &cells, const QString &delimiter)
{
    static thread_local QString line;
    line.resize(0);
    if (!appendRawRow(line, cells, delimiter))
        return false;
    file.write(line);
    return true;
}

} // namespace DataFileLines
