/*
 * Saves a slot's raw grid, with its title row, as delimited rows. RawRows presents the grid as
 * SaveEntries for ResumableSave, which resumes from the marker in edExRawFrom. It writes no header
 * of its own and does not override replaced(); the title row is simply the grid's first row.
 */
#include "RawDataFile.h"

#include "DataFileLines.h"
#include "ResumableSave.h"
#include "SlotState.h"
#include "SlotView.h"
#include "TDialogs.h"
#include "TWindowContext.h"

#include <QStringList>

namespace {

class RawRows : public SaveEntries {
public:
    RawRows(const TStringGridModel &grid, const SlotView &view) : grid_(grid), view_(view) {}

    qsizetype count() const override { return grid_.gridRowCount(); }

    void begin(DataFileWriter &, qsizetype) override
    {
        // The delimiter is read once when a save begins, not for each row.
        delimiter_ = DataFileLines::rawDelimiter(view_.settings().separator);
    }

    bool write(DataFileWriter &file, qsizetype index) override
    {
        // Resizing to the current column count on each row means a grid that gained columns is
        // written whole. Reusing the list avoids a new list per row.
        cells_.resize(grid_.gridColCount());
        for (int col = 0; col < cells_.size(); ++col)
            cells_[col] = grid_.cell(col, int(index));
        return DataFileLines::writeRawRow(file, cells_, delimiter_);
    }

private:
    const TStringGridModel &grid_;
    const SlotView &view_;
    QString delimiter_;
    QStringList cells_; // reused row after row
};

} // namespace

void ExportRawData(SlotState &slot, SlotView &view, const TWindowContext &context)
{
    // A grid of two rows or fewer, the title row among them, is not offered for export.
    if (slot.vRawData.gridRowCount() <= 2)
        return;
    if (!context.dialogs.askYesNo(context.owner, QStringLiteral("Export Raw Data to csv file?")))
        return;
    const QString fileName = context.dialogs.chooseSaveFile(context.owner);
    if (fileName.isEmpty())
        return;
    // The name is kept, so auto-save writes later raw rows to this file.
    slot.edExportRawFile = fileName;
    SaveRawData(slot.edExportRawFile, slot, view, context);
}

void SaveRawData(QString fileName, SlotState &slot, SlotView &view, const TWindowContext &context)
{
    RawRows rows(slot.vRawData, view);
    // The texts are built once, as in the performance save.
    static const SaveTexts texts{QStringLiteral("Saving Raw Data..."), QStringLiteral("Saving Raw Performance Data to "),
                                 QStringLiteral("Saved Raw Performance Data to "),
                                 QStringLiteral("Raw Performance Saved Data to ")};
    ResumableSave::save(fileName, slot.edExRawFrom, rows, texts, slot, view, context);
}
