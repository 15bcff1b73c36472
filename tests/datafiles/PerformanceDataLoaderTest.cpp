/*
 * Checks the reading of performance data files in two layers: PerformanceLineReader taken one line
 * at a time, and LoadPerformanceData run through a DataFilesFixture whose file dialog is answered
 * from a queue. The load cases check the slot's date and value lists, the title and draw calls
 * logged on its chart, the status panels, the sampling timer and edExFrom. Several cases then save
 * with SavePerformanceData to show that loaded lines come back byte for byte and that a save into
 * a loaded file appends only new pairs. The regional case saves under one Regional and loads under
 * another.
 */
#include "DataFilesFixture.h"
#include "LineList.h"
#include "PerformanceDataFile.h"
#include "PerformanceDataLoader.h"
#include "PerformanceLineReader.h"
#include "Regional.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QTest>

namespace {

// Queues the name the open dialog will answer with; cancelLeavesSlotUntouched passes an empty
// name.
void load(DataFilesFixture &w, SlotUnderTest &slot, const QString &file)
{
    w.dialogs.fileAnswers << file;
    LoadPerformanceData(slot, slot, w.context);
}

} // namespace

class PerformanceDataLoaderTest : public QObject {
    Q_OBJECT

private slots:
    // One line at a time, without a window: what each line is, what the one after a header is
    // told, and what reaches the lists. Kinds: H header, P pair, S skipped; "-" for no header
    // before a line.
    void linesReadAsHeaderPairOrSkip_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QStringList>("afterHeader");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("lastDatePart");
        const QString d1 = "01/02/2026 10:00:00";
        // The header test ignores case; the line after it is told "Locks", and both pairs land in
        // the lists.
        QTest::newRow("header in any case names the next line")
            << QStringList{"dAtE,Locks", d1 + ",1", d1 + ",2"} << "HPP" << QStringList{"-", "Locks", "-"}
            << QStringList{"1", "2"} << d1;
        // The second header is told the first one's name and names the line after it, which is
        // skipped because "x" is no date.
        QTest::newRow("a header after a header gets the first one's name")
            << QStringList{"Date,A", "DATE,B", "x,1"} << "HHS" << QStringList{"-", "A", "B"} << QStringList()
            << "x";
        // A header with nothing after the comma names the next line with an empty string; "Date"
        // with no comma is skipped and has an empty date part.
        QTest::newRow("a header with no name") << QStringList{"Date,", "Date"} << "HS" << QStringList{"-", ""}
                                              << QStringList() << "";
        // Only the exact word before the first comma counts: no comma, an extra letter, a leading
        // space or a missing letter all skip the line.
        QTest::newRow("near headers are skipped")
            << QStringList{"Date", "Dates,x", " Date,x", "Dat,x"} << "SSSS" << QStringList{"-", "-", "-", "-"}
            << QStringList() << "Dat";
        // The value is everything after the first comma, so later commas stay in it; 120 letters
        // are cut to 100, and an empty value is still a pair.
        QTest::newRow("value split at the first comma, cut to 100, empty kept")
            << QStringList{d1 + ",1,2,3", d1 + "," + QString(120, 'v'), d1 + ","} << "PPP"
            << QStringList{"-", "-", "-"} << QStringList{"1,2,3", QString(100, 'v'), ""} << d1;
        // A line whose date part names no real day, such as 31 February, is skipped even though it
        // has a comma.
        QTest::newRow("skipped: empty, no comma, no date, bad date")
            << QStringList{"", d1, "x,1", "31/02/2026 10:00:00,1"} << "SSSS" << QStringList{"-", "-", "-", "-"}
            << QStringList() << "31/02/2026 10:00:00";
    }
    void linesReadAsHeaderPairOrSkip()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, kinds);
        QFETCH(QStringList, afterHeader);
        QFETCH(QStringList, values);
        QFETCH(QString, lastDatePart);
        LineList dates;
        LineList read;
        PerformanceLineReader reader(dates, read, Regional::current());
        QString seenKinds;
        QStringList seenAfterHeader;
        for (const QString &line : lines) {
            const PerformanceLineReader::Line taken = reader.read(line);
            seenKinds += taken.kind == PerformanceLineReader::Kind::Header ? u'H'
                         : taken.kind == PerformanceLineReader::Kind::Pair ? u'P'
                                                                           : u'S';
            seenAfterHeader << taken.afterHeader.value_or(QStringLiteral("-"));
            // The date part is the text before the first comma; with no comma, indexOf gives -1,
            // which is clamped to 0, so the part is empty.
            QCOMPARE(taken.datePart, QStringView(line).left(std::max<qsizetype>(0, line.indexOf(u','))));
        }
        QCOMPARE(seenKinds, kinds);
        QCOMPARE(seenAfterHeader, afterHeader);
        QCOMPARE(read.toStringList(), values);
        // Every pair in these rows is at the same time.
        QCOMPARE(dates.toStringList(), QStringList(values.size(), QStringLiteral("01/02/2026 10:00:00")));
        // The last line read gives lastDatePart even when that line was skipped.
        QCOMPARE(reader.lastDatePart(), QStringView(lastDatePart));
    }

    void loadsPairsAndTitlesTheChart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("title");
        const QString d1 = "01/02/2026 10:00:00", d2 = "01/02/2026 10:00:03";
        // The title is "Statistics for <name> taken from <date part of the line after the last
        // header>" followed by " to " and the date part of the file's last line.
        QTest::newRow("header and pairs")
            << QByteArray("Date,Locks\r\n01/02/2026 10:00:00,1\r\n01/02/2026 10:00:03,2\r\n") << ""
            << QStringList{d1, d2} << QStringList{"1", "2"}
            << "Statistics for Locks taken from " + d1 + " to " + d2;
        // A non-empty value-name edit replaces the header's name, spaces and all.
        QTest::newRow("value-name edit wins, untrimmed")
            << QByteArray("Date,Locks\r\n01/02/2026 10:00:00,1\r\n") << " Mine " << QStringList{d1}
            << QStringList{"1"} << "Statistics for  Mine  taken from " + d1 + " to " + d1;
        // With no header, only the " to <last date>" part of the title is made.
        QTest::newRow("no header") << QByteArray("01/02/2026 10:00:00,1\n01/02/2026 10:00:03,2") << ""
                                   << QStringList{d1, d2} << QStringList{"1", "2"} << " to " + d2;
        QTest::newRow("header only, any case") << QByteArray("dAtE,Locks\r\n") << "" << QStringList()
                                               << QStringList() << " to dAtE";
        // The title comes from the last header: taken from d2, the line after it, and to an empty
        // date part, since "noise" has no comma.
        QTest::newRow("several headers: the last names the value")
            << QByteArray("Date,A\r\n01/02/2026 10:00:00,1\r\nDATE,B\r\n01/02/2026 10:00:03,2\r\nnoise\r\n") << ""
            << QStringList{d1, d2} << QStringList{"1", "2"}
            << "Statistics for B taken from " + d2 + " to ";
        // "bad" becomes the title's from-date although the line itself is then skipped.
        QTest::newRow("line after header is judged after titling")
            << QByteArray("Date,A\r\nbad,1\r\n01/02/2026 10:00:03,2\r\n") << "" << QStringList{d2}
            << QStringList{"2"} << "Statistics for A taken from bad to " + d2;
        QTest::newRow("commas stay in the value, cut to 100")
            << "01/02/2026 10:00:00,1,2,3\r\n01/02/2026 10:00:03," + QByteArray(120, 'v') + "\r\n" << ""
            << QStringList{d1, d2} << QStringList{"1,2,3", QString(100, 'v')} << " to " + d2;
        QTest::newRow("skipped: empty, no comma, no date, bad date")
            << QByteArray("\r\n01/02/2026 10:00:00\r\nx,1\r\n31/02/2026 10:00:00,1\r\n01/02/2026 10:00:00,7\r\n")
            << "" << QStringList{d1} << QStringList{"7"} << " to " + d1;
        // Only LF ends a line: a lone CR stays in the value, which the chart then refuses.
        QTest::newRow("lone CR inside a line")
            << QByteArray("01/02/2026 10:00:00,1\r01/02/2026 10:00:03,2\r\n") << "" << QStringList{d1}
            << QStringList{"1\r01/02/2026 10:00:03,2"} << " to " + d1;
        // A date with no time and no leading zeros is accepted and kept as written.
        QTest::newRow("date without time, kept as written")
            << QByteArray("1/2/2026,5\r\n") << "" << QStringList{"1/2/2026"} << QStringList{"5"} << " to 1/2/2026";
    }
    void loadsPairsAndTitlesTheChart()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, valueName);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, values);
        QFETCH(QString, title);
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(2);
        DataFilesFixture::addPairs(slot, 0, 5); // replaced by the load
        slot.controls.valueName = valueName;
        // The timer runs before the load so the later check that it has stopped means something.
        slot.tmSample.start();
        const QString file = w.path("in.csv");
        writeBytes(file, content);
        load(w, slot, file);
        QCOMPARE(w.dialogs.asked, QStringList{"open"});
        QCOMPARE(slot.vDateList.toStringList(), dates);
        QCOMPARE(slot.vValueList.toStringList(), values);
        // Titled, then redrawn in full from the loaded lists.
        QCOMPARE(slot.chart, (QStringList{"title: " + title, QString("draw all: %1 pairs").arg(dates.size())}));
        QCOMPARE(w.sbStatus.panelText(2), "Loaded Performance Data from " + file);
        QVERIFY(!slot.running());
        // edExFrom becomes the index of the last loaded pair: two pairs give "1", and none leaves
        // it empty.
        QCOMPARE(slot.edExFrom, dates.isEmpty() ? QString() : QString::number(dates.size() - 1));
    }

    // Lines as the program writes them and lines written otherwise alike come back from the lists,
    // and into a saved file, exactly as the loaded file had them.
    void loadedLinesComeBackAsWritten()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(4);
        // Lines in forms the program does not write itself: a single-digit day, no seconds, spaces
        // round the date, extra commas, an empty value, a long number, plain text and non-ASCII
        // text.
        const QByteArray pairs = "01/02/2026 10:00:00,12\r\n"
                                 "1/2/2026 10:00:01,1.50\r\n"
                                 "01/02/2026 10:00,007\r\n"
                                 "01/02/2026,-0\r\n"
                                 " 01/02/2026 10:00:04 ,1,5, 7\r\n"
                                 "01/02/2026 10:00:05, x \r\n"
                                 "01/02/2026 10:00:06,\r\n"
                                 "01/02/2026 10:00:07,99999999999999999\r\n"
                                 "01/02/2026 10:00:08,-12.25\r\n"
                                 "01/02/2026 10:00:09,abcdefghij\r\n"
                                 "01/02/2026 10:00:1,3\r\n"
                                 + narrow(QStringLiteral("01/02/2026 10:00:10,Größe €\r\n"));
        const QString in = w.path("in.csv");
        writeBytes(in, "Date,Locks\r\n" + pairs);
        load(w, slot, in);
        QStringList dates;
        QStringList values;
        // The expected lists split each line at its first comma, as the reader does.
        for (const QString &line : QString::fromLocal8Bit(pairs).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            dates << line.section(u',', 0, 0);
            values << line.section(u',', 1);
        }
        QCOMPARE(slot.vDateList.toStringList(), dates);
        QCOMPARE(slot.vValueList.toStringList(), values);

        slot.controls.valueName = QStringLiteral("Locks");
        slot.controls.autoSave = true; // no closing question
        SavePerformanceData(w.path("out.csv"), slot, slot, w.context);
        // The save writes the header and every pair back exactly as read.
        QCOMPARE(readBytes(w.path("out.csv")), "Date,Locks\r\n" + pairs);
    }

    void loadShowsItsProgressAtOnce()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(1);
        const QString file = w.path("in.csv");
        writeBytes(file, "Date,Value\r\n" + pairLine(0));
        load(w, slot, file);
        // The first text repainted on the main status bar is the loading message, and the slot's
        // own bar is not repainted.
        QCOMPARE(w.sbStatus.repainted.value(0), QString("Loading Performance Data..."));
        QVERIFY(slot.statusBar.repainted.isEmpty());
    }

    void cancelLeavesSlotUntouched()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(1);
        DataFilesFixture::addPairs(slot, 0, 2);
        slot.tmSample.start();
        // With no file chosen the timer keeps running, both pairs stay and the chart is not
        // touched.
        load(w, slot, QString());
        QVERIFY(slot.tmSample.isActive());
        QCOMPARE(slot.vDateList.size(), 2);
        QVERIFY(slot.chart.isEmpty());
    }

    void abortFlagLeftFromEscapeEndsTheLoad()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(1);
        DataFilesFixture::addPairs(slot, 0, 2);
        slot.edExFrom = "1";
        // The abort flag is already set before the load starts.
        w.state.bAbort = true;
        const QString file = w.path("in.csv");
        writeBytes(file, "Date,Value\r\n01/02/2026 10:00:00,1\r\n");
        load(w, slot, file);
        QCOMPARE(w.sbStatus.panelText(2), QString("Loading Performance Data Aborted..."));
        QVERIFY(slot.vDateList.isEmpty() && slot.vValueList.isEmpty());
        // The chart keeps its title and the points it had.
        QVERIFY(slot.chart.isEmpty());
        // Nothing of the file is in the lists, so the next save into it starts afresh.
        QVERIFY(slot.edExFrom.isEmpty());
    }

    void missingFileKeepsListsAndReports()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(1);
        DataFilesFixture::addPairs(slot, 0, 2);
        slot.edExFrom = "1";
        slot.tmSample.start();
        load(w, slot, w.path("missing.csv"));
        // The missing file is reported in panel 2 and sampling stops, yet the lists and edExFrom
        // keep their values.
        QVERIFY(slot.chart.isEmpty());
        QVERIFY(!slot.running());
        QCOMPARE(slot.vDateList.size(), 2);
        QCOMPARE(slot.edExFrom, QString("1"));
        const QString text = w.sbStatus.panelText(2);
        QVERIFY2(text.startsWith("Sampling Stopped Due to Exception...Cannot open file"), qPrintable(text));
    }

    void roundTripGivesBackTheLists()
    {
        DataFilesFixture w;
        SlotUnderTest &source = w.slot(1);
        source.controls.valueName = "Größe €";
        DataFilesFixture::addPairs(source, 0, 3);
        // A value holding a comma sits among ordinary pairs, 3 + 1 + 46 = 50 in all, and the name
        // carries non-ASCII text.
        source.vDateList << u"01/02/2026 10:00:03";
        source.vValueList << u"a,b";
        DataFilesFixture::addPairs(source, 4, 46);
        const QString file = w.path("trip.csv");
        SavePerformanceData(file, source, source, w.context);

        SlotUnderTest &target = w.slot(2);
        load(w, target, file);
        QCOMPARE(target.vDateList.toStringList(), source.vDateList.toStringList());
        QCOMPARE(target.vValueList.toStringList(), source.vValueList.toStringList());
        QCOMPARE(target.chart, (QStringList{"title: Statistics for Größe € taken from "
                                                + source.vDateList.first() + " to "
                                                + source.vDateList.last(),
                                            "draw all: 50 pairs"}));
    }

    void fileFromOtherRegionalSettingsLoadsNothing()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(1);
        // Under this Regional the date is written with its separators and the value "1,5" is
        // written as it stands.
        Regional::setCurrent(Regional(u'.', u'-', QStringLiteral("HH-mm-ss"), u','));
        slot.vDateList << Regional::current().formatTimeLine(QDateTime(QDate(2026, 2, 1), QTime(10, 0)));
        slot.vValueList << u"1,5";
        const QString file = w.path("other.csv");
        SavePerformanceData(file, slot, slot, w.context);
        QCOMPARE(readBytes(file), QByteArray("Date,Value\r\n01.02.2026 10-00-00,1,5\r\n"));

        // Under another Regional the saved dates no longer read, so no pair loads, yet the title
        // is still made from the raw date parts and the chart is drawn with none.
        Regional::setCurrent(Regional(u'/', u':', QStringLiteral("HH:mm:ss"), u'.'));
        load(w, slot, file);
        QVERIFY(slot.vDateList.isEmpty());
        QCOMPARE(slot.chart, (QStringList{"title: Statistics for Value taken from 01.02.2026 10-00-00 to "
                                          "01.02.2026 10-00-00",
                                          "draw all: 0 pairs"}));
    }

    void saveIntoLoadedFileAppendsOnlyNewSamples()
    {
        DataFilesFixture w;
        SlotUnderTest &slot = w.slot(1);
        const QString file = w.path("loaded.csv");
        // Three pairs with an unreadable line between them; the garbage line is skipped but stays
        // in the file.
        QByteArray content = "Date,Value\r\n" + pairLine(0) + pairLine(1) + "garbage\r\n" + pairLine(2);
        writeBytes(file, content);
        slot.edExFrom = "0";
        load(w, slot, file);
        // Loading sets edExFrom to the last loaded index, 2, so the save below writes only pairs 3
        // and 4 after the existing content.
        QCOMPARE(slot.edExFrom, QString("2"));
        DataFilesFixture::addPairs(slot, 3, 2);
        SavePerformanceData(file, slot, slot, w.context);
        QCOMPARE(readBytes(file), content + pairLine(3) + pairLine(4));
    }
};

QUINTARO_TEST(PerformanceDataLoaderTest)
#include "PerformanceDataLoaderTest.moc"
