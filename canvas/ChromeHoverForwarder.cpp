/*
 * An event filter on the floating widgets turns their hover moves into mouse moves in canvas
 * coordinates and delivers them synchronously, after offering each position to the redirect.
 */
#include "canvas/ChromeHoverForwarder.h"

#include "canvas/Canvas2DView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

#include <cmath>

namespace VRO {

ChromeHoverForwarder::ChromeHoverForwarder(Canvas2DView *target, QObject *parent)
    : QObject(parent)
    , canvas(target)
{
}

ChromeHoverForwarder::~ChromeHoverForwarder()
{
    canvas = nullptr;
    hoverRedirect = nullptr;
}

void ChromeHoverForwarder::watch(QWidget *widget)
{
    if (!widget)
        return;
    QList<QWidget *> widgets{widget};
    widgets += widget->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets)) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

bool ChromeHoverForwarder::eventFilter(QObject *watched, QEvent *event)
{
    // With a button held the move belongs to a drag on the widget, and the canvas must not react
    // to it.
    if (event->type() == QEvent::MouseMove && QGuiApplication::mouseButtons() == Qt::NoButton) {
        const QPointF g = static_cast<QMouseEvent *>(event)->globalPosition();
        const QPoint global(int(std::lround(g.x())), int(std::lround(g.y())));
        // The redirect runs first and may claim the position by returning true. `canvas` is a
        // guarded pointer, so it reads null once the view is destroyed.
        if (!(hoverRedirect && hoverRedirect(global)) && canvas) {
            const QPointF local = canvas->mapFromGlobal(global);
            QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                             QGuiApplication::keyboardModifiers(), QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(canvas.data(), &move);
        }
    }
    // The base filter returns false, which lets the watched widget handle the event as well.
    return QObject::eventFilter(watched, event);
}

} // namespace VRO
