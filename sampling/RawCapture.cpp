/*
 * Fills a slot's raw grid: prepare sets the columns and writes the title row in row 0; then each
 * copyRow writes one result row into the empty last row and adds a new empty row below it.
 */
#include "RawCapture.h"

#include "TStringGridModel.h"
#include "TextTable.h"

namespace RawCapture {

void prepare(TStringGridModel &vRawData, const QStringList &vTmpList, bool withTime)
{
    const int names = int(vTmpList.size());
    vRawData.setGridColCount(names + (withTime ? 1 : 0));
    for (int i = 0; i < names; ++i)
        vRawData.setCell(i, 0, vTmpList[i]);
    if (withTime)
        vRawData.setCell(names, 0, QStringLiteral("Time"));
}

int copyRow(TStringGridModel &vRawData, const TextTable &result, qsizetype row, bool withTime,
            const QString &timeLine)
{
    // For rows 0 (titles), 1 (a data row) and 2 (empty), last is 2: the row is written there, the
    // count becomes 4 and 3 is returned.
    const int last = vRawData.gridRowCount() - 1;
    for (int i = 0; i < result.columnCount(); ++i)
        vRawData.setCell(i, last, result.cell(row, i));
    if (withTime)
        vRawData.setCell(vRawData.gridColCount() - 1, last, timeLine);
    vRawData.setGridRowCount(last + 2);
    return last + 1;
}

} // namespace RawCapture
