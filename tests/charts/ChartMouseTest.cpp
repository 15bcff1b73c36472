/*
 * Drives a slot chart's QCustomPlot with synthetic mouse and wheel events and checks the hover
 * readout, double-click passthrough, wheel zoom, drag pan and when the view follows the newest
 * sample. Helpers find the plot inside chrtStatistics, map a point index to pixels through its
 * axes, and send press, move, release and wheel events straight to it. settle processes pending
 * events and then forces a replot, so axis ranges and pixel mapping are current before a test
 * reads them. sample appends pairs and draws them as a tick would, so most tests need no server;
 * liveReadout samples a delayed query to get real round trips.
 */
#include "SampleReadout.h"
#include "SampledServer.h"
#include "SampledWindow.h"
#include "ScriptedDialogs.h"
#include "ServerTestCase.h"
#include "SlotChart.h"
#include "TChart.h"
#include "TChartReadout.h"
#include "TChartSlot.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <limits>
#include <qcustomplot.h>

namespace {

QCustomPlot *plotOf(const TChartSlot &slot)
{
    // Takes the first QCustomPlot found below the chart widget; the helpers assume there is one.
    return slot.chrtStatistics->findChild<QCustomPlot *>();
}

// Draws what the chart has queued, as the event loop would.
void settle(const TChartSlot &slot)
{
    QCoreApplication::processEvents();
    // rpImmediateRefresh repaints at once instead of queueing, so ranges and pixels are current
    // when the test reads them.
    plotOf(slot)->replot(QCustomPlot::rpImmediateRefresh);
}

QPoint pixelOf(const TChartSlot &slot, int point)
{
    const QCustomPlot *plot = plotOf(slot);
    const QPointF at = slot.chrtStatistics->point(point);
    // Each coordinate goes through its own axis, and toPoint rounds to whole pixels.
    return QPointF(plot->xAxis->coordToPixel(at.x()), plot->yAxis->coordToPixel(at.y())).toPoint();
}

void send(QWidget *plot, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Local and global positions are both given, the global one mapped from the plot.
    QMouseEvent event(type, QPointF(at), plot->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
}

// The mouse comes to rest over the point.
QString readoutAt(const TChartSlot &slot, int point)
{
    // A move with no button held is a hover, which is what raises the readout.
    send(plotOf(slot), QEvent::MouseMove, pixelOf(slot, point), Qt::NoButton, Qt::NoButton);
    return slot.chrtStatistics->readout().text();
}

void wheel(const TChartSlot &slot, QPoint at, int notches)
{
    QWidget *plot = plotOf(slot);
    // 120 units of angle delta make one notch, so 3 notches send 360; in these tests positive
    // values zoom in and negative zoom out.
    QWheelEvent event(QPointF(at), plot->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &event);
}

void drag(const TChartSlot &slot, QPoint from, QPoint to)
{
    QWidget *plot = plotOf(slot);
    send(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(plot, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    send(plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void rightClick(const TChartSlot &slot, QPoint at)
{
    send(plotOf(slot), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    // Press and release at the same spot make a right click with no movement.
    send(plotOf(slot), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
}

QCPRange timeSpan(const TChartSlot &slot)
{
    return plotOf(slot)->xAxis->range();
}

QPoint plotCentre(const TChartSlot &slot)
{
    // The centre of the axis rect, the area where points are drawn.
    return plotOf(slot)->axisRect()->rect().center();
}

QString timeLine(int second)
{
    // second 75 gives 01/02/2026 10:01:15; minutes are not wrapped past 59.
    return QStringLiteral("01/02/2026 10:%1:%2").arg(second / 60, 2, 10, QLatin1Char('0')).arg(second % 60, 2, 10, QLatin1Char('0'));
}

// Samples as the tick records and draws them: one line each, appended.
void sample(TChartSlot &slot, int firstSecond, int count)
{
    for (int second = firstSecond; second < firstSecond + count; ++second) {
        slot.vDateList << timeLine(second);
        // Values are ten times the second, so consecutive samples differ by 10.
        slot.vValueList << QString::number(second * 10);
        // The first sample is drawn with false, which rebuilds the chart; later ones with true,
        // which appends the new point.
        QVERIFY(slot.drawChart(slot.vDateList.size() != 1));
    }
    settle(slot);
    // Checks that the window was laid out with a plot wide enough for the pixel arithmetic the
    // tests do.
    QVERIFY(plotOf(slot)->axisRect()->width() > 200);
}

QString delayed(int delayMs, const QString &value)
{
    // delayed(150, "1500000") gives waitfor delay '00:00:00.150' select V=1500000; the delay is
    // padded to three digits, so it must stay under 1000 ms.
    return QStringLiteral("waitfor delay '00:00:00.%1' select V=%2").arg(delayMs, 3, 10, QLatin1Char('0')).arg(value);
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file closes and flushes when it goes out of scope.
    file.write(bytes);
}

} // namespace

class ChartMouseTest : public ServerTestCase {
    Q_OBJECT

private slots:
    void liveReadout_data()
    {
        QTest::addColumn<bool>("delta");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("values") << false << QStringList{"Value: 1500000", "Value: 1500042.5"};
        // In delta mode the first point reads Delta: 0 and the second 1500042.5 - 1500000 = 42.5.
        QTest::newRow("delta") << true << QStringList{"Value: 1500000\nDelta: 0", "Value: 1500042.5\nDelta: 42.5"};
    }

    void liveReadout()
    {
        QFETCH(bool, delta);
        QFETCH(QStringList, values);
        SampledWindow w(server_->dsn);
        TChartSlot &slot = w.slot(1);
        slot.cbDelta->setChecked(delta);
        // The 150 ms server delay makes each round trip at least 150 ms, which is checked below.
        w.run(slot, delayed(150, "1500000"));
        w.fire(slot);
        w.window->reSQL->setPlainText(delayed(150, "1500042.5"));
        slot.bbtUpdateSQL->click();
        w.fire(slot);
        settle(slot);
        QCOMPARE(slot.chrtStatistics->pointCount(), 2);
        // No readout until the mouse rests over a point.
        QVERIFY(!slot.chrtStatistics->readout().isShown());

        // Both samples may share a second: each point still reads as its own lines.
        for (int point : {1, 0}) {
            // Lines are date, value (and delta), round trip; the middle slice drops the first and
            // last.
            const QStringList lines = readoutAt(slot, point).split(u'\n');
            QCOMPARE(lines.first(), slot.vDateList[point]);
            QCOMPARE(lines.mid(1, lines.size() - 2).join(u'\n'), values[point]);
            // Round trips are looked up by point index and listsGeneration.
            const auto roundTrip = slot.roundTrips.at(point, slot.listsGeneration);
            QVERIFY(roundTrip && *roundTrip >= std::chrono::milliseconds(150));
            QCOMPARE(lines.last(), "Round trip: " + SampleReadout::durationText(*roundTrip));
        }
        QEvent leave(QEvent::Leave);
        // Leaving the plot hides the readout.
        QApplication::sendEvent(plotOf(slot), &leave);
        QVERIFY(!slot.chrtStatistics->readout().isShown());

        // The value panel sums the round trips up; the other panels have no tooltip.
        QVERIFY2(slot.sbStatus->panelToolTip(2).startsWith("Round trip since Run (2 samples)\nlast "),
                 qPrintable(slot.sbStatus->panelToolTip(2)));
        QCOMPARE(slot.sbStatus->panelToolTip(1), QString());
    }

    void readoutLetsDoubleClicksThrough()
    {
        WindowUnderTest w;
        w.window->show();
        TChartSlot &slot = *w.window->slotByTag(1);
        sample(slot, 0, 5);
        QVERIFY(!readoutAt(slot, 2).isEmpty());
        // Clicked so the grid is shown before the double-clicks.
        slot.cbRawData->click();
        QVERIFY(!slot.sgRawData->isHidden());
        // Double-clicking the grid hides it.
        QTest::mouseDClick(slot.sgRawData->viewport(), Qt::LeftButton, {}, slot.sgRawData->viewport()->rect().center());
        QVERIFY(slot.sgRawData->isHidden());
        // Right on the point, where ring and label lie.
        QVERIFY(!readoutAt(slot, 2).isEmpty());
        // The double-click lands under the readout on the point and must still reach the plot,
        // which shows the grid again.
        QTest::mouseDClick(plotOf(slot), Qt::LeftButton, {}, pixelOf(slot, 2));
        QVERIFY(!slot.sgRawData->isHidden());
        // The double-click leaves every point in place.
        QCOMPARE(slot.chrtStatistics->pointCount(), 5);
    }

    // The delta box is read when drawing: points appended after it changed show differences
    // beside the values drawn before, until a rebuild draws every point one way.
    void readoutTellsHowEachPointWasDrawn()
    {
        WindowUnderTest w;
        w.window->show();
        TChartSlot &slot = *w.window->slotByTag(1);
        // The third readout line of each point, empty where the point was drawn as a plain value.
        const auto differences = [&slot] {
            QStringList shown;
            for (int point = 0; point < slot.chrtStatistics->pointCount(); ++point)
                shown << readoutAt(slot, point).section(u'\n', 2, 2);
            return shown;
        };
        sample(slot, 0, 3);
        slot.cbDelta->setChecked(true);
        sample(slot, 3, 2);
        // Values step by 10 per sample, so the points appended with delta on read Delta: 10.
        QCOMPARE(differences(), QStringList({"", "", "", "Delta: 10", "Delta: 10"}));
        slot.cbDelta->setChecked(false);
        sample(slot, 5, 1);
        QCOMPARE(differences(), QStringList({"", "", "", "Delta: 10", "Delta: 10", ""}));

        slot.cbDelta->setChecked(true);
        // A rebuild reads the box once for every point; the first then reads Delta: 0.
        QVERIFY(slot.drawChart(false));
        settle(slot);
        QCOMPARE(differences(),
                 QStringList({"Delta: 0", "Delta: 10", "Delta: 10", "Delta: 10", "Delta: 10", "Delta: 10"}));
    }

    void loadedReadout_data()
    {
        QTest::addColumn<bool>("delta");
        QTest::addColumn<QStringList>("texts");
        // Points in time order, from lines out of it; the line with no value draws none.
        QTest::newRow("values") << false
                                << QStringList{"01/02/2026 10:00:01\nValue: 1500000",
                                               "01/02/2026 10:00:03\nValue: 0.3", "01/02/2026 10:00:05\nValue: 7"};
        // Deltas follow file order and a line with no value leaves the next one with nothing to
        // subtract: 1500000 - 7 = 1499993, 0.3 - 0.1 = 0.2, and 7, the first line, gives 0.
        QTest::newRow("delta") << true
                               << QStringList{"01/02/2026 10:00:01\nValue: 1500000\nDelta: 1499993",
                                              "01/02/2026 10:00:03\nValue: 0.3\nDelta: 0.2",
                                              "01/02/2026 10:00:05\nValue: 7\nDelta: 0"};
    }

    void loadedReadout()
    {
        QFETCH(bool, delta);
        QFETCH(QStringList, texts);
        WindowUnderTest w;
        w.window->show();
        // The header names a different value column and the times are out of order.
        writeFile(w.file("loaded.csv"), "Date,Queue\r\n01/02/2026 10:00:05,7\r\n01/02/2026 10:00:01,1500000\r\n"
                                        "01/02/2026 10:00:04,\r\n01/02/2026 10:00:02,0.1\r\n"
                                        "01/02/2026 10:00:03,0.3\r\n");
        TChartSlot &slot = *w.window->slotByTag(1);
        slot.cbDelta->setChecked(delta);
        w.dialogs->fileAnswers << w.file("loaded.csv");
        slot.bbtLoad->click();
        settle(slot);
        // Five lines, one with no value, draw four points.
        QCOMPARE(slot.chrtStatistics->pointCount(), 4);
        // The point at 10:00:02, with nothing before it to subtract, lies between the others.
        QStringList shown;
        // Index 1 (10:00:02) is skipped; the other three carry the expected texts.
        for (int point : {0, 2, 3})
            shown << readoutAt(slot, point);
        QCOMPARE(shown, texts);
    }

    void zoomedViewStaysWhileSamplesArriveUntilRightClick()
    {
        WindowUnderTest w;
        w.window->show();
        TChartSlot &slot = *w.window->slotByTag(1);
        sample(slot, 0, 60);
        QVERIFY(slot.chrtStatistics->followsNewest());
        // Following the newest means the range ends exactly at the last point.
        QCOMPARE(timeSpan(slot).upper, slot.chrtStatistics->point(59).x());

        // The wheel zooms around the cursor: the time under it stays under it.
        const QPoint cursor = plotCentre(slot) + QPoint(40, 0);
        const double underCursor = plotOf(slot)->xAxis->pixelToCoord(cursor.x());
        wheel(slot, cursor, 3);
        settle(slot);
        QVERIFY(!slot.chrtStatistics->followsNewest());
        const QCPRange zoomed = timeSpan(slot);
        // Sixty samples one second apart span 59 seconds; three notches must cut that below 60
        // percent.
        QVERIFY(zoomed.size() < 59 * 0.6);
        // The time under the cursor stays put within a hundredth of a second.
        QVERIFY(std::abs(plotOf(slot)->xAxis->pixelToCoord(cursor.x()) - underCursor) < 0.01);

        // New samples come and are kept, but the view stays where it was put.
        sample(slot, 60, 20);
        QCOMPARE(slot.chrtStatistics->pointCount(), 80);
        // The zoomed range is unchanged, not merely similar.
        QCOMPARE(timeSpan(slot), zoomed);

        // A drag pans by the pixels moved; the values fit what is in view.
        const double secondsPerPixel = zoomed.size() / plotOf(slot)->axisRect()->width();
        drag(slot, plotCentre(slot), plotCentre(slot) + QPoint(100, 0));
        settle(slot);
        QVERIFY(!slot.chrtStatistics->followsNewest());
        // Dragging right by 100 pixels moves the range left by 100 seconds-per-pixel widths.
        QVERIFY(std::abs(timeSpan(slot).lower - (zoomed.lower - 100 * secondsPerPixel)) < 1e-6);
        double lowestInView = std::numeric_limits<double>::infinity();
        double highestInView = -lowestInView;
        for (int point = 0; point < slot.chrtStatistics->pointCount(); ++point) {
            const QPointF at = slot.chrtStatistics->point(point);
            if (timeSpan(slot).contains(at.x())) {
                lowestInView = std::min(lowestInView, at.y());
                highestInView = std::max(highestInView, at.y());
            }
        }
        const QCPRange values = plotOf(slot)->yAxis->range();
        QVERIFY(values.contains(lowestInView) && values.contains(highestInView));
        // The value axis may exceed the in-view values by less than 10 percent each side, e.g.
        // values 300 to 500 need lower above 280 and upper below 520.
        const double room = (highestInView - lowestInView) * 0.1;
        QVERIFY2(values.lower > lowestInView - room && values.upper < highestInView + room,
                 qPrintable(QStringLiteral("%1 .. %2").arg(values.lower).arg(values.upper)));

        // A right click follows the newest sample again, and the next one after it.
        rightClick(slot, plotCentre(slot));
        settle(slot);
        QVERIFY(slot.chrtStatistics->followsNewest());
        QCOMPARE(timeSpan(slot).upper, slot.chrtStatistics->point(79).x());
        sample(slot, 80, 1);
        QCOMPARE(timeSpan(slot).upper, slot.chrtStatistics->point(80).x());
        // The range spans from the first point to the new newest one.
        QCOMPARE(timeSpan(slot).lower, slot.chrtStatistics->point(0).x());
    }

    void zoomedViewAfter_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("follows");
        // A style change and a plain click keep the zoom; zooming out past every point, Clear with
        // a new sample, and Load make the view follow again.
        QTest::newRow("a style change") << "style" << false;
        QTest::newRow("a plain click") << "click" << false;
        QTest::newRow("zooming out past every point") << "wheel out" << true;
        QTest::newRow("Clear and a sample") << "clear" << true;
        QTest::newRow("Load") << "load" << true;
    }

    void zoomedViewAfter()
    {
        QFETCH(QString, action);
        QFETCH(bool, follows);
        WindowUnderTest w;
        w.window->show();
        TChartSlot &slot = *w.window->slotByTag(1);
        sample(slot, 0, 30);
        // Four notches zoom in around the centre.
        wheel(slot, plotCentre(slot), 4);
        settle(slot);
        const QCPRange zoomed = timeSpan(slot);
        QVERIFY(!slot.chrtStatistics->followsNewest());

        if (action == "style") {
            // Index 2 of the style box is Bar, as the next line checks.
            slot.cbStyle->setCurrentIndex(2);
            QCOMPARE(slot.chrtStatistics->seriesKind(), SeriesKind::Bar);
        } else if (action == "click") {
            QTest::mouseClick(plotOf(slot), Qt::LeftButton, {}, plotCentre(slot));
        } else if (action == "wheel out") {
            // Thirty notches outward take the view past every point.
            wheel(slot, plotCentre(slot), -30);
        } else if (action == "clear") {
            slot.bbtClear->click();
            // After Clear one sample at second 100 starts the lists anew.
            sample(slot, 100, 1);
        } else if (action == "load") {
            // A file with other dates, so a view still on the old zoom would miss its points.
            writeFile(w.file("other.csv"), "Date,V\r\n02/02/2026 11:00:00,1\r\n02/02/2026 11:00:30,2\r\n");
            w.dialogs->fileAnswers << w.file("other.csv");
            slot.bbtLoad->click();
        }
        settle(slot);
        QCOMPARE(slot.chrtStatistics->followsNewest(), follows);
        if (!follows)
            QCOMPARE(timeSpan(slot), zoomed);
        else
            QVERIFY(timeSpan(slot).contains(slot.chrtStatistics->point(slot.chrtStatistics->pointCount() - 1).x()));
    }
};

QUINTARO_TEST(ChartMouseTest)
#include "ChartMouseTest.moc"
