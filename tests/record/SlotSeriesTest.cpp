#include "Regional.h"
#include "SlotSeries.h"
#include "TestRegistry.h"
#include "TextTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows of the given columns: cells row after row.
TextTable table(const QStringList &names, const QStringList &cells)
{
    TextTable rows(names);
    for (const QString &cell : cells)
        rows.append(cell);
    return rows;
}

// The series as "label values=value", sorted by their labels.
QStringList shown(const QList<SeriesValue> &values)
{
    QStringList all;
    for (const SeriesValue &series : values)
        all << series.labelValues.join(u'|') + u'=' + QString::number(series.value);
    return all;
}

// The file's lines after its header, and the header.
QStringList lines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<none>")};
    QStringList all = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

} // namespace

class SlotSeriesTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    SlotConfig config(const QStringList &labels, const QString &dataFile, bool delta = false)
    {
        SlotConfig slot;
        slot.name = QStringLiteral("engines");
        slot.labels = labels;
        slot.delta = delta;
        slot.dataFile = folder_.filePath(dataFile);
        return slot;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        Regional::setCurrent(Regional(u'/', u':', QStringLiteral("HH:mm:ss"), u'.'));
    }

    // Whatever a server sends as a label, its part of a file name stays in the folder, is no
    // hidden file, and is another value's part never.
    void labelValuesMakeSafeDistinctFileNames()
    {
        const QString longValue(300, u'x');
        const QStringList values{
            QStringLiteral("../../etc/x"), QStringLiteral("/"), QString(), QString(QChar(0)),
            QStringLiteral("a") + QChar(0) + QStringLiteral("b"), longValue, longValue.left(299) + u'y',
            QString(200, u'%'), QString(200, u'%').left(199) + u'&', QStringLiteral("Ünïcødé"),
            QStringLiteral("日本"), QStringLiteral("."), QStringLiteral(".."), QStringLiteral(".hidden"),
            QStringLiteral("a/b"), QStringLiteral("a%2Fb"), QStringLiteral("%"), QStringLiteral("%25"),
            QStringLiteral("a b"), QStringLiteral("\n"), QStringLiteral("~"), QStringLiteral("a.b"),
            QStringLiteral("0"), QStringLiteral("C:\\x"), QStringLiteral("*?<>|\"'")};
        QTemporaryDir files;
        QSet<QString> parts;
        for (const QString &value : values) {
            const QString part = SlotSeries::fileNamePart(value);
            const QString what = QStringLiteral("%1 -> %2").arg(value.toUtf8().toHex(), part);
            QVERIFY2(!part.isEmpty() && !part.contains(u'/') && !part.startsWith(u'.'), qPrintable(what));
            QVERIFY2(part.size() <= 81, qPrintable(what));
            QVERIFY2(!parts.contains(part), qPrintable(what));
            parts << part;
            QFile file(files.filePath(part));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(what + u' ' + file.errorString()));
        }
        QCOMPARE(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).size(), values.size());
        // Values a user expects to read in a file name are left as they are.
        QCOMPARE(SlotSeries::fileNamePart(QStringLiteral("data_dev-1.log")), QStringLiteral("data_dev-1.log"));
    }

    void seriesFollowTheRows_data()
    {
        QTest::addColumn<bool>("delta");
        QTest::addColumn<QList<QStringList>>("exported");
        // Samples: engines 0 and 1; 0 and 2 (1 is gone); 0 not a number, 1 back, 2; all three.
        QTest::newRow("values") << false
                                << QList<QStringList>{{"0=10", "1=20"},
                                                      {"0=15", "2=5"},
                                                      {"1=30", "2=7"},
                                                      {"0=20", "1=33", "2=7"}};
        // A change needs a number before it in the same series; one that comes back starts over.
        QTest::newRow("changes") << true
                                 << QList<QStringList>{{}, {"0=5"}, {"0=5", "2=2"}, {"0=5", "1=3", "2=0"}};
    }

    // One series a row: series come and go with their rows, each has its own change and its own
    // file in the window's format, and every recorded line is in its file.
    void seriesFollowTheRows()
    {
        QFETCH(bool, delta);
        QFETCH(QList<QStringList>, exported);
        const QString prefix = delta ? QStringLiteral("d") : QStringLiteral("v");
        SlotSeries series(config({QStringLiteral("EngineNumber")}, prefix + QStringLiteral("-{enginenumber}.csv"), delta));
        const QStringList names{QStringLiteral("EngineNumber"), QStringLiteral("CPUTime")};
        const QList<QStringList> samples{{"0", "10", "1", "20"},
                                         {"0", "15", "2", "5"},
                                         {"0", "abc", "1", "30", "2", "7"},
                                         {" 0 ", "20", "1", "33", "2", "7"}};
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const QString time = QStringLiteral("13/12/2026 10:00:0%1").arg(i);
            const SlotSeries::Taken taken = series.take(table(names, samples[i]), time);
            QVERIFY2(taken.error.isEmpty() && taken.news.isEmpty(), qPrintable(taken.error));
            QCOMPARE(shown(series.values()), exported[i]);
            series.writeFiles();
        }
        QCOMPARE(lines(folder_.filePath(prefix + QStringLiteral("-0.csv"))),
                 (QStringList{"Date,CPUTime", "13/12/2026 10:00:00,10", "13/12/2026 10:00:01,15",
                              "13/12/2026 10:00:02,abc", "13/12/2026 10:00:03,20"}));
        QCOMPARE(lines(folder_.filePath(prefix + QStringLiteral("-1.csv"))),
                 (QStringList{"Date,CPUTime", "13/12/2026 10:00:00,20", "13/12/2026 10:00:02,30",
                              "13/12/2026 10:00:03,33"}));
        QCOMPARE(lines(folder_.filePath(prefix + QStringLiteral("-2.csv"))).size(), 4);
    }

    void rowsThatDoNotFit_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("label column missing") << QStringList{"Engine"} << QString()
                                              << "Labels names \"Engine\", which the result does not have "
                                                 "(its columns: EngineNumber, CPUTime)";
        QTest::newRow("value column missing") << QStringList{"EngineNumber"} << "IdleTime"
                                              << "Value names \"IdleTime\", which the result does not have";
        QTest::newRow("no column left") << QStringList{"EngineNumber", "CPUTime"} << QString()
                                        << "every column of the result is a label";
    }

    // Columns are known at run time only: a sample that does not fit ends every series and is
    // told; the next that fits starts them again.
    void rowsThatDoNotFit()
    {
        QFETCH(QStringList, labels);
        QFETCH(QString, value);
        QFETCH(QString, error);
        SlotConfig slot = config(labels, QStringLiteral("misfit-{EngineNumber}.csv"));
        slot.valueColumn = value;
        SlotSeries series(slot);
        const TextTable rows = table({QStringLiteral("EngineNumber"), QStringLiteral("CPUTime")}, {"0", "1"});
        const SlotSeries::Taken taken = series.take(rows, QStringLiteral("13/12/2026 10:00:00"));
        QVERIFY2(taken.error.startsWith(error), qPrintable(taken.error));
        QVERIFY(series.values().isEmpty());
        series.writeFiles();
        QVERIFY(!QFile::exists(folder_.filePath(QStringLiteral("misfit-0.csv"))));
    }

    // Two rows of one series, and two series that would share a file: both are told once, the
    // last row counts, and the series without a file of its own is exported but never mixed
    // into the other's file.
    void clashesAreToldOnceAndNeverMixed()
    {
        SlotConfig slot = config({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("clash-{A}-{B}.csv"));
        slot.valueColumn = QStringLiteral("V");
        SlotSeries series(slot);
        const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("V")};
        const TextTable rows = table(names, {"1-2", "3", "10", "1", "2-3", "20", "x", "y", "1", "x", "y", "2"});
        SlotSeries::Taken taken = series.take(rows, QStringLiteral("13/12/2026 10:00:00"));
        QCOMPARE(taken.news.size(), 2);
        QVERIFY2(taken.news.filter(QStringLiteral("rows share the labels A=\"x\",B=\"y\"")).size() == 1,
                 qPrintable(taken.news.join(u'\n')));
        QVERIFY2(taken.news.filter(QStringLiteral("clash-1-2-3.csv\", the file of")).size() == 1,
                 qPrintable(taken.news.join(u'\n')));
        QCOMPARE(shown(series.values()), (QStringList{"1|2-3=20", "1-2|3=10", "x|y=2"}));
        series.writeFiles();
        taken = series.take(rows, QStringLiteral("13/12/2026 10:00:01"));
        QVERIFY(taken.news.isEmpty());
        series.writeFiles();
        const QStringList shared = lines(folder_.filePath(QStringLiteral("clash-1-2-3.csv")));
        // One series' lines, whichever came first to the file.
        QCOMPARE(shared.size(), 3);
        QCOMPARE(shared[1].section(u',', 1), shared[2].section(u',', 1));
        QCOMPARE(lines(folder_.filePath(QStringLiteral("clash-x-y.csv"))).mid(1),
                 (QStringList{"13/12/2026 10:00:00,2", "13/12/2026 10:00:01,2"}));
    }

    // A file that cannot be written holds back its own lines only; they follow once it can,
    // even after its row has gone from the result.
    void unwritableFileKeepsItsLines()
    {
        SlotSeries series(config({QStringLiteral("K")}, QStringLiteral("w-{K}.csv")));
        const QStringList names{QStringLiteral("K"), QStringLiteral("V")};
        QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("w-blocked.csv")));
        series.take(table(names, {"blocked", "1", "open", "2"}), QStringLiteral("13/12/2026 10:00:00"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, series.writeFiles());
        series.take(table(names, {"open", "3"}), QStringLiteral("13/12/2026 10:00:01"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, series.writeFiles());
        QCOMPARE(lines(folder_.filePath(QStringLiteral("w-open.csv"))).size(), 3);
        QCOMPARE(series.count(), 2);

        QVERIFY(QDir(folder_.path()).rmdir(QStringLiteral("w-blocked.csv")));
        series.writeFiles();
        QCOMPARE(lines(folder_.filePath(QStringLiteral("w-blocked.csv"))),
                 (QStringList{"Date,V", "13/12/2026 10:00:00,1"}));
        // Written out, the gone series is let go of at the next sample.
        series.take(table(names, {"open", "4"}), QStringLiteral("13/12/2026 10:00:02"));
        QCOMPARE(series.count(), 1);
    }
};

QUINTARO_TEST(SlotSeriesTest)
#include "SlotSeriesTest.moc"
