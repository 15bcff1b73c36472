/*
 * Zooms the chart's key axis around the mouse with the wheel and pans it by dragging with the left
 * button. Both go through hold, which sets the range, marks it held and queues a replot. A
 * right-button release or a zoom out past every point clears held_. A pan offsets the range saved
 * at the press by the mouse's distance from the press position.
 */
#include "TChartZoom.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace {

// Share of the span one notch of the wheel keeps.
constexpr double notchZoom = 0.8;
// angleDelta counts eighths of a degree: one standard notch of 120 becomes 120 / 8 / 15 = 1 step.
constexpr double degreesPerNotch = 15;
constexpr double eighthsPerDegree = 8;
// Narrower than this the time axis has no two whole seconds to label.
constexpr double narrowestSpanSeconds = 2;

} // namespace

TChartZoom::TChartZoom(QCustomPlot *plot, QSharedPointer<QCPGraphDataContainer> points)
    : QObject(plot), plot_(plot), points_(std::move(points))
{
    plot_->installEventFilter(this);
}

void TChartZoom::follow()
{
    if (!held_)
        return;
    held_ = false;
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TChartZoom::hold(const QCPRange &range)
{
    held_ = true;
    plot_->xAxis->setRange(range);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool TChartZoom::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const double steps = wheel->angleDelta().y() / eighthsPerDegree / degreesPerNotch;
        if (steps != 0)
            zoom(wheel->position().toPoint(), steps);
        // Returns true even for a zero delta, so the plot never gets wheel events.
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        // pressedRange_ is the base for every later pan offset, so a drag does not accumulate
        // rounding.
        if (press->button() == Qt::LeftButton && !points_->isEmpty()) {
            pressed_ = true;
            panning_ = false;
            pressedAt_ = press->position().toPoint();
            pressedRange_ = plot_->xAxis->range();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (pressed_ && (move->buttons() & Qt::LeftButton))
            pan(move->position().toPoint());
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *release = static_cast<QMouseEvent *>(event);
        if (release->button() == Qt::LeftButton)
            pressed_ = panning_ = false;
        else if (release->button() == Qt::RightButton)
            follow();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TChartZoom::zoom(const QPoint &mouse, double steps)
{
    if (points_->isEmpty() || !plot_->axisRect()->rect().contains(mouse))
        return;
    const QCPRange range = plot_->xAxis->range();
    const double centre = plot_->xAxis->pixelToCoord(mouse.x());
    // A negative step gives a share above 1 and zooms out. For a span of 100, one notch in leaves
    // 80.
    double share = std::pow(notchZoom, steps);
    // For a span of 2.4, a share of 0.8 gives 1.92, so the share becomes 2 / 2.4 and the span
    // comes out exactly 2. A span already below 2 widens to 2.
    if (range.size() * share < narrowestSpanSeconds)
        share = narrowestSpanSeconds / range.size();
    // Scales both sides' distances to the centre, so the key under the mouse stays under it.
    const QCPRange zoomed(centre - (centre - range.lower) * share, centre + (range.upper - centre) * share);
    const double first = points_->constBegin()->key;
    const double last = (points_->constEnd() - 1)->key;
    // Zoomed out past every point, there is nothing left to hold.
    if (steps < 0 && zoomed.lower <= first && zoomed.upper >= last) {
        held_ = false;
        plot_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    hold(zoomed);
}

void TChartZoom::pan(const QPoint &mouse)
{
    const QPoint moved = mouse - pressedAt_;
    // The drag threshold applies only before panning starts; after that, every move pans.
    if (!panning_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    panning_ = true;
    // std::max(1, …) avoids dividing by a zero width.
    const double keysPerPixel = pressedRange_.size() / std::max(1, plot_->axisRect()->width());
    // The sign makes a drag to the right show earlier keys.
    const double shift = -moved.x() * keysPerPixel;
    hold(QCPRange(pressedRange_.lower + shift, pressedRange_.upper + shift));
}
