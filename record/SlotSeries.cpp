/*
 * Turns each result of a labelled slot into one series for each distinct set of label values. It
 * finds the label and value columns, keeps the last row for each key, and queues that row's time
 * and value for the series' own file. A series whose row disappears loses its numbers but stays
 * until its queued lines are written. take() fills the queues, writeFiles() empties them, and
 * values() gives the numbers for metrics.
 */
#include "SlotSeries.h"

#include "RecordingFiles.h"
#include "Regional.h"
#include "TextTable.h"
#include "TextTrim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

constexpr qsizetype longestPart = 64;
constexpr qsizetype keptOfLongPart = 40;

int columnNamed(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString shownLabels(const QStringList &names, const QStringList &values)
{
    QStringList pairs;
    for (qsizetype i = 0; i < names.size(); ++i)
        pairs << names[i] + u'=' + quoted(values.value(i));
    return pairs.join(u',');
}

} // namespace

SlotSeries::SlotSeries(const SlotConfig &config) : config_(config), valueName_(config.valueName) {}

// ASCII letters and digits, '_', '-' and any '.' that is not first are kept; every other UTF-8
// byte becomes %XX, and an empty value becomes a lone %. Example: "a b" gives a%20b, and ".x"
// gives %2Ex.
QString SlotSeries::fileNamePart(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("%");
    const QByteArray bytes = value.toUtf8();
    QString part;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || (c == '.' && i > 0);
        if (plain)
            part += QLatin1Char(c);
        else
            part += u'%' + QString::number(uchar(c), 16).toUpper().rightJustified(2, u'0');
    }
    // A longer part keeps 40 characters, then '~' and the first 16 hex digits of the value's
    // SHA-256, so that long values with the same start stay apart.
    if (part.size() <= longestPart)
        return part;
    // Cut before an escape rather than through it.
    qsizetype cut = keptOfLongPart;
    // Example: a % at index 38 would put its escape across the cut at 40, so the cut moves to 38;
    // a % at index 39 moves it to 39.
    for (qsizetype i = cut - 2; i < cut; ++i)
        if (part[i] == u'%')
            cut = i;
    return part.left(cut) + u'~' +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

QString SlotSeries::fileNameFor(const QStringList &labelValues) const
{
    const QFileInfo pattern(config_.dataFile);
    const QString name = pattern.fileName();
    QString expanded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype close = name[i] == u'{' ? name.indexOf(u'}', i) : -1;
        const int label = close < 0 ? -1 : columnNamed(config_.labels, name.mid(i + 1, close - i - 1));
        if (label < 0) {
            expanded += name[i];
            continue;
        }
        expanded += fileNamePart(labelValues.value(label));
        i = close;
    }
    return QDir(pattern.path()).filePath(expanded);
}

SlotSeries::Taken SlotSeries::take(const TextTable &rows, const QString &timeLine)
{
    Taken taken;
    const QStringList &names = rows.names();
    QList<int> labelColumns;
    // Every label is looked up, and each missing one overwrites the error, so the message names
    // the last missing label.
    for (const QString &label : config_.labels) {
        labelColumns << columnNamed(names, label);
        if (labelColumns.last() < 0)
            taken.error = QStringLiteral("Labels names %1, which the result does not have (its columns: %2)")
                              .arg(quoted(label), names.join(QStringLiteral(", ")));
    }
    int valueColumn = -1;
    if (!config_.valueColumn.isEmpty()) {
        valueColumn = columnNamed(names, config_.valueColumn);
        if (valueColumn < 0 && taken.error.isEmpty())
            taken.error = QStringLiteral("Value names %1, which the result does not have (its columns: %2)")
                              .arg(quoted(config_.valueColumn), names.join(QStringLiteral(", ")));
    } else {
        for (int column = 0; column < rows.columnCount() && valueColumn < 0; ++column)
            if (!labelColumns.contains(column))
                valueColumn = column;
        if (valueColumn < 0 && taken.error.isEmpty())
            taken.error = QStringLiteral("every column of the result is a label: none is left for the value");
    }
    if (!taken.error.isEmpty()) {
        // A result that cannot be read ends every series, as a vanished row would.
        endAll();
        return taken;
    }
    if (config_.valueName.isEmpty())
        valueName_ = names[valueColumn];

    // Rows sharing their labels would be one series twice: the last of them counts, as the
    // last row is a plain slot's value.
    std::map<QStringList, qsizetype> rowOf;
    // The key is the trimmed label cells in the configured order. insert_or_assign reports isNew
    // as false for the second and later rows of a key.
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        QStringList key;
        for (const int column : labelColumns)
            key << trimBlanksAndControls(rows.cell(row, column));
        const auto [at, isNew] = rowOf.insert_or_assign(key, row);
        // Told the first time only: labels that change every sample would fill the log.
        if (!isNew && !toldSharedLabels_) {
            toldSharedLabels_ = true;
            taken.news << QStringLiteral("rows share the labels %1: the last of them counts (told once)")
                              .arg(shownLabels(config_.labels, key));
        }
    }

    for (auto it = series_.begin(); it != series_.end();) {
        if (rowOf.count(it->first)) {
            ++it;
            continue;
        }
        // Its row is gone: the series ends; what it has not written yet stays until written.
        it->second.value.reset();
        it->second.lastNumber.reset();
        // The series is erased only once no queued line is left; otherwise a later take erases it
        // after writeFiles has emptied its queue.
        it = it->second.dates.isEmpty() ? series_.erase(it) : std::next(it);
    }

    // std::map keeps keys sorted, so series are visited, and later listed by values(), in label
    // order rather than row order.
    for (const auto &[key, row] : rowOf) {
        auto found = series_.find(key);
        if (found == series_.end()) {
            Series fresh;
            const QString fileName = fileNameFor(key);
            const auto owner = fileOwners_.constFind(fileName);
            // A file name belongs to the first key that produces it. A series that loses the clash
            // gets no file name, so it queues no lines, but its number still counts.
            if (owner == fileOwners_.cend() || *owner == key) {
                fileOwners_.insert(fileName, key);
                fresh.file = AppendedFile(fileName);
            } else {
                const QString news = QStringLiteral("the series %1 would write %2, the file of %3: it is not written")
                                         .arg(shownLabels(config_.labels, key), quoted(fileName),
                                              shownLabels(config_.labels, *owner));
                if (!told_.contains(news)) {
                    told_ << news;
                    taken.news << news;
                }
            }
            found = series_.emplace(key, std::move(fresh)).first;
        }
        Series &series = found->second;
        const QString value = trimBlanksAndControls(rows.cell(row, valueColumn));
        // An empty value (a null) records nothing, as for a plain slot.
        if (value.isEmpty())
            continue;
        if (!series.file.fileName().isEmpty()) {
            series.dates.append(timeLine);
            series.values.append(value);
        }
        // With Delta, a non-number keeps the old change but clears lastNumber. Example: 10 then 15
        // gives 5; then "x" keeps 5; 20 still keeps 5; 22 gives 2.
        const std::optional<double> number = Regional::current().parseNumber(value);
        if (!config_.delta)
            series.value = number;
        else if (number && series.lastNumber)
            series.value = *number - *series.lastNumber;
        series.lastNumber = number;
    }
    return taken;
}

void SlotSeries::endAll()
{
    for (auto it = series_.begin(); it != series_.end();) {
        it->second.value.reset();
        it->second.lastNumber.reset();
        it = it->second.dates.isEmpty() ? series_.erase(it) : std::next(it);
    }
}

void SlotSeries::writeFiles()
{
    // Every series is tried even after one fails, and the first failure is thrown once all are
    // done.
    std::optional<std::runtime_error> firstFailure;
    for (auto &[key, series] : series_) {
        if (series.file.fileName().isEmpty() || series.dates.isEmpty())
            continue;
        try {
            RecordingFiles::appendPairs(series.file, series.dates, series.values, valueName_);
        } catch (const std::runtime_error &failure) {
            if (!firstFailure)
                firstFailure.emplace(failure);
        }
    }
    if (firstFailure)
        throw *firstFailure;
}

QList<SeriesValue> SlotSeries::values() const
{
    QList<SeriesValue> all;
    for (const auto &[key, series] : series_)
        if (series.value)
            all << SeriesValue{key, *series.value};
    return all;
}
