// A middle drag over the example's 3D view in the window, made through the
// X server as a user's mouse makes it: the camera turns by the distance
// dragged, whatever the pace, while the view pins the hidden cursor.
#include "app/MainWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "view3d/Viewport3D.h"

#include "tests/app/ExampleCopy.h"
#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

// Last: X11 defines macros that Qt and GoogleTest headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace VRO;

namespace {

struct Drag
{
    const char *what;
    int stepX;
    int stepY;
    int steps;
    // Moves sent at once, at a mouse's report rate (each sent as soon as the
    // window took the one before, so it meets the pull-back's own move in
    // the queue), or a drawn frame apart.
    enum Pace { Burst, MouseRate, Frame } pace;
};

// Counts the pointer moves a window takes.
class MoveCount : public QObject
{
public:
    int moves = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        return false;
    }
};

} // namespace

TEST(MainWindowOrbit3D, AMiddleDragOfTheExampleTurnsByTheDistanceDragged)
{
    registerDocumentTypes();
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));

    QTemporaryDir dir;
    const QString copy = test::copyOfTheExample(dir);
    ASSERT_FALSE(copy.isEmpty());
    MainWindow window;
    Document *doc = nullptr;
    Canvas2DView *canvas = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, canvas));
    ASSERT_TRUE(window.openFile(copy, false));
    Viewport3D *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::showWindow3D(window, view));
    QQuickView *quick = view->quickWindow();
    QQuickItem *root = quick->rootObject();
    test::settleFrames(quick);
    MoveCount count;
    quick->installEventFilter(&count);

    const Drag drags[] = {
        {"120 px to the right at once", 10, 0, 12, Drag::Burst},
        {"120 px to the left at once", -10, 0, 12, Drag::Burst},
        {"120 px up at once", 0, -10, 12, Drag::Burst},
        {"120 px down in three moves at once", 0, 40, 3, Drag::Burst},
        {"120 px up in one move", 0, -120, 1, Drag::Burst},
        {"120 px to the right at a mouse's rate", 4, 0, 30, Drag::MouseRate},
        {"120 px up at a mouse's rate", 0, -4, 30, Drag::MouseRate},
        {"120 px down at a mouse's rate", 0, 4, 30, Drag::MouseRate},
        {"120 px up and to the left at a mouse's rate", -4, -3, 30, Drag::MouseRate},
        {"120 px up, a frame a move", 0, -10, 12, Drag::Frame},
        {"120 px to the right, a frame a move", 10, 0, 12, Drag::Frame},
    };
    int index = 0;
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.what);
        root->setProperty("yaw", 45.0);
        root->setProperty("pitch", -35.264);
        test::settleFrames(quick);
        // Each press well apart from the last, so none carries on an orbit
        // just ended.
        const QPoint local(int(root->width() * 0.4) + 40 * (index % 3), int(root->height() * 0.45) + 30 * (index / 3));
        ++index;
        const QPoint at = quick->mapToGlobal(local);
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == at; })) << "the pointer did not reach the view";
        XTestFakeButtonEvent(display, 2, True, CurrentTime);
        XSync(display, False);
        test::settleFrames(quick);
        for (int i = 0; i < d.steps; ++i) {
            const int before = count.moves;
            XTestFakeRelativeMotionEvent(display, d.stepX, d.stepY, CurrentTime);
            XFlush(display);
            if (d.pace == Drag::MouseRate)
                ASSERT_TRUE(test::waitUntil([&] { return count.moves > before; }, 5000)) << "move " << i;
            else if (d.pace == Drag::Frame)
                ASSERT_TRUE(test::waitForFrames(quick, 1, 20000));
        }
        XSync(display, False);
        test::settleFrames(quick);
        // The hidden cursor was held at the press, by warps the moves met.
        EXPECT_TRUE(test::waitUntil([&] { return (QCursor::pos() - at).manhattanLength() <= 2; }))
            << "the cursor stands at " << QCursor::pos().x() << "," << QCursor::pos().y();
        XTestFakeButtonEvent(display, 2, False, CurrentTime);
        XSync(display, False);
        test::settleFrames(quick);
        const double dx = d.stepX * d.steps, dy = d.stepY * d.steps;
        const double turned = std::remainder(root->property("yaw").toDouble() - 45.0, 360.0);
        const double pitch = root->property("pitch").toDouble();
        EXPECT_NEAR(turned, -0.4 * dx, 2.0) << "yaw " << root->property("yaw").toDouble();
        EXPECT_NEAR(pitch, std::clamp(-35.264 - 0.4 * dy, -89.99, 89.99), 2.0) << "pitch";
    }
    XCloseDisplay(display);
}
