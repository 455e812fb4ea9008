#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Sends mouse events with explicit global positions through the
// application, so application-wide event filters see them as they would
// see real input.
namespace VRO::test {

inline void sendMouse(QWidget *receiver, QEvent::Type type, const QPoint &global,
                      Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF local = receiver->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

inline void drag(QWidget *receiver, const QPoint &from, const QPoint &to)
{
    sendMouse(receiver, QEvent::MouseButtonPress, from);
    sendMouse(receiver, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(receiver, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(receiver, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace VRO::test
