/*
 * Checks when clearStaleNativeResizeCursorAt resets a window's cursor and reports it. Each test
 * shows a real widget, puts a cursor on its QWindow or on the application without going through
 * QWidget::setCursor, and then asks about a global point. The first test runs a table of window
 * and widget shapes; the second covers the override cursor.
 */
#include "platform/cursor/StaleResizeCursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

using namespace VRO;

TEST(StaleResizeCursor, ResetsOnlyALeftoverResizeCursor)
{
    struct Case
    {
        const char *name;
        Qt::CursorShape windowShape;
        Qt::CursorShape widgetShape;
        bool overPointer;
        bool reset;
    };
    const Case cases[] = {
        {"stale horizontal resize over a plain widget", Qt::SizeHorCursor, Qt::ArrowCursor, true, true},
        {"stale move cursor", Qt::SizeAllCursor, Qt::IBeamCursor, true, true},
        {"diagonal over a splitter handle", Qt::SizeFDiagCursor, Qt::SplitHCursor, true, false},
        {"vertical over a widget resizing itself", Qt::SizeVerCursor, Qt::SizeVerCursor, true, false},
        {"an ordinary cursor", Qt::PointingHandCursor, Qt::ArrowCursor, true, false},
        {"no widget under the pointer", Qt::SizeHorCursor, Qt::ArrowCursor, false, false},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        auto *child = new QWidget(&window);
        child->setGeometry(0, 0, 300, 200);
        child->setCursor(c.widgetShape);
        window.show();
        // The native window, and with it windowHandle(), exists only once show() has run, so the
        // cursor is set after it.
        ASSERT_NE(window.windowHandle(), nullptr);
        window.windowHandle()->setCursor(c.windowShape);
        // The child fills the window, so its middle, (150, 100), lands on the child's cursor; the
        // other point lies outside the window.
        const QPoint at = c.overPointer ? window.mapToGlobal(QPoint(150, 100)) : QPoint(5000, 5000);
        EXPECT_EQ(clearStaleNativeResizeCursorAt(at), c.reset) << c.name;
        EXPECT_EQ(window.windowHandle()->cursor().shape(), c.reset ? Qt::ArrowCursor : c.windowShape) << c.name;
    }
}

TEST(StaleResizeCursor, TheOverrideCursorCountsAsCurrent)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    QApplication::setOverrideCursor(Qt::SizeBDiagCursor);
    EXPECT_TRUE(clearStaleNativeResizeCursorAt(window.mapToGlobal(QPoint(10, 10))));
    QApplication::restoreOverrideCursor();
    // With the override gone the window's own cursor counts again, and an arrow leaves nothing to
    // reset.
    window.windowHandle()->setCursor(Qt::ArrowCursor);
    EXPECT_FALSE(clearStaleNativeResizeCursorAt(window.mapToGlobal(QPoint(10, 10))));
}
