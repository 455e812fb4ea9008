// The highlight overlay on a real X server: input under it reaches the panel
// beneath, and neither it nor a help card takes the focus.
#include "support/WaitUntil.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpHighlightOverlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace VRO;

namespace {

// A panel part that counts what reaches it.
class Target : public QWidget
{
public:
    int presses = 0;
    int wheels = 0;
    int enters = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void wheelEvent(QWheelEvent *) override { ++wheels; }
    void enterEvent(QEnterEvent *) override { ++enters; }
};

// A panel part of one plain colour.
class Solid : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 40, 40)); }
};

} // namespace

TEST(HelpHighlightOverlay, InputPassesToThePanelBeneath)
{
    // A connection of the test's own, apart from the one Qt uses. A null name takes the display
    // from the environment.
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));

    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    // Created without a parent; adding it to the layout below makes it a child of the window,
    // which then deletes it.
    auto *target = new Target;
    target->setMinimumHeight(200);
    target->setAttribute(Qt::WA_Hover);
    layout->addWidget(edit);
    layout->addWidget(target);
    window.show();
    // The window's content starts at y = 100, so a target below that shows that the layout has run
    // and put it under the line edit. Taken earlier, the outlined rectangle would be in the wrong
    // place.
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible() && target->mapToGlobal(QPoint(0, 0)).y() > 100; }));
    window.activateWindow();
    edit->setFocus();
    // Only recorded, not required: whether a window gets activated depends on the window manager.
    // The focus checks at the end run only if it did.
    const bool wasActive = test::waitUntil([&] { return window.isActiveWindow(); }, 2000);

    HelpHighlightOverlay overlay(&window);
    const QRect outlined(target->mapToGlobal(QPoint(20, 20)), QSize(200, 120));
    overlay.showAt(outlined);
    HelpCard card(&window);
    // Both rectangles start at x = 520 or beyond, to the right of the window, which ends at 100 +
    // 400 = 500.
    card.showCard(QRect(520, 120, 10, 10), QRect(540, 120, 140, 46), QStringLiteral("Card"), {}, nullptr, {}, {}, {});
    // A widget counts as visible as soon as it is shown; exposed means the window system has
    // really put it on screen.
    ASSERT_TRUE(test::waitUntil([&] { return overlay.isVisible() && overlay.windowHandle()->isExposed(); }));

    const QPoint inside = outlined.center();
    EXPECT_EQ(QApplication::widgetAt(inside), target) << "the overlay is not under the pointer";

    // These events go through the X server, which itself picks the window under the pointer.
    // Events sent within Qt would skip that choice, the very thing tested. Screen -1 means the one
    // the pointer is on.
    XTestFakeMotionEvent(display, -1, inside.x(), inside.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // X reports wheel steps as buttons: a press and release of button 4 is one step up.
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    // Xlib buffers requests, and the wait below does not flush this connection, so without this
    // the events might never be sent.
    XFlush(display);
    EXPECT_TRUE(test::waitUntil([&] { return target->presses == 1 && target->wheels >= 1 && target->enters >= 1; }))
        << target->presses << " presses, " << target->wheels << " wheels, " << target->enters << " enters";

    EXPECT_FALSE(overlay.isActiveWindow());
    EXPECT_FALSE(card.isActiveWindow());
    EXPECT_NE(QApplication::activeWindow(), &overlay);
    EXPECT_NE(QApplication::activeWindow(), &card);
    if (wasActive) {
        EXPECT_TRUE(window.isActiveWindow());
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }
    XCloseDisplay(display);
}

// Whether or not the X server composes translucent windows, the area the
// outline is about stays visible inside it.
TEST(HelpHighlightOverlay, TheOutlinedAreaShowsThrough)
{
    Solid window;
    window.setGeometry(150, 150, 300, 200);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    HelpHighlightOverlay overlay(&window);
    const QRect outlined(window.mapToGlobal(QPoint(40, 40)), QSize(200, 100));
    overlay.showAt(outlined);
    ASSERT_TRUE(test::waitUntil([&] { return overlay.isVisible() && overlay.windowHandle()->isExposed(); }));
    // Window 0 stands for the whole screen, so the pixel is what is really shown there, overlay
    // included.
    const auto colourAt = [](const QPoint &global) {
        return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    QColor centre;
    QColor band;
    // Once the server has drawn the overlay: the panel inside, the outline
    // on its edge.
    EXPECT_TRUE(test::waitUntil([&] {
        centre = colourAt(outlined.center());
        // Two pixels above the outlined area is still over the red window, so a colour different
        // from the centre can only come from something drawn on top.
        band = colourAt(QPoint(outlined.center().x(), outlined.top() - 2));
        // The panel paints (200, 40, 40). The limits leave room for a light tint over it, but an
        // opaque dark or white cover fails.
        return centre.red() > 150 && centre.green() < 110 && centre.blue() < 110 && band != centre;
    })) << centre.name().toStdString() << " inside, " << band.name().toStdString() << " on the edge";
}
