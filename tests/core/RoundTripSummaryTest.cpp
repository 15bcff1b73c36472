/*
 * Feeds round-trip times in microseconds into a RoundTripSummary and checks its figures. Count,
 * last and maximum must match exactly and the median must fall within the width of a histogram
 * bin. There are no figures before the first time is added or after restart.
 */
#include "RoundTripSummary.h"
#include "TestRegistry.h"

#include <QTest>

using std::chrono::microseconds;

class RoundTripSummaryTest : public QObject {
    Q_OBJECT
private slots:
    void figuresSinceRun_data()
    {
        QTest::addColumn<QList<qint64>>("micros");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("median");
        QTest::addColumn<qint64>("maximum");
        // A single time is its own last, median and maximum; for 203456 the tolerance below is
        // 203456 * 0.005 + 1, about 1018.
        QTest::newRow("one") << QList<qint64>{203456} << qint64(203456) << qint64(203456) << qint64(203456);
        QTest::newRow("equal ones are their own median") << QList<qint64>{1500, 1500, 1500} << qint64(1500)
                                                         << qint64(1500) << qint64(1500);
        QTest::newRow("odd count, out of order") << QList<qint64>{300000, 100000, 200000} << qint64(200000)
                                                 << qint64(200000) << qint64(300000);
        // Sorted 10, 30, 40, 20000: the lower of the two middle values, 30, is the median.
        QTest::newRow("even count takes the lower middle") << QList<qint64>{40, 10, 30, 20000} << qint64(20000)
                                                           << qint64(30) << qint64(20000);
        // Sorted 900, 905, 910, 920, 30000000: the stall sets the maximum but the median stays
        // 910.
        QTest::newRow("one stall among quick ones") << QList<qint64>{900, 910, 30000000, 905, 920} << qint64(920)
                                                    << qint64(910) << qint64(30000000);
        QTest::newRow("wide spread, slowest first") << QList<qint64>{5000000, 400000, 30000, 2000, 100, 7}
                                                    << qint64(7) << qint64(2000) << qint64(5000000);
        // Sorted, three 100s then four 5000s, so the fourth value, 5000, is the median.
        QTest::newRow("two round trips taking turns") << QList<qint64>{100, 5000, 100, 5000, 100, 5000, 5000}
                                                      << qint64(5000) << qint64(5000) << qint64(5000);
        // With a median of 0 the tolerance is 0 * 0.005 + 1, so only a figure within 1 of 0
        // passes.
        QTest::newRow("under a microsecond") << QList<qint64>{0, 0, 5} << qint64(5) << qint64(0) << qint64(5);
    }
    void figuresSinceRun()
    {
        QFETCH(QList<qint64>, micros);
        QFETCH(qint64, last);
        QFETCH(qint64, median);
        QFETCH(qint64, maximum);
        RoundTripSummary summary;
        QVERIFY(!summary.figures());
        for (qint64 roundTrip : micros)
            summary.add(microseconds(roundTrip));
        const auto figures = summary.figures();
        QVERIFY(figures);
        QCOMPARE(figures->count, micros.size());
        QCOMPARE(figures->last.count(), last);
        QCOMPARE(figures->maximum.count(), maximum);
        // Half a percent, the width of the histogram's bins.
        QVERIFY2(std::abs(figures->median.count() - median) <= median * 0.005 + 1,
                 qPrintable(QString::number(figures->median.count())));

        summary.restart();
        QVERIFY(!summary.figures());
    }
};

QUINTARO_TEST(RoundTripSummaryTest)
#include "RoundTripSummaryTest.moc"
