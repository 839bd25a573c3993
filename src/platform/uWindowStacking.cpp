#include "platform/uWindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TWindowStacking::TWindowStacking(QObject *parent) : QObject(parent) { }

void TWindowStacking::watchApplication()
{
    qApp->installEventFilter(this);
}

bool TWindowStacking::keptAboveNotes(const QWidget *window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Dialog || type == Qt::Window;
}

void TWindowStacking::keepAboveNotes(QWidget *window)
{
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint))
        return;
    flags |= Qt::WindowStaysOnTopHint;
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

bool TWindowStacking::eventFilter(QObject *watched, QEvent *event)
{
    // Only the type is compared for every other event: this filter sees
    // all of them, keys typed into notes included.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        // The show event comes before the window is mapped, so the window
        // manager puts it into the upper layer at once.
        auto *widget = static_cast<QWidget *>(watched);
        if (keptAboveNotes(widget))
            keepAboveNotes(widget);
    }
    return QObject::eventFilter(watched, event);
}
