// One view frame switching between its plan, its 3D view and a paper canvas:
// the camera carried across, the floating "3D" button, the Alt + middle
// hand-off into an orbit, and the frame view saved and shown again.
#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "view3d/BakePipeline.h"
#include "view3d/Environment3D.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "FrameTestSupport.h"
#include "support/WaitUntil.h"
#include "view3d/RecordedCursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

using namespace VRO;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The camera as Viewport3D::cameraState writes it. Yaw and pitch are in degrees, while the plan's
// rotation is in radians, so a test comparing the two has to convert.
struct Orbit
{
    double yaw = 0.0;
    double pitch = 0.0;
    double distance = 0.0;
    glm::dvec3 target{0.0};
    bool ortho = false;
};

// Waits for the 3D view to report its camera (it does once it has baked).
bool orbitOf(Viewport3D *view, Orbit &out)
{
    // Each poll has cameraState write straight into `out`, which can be relied on just when this
    // returns true. Callers assert the result first, since after a time-out the fields may still
    // hold their defaults or an earlier reading.
    return test::waitUntil(
        [&] { return view->cameraState(out.yaw, out.pitch, out.distance, out.target, out.ortho); }, 10000);
}

// Counts the presses a widget receives after the filters installed later.
class PressRecorder : public QObject
{
public:
    // The recorder is itself an event filter on the watched widget. Qt runs the filter installed
    // last first, so a press that a later filter swallows is not counted here.
    explicit PressRecorder(QObject *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        // Returning false lets the event go on to the widget, so counting does not change what the
        // canvas does.
        return false;
    }
    int presses = 0;
};

// A plan with something to bake and a frame around its canvas and 3D view.
struct FrameFixture
{
    // Builds the frame, shows it and waits until the canvas has drawn. With `with3D` false the
    // frame has neither a 3D view nor a factory to make one. The checks in here are EXPECTs
    // because gtest's ASSERTs can't be used in a constructor: a failure is recorded and the test
    // body still runs.
    explicit FrameFixture(bool with3D = true)
    {
        panel = new Canvas2DPanel();
        // Has to come before the frame is made: filters the frame then puts on the canvas run
        // ahead of this one, and `presses` counts what they let through. Made after the frame, it
        // would count presses the frame takes for itself.
        recorder = std::make_unique<PressRecorder>(panel->canvasView());
        content.bind(panel->canvasView());
        frame = std::make_unique<UnifiedViewport>(panel, nullptr);
        // The factory captures the fixture and runs when the frame first needs its 3D view, so the
        // fixture must stay at its address and outlive the frame.
        if (with3D)
            frame->view3DFactory = [this](UnifiedViewport *f) { return content.make3D(f); };
        frame->resize(640, 480);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // The 3D view bakes what the canvas drew.
        EXPECT_TRUE(test::waitUntil([this] { return !canvas()->renderer.records.isEmpty(); }));
    }
    // The frame goes while the content, the recorder and the factory's captured `this` are still
    // there. Reverse member order would do the same as long as `frame` is declared last; the reset
    // keeps it so if members are moved.
    ~FrameFixture() { frame.reset(); }

    Canvas2DView *canvas() const { return panel->canvasView(); }

    test::FrameDocument content;
    // A plain pointer to the panel handed to the frame; the fixture doesn't delete it, and it must
    // not be used once the frame is gone.
    Canvas2DPanel *panel = nullptr;
    std::unique_ptr<PressRecorder> recorder;
    std::unique_ptr<UnifiedViewport> frame;
};

} // namespace

TEST(UnifiedViewportFrame, StartsOnThePlanWithThe3DButtonInItsCorner)
{
    for (bool given3D : {false, true}) {
        SCOPED_TRACE(given3D ? "3D view given" : "3D view made later");
        Document doc;
        auto *panel = new Canvas2DPanel();
        // Both ways to build a frame must start alike: with a 3D view given, hidden behind the
        // plan, or with none, where viewport3D() stays null until one is made.
        UnifiedViewport frame(panel, given3D ? new Viewport3D() : nullptr);
        frame.resize(500, 400);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QApplication::processEvents();
        EXPECT_EQ(frame.objectName(), QStringLiteral("unified-viewport"));
        EXPECT_EQ(frame.mode(), UnifiedViewport::View2D);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(frame.viewport3D() != nullptr, given3D);
        if (given3D) {
            EXPECT_FALSE(frame.viewport3D()->isVisible());
        }
        QToolButton *button = frame.overlayButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), QStringLiteral("unified-view-to3d"));
        EXPECT_EQ(button->text(), QStringLiteral("3D"));
        EXPECT_EQ(button->toolTip(), QStringLiteral("Switch to 3D view (F4)"));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(button->isVisible());
        // On the canvas, 12 pixels from its top and right edges.
        EXPECT_TRUE(panel->canvasView()->isAncestorOf(button) || button->parentWidget() == panel->canvasView());
        EXPECT_EQ(button->y(), 12);
        // QRect::right() is left + width - 1, hence the extra 1. A button 40 wide at x = 448 on a
        // canvas 500 wide has right() = 487, and 500 - 487 - 1 = 12.
        EXPECT_EQ(button->parentWidget()->width() - button->geometry().right() - 1, 12);
        // And there after a resize.
        frame.resize(700, 300);
        // The layout may pass the new width on in a later turn. 600 lies between the old frame
        // width of 500 and the new one of 700, so the wait can't end on the old size.
        ASSERT_TRUE(test::waitUntil([&] { return button->parentWidget()->width() > 600; }));
        QApplication::processEvents();
        EXPECT_EQ(button->parentWidget()->width() - button->geometry().right() - 1, 12);
    }
}

TEST(UnifiedViewportFrame, ARotatedPlanOpensTopDownAtItsHeadingAndComesBackUnrotated)
{
    struct Case
    {
        const char *name;
        double degrees;
        bool byButton; // else toggleMode, what F4 calls
    };
    const Case cases[] = {
        {"unrotated, 3D button", 0.0, true},
        {"30 degrees, F4", 30.0, false},
        {"90 degrees, 3D button", 90.0, true},
        {"-45 degrees, F4", -45.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        const QPointF centre(400.0, -250.0);
        const double zoom = 0.05;
        // The plan takes its rotation in radians: 30 degrees goes in as about 0.5236 and is
        // expected back from the 3D view as a yaw of 30.
        f.panel->applyCameraState(centre, zoom, c.degrees * kPi / 180.0);
        QSignalSpy modes(f.frame.get(), &UnifiedViewport::modeChanged);
        if (c.byButton)
            QTest::mouseClick(f.frame->overlayButton(), Qt::LeftButton);
        else
            f.frame->toggleMode();
        ASSERT_EQ(f.frame->mode(), UnifiedViewport::View3D);
        // An ASSERT, since the next line reads the first entry and an empty spy has none.
        ASSERT_EQ(modes.size(), 1);
        EXPECT_EQ(modes[0][0].value<UnifiedViewport::Mode>(), UnifiedViewport::View3D);
        Viewport3D *view = f.frame->viewport3D();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(f.panel->isVisible());
        EXPECT_FALSE(f.frame->overlayButton()->isVisible());

        Orbit orbit;
        ASSERT_TRUE(orbitOf(view, orbit));
        EXPECT_NEAR(orbit.yaw, c.degrees, 1e-6) << "yaw turns the view as the plan's rotation did";
        // The live camera stops at the rig's pitch limit, so looking straight down reads as
        // -kPitchLimit here, not as the -90 that a capture from the plan alone writes.
        EXPECT_NEAR(orbit.pitch, -CameraRig::kPitchLimit, 1e-6);
        EXPECT_TRUE(orbit.ortho);
        EXPECT_NEAR(orbit.target.x, centre.x(), 1e-2);
        EXPECT_NEAR(orbit.target.y, centre.y(), 1e-2);
        EXPECT_NEAR(orbit.target.z, 0.0, 1e-2);
        // The same scale: the 3D view fills the frame the plan's zoom measured.
        const double height = f.frame->height();
        // Zoom and distance are inversely related through the frame's height: at 480 high and zoom
        // 0.05 the distance is 480 / (kScale * 0.05) = 9600 / kScale. The tolerance is relative
        // because the distance grows as the zoom shrinks.
        EXPECT_NEAR(orbit.distance, height / (ViewCamera::kScale * zoom), 1e-6 * orbit.distance);

        // Back: centred on the 3D target, unrotated, at the same zoom.
        const glm::dvec3 moved(1200.0, 800.0, 0.0);
        // Changes the target, the pitch and the projection but keeps the distance, so that the way
        // back must take its centre from the 3D view while the zoom comes out at 0.05 again. The
        // yaw is kept too, which shows that the plan drops it rather than turning by it.
        view->applyDocCamera(orbit.yaw, -60.0, orbit.distance, moved, false);
        f.frame->toggleMode();
        ASSERT_EQ(f.frame->mode(), UnifiedViewport::View2D);
        EXPECT_EQ(modes.size(), 2);
        EXPECT_TRUE(f.panel->isVisible());
        EXPECT_TRUE(f.frame->overlayButton()->isVisible());
        const CanvasCamera &camera = f.canvas()->camera;
        EXPECT_NEAR(camera.center.x(), moved.x, 1e-6);
        EXPECT_NEAR(camera.center.y(), moved.y, 1e-6);
        EXPECT_NEAR(camera.rotation, 0.0, 1e-12);
        EXPECT_NEAR(camera.zoom, zoom, 1e-9);
        // The hidden 3D view waits looking straight down at the plan.
        ASSERT_TRUE(orbitOf(view, orbit));
        EXPECT_NEAR(orbit.pitch, -CameraRig::kPitchLimit, 1e-6);
        EXPECT_TRUE(orbit.ortho);
        EXPECT_NEAR(orbit.target.x, moved.x, 1e-2);
    }
}

TEST(UnifiedViewportFrame, PaperworkBetween3DAndThePlanCarriesThe3DCamera)
{
    FrameFixture f;
    int papersMade = 0;
    f.frame->paperCanvasFactory = [&](UnifiedViewport *frame) {
        ++papersMade;
        return new Canvas2DPanel(frame);
    };
    f.panel->applyCameraState(QPointF(0, 0), 0.05, 0.0);
    f.frame->showMode3D();
    Orbit orbit;
    ASSERT_TRUE(orbitOf(f.frame->viewport3D(), orbit));
    const glm::dvec3 looked(-700.0, 350.0, 0.0);
    // A tilted, turned, off-centre camera, unlike the plan's own at the origin: whatever reaches
    // the plan after the paper must have come from here.
    f.frame->viewport3D()->applyDocCamera(20.0, -45.0, orbit.distance, looked, false);

    QSignalSpy modes(f.frame.get(), &UnifiedViewport::modeChanged);
    f.frame->showModePaperwork();
    ASSERT_EQ(f.frame->mode(), UnifiedViewport::Paperwork);
    ASSERT_NE(f.frame->paperCanvasPanel(), nullptr);
    EXPECT_TRUE(f.frame->paperCanvasPanel()->isVisible());
    EXPECT_FALSE(f.frame->viewport3D()->isVisible());
    EXPECT_FALSE(f.frame->overlayButton()->isVisible());
    // The target has to be held by the frame during paperwork, since the plan takes it up later
    // from there and not from a 3D view on show.
    EXPECT_NEAR(f.frame->sharedCamera().target.x, looked.x, 1e-2);
    // Already there: nothing.
    f.frame->showModePaperwork();
    EXPECT_EQ(modes.size(), 1);

    f.frame->showMode2D();
    ASSERT_EQ(f.frame->mode(), UnifiedViewport::View2D);
    EXPECT_EQ(modes.size(), 2);
    EXPECT_NEAR(f.canvas()->camera.center.x(), looked.x, 1e-2);
    EXPECT_NEAR(f.canvas()->camera.center.y(), looked.y, 1e-2);
    EXPECT_NEAR(f.canvas()->camera.rotation, 0.0, 1e-12);
    f.frame->showModePaperwork();
    EXPECT_EQ(papersMade, 1) << "made once, kept";
}

TEST(UnifiedViewportFrame, WithoutAFactoryNothingSwitches)
{
    FrameFixture f(false);
    QSignalSpy modes(f.frame.get(), &UnifiedViewport::modeChanged);
    QSignalSpy created(f.frame.get(), &UnifiedViewport::view3DCreated);
    f.frame->showMode3D();
    f.frame->toggleMode();
    f.frame->showModePaperwork();
    Document::FrameView view3D;
    // All three flags are set so that the request is a complete one for 3D; the missing view is
    // then the one reason left for the frame to stay on its plan.
    view3D.valid = view3D.is3D = view3D.hasCam = true;
    f.frame->applyFrameView(view3D);
    EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D);
    EXPECT_EQ(f.frame->viewport3D(), nullptr);
    EXPECT_EQ(modes.size(), 0);
    EXPECT_EQ(created.size(), 0);
    // A factory that makes nothing is the same.
    f.frame->view3DFactory = [](UnifiedViewport *) { return nullptr; };
    f.frame->showMode3D();
    EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D);
    EXPECT_EQ(modes.size(), 0);
}

TEST(UnifiedViewportFrame, AttachesOneViewOnce)
{
    FrameFixture f;
    QSignalSpy created(f.frame.get(), &UnifiedViewport::view3DCreated);
    Viewport3D *made = f.frame->ensureView3D();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(f.frame->ensureView3D(), made);
    // Parented to the frame, so Qt deletes it with the frame even though the attach below is
    // refused. Passing null must not detach the view already held either.
    auto *other = new Viewport3D(f.frame.get());
    f.frame->attachView3D(other);
    f.frame->attachView3D(nullptr);
    EXPECT_EQ(f.frame->viewport3D(), made);
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D) << "attached, not shown";
    // The 3D view asks for the plan.
    f.frame->showMode3D();
    // Sent by hand in place of the button in the scene. The mode is read on the next line without
    // a turn of the event loop, so the frame has to answer the signal directly.
    emit made->exitTo2DRequested();
    EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D);
}

// The 3D view's "2D" button takes the frame back to the plan; a 3D view no
// frame holds has nowhere to go back to and shows none.
TEST(UnifiedViewportFrame, TheSceneButtonGoesBackToThePlan)
{
    FrameFixture f;
    f.frame->showMode3D();
    Viewport3D *view = f.frame->viewport3D();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view->quickWindow() && view->quickWindow()->rootObject(); }));
    QQuickItem *root = view->quickWindow()->rootObject();
    auto *button = root->findChild<QQuickItem *>(QStringLiteral("view3d-to2d"));
    ASSERT_NE(button, nullptr);
    // The scene is laid out some turns after it loads. A centre worked out from a button with no
    // width, or before the root has its size, would send the click to the wrong place.
    ASSERT_TRUE(test::waitUntil([&] { return button->isVisible() && button->width() > 0 && root->width() > 100; }));
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return f.frame->mode() == UnifiedViewport::View2D; }));
    EXPECT_TRUE(f.panel->isVisible());

    Viewport3D alone;
    alone.resize(300, 200);
    alone.show();
    ASSERT_TRUE(test::waitUntil([&] { return alone.quickWindow() && alone.quickWindow()->rootObject(); }));
    auto *none = alone.quickWindow()->rootObject()->findChild<QQuickItem *>(QStringLiteral("view3d-to2d"));
    // The item is in the scene but invisible. Without this check a renamed button would pass as a
    // hidden one.
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isVisible());
}

TEST(UnifiedViewportFrame, AltMiddlePressOrbitsIn3DAndTheCanvasNeverSeesIt)
{
    test::RecordedCursor cursor;
    struct Case
    {
        const char *name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool handsOff;
    };
    // The two refused cases each differ from the first in one thing, the modifier or the button,
    // so both are shown to be needed for the hand-off.
    const Case cases[] = {
        {"Alt + middle", Qt::MiddleButton, Qt::AltModifier, true},
        {"plain middle", Qt::MiddleButton, Qt::NoModifier, false},
        {"Alt + left", Qt::LeftButton, Qt::AltModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        f.panel->applyCameraState(QPointF(0, 0), 0.05, 0.0);
        Canvas2DView *canvas = f.canvas();
        const QPoint at = canvas->rect().center();
        QTest::mousePress(canvas, c.button, c.modifiers, at);
        if (!c.handsOff) {
            EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D);
            EXPECT_EQ(f.recorder->presses, 1);
            // Ends the press before the fixture goes, so no button is left held for the next case.
            QTest::mouseRelease(canvas, c.button, c.modifiers, at);
            continue;
        }
        ASSERT_EQ(f.frame->mode(), UnifiedViewport::View3D);
        EXPECT_EQ(f.recorder->presses, 0) << "the canvas never sees the press";
        Viewport3D *view = f.frame->viewport3D();
        EXPECT_TRUE(view->parts().router->orbitHandoffActive());
        Orbit start;
        // Read before any move is sent: the yaw change below is measured from this camera.
        ASSERT_TRUE(orbitOf(view, start));
        // The held button keeps orbiting: moves go on arriving at the window
        // that took the press.
        int step = 0;
        Orbit now;
        ASSERT_TRUE(test::waitUntil([&] {
            // Each poll moves the pointer on from the centre, by (8, 3), then (16, 6) and so on,
            // because the orbit follows changes of position. Polling ends once the yaw has turned
            // by more than one degree, which takes as many moves as the view needs.
            ++step;
            QTest::mouseMove(f.frame.get(), f.frame->rect().center() + QPoint(8 * step, 3 * step));
            return view->cameraState(now.yaw, now.pitch, now.distance, now.target, now.ortho)
                   && std::abs(now.yaw - start.yaw) > 1.0;
        }));
        QTest::mouseRelease(f.frame.get(), Qt::MiddleButton, c.modifiers, f.frame->rect().center());
        // The hand-off lasts from the press to this release; were it still active, later moves
        // without a button would go on orbiting.
        EXPECT_TRUE(test::waitUntil([&] { return !view->parts().router->orbitHandoffActive(); }));
        EXPECT_EQ(f.recorder->presses, 0);
    }
}

TEST(UnifiedViewportFrame, CaptureAndApplyFrameViews)
{
    // A frame that never had a 3D view saves its plan's top-down view, and
    // a frame shown that view opens on it.
    FrameFixture plain(false);
    plain.panel->applyCameraState(QPointF(150, 90), 0.04, 60.0 * kPi / 180.0);
    Document::FrameView prior;
    const Document::FrameView saved = plain.frame->captureFrameView(prior);
    EXPECT_TRUE(saved.valid);
    EXPECT_FALSE(saved.is3D);
    EXPECT_TRUE(saved.hasCam);
    EXPECT_NEAR(saved.cx, 150, 1e-9);
    EXPECT_NEAR(saved.zoom, 0.04, 1e-12);
    EXPECT_NEAR(saved.rot, 60.0 * kPi / 180.0, 1e-12);
    EXPECT_NEAR(saved.yaw, 60.0, 1e-9);
    EXPECT_NEAR(saved.pitch, -90.0, 1e-12);
    EXPECT_TRUE(saved.ortho);
    EXPECT_NEAR(saved.tx, 150, 1e-9);
    EXPECT_NEAR(saved.ty, 90, 1e-9);
    // The same relation as in a live switch, worked out without a 3D view: 480 / (kScale * 0.04) =
    // 12000 / kScale for a frame 480 high.
    EXPECT_NEAR(saved.dist, plain.frame->height() / (ViewCamera::kScale * 0.04), 1e-6);

    FrameFixture reopened;
    Document::FrameView as3D = saved;
    // Just the mode flag changes, so the 3D view must open on the camera worked out from the plan.
    // The frame has no 3D view yet: applying makes one, and the camera has to last until its first
    // bake.
    as3D.is3D = true;
    reopened.frame->applyFrameView(as3D);
    ASSERT_EQ(reopened.frame->mode(), UnifiedViewport::View3D);
    Orbit orbit;
    ASSERT_TRUE(orbitOf(reopened.frame->viewport3D(), orbit));
    EXPECT_NEAR(orbit.yaw, 60.0, 1e-6);
    EXPECT_NEAR(orbit.target.x, 150, 1e-2);
    EXPECT_NEAR(orbit.distance, saved.dist, 1e-6 * saved.dist);
    // Captured from the live 3D view now.
    const Document::FrameView live = reopened.frame->captureFrameView(Document::FrameView());
    EXPECT_TRUE(live.is3D);
    EXPECT_TRUE(live.hasCam);
    EXPECT_NEAR(live.yaw, 60.0, 1e-6);

    // A plan view switches to the plan and shows its camera, also one saved
    // without a 3D camera (as files written before frames kept one are).
    for (bool hasCam : {false, true}) {
        SCOPED_TRACE(hasCam);
        // Each round starts in 3D, so applying the plan view has a switch to make.
        reopened.frame->showMode3D();
        Document::FrameView planOnly;
        planOnly.valid = true;
        planOnly.hasCam = hasCam;
        // A different centre each round, 654 and then 321: the second round can't pass on the
        // camera the first one left behind.
        planOnly.cx = hasCam ? 321 : 654;
        planOnly.cy = -5;
        planOnly.zoom = 0.2;
        reopened.frame->applyFrameView(planOnly);
        EXPECT_EQ(reopened.frame->mode(), UnifiedViewport::View2D);
        EXPECT_NEAR(reopened.canvas()->camera.center.x(), planOnly.cx, 1e-9);
    }
    EXPECT_NEAR(reopened.canvas()->camera.zoom, 0.2, 1e-12);
}

TEST(UnifiedViewportFrame, ACaptureBeforeThe3DViewIsReadyKeepsThePriorCamera)
{
    Document doc;
    auto *panel = new Canvas2DPanel();
    panel->setDocument(&doc);
    // Never shown: its view never bakes, so it has no camera to report.
    UnifiedViewport frame(panel, new Viewport3D());
    Document::FrameView prior;
    // Marks to recognise the prior by. The capture should hand them back unchanged, so they are
    // compared exactly, and hasCam must stay false rather than claim a camera nobody has read.
    prior.valid = true;
    prior.hasCam = false;
    prior.yaw = 17.0;
    prior.tx = 5.0;
    const Document::FrameView saved = frame.captureFrameView(prior);
    EXPECT_FALSE(saved.hasCam);
    EXPECT_EQ(saved.yaw, 17.0);
    EXPECT_EQ(saved.tx, 5.0);
}

TEST(UnifiedViewportFrame, WorkingPlaneFollowsThe3DCameraOrIsTheGround)
{
    FrameFixture f;
    // Starts from a plane other than the ground, so that finding XY afterwards proves
    // activateWorkPlane set it. Environment3D is one instance shared by all tests in the process,
    // which is why the last line puts XY back.
    Environment3D::instance()->setWorkingPlaneAxis(Environment3D::XZ);
    f.frame->activateWorkPlane();
    EXPECT_EQ(Environment3D::instance()->workingPlaneAxis(), Environment3D::XY) << "the plan works on the ground";
    f.frame->showMode3D();
    Orbit orbit;
    ASSERT_TRUE(orbitOf(f.frame->viewport3D(), orbit));
    // A front view works on a vertical plane.
    f.frame->viewport3D()->applyDocCamera(0.0, 0.0, orbit.distance, orbit.target, false);
    f.frame->activateWorkPlane();
    EXPECT_NE(Environment3D::instance()->workingPlaneAxis(), Environment3D::XY);
    Environment3D::instance()->setWorkingPlaneAxis(Environment3D::XY);
}

TEST(UnifiedViewportFrame, ASwitchDuringTheWarmupIsLeftAlone)
{
    // Before the view is drawn (its scene still compiling) and while it is.
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing ? "while drawn" : "while compiling");
        FrameFixture f;
        f.frame->ensureView3D();
        int calls = 0;
        f.frame->warmup3D([&] { ++calls; });
        EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D);
        if (drawing) {
            // Waits for the warm-up to show the view; stopping on a call back too keeps a warm-up
            // that ended early from looking like a slow one, and the assert after it tells them
            // apart.
            ASSERT_TRUE(test::waitUntil([&] { return f.frame->viewport3D()->isVisible() || calls > 0; }));
            ASSERT_EQ(calls, 0);
        }
        f.frame->showMode3D();
        // The call back still comes, once, though the user has switched meanwhile. The checks
        // after it matter most: the warm-up's end must not hide the view or bring the plan back.
        ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
        EXPECT_EQ(f.frame->mode(), UnifiedViewport::View3D);
        EXPECT_TRUE(f.frame->viewport3D()->isVisible());
        EXPECT_FALSE(f.panel->isVisible());
    }
}

namespace {

// Runs `then` on the turn after the watched object is shown.
struct AfterShow : QObject
{
    explicit AfterShow(std::function<void()> then)
        : then(std::move(then))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the Show event before the widget handles it, so the look is put off by a
        // zero timer until that is done. With `this` as its context, the timer is dropped if the
        // watcher goes first.
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, then);
        return false;
    }
    std::function<void()> then;
};

} // namespace

// A warm-up whose drawing is made over turns calls back at the page's first
// frame and gives the plan back, the drawing going on while hidden; the
// switch to 3D after finds it made, and makes nothing again.
TEST(UnifiedViewportFrame, AWarmupMadeOverTurnsGoesOnHiddenAndTheSwitchAfterMakesNothing)
{
    FrameFixture f;
    f.frame->ensureView3D();
    Viewport3D *view = f.frame->viewport3D();
    // Makes even the fixture's small drawing count as one to be made over turns. It must be set
    // before the warm-up starts the rebuild.
    view->parts().rebuilds->setDebugSpread(true);
    int calls = 0;
    int shows = 0;
    bool spread = false;
    AfterShow look([&] {
        ++shows;
        spread = view->parts().bake->spreadWaiting();
    });
    view->installEventFilter(&look);
    f.frame->warmup3D([&] { ++calls; });
    ASSERT_TRUE(test::waitUntil([&] { return shows > 0; }));
    EXPECT_TRUE(spread) << "made over turns, not in the warm-up's own step";
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(f.frame->mode(), UnifiedViewport::View2D);
    EXPECT_TRUE(f.panel->isVisible());
    // The call back came at the first frame, with rebuild work possibly still to do; this waits
    // for the rest to finish behind the plan.
    ASSERT_TRUE(test::waitUntil([&] { return !view->parts().rebuilds->scheduled(); }, 10000));
    EXPECT_FALSE(view->isVisible()) << "ended hidden";
    // Made after the hidden work has ended, so it counts just the rebuilds the switch itself would
    // cause. The turn of the event loop after the switch gives a deferred one the chance to show
    // up.
    QSignalSpy rebuilt(view, &Viewport3D::rebuilt);
    f.frame->showMode3D();
    QApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_FALSE(view->parts().rebuilds->scheduled());
}

// The switch to 3D makes a drawing the view has not shown over turns when
// it is large (here: every rebuild is), the window answering meanwhile.
TEST(UnifiedViewportFrame, TheSwitchTo3DMakesALargeDrawingOverTurns)
{
    FrameFixture f;
    f.frame->ensureView3D();
    Viewport3D *view = f.frame->viewport3D();
    view->parts().rebuilds->setDebugSpread(true);
    QSignalSpy rebuilt(view, &Viewport3D::rebuilt);
    f.frame->showMode3D();
    // Read straight after the switch with no event loop turn between: showMode3D has returned with
    // the work still waiting and nothing reported as rebuilt.
    EXPECT_TRUE(view->parts().bake->spreadWaiting());
    EXPECT_EQ(rebuilt.count(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !view->parts().rebuilds->scheduled(); }, 10000));
    // However many turns the drawing took, `rebuilt` is sent once, for the whole of it.
    EXPECT_EQ(rebuilt.count(), 1);
}
