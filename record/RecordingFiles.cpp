#include "RecordingFiles.h"

#include "DataFileLines.h"
#include "LineList.h"
#include "TStringGridModel.h"

#include <QStringList>

namespace {

constexpr qsizetype keptRoom = 1 << 15;

// The lines of one append, gathered in a buffer that keeps its room from sample to sample.
QString &lines()
{
    static thread_local QString text;
    // The lines kept through a long outage need not stay in memory once written.
    if (text.capacity() > keptRoom)
        text = QString();
    text.resize(0);
    return text;
}

} // namespace

RecordingFiles::RecordingFiles(const QString &dataFile, const QString &rawFile, const QString &delimiter)
    : dataFile_(dataFile), rawFile_(rawFile), delimiter_(DataFileLines::rawDelimiter(delimiter))
{
}

void RecordingFiles::appendPairs(AppendedFile &file, LineList &vDateList, LineList &vValueList,
                                 const QString &valueName)
{
    if (vDateList.isEmpty())
        return;
    QString &text = lines();
    if (file.open())
        DataFileLines::appendPerformanceHeader(text, valueName);
    for (qsizetype i = 0; i < vDateList.size() && i < vValueList.size(); ++i)
        DataFileLines::appendPair(text, vDateList, vValueList, i);
    file.write(text);
    vDateList.clear();
    vValueList.clear();
}

void RecordingFiles::appendRawRows(TStringGridModel &vRawData)
{
    // The title row and the empty last row: no sample has added a row.
    if (!recordsRaw() || vRawData.gridRowCount() <= 2)
        return;
    QString &text = lines();
    const bool header = rawFile_.open();
    QStringList cells(vRawData.gridColCount());
    for (int row = header ? 0 : 1; row < vRawData.gridRowCount(); ++row) {
        for (int col = 0; col < cells.size(); ++col)
            cells[col] = vRawData.cell(col, row);
        DataFileLines::appendRawRow(text, cells, delimiter_);
    }
    rawFile_.write(text);
    // The title row stays; the next sample's rows start at row 1 again.
    vRawData.setGridRowCount(1);
    vRawData.setGridRowCount(2);
}
