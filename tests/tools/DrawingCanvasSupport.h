#pragma once

// Mouse and key input on a real canvas for the drawing tools. The canvas of
// CanvasDoc shows world (0, 0) at its top-left pixel at zoom 1, so pixels
// are world units until a test zooms.
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/ops/OpsTestSupport.h"

#include "tools/Tool.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace VRO::drawtest {

inline void sendMouse(Canvas2DView &view, QEvent::Type type, Qt::MouseButton button, QPoint at,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(&view, &event);
}

inline void press(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton, modifiers);
}

inline void release(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton, modifiers);
}

// A move with the left button held.
inline void dragTo(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseMove, Qt::NoButton, at, Qt::LeftButton, modifiers);
}

// A move with no button held.
inline void hover(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(view, QEvent::MouseMove, Qt::NoButton, at, Qt::NoButton, modifiers);
}

inline void click(Canvas2DView &view, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    hover(view, at, modifiers);
    press(view, at, modifiers);
    release(view, at, modifiers);
}

inline void doubleClick(Canvas2DView &view, QPoint at)
{
    click(view, at);
    sendMouse(view, QEvent::MouseButtonDblClick, Qt::LeftButton, at, Qt::LeftButton);
    release(view, at);
}

inline void rightClick(Canvas2DView &view, QPoint at)
{
    sendMouse(view, QEvent::MouseButtonPress, Qt::RightButton, at, Qt::RightButton);
    sendMouse(view, QEvent::MouseButtonRelease, Qt::RightButton, at, Qt::NoButton);
}

inline void typeKeys(Canvas2DView &view, const QString &text)
{
    QTest::keyClicks(&view, text);
}

// A key press given to the tool as the canvas gives it, answering whether
// the tool took it (the canvas handles keys a tool leaves).
inline bool sendKey(Tool &tool, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString &text = QString(), bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    return tool.keyPressEvent(&event, tool.document);
}

} // namespace VRO::drawtest
