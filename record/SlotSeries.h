#pragma once

#include "AppendedFile.h"
#include "LineList.h"
#include "SlotConfig.h"
#include "SlotMetrics.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

class TextTable;

// The series of a labelled slot: each row of a sample is a series keyed by its label columns'
// values, with its own value (or change, with Delta=yes) and its own performance data file,
// named by putting the label values, made safe, in the braces of DataFile. A series starts with
// the first sample that has its row and ends with the first that lacks it; its file stays.
class SlotSeries {
public:
    explicit SlotSeries(const SlotConfig &config);

    struct Taken {
        // The rows do not fit Labels and Value (a column missing): nothing was taken and every
        // series has ended.
        QString error;
        // Trouble met for the first time: rows sharing labels (told once at all), two series
        // given one file (told once for each).
        QStringList news;
    };
    // One sample's rows, recorded at timeLine.
    Taken take(const TextTable &rows, const QString &timeLine);

    // Appends every series' lines not yet in its file; a series whose file cannot be written
    // keeps its lines for the next try while the others are written. Raises the first failure.
    void writeFiles();

    // The series of the last sample that have a number.
    QList<SeriesValue> values() const;
    qsizetype count() const { return qsizetype(series_.size()); }

    // A label value as part of a file name: letters, digits, "_", "-" and "." (but for a first
    // one) stand for themselves, any other byte of its UTF-8 is "%XX", an empty value is "%",
    // and a value longer than 64 of these is cut and ends in "~" and a hash of it. Two values
    // never give one part, and no part is a path, "." or "..", or hidden.
    static QString fileNamePart(const QString &value);

private:
    struct Series {
        AppendedFile file; // no name: its file is another series', so it is not written
        LineList dates;   // lines not yet written
        LineList values;
        std::optional<double> value;
        std::optional<double> lastNumber;
    };

    QString fileNameFor(const QStringList &labelValues) const;
    void endAll();

    SlotConfig config_;
    QString valueName_;
    std::map<QStringList, Series> series_;
    QHash<QString, QStringList> fileOwners_; // each file with the series it was given to
    QStringList told_;
    bool toldSharedLabels_ = false;
};
