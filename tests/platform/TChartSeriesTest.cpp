#include "TChartPoints.h"
#include "TChartSeries.h"
#include "TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>
#include <qcustomplot.h>

// Found by the list comparison, which looks in the points' own namespace.
bool operator==(const QCPGraphData &a, const QCPGraphData &b)
{
    return a.key == b.key && a.value == b.value;
}

namespace {

// The series' sampling beside the graph's own, on the same points and axes.
class ComparedSeries : public TChartSeries {
public:
    using TChartSeries::TChartSeries;

    QVector<QCPGraphData> lineData() const
    {
        QVector<QCPGraphData> data;
        getOptimizedLineData(&data, visibleBegin(), visibleEnd());
        return data;
    }
    QVector<QCPGraphData> graphLineData() const
    {
        QVector<QCPGraphData> data;
        QCPGraph::getOptimizedLineData(&data, visibleBegin(), visibleEnd());
        return data;
    }
    QVector<QCPGraphData> scatterData() const
    {
        QVector<QCPGraphData> data;
        getOptimizedScatterData(&data, visibleBegin(), visibleEnd());
        return data;
    }
    QVector<QCPGraphData> graphScatterData() const
    {
        QVector<QCPGraphData> data;
        QCPGraph::getOptimizedScatterData(&data, visibleBegin(), visibleEnd());
        return data;
    }

    // Lines in pixels drawn on white by the series and by the graph it replaces.
    QImage drawnLines(const QVector<QPointF> &lines, QSize size) const { return linesDrawn(lines, size, false); }
    QImage graphLines(const QVector<QPointF> &lines, QSize size) const { return linesDrawn(lines, size, true); }

private:
    QImage linesDrawn(const QVector<QPointF> &lines, QSize size, bool byGraph) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        painter.setPen(pen());
        if (byGraph)
            QCPGraph::drawLinePlot(&painter, lines);
        else
            drawLinePlot(&painter, lines);
        return image;
    }
    QCPGraphDataContainer::const_iterator visibleBegin() const
    {
        QCPGraphDataContainer::const_iterator begin, end;
        getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
        return begin;
    }
    QCPGraphDataContainer::const_iterator visibleEnd() const
    {
        QCPGraphDataContainer::const_iterator begin, end;
        getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
        return end;
    }
};

enum class Shape { Noise, Ramp, Ties, Clusters, Gaps };

// A pixel the red line covers fully in one picture and hardly within a pixel of it in the other,
// either way round; empty when there is none.
QString unlikePixel(const QImage &a, const QImage &b)
{
    // How much of the pixel the line covers, read off the white it leaves.
    const auto covered = [](const QImage &image, int x, int y) {
        return image.valid(x, y) ? 1 - qGreen(image.pixel(x, y)) / 255.0 : 0.0;
    };
    for (const auto &[one, other] : {std::pair(&a, &b), std::pair(&b, &a)}) {
        for (int y = 0; y < one->height(); ++y) {
            for (int x = 0; x < one->width(); ++x) {
                if (covered(*one, x, y) < 0.9)
                    continue;
                double near = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = std::max(near, covered(*other, x + dx, y + dy));
                if (near < 0.5)
                    return QStringLiteral("pixel %1, %2").arg(x).arg(y);
            }
        }
    }
    return {};
}

// Points of the shape, one second apart unless the shape says otherwise; every pixel column holds
// values of more than one height.
void fill(TChartPoints &points, Shape shape, int count)
{
    QRandomGenerator random(17);
    double key = 1.8e9;
    for (int i = 0; i < count; ++i) {
        double value = 0;
        switch (shape) {
        case Shape::Noise: value = random.bounded(1000.0); break;
        case Shape::Ramp: value = i % 977 + (i % 3) * 0.5; break;
        case Shape::Ties: value = double(random.bounded(4)); break;
        case Shape::Clusters: value = random.bounded(100.0); break;
        case Shape::Gaps: value = std::sin(i / 500.0) * 50 + random.bounded(5.0); break;
        }
        points.add(key, value);
        if (shape == Shape::Clusters)
            key += i % 5000 == 0 ? 1 : 0;
        else if (shape == Shape::Gaps)
            key += (i / 20000) % 2 ? 1 : 300;
        else
            key += 1;
    }
}

} // namespace

Q_DECLARE_METATYPE(Shape)

namespace {

struct View {
    const char *name;
    double start; // share of the points' span
    double end;
};

// A row for each shape seen through each view.
void addShapeRows(std::initializer_list<std::pair<const char *, Shape>> shapes, std::initializer_list<View> views)
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<double>("viewStart");
    QTest::addColumn<double>("viewEnd");
    for (const auto &[name, shape] : shapes)
        for (const View &view : views)
            QTest::addRow("%s, %s", name, view.name) << shape << view.start << view.end;
}

// 200,000 points of the row's shape, the time axis over the row's share of their span.
void plotRowShape(QCustomPlot &plot, TChartPoints &points)
{
    QFETCH(Shape, shape);
    QFETCH(double, viewStart);
    QFETCH(double, viewEnd);
    plot.resize(700, 300);
    fill(points, shape, 200000);
    plot.yAxis->setRange(-100, 1100);
    const double first = points.at(0).key;
    const double span = points.at(points.size() - 1).key - first;
    plot.xAxis->setRange(first + viewStart * span, first + viewEnd * span);
}

const std::pair<const char *, Shape> noise{"noise", Shape::Noise};
const std::pair<const char *, Shape> ramp{"ramp", Shape::Ramp};
const std::pair<const char *, Shape> ties{"ties", Shape::Ties};
const std::pair<const char *, Shape> clusters{"clusters of equal keys", Shape::Clusters};
const std::pair<const char *, Shape> stretches{"dense and sparse stretches", Shape::Gaps};
const View whole{"whole", 0.0, 1.0};
const View middle{"zoomed into the middle", 0.41, 0.47};

} // namespace

class TChartSeriesTest : public QObject {
    Q_OBJECT
private slots:
    // The lowest and highest of any run, first of equals, as a walk over the run finds them,
    // also after points went in before others.
    void extremesAreThoseOfAWalk()
    {
        TChartPoints points;
        QRandomGenerator random(5);
        for (int i = 0; i < 70000; ++i)
            points.add(double(i), double(random.bounded(50)));
        for (int i = 0; i < 300; ++i)
            points.add(double(random.bounded(70000)), double(random.bounded(60)) - 5);
        const qsizetype size = points.size();
        QList<std::pair<qsizetype, qsizetype>> runs{{0, size}, {0, 1}, {size - 1, size}, {16, 32},
                                                     {255, 4097}, {4096, 65536}, {1, size - 1}};
        for (int i = 0; i < 300; ++i) {
            const qsizetype begin = random.bounded(int(size));
            runs.append({begin, begin + 1 + random.bounded(int(size - begin))});
        }
        for (const auto &[begin, end] : runs) {
            qsizetype lowest = begin;
            qsizetype highest = begin;
            for (qsizetype i = begin + 1; i < end; ++i) {
                if (points.at(i).value < points.at(lowest).value)
                    lowest = i;
                if (points.at(i).value > points.at(highest).value)
                    highest = i;
            }
            const TChartPoints::Extremes extremes = points.extremes(begin, end);
            QCOMPARE(extremes.lowest, lowest);
            QCOMPARE(extremes.highest, highest);
        }
        for (qsizetype i = 1; i < size; ++i)
            QVERIFY(points.at(i - 1).key <= points.at(i).key);
    }

    // What the series hands on to be drawn is what the graph would hand on from every point:
    // the drawing looks the same at any zoom.
    void samplesAsTheGraphDoes_data()
    {
        addShapeRows({noise, ramp, ties, clusters, stretches},
                     {whole, middle, {"past the start", -0.2, 0.3}, {"a few points", 0.5, 0.5001}});
    }
    void samplesAsTheGraphDoes()
    {
        QCustomPlot plot;
        TChartPoints points;
        plotRowShape(plot, points);
        auto *series = new ComparedSeries(SeriesKind::Point, plot.xAxis, plot.yAxis, points);
        plot.replot();

        QCOMPARE(series->lineData(), series->graphLineData());
        QCOMPARE(series->scatterData(), series->graphScatterData());
    }

    // An area is filled in strips, through an image: it must cover the pixels the graph's own
    // fill of the whole polygon covers, with no seam between two strips.
    void areaFillsAsTheGraphDoes_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::newRow("noise") << Shape::Noise;
        QTest::newRow("ramp") << Shape::Ramp;
        QTest::newRow("sine") << Shape::Gaps;
    }
    void areaFillsAsTheGraphDoes()
    {
        QFETCH(Shape, shape);
        QCustomPlot plot;
        plot.resize(700, 300);
        TChartPoints points;
        fill(points, shape, 600);
        auto *series = new TChartSeries(SeriesKind::Area, plot.xAxis, plot.yAxis, points);
        plot.rescaleAxes();
        const QImage drawn = plot.toPixmap().toImage();

        auto *graph = new QCPGraph(plot.xAxis, plot.yAxis);
        graph->setData(points.store());
        graph->setPen(series->pen());
        graph->setBrush(series->brush());
        graph->setAntialiasedFill(false);
        plot.removeGraph(series);
        QCOMPARE(plot.toPixmap().toImage(), drawn);
    }

    // Thousands of points a pixel column: every column inside the points' span is filled from
    // the base up without a hole, and every pixel blended once.
    void denseAreaFillsEveryColumnOnce()
    {
        QCustomPlot plot;
        plot.resize(700, 300);
        plot.xAxis->grid()->setVisible(false);
        plot.yAxis->grid()->setVisible(false);
        TChartPoints points;
        fill(points, Shape::Ramp, 2000000);
        auto *series = new TChartSeries(SeriesKind::Area, plot.xAxis, plot.yAxis, points);
        series->setPen(Qt::NoPen);
        plot.rescaleAxes();
        plot.yAxis->setRange(-100, 1100);
        const QImage drawn = plot.toPixmap().toImage().convertToFormat(QImage::Format_RGB32);

        QImage once(1, 1, QImage::Format_RGB32);
        once.fill(Qt::white);
        QPainter(&once).fillRect(once.rect(), series->brush());
        const QRgb filled = once.pixel(0, 0);
        const QRgb blank = qRgb(255, 255, 255);
        const int base = int(plot.yAxis->coordToPixel(0)) - 1;
        // Clear of the value axis' tick marks.
        const int firstColumn = int(plot.xAxis->coordToPixel(points.at(0).key)) + 8;
        const int lastColumn = int(plot.xAxis->coordToPixel(points.at(points.size() - 1).key)) - 1;
        const int top = plot.axisRect()->top() + 1;
        for (int x = firstColumn; x < lastColumn; ++x) {
            int y = base;
            while (y > top && drawn.pixel(x, y) == filled)
                --y;
            QVERIFY2(y < base, qPrintable(QStringLiteral("column %1 is empty").arg(x)));
            for (; y > top; --y)
                QVERIFY2(drawn.pixel(x, y) == blank, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }

    // A dense line is drawn a stroke a pixel column instead of zigzagging through each: the same
    // pixels show the line, give or take a pixel where strokes moved sideways or end differently.
    void lineCoversWhatTheZigzagCovers_data() { addShapeRows({noise, ramp, clusters, stretches}, {whole, middle}); }
    void lineCoversWhatTheZigzagCovers()
    {
        QCustomPlot plot;
        plot.setPlottingHint(QCP::phFastPolylines);
        TChartPoints points;
        plotRowShape(plot, points);
        auto *series = new TChartSeries(SeriesKind::Line, plot.xAxis, plot.yAxis, points);
        // As on screen: an export strokes the graph's zigzag as one path, which takes seconds.
        const auto shown = [&plot] {
            plot.replot();
            return plot.grab().toImage();
        };
        const QImage drawn = shown();

        auto *graph = new QCPGraph(plot.xAxis, plot.yAxis);
        graph->setData(points.store());
        graph->setPen(series->pen());
        graph->setAdaptiveSampling(true);
        plot.removeGraph(series);
        const QImage zigzag = shown();

        QCOMPARE(unlikePixel(drawn, zigzag), QString());
    }

    // Columns a stroke each cover the zigzag's pixels where neighbouring columns lie far apart,
    // around stretches no point falls in, after a break in the line and between sparse points.
    void lineStrokesCoverTheZigzag()
    {
        QCustomPlot plot;
        plot.setPlottingHint(QCP::phFastPolylines);
        plot.resize(700, 300);
        TChartPoints points;
        const auto *series = new ComparedSeries(SeriesKind::Line, plot.xAxis, plot.yAxis, points);
        QVector<QPointF> lines;
        for (int column = 10; column < 420; ++column) {
            const double lowest = column % 2 ? 60 : 200 + column % 7;
            lines << QPointF(column + 0.25, lowest) << QPointF(column + 0.75, lowest - 20 - column % 5);
            if (column % 50 == 0)
                lines << QPointF(column + 0.8, lowest - 3);
            if (column % 97 == 0)
                column += 6;
            if (column % 131 == 0)
                lines << QPointF(qQNaN(), qQNaN());
        }
        for (int x = 430; x < 690; x += 9)
            lines << QPointF(x, 30 + (x * 37) % 230);
        QVERIFY(lines.size() > plot.axisRect()->width());
        QCOMPARE(unlikePixel(series->drawnLines(lines, QSize(700, 300)), series->graphLines(lines, QSize(700, 300))),
                 QString());
    }
};

QUINTARO_TEST(TChartSeriesTest)
#include "TChartSeriesTest.moc"
