/*
 * Stores grid cells column by column and keeps Qt views informed of changes. A cell written at or
 * past a column's last stored row is encoded as UTF-8 onto the end of the column buffer with its
 * end offset recorded; a change to an earlier row goes into edited_, which cell() consults before
 * the buffer. Growing the row count only raises rows_ and queues publishRows, which later
 * announces all new rows at once, while shrinking removes rows from views straight away.
 * shownRows_ is the row count views see, so dataChanged is only emitted for rows they know.
 */
#include "TStringGridModel.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Gives back the reserve of a buffer that shrank to well under what it holds.
template <typename Buffer> void releaseSlack(Buffer &buffer)
{
    // e.g. capacity 10 000 holding 3 000 bytes is squeezed (limit 7 024), while 4 500 bytes (limit
    // 10 024) is kept.
    if (buffer.capacity() > 2 * buffer.size() + 1024)
        buffer.squeeze();
}

} // namespace

// shownRows_ is computed from rows_, which is declared before it; both counts are at least 1, and
// views start with rows_ - 1 rows.
TStringGridModel::TStringGridModel(int colCount, int rowCount, QObject *parent)
    : QAbstractTableModel(parent), rows_(std::max(rowCount, 1)), shownRows_(rows_ - 1),
      columns_(std::max(colCount, 1))
{
    titles_.resize(columns_.size());
}

int TStringGridModel::gridRowCount() const
{
    return rows_;
}

int TStringGridModel::gridColCount() const
{
    return int(columns_.size());
}

void TStringGridModel::setGridRowCount(int rows)
{
    rows = std::max(rows, 1);
    // New rows need no storage, since rows past the last stored cell read as empty, and views
    // learn of them in the queued publish.
    if (rows >= rows_) {
        rows_ = rows;
        if (shownRows_ < rows_ - 1)
            schedulePublish();
        return;
    }
    // Grid rows 1 to rows - 1 stay, i.e. keptCells stored cells per column; e.g. rows 3 keeps
    // cells 0 and 1.
    const int keptCells = rows - 1;
    const bool viewsLoseRows = keptCells < shownRows_;
    if (viewsLoseRows)
        beginRemoveRows(QModelIndex(), keptCells, shownRows_ - 1);
    rows_ = rows;
    for (Column &column : columns_) {
        if (column.ends.size() <= keptCells)
            continue;
        column.text.truncate(keptCells == 0 ? 0 : column.ends[keptCells - 1]);
        column.ends.resize(keptCells);
        releaseSlack(column.text);
        releaseSlack(column.ends);
    }
    // The low 32 bits of the key hold the row, as editKey builds it.
    edited_.removeIf([rows](const auto &entry) { return int(entry.key() & 0xFFFFFFFF) >= rows; });
    if (viewsLoseRows) {
        shownRows_ = keptCells;
        endRemoveRows();
    }
}

void TStringGridModel::setGridColCount(int cols)
{
    cols = std::max(cols, 1);
    const int oldCols = gridColCount();
    if (cols == oldCols)
        return;
    // Column changes reach views immediately, unlike added rows.
    if (cols < oldCols)
        beginRemoveColumns(QModelIndex(), cols, oldCols - 1);
    else
        beginInsertColumns(QModelIndex(), oldCols, cols - 1);
    columns_.resize(cols);
    titles_.resize(cols);
    if (cols < oldCols) {
        // The high 32 bits of the key hold the column.
        edited_.removeIf([cols](const auto &entry) { return int(entry.key() >> 32) >= cols; });
        endRemoveColumns();
    } else {
        endInsertColumns();
    }
}

quint64 TStringGridModel::editKey(int col, int row)
{
    // e.g. column 2, row 5 gives 0x0000000200000005.
    return (quint64(quint32(col)) << 32) | quint32(row);
}

QString TStringGridModel::cell(int col, int row) const
{
    if (col < 0 || col >= gridColCount() || row < 0 || row >= rows_)
        return QString();
    if (row == 0)
        return titles_[col];
    // Edits take precedence over the buffer; the emptiness check skips hashing on the usual path.
    if (!edited_.isEmpty()) {
        const auto edited = edited_.constFind(editKey(col, row));
        if (edited != edited_.constEnd())
            return *edited;
    }
    const Column &column = columns_[col];
    const qsizetype stored = row - 1;
    // Rows past the last stored cell were never written and read as empty.
    if (stored >= column.ends.size())
        return QString();
    // A cell runs from the previous cell's end to its own.
    const quint32 start = stored == 0 ? 0 : column.ends[stored - 1];
    return QString::fromUtf8(column.text.constData() + start, column.ends[stored] - start);
}

void TStringGridModel::setCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= gridColCount() || row < 0 || row >= rows_)
        return;
    if (row == 0) {
        // Titles are rewritten at every sample; only a real change repaints the header.
        if (titles_[col] != text) {
            titles_[col] = text;
            emit headerDataChanged(Qt::Horizontal, col, col);
        }
        return;
    }
    storeCell(col, row, text);
    // Views are told only about rows they already know; later rows reach them when published.
    if (row <= shownRows_) {
        const QModelIndex changed = index(row - 1, col);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }
}

void TStringGridModel::storeCell(int col, int row, const QString &text)
{
    Column &column = columns_[col];
    const qsizetype target = row - 1;
    const qsizetype stored = column.ends.size();
    // A row before the last stored one cannot change length in place without moving all text after
    // it, so it goes to edited_; e.g. with 5 stored cells, targets 0 to 3 go to the hash.
    if (target < stored - 1) {
        edited_.insert(editKey(col, row), text);
        return;
    }
    if (!edited_.isEmpty())
        edited_.remove(editKey(col, row));
    // The last stored cell is cut off and appended again below.
    if (target == stored - 1) {
        column.text.truncate(target == 0 ? 0 : column.ends[target - 1]);
    } else {
        if (text.isEmpty())
            return; // rows not stored are empty already
        const quint32 end = stored == 0 ? 0 : column.ends.last();
        // Skipped rows get the previous end so they read as empty; e.g. 2 stored cells and target
        // 4 add three ends equal to the last one.
        column.ends.insert(stored, target - stored + 1, end); // empty cells up to the target
    }
    const qsizetype start = column.text.size();
    // requiredSpace gives the largest UTF-8 size the text can need; the buffer is cut back
    // afterwards to the bytes actually written.
    const qsizetype needed = start + toUtf8_.requiredSpace(text.size());
    // Offsets are 32-bit, so a column buffer cannot grow past what quint32 can hold.
    if (needed > std::numeric_limits<quint32>::max())
        throw std::length_error("grid column holds too much text");
    // Grow geometrically by hand: resizing alone would reallocate at every cell.
    if (needed > column.text.capacity())
        column.text.reserve(std::max(needed, 2 * column.text.capacity()));
    column.text.resize(needed);
    char *end = toUtf8_.appendToBuffer(column.text.data() + start, text);
    column.text.truncate(end - column.text.constData());
    column.ends[target] = quint32(column.text.size());
}

void TStringGridModel::clearCells()
{
    std::fill(titles_.begin(), titles_.end(), QString());
    for (Column &column : columns_)
        column = Column();
    edited_.clear();
    // Every header section and every row views know are reported as changed; the grid size stays.
    emit headerDataChanged(Qt::Horizontal, 0, gridColCount() - 1);
    if (shownRows_ > 0)
        emit dataChanged(index(0, 0), index(shownRows_ - 1, gridColCount() - 1));
}

bool TStringGridModel::isEditable() const
{
    return editable_;
}

void TStringGridModel::setEditable(bool editable)
{
    editable_ = editable;
}

qsizetype TStringGridModel::storageBytes() const
{
    qsizetype bytes = 0;
    for (const Column &column : columns_)
        bytes += column.text.capacity() + column.ends.capacity() * qsizetype(sizeof(quint32));
    for (const QString &title : titles_)
        bytes += title.capacity() * qsizetype(sizeof(QChar));
    for (const QString &edited : edited_)
        bytes += qsizetype(sizeof(quint64) + sizeof(QString)) + edited.capacity() * qsizetype(sizeof(QChar));
    return bytes;
}

void TStringGridModel::schedulePublish()
{
    // Many additions before control returns to the event loop queue one call.
    if (publishScheduled_)
        return;
    publishScheduled_ = true;
    QMetaObject::invokeMethod(this, &TStringGridModel::publishRows, Qt::QueuedConnection);
}

void TStringGridModel::publishRows()
{
    publishScheduled_ = false;
    // Nothing to announce when rows were already published or the grid has shrunk since.
    if (shownRows_ >= rows_ - 1)
        return;
    beginInsertRows(QModelIndex(), shownRows_, rows_ - 2);
    shownRows_ = rows_ - 1;
    endInsertRows();
}

int TStringGridModel::rowCount(const QModelIndex &parent) const
{
    // Views see only published rows, the title row excluded.
    return parent.isValid() ? 0 : shownRows_;
}

int TStringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : gridColCount();
}

QVariant TStringGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // View row 0 is grid row 1, since the title row is shown as the header.
    return cell(index.column(), index.row() + 1);
}

bool TStringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!editable_ || !index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.column(), index.row() + 1, value.toString());
    return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titles_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags itemFlags = QAbstractTableModel::flags(index);
    if (editable_ && index.isValid())
        itemFlags |= Qt::ItemIsEditable;
    return itemFlags;
}
