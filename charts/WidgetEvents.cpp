/*
 * Attaches one event-filtering watcher to a widget as its child. It emits resized on each resize
 * and clicked on a left release inside the widget's rect, and lets every event through.
 */
#include "WidgetEvents.h"

#include <QMouseEvent>
#include <QWidget>

WidgetEvents::WidgetEvents(QWidget *widget) : QObject(widget)
{
    widget->installEventFilter(this);
}

WidgetEvents *WidgetEvents::of(QWidget *widget)
{
    // Only direct children are searched, so a watcher on a child widget is never reused for its
    // parent.
    if (auto *existing = widget->findChild<WidgetEvents *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WidgetEvents(widget);
}

bool WidgetEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        emit resized();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint()))
            emit clicked();
    }
    return false;
}
