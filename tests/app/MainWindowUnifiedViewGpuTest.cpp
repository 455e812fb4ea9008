// The window's view frames as the designer uses them: ready once the 3D view
// has drawn, F4 and the "3D" button carrying a rotated plan into 3D and back,
// the split buttons, and a click into a secondary 3D view.
#include "app/Canvas2DPanel.h"
#include "app/MainWindow.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "ui/organisation/DocumentControlsPanel.h"
#include "widgets/panels/PanelHelpButton.h"
#include "view3d/Viewport3D.h"

#include "RegisteredTypes.h"

#include "support/ActiveWindow.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickView>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <cmath>

using namespace VRO;

namespace {

// Drives a real main window the way a designer does and checks its view frames from outside:
// commands go in as clicks, key presses and triggered actions, and results are read from frame
// modes, camera values and rendered pixels. Except where readiness itself is tested, showReady
// first waits for the window's ready signal, since during start-up the 3D view stands in place of
// the plan. SwapWatch counts presented 3D frames for the readiness test, and markedCentroid turns
// a grabbed image into one offset that can be set against the plan's own projection.
constexpr double kPi = 3.14159265358979323846;

// Counts the frames the 3D view presents from the moment its Qt Quick window
// is made (with the container it is shown in).
class SwapWatch : public QObject
{
public:
    explicit SwapWatch(Viewport3D *view)
        : view(view)
    {
        view->installEventFilter(this);
        // The Qt Quick window may exist already, in which case no later child event would announce
        // it.
        hook();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The container arrives as a child of the view, so a new child is the moment to look for
        // the window again. The filter returns false so that the view still handles the event
        // itself.
        if (event->type() == QEvent::ChildAdded)
            hook();
        return false;
    }
    void hook()
    {
        // Safe to call for any number of children: once connected it returns at once, so a frame
        // is not counted twice.
        if (hooked || !view->quickWindow())
            return;
        hooked = true;
        sinceMade.start();
        // With a threaded render loop frameSwapped is emitted on the render thread. The direct
        // connection counts there and then, without waiting for the GUI thread's event loop, which
        // is why swaps is atomic.
        connect(view->quickWindow(), &QQuickWindow::frameSwapped, this, [this] { ++swaps; }, Qt::DirectConnection);
    }
    Viewport3D *view;
    bool hooked = false;
    // Holds a time only once hooked is true; readers check that first.
    QElapsedTimer sinceMade;
    std::atomic<int> swaps{0};
};

// Returns void because the ASSERT macros need it. A failure here ends just this function, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void showReady(MainWindow &window)
{
    bool ready = false;
    QObject::connect(&window, &MainWindow::ready, &window, [&] { ready = true; });
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil([&] { return ready; }, 10000));
    ASSERT_TRUE(test::waitPast(1));
}

// Where the marked pixels of an image lie, relative to its centre; false
// when none is marked.
bool markedCentroid(const QImage &image, QRgb background, QPointF &offset)
{
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A pixel is marked when its channel differences add up to more than 4. Against a
            // background of (30, 30, 30), (32, 31, 31) sums to 4 and is ignored, while (32, 32,
            // 31) sums to 5 and counts.
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background))
                    + std::abs(qBlue(p) - qBlue(background))
                > 4) {
                sx += x;
                sy += y;
                ++count;
            }
        }
    // A handful of stray pixels counts as nothing found; the limit also keeps the division below
    // away from zero.
    if (count < 20)
        return false;
    // y grows downwards here as it does in widget coordinates, so the offset compares directly
    // with one taken on the canvas.
    offset = QPointF(sx / count - image.width() / 2.0, sy / count - image.height() / 2.0);
    return true;
}

} // namespace

TEST(MainWindowUnifiedView, ReadyComesAfterThe3DViewPresentedAFrame)
{
    MainWindow window;
    // Made before the window is shown, so that the first frame is counted, and declared after it,
    // so that it goes while the view still exists.
    SwapWatch watch(window.viewFrames().primary3D());
    // -1 means that ready has not come yet; 0 would mean that it came before any frame.
    int swapsAtReady = -1;
    qint64 waitedAtReady = -1;
    bool planAtReady = false;
    // The values are copied inside the handler because the frame count and the frame's mode can go
    // on changing while the test waits.
    QObject::connect(&window, &MainWindow::ready, &window, [&] {
        swapsAtReady = watch.swaps;
        waitedAtReady = watch.hooked ? watch.sinceMade.elapsed() : -1;
        planAtReady = window.viewFrames().designPanel()->isVisible();
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil([&] { return swapsAtReady >= 0; }, 10000));
    ASSERT_TRUE(watch.hooked) << "the warm-up shows the 3D view, which makes its window";
    // Until it has drawn, or, on a machine too busy to draw it in time, 1.5 s.
    EXPECT_TRUE(swapsAtReady >= 1 || waitedAtReady >= 1450)
        << swapsAtReady << " frames after " << waitedAtReady << " ms";
    EXPECT_TRUE(planAtReady) << "and then the plan again";
    EXPECT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View2D);
}

TEST(MainWindowUnifiedView, F4AndThe3DButtonCarryARotatedPlanInto3DAndBack)
{
    struct Case
    {
        const char *name;
        double degrees;
        bool byButton;
    };
    const Case cases[] = {
        {"90 degrees by F4", 90.0, false},
        {"-30 degrees by the 3D button", -30.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own for each case: the one before ends with its camera moved and its
        // frame toggled.
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(showReady(window));
        // A marker to the right of the point looked at.
        ASSERT_NE(Ops::drawRectangle(window.document(), QPointF(2000, -400), QPointF(3000, 400)), nullptr);
        Canvas2DView *canvas = window.viewFrames().designCanvas();
        UnifiedViewport *frame = window.viewFrames().primaryFrame();
        const double zoom = 0.05;
        canvas->applyViewState(QPointF(0, 0), zoom, c.degrees * kPi / 180.0);
        // The 3D view bakes what the plan draws, so the marker must have a record before the
        // switch.
        ASSERT_TRUE(test::waitUntil([&] { return !canvas->renderer.records.isEmpty(); }));
        // The marker's middle, (2500, 0), as an offset from the canvas centre. Turned by 90
        // degrees it lies along the vertical, so a lost rotation cannot pass by chance.
        const QPointF onPlan = canvas->camera.worldToScreen(QPointF(2500, 0)) - canvas->rect().center();

        if (c.byButton) {
            QTest::mouseClick(frame->overlayButton(), Qt::LeftButton);
        } else {
            // A shortcut fires only in the active window. The key then goes to the widget with the
            // focus, as a real press would.
            ASSERT_TRUE(test::activateWindow(window));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F4);
        }
        ASSERT_EQ(frame->mode(), UnifiedViewport::View3D);
        Viewport3D *view = window.viewFrames().primary3D();
        double yaw = 0, pitch = 0, distance = 0;
        glm::dvec3 target(0.0);
        bool ortho = false;
        ASSERT_TRUE(test::waitUntil([&] { return view->cameraState(yaw, pitch, distance, target, ortho); }));
        EXPECT_NEAR(yaw, c.degrees, 1e-6);
        // The view looks down as steeply as the camera rig's pitch limit lets it.
        EXPECT_NEAR(pitch, -CameraRig::kPitchLimit, 1e-6);
        EXPECT_TRUE(ortho);
        // The looser tolerance is for the target, which the 3D view keeps in floats.
        EXPECT_NEAR(target.x, 0.0, 1e-2);
        EXPECT_NEAR(target.y, 0.0, 1e-2);

        // The marker lies on the same side of the centre as on the plan.
        view->forceRebuildNow();
        // Grabbed at the view's own size, so that lengths in the image can be measured against
        // those on the plan.
        const QImage image = view->grabHeadless(view->size(), nullptr).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        QPointF in3D;
        // Pixel (2, 2) near the corner stands for the background; the marker must not reach it.
        ASSERT_TRUE(markedCentroid(image, image.pixel(2, 2), in3D));
        // The cosine of the angle between the two offsets. 0.95 allows about 18 degrees; a
        // rotation dropped in the -30 degree case would give 0.87, and one with its sign turned
        // 0.5.
        const double cosine = (onPlan.x() * in3D.x() + onPlan.y() * in3D.y())
                              / (std::hypot(onPlan.x(), onPlan.y()) * std::hypot(in3D.x(), in3D.y()));
        EXPECT_GT(cosine, 0.95) << "plan " << onPlan.x() << "," << onPlan.y() << " 3D " << in3D.x() << ","
                                << in3D.y();
        // At the plan's scale.
        EXPECT_NEAR(std::hypot(in3D.x(), in3D.y()) / std::hypot(onPlan.x(), onPlan.y()), 1.0, 0.1);

        // Back, from where the 3D view looks: unrotated, at the same scale.
        view->applyDocCamera(yaw, pitch, distance, glm::dvec3(2500, 0, 0), true);
        window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"))->trigger();
        ASSERT_EQ(frame->mode(), UnifiedViewport::View2D);
        // The plan was left at (0, 0), so 2500 can only have come from the 3D camera's target.
        EXPECT_NEAR(canvas->camera.center.x(), 2500, 1e-2);
        EXPECT_NEAR(canvas->camera.center.y(), 0, 1e-2);
        EXPECT_NEAR(canvas->camera.rotation, 0.0, 1e-12);
        EXPECT_NEAR(canvas->camera.zoom, zoom, 1e-6);
        EXPECT_TRUE(frame->overlayButton()->isVisible());
    }
}

TEST(MainWindowUnifiedView, SplitButtonsAndAClickIntoASecondary3DView)
{
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(showReady(window));
    ASSERT_NE(Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3000, 2000)), nullptr);
    DocumentControlsPanel *controls = window.sidePanels().documentControls();
    ASSERT_NE(controls, nullptr);
    // The number goes into the object name with its sign: 4 finds "split-4", -2 finds "split--2".
    auto button = [&](int frames) {
        return controls->findChild<QAbstractButton *>(QStringLiteral("split-%1").arg(frames));
    };
    ASSERT_NE(button(4), nullptr);
    ASSERT_NE(button(-2), nullptr);
    ViewportSplitHost *host = window.viewFrames().splitHost();

    QTest::mouseClick(button(4), Qt::LeftButton);
    ASSERT_EQ(host->layout(), ViewportSplitHost::Quad);
    // A copy, so that the frames that stay can be compared by address after the layout has
    // changed.
    const QList<UnifiedViewport *> quad = host->frames();
    ASSERT_EQ(quad.size(), 4);
    UnifiedViewport *third = quad[2];
    third->showMode3D();
    Viewport3D *view = third->viewport3D();
    ASSERT_NE(view, nullptr);
    // The 3D view draws in a window of its own, and the click is sent to that window, not to the
    // widget around it.
    ASSERT_TRUE(test::waitUntil([&] { return view->quickWindow() && view->quickWindow()->isExposed(); }));
    QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(host->activeFrame(), third);

    // Turns null when the frame is destroyed. The destruction is waited for below, as it need not
    // happen within the click.
    QPointer<UnifiedViewport> gone(third);
    QTest::mouseClick(button(-2), Qt::LeftButton);
    ASSERT_EQ(host->layout(), ViewportSplitHost::TwoV);
    EXPECT_EQ(host->frames(), (QList<UnifiedViewport *>{quad[0], quad[1]}));
    // The active frame was one of those removed, so the first frame takes over.
    EXPECT_EQ(host->activeFrame(), quad[0]);
    EXPECT_TRUE(test::waitUntil([&] { return !gone; }));
    EXPECT_EQ(window.allViewports3D().size(), 1 + int(host->secondary3DViews().size()));
}

TEST(MainWindowUnifiedView, AnotherDocumentShowsItsOwnFrameViewsInTheSameLayout)
{
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(showReady(window));
    ViewportSplitHost *host = window.viewFrames().splitHost();
    Document::FrameView plan;
    plan.valid = plan.hasCam = true;
    plan.cx = 4321;
    plan.cy = -1234;
    plan.zoom = 0.25;
    auto open = [&](const Document::FrameView &second) {
        // The order matters: the new document must be the window's own before the layout and the
        // view are stored in it, and both must be stored before the window restores from them.
        window.onNewDocument();
        window.document()->setSplitLayout(1);
        window.document()->setFrameView(1, second);
        window.restoreDesignViewState();
    };
    Document::FrameView in3D = plan;
    in3D.is3D = true;
    open(in3D);
    ASSERT_EQ(host->frames().size(), 2);
    EXPECT_EQ(host->frames()[1]->mode(), UnifiedViewport::View3D);
    // The layout stays at two frames, so a mode or camera left over from the 3D document would
    // show here.
    open(plan);
    ASSERT_EQ(host->frames().size(), 2);
    UnifiedViewport *second = host->frames()[1];
    EXPECT_EQ(second->mode(), UnifiedViewport::View2D) << "the new document's view, not the last one's";
    EXPECT_NEAR(second->canvasPanel()->canvasView()->camera.center.x(), 4321, 1e-6);
    EXPECT_EQ(second->canvasPanel()->canvasView()->document, window.document());
}
