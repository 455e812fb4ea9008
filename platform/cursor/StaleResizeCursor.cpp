/*
 * Resets a window's cursor to the arrow when a resize shape is showing that the widget under the
 * pointer does not ask for; an override cursor takes precedence over the window's in that first
 * test.
 */
#include "platform/cursor/StaleResizeCursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <QWindow>

namespace VRO {

namespace {

bool isResizeShape(Qt::CursorShape shape)
{
    return shape == Qt::SizeHorCursor || shape == Qt::SizeVerCursor || shape == Qt::SizeFDiagCursor
           || shape == Qt::SizeBDiagCursor || shape == Qt::SizeAllCursor;
}

// Split shapes count here as well, so the cursor over a splitter handle is left alone.
bool widgetShowsResizeShape(Qt::CursorShape shape)
{
    return isResizeShape(shape) || shape == Qt::SplitVCursor || shape == Qt::SplitHCursor;
}

} // namespace

bool clearStaleNativeResizeCursorAt(const QPoint &globalPos)
{
    QWidget *topLevel = QApplication::topLevelAt(globalPos);
    QWindow *window = topLevel ? topLevel->windowHandle() : nullptr;
    const QCursor *override = QGuiApplication::overrideCursor();
    const Qt::CursorShape current =
        override ? override->shape() : (window ? window->cursor().shape() : Qt::ArrowCursor);
    if (!isResizeShape(current))
        return false;
    const QWidget *under = QApplication::widgetAt(globalPos);
    // An override cursor can pass the shape test without a window, so window is checked here
    // before its use.
    if (!under || !window || widgetShowsResizeShape(under->cursor().shape()))
        return false;
    window->setCursor(Qt::ArrowCursor);
    return true;
}

void clearStaleNativeResizeCursor()
{
    clearStaleNativeResizeCursorAt(QCursor::pos());
}

} // namespace VRO
