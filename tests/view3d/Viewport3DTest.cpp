// The 3D view's document/scene mapping, the camera the window frames with
// and fly navigation; an off-screen render of a view that bakes nothing
// yields no image; what the first frame after a show leaves out.
#include "view3d/CaptureRenderer.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/Viewport3D.h"
#include "view3d/FirstFrameHold.h"

#include "mesh/model/BalsamCache.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/RectangleObject.h"
#include "storage/DocumentAssetStore.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PushPullTool.h"
#include "tools/SelectTool.h"
#include "view3d/View3DParts.h"

#include "tests/support/WaitUntil.h"
#include "tests/view3d/CanvasStandIn.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QQuickView>
#include <QSignalSpy>
#include <QtMessageHandler>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace VRO;

namespace {

// Filled by recordWarning while that handler is installed. It outlives a single test, so the test
// that counts its entries clears it first.
QStringList g_warnings;

// Keeps warnings only. Messages of other severities are dropped, and nothing is passed on to the
// previous handler, so output is swallowed for as long as this one is installed.
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

// The baked scene is y-up and relative to the bake origin: baked x is doc x minus origin x, baked
// y is the document height z, and baked z is doc y minus origin y. With origin (100, -50), the
// point (110, -30, 5) becomes (10, 5, 20).
TEST(Viewport3D, DocumentPointsMapIntoTheBakedSceneAndBack)
{
    struct Case
    {
        // Shifts the plan coordinates only. The height passes through unshifted, as -7 does in the
        // last row.
        QPointF origin;
        glm::dvec3 doc;
        QVector3D baked;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0}, {10, 20, 30}, {10, 30, 20}},
        {{100, -50}, {110, -30, 5}, {10, 5, 20}},
        {{-2000, 4000}, {-2000, 4000, -7}, {0, -7, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.doc.x);
        Viewport3D view;
        view.bakeOrigin = c.origin;
        const QVector3D baked = view.bakedFromDoc(c.doc.x, c.doc.y, c.doc.z);
        // An exact comparison works here because the expected values are small whole numbers,
        // which floats hold exactly. The way back gets a tolerance, since the baked point has been
        // through a QVector3D's floats.
        EXPECT_EQ(baked, c.baked);
        const glm::dvec3 back = view.bakedCameraTargetToDoc(baked);
        EXPECT_NEAR(back.x, c.doc.x, 1e-3);
        EXPECT_NEAR(back.y, c.doc.y, 1e-3);
        EXPECT_NEAR(back.z, c.doc.z, 1e-3);
    }
}

// Out-of-range values are not all treated alike. Pitch is clamped to 89.99 either side of level
// and a distance that is too large is clamped to 5e7, but one that is too small becomes 500 rather
// than the nearest limit. NaN yields yaw 0, pitch 0 and distance 500.
TEST(Viewport3D, AppliedCamerasAreHeldToSaneValues)
{
    const double nan = std::nan("");
    struct Case
    {
        const char *what;
        double yaw, pitch, distance;
        // What the view must report afterwards. These are compared exactly, and as NaN equals
        // nothing, a NaN that slipped through would fail the check.
        double heldYaw, heldPitch, heldDistance;
    };
    const Case cases[] = {
        {"as given", 30, -20, 500, 30, -20, 500},
        {"pitch past the pole", 0, 120, 500, 0, 89.99, 500},
        {"pitch past the lower pole", 0, -95, 800, 0, -89.99, 800},
        {"distance below the least", 0, 0, 0.01, 0, 0, 500},
        {"distance beyond the most", 0, 0, 1e9, 0, 0, 5e7},
        {"not numbers", nan, nan, nan, 0, 0, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Viewport3D view;
        // A bake origin away from zero makes the target check below cover the shift too: the
        // target (20, 30, 5) is held baked as (10, 5, 20) and must come back as given.
        view.bakeOrigin = QPointF(10, 10);
        view.applyDocCamera(c.yaw, c.pitch, c.distance, {20, 30, 5}, false);
        EXPECT_EQ(view.yaw(), c.heldYaw);
        EXPECT_EQ(view.pitch(), c.heldPitch);
        EXPECT_EQ(view.distance(), c.heldDistance);
        const glm::dvec3 target = view.bakedCameraTargetToDoc(view.parts().camera->bakedTarget());
        EXPECT_NEAR(target.x, 20, 1e-4);
        EXPECT_NEAR(target.y, 30, 1e-4);
        EXPECT_NEAR(target.z, 5, 1e-4);
        EXPECT_FALSE(view.orthographic());
        // Nothing is baked: the camera waits for the first bake and is not
        // yet what the view shows.
        EXPECT_TRUE(view.parts().camera->restorePending());
        // The out-parameters start at values that differ from the applied camera, and orthographic
        // starts true although false was applied, so a write by the refused cameraState call would
        // show in the checks below.
        double yaw = -1, pitch = -1, distance = -1;
        glm::dvec3 untouched(-1.0);
        bool orthographic = true;
        EXPECT_FALSE(view.cameraState(yaw, pitch, distance, untouched, orthographic));
        EXPECT_EQ(distance, -1);
        EXPECT_EQ(untouched, glm::dvec3(-1.0));
        EXPECT_TRUE(orthographic);
    }
}

// A readout belongs to the tool and the mode it was shown for: a new tool
// or the end of a sheet camera's edit takes it away, the same tool chosen
// again or the start of an edit does not.
TEST(Viewport3D, TheReadoutGoesWithTheToolAndTheCameraEdit)
{
    // Both tools are declared outside the loop and so outlive the view made for each case.
    SelectTool select;
    MoveNudgeTool move;
    const struct
    {
        const char *what;
        // Runs after the select tool is active and a readout is showing, so a row holds just the
        // step under test.
        std::function<void(Viewport3D &)> change;
        bool hidden;
    } cases[] = {
        {"another tool", [&](Viewport3D &view) { view.setActiveTool(&move); }, true},
        {"no tool", [&](Viewport3D &view) { view.setActiveTool(nullptr); }, true},
        {"the same tool again", [&](Viewport3D &view) { view.setActiveTool(&select); }, false},
        {"a camera edit begins", [&](Viewport3D &view) { view.setCameraEditMode(true); }, false},
        {"a camera edit ends",
         [&](Viewport3D &view) {
             view.setCameraEditMode(true);
             // Shown again inside the edit, so the readout that disappears is one that belongs to
             // the camera edit and not the one shown before it began.
             view.showReadout(QStringLiteral("Axis lock: X"), {40, 30});
             view.setCameraEditMode(false);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Viewport3D view;
        // The tool has to be set before the readout is shown, because a change of tool removes the
        // readout.
        view.setActiveTool(&select);
        view.showReadout(QStringLiteral("Axis lock: X"), {40, 30});
        c.change(view);
        EXPECT_EQ(view.readoutText().isEmpty(), c.hidden);
        // The select tool is shared by the cases, so each view lets go of it before the view is
        // destroyed.
        view.setActiveTool(nullptr);
    }
}

// A view with its scene window made: fly keys count only when they are
// typed into it.
struct HostedView
{
    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the view still has this object as its scene source at that point.
    struct Source : QObject
    {
        Scene2DRenderer renderer;
    } source;
    Viewport3D view;
    HostedView()
    {
        view.setSceneSource(&source);
        view.resize(120, 80);
        view.show();
    }
    // The scene window need not exist as soon as show() returns, so this waits for it. Tests
    // assert the result before they call sendKey, which needs the window.
    bool hosted() { return test::waitUntil([this] { return view.quickWindow() != nullptr; }); }
};

// Delivers the key to the scene window, not to the Viewport3D widget. sendEvent handles the event
// before it returns, so the event can live on the stack and callers can check the effect on the
// next line. The window must already exist.
void sendKey(Viewport3D &view, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(view.quickWindow(), &event);
}

// The first flight's speed is the orbit distance per second, but at least 100. Each notch
// multiplies it by 1.25 and a negative notch divides, with the result kept between 1 and 1e9. Two
// notches from 20000 give 20000 * 1.5625 = 31250.
TEST(Viewport3D, FlySpeedStartsFromTheOrbitDistanceAndStepsByAQuarterPerNotch)
{
    Viewport3D view;
    view.adjustFlySpeed(1);
    EXPECT_EQ(view.parts().camera->flySpeed(), 0.0) << "the wheel sets the speed only while flying";

    struct Case
    {
        const char *what;
        // The orbit distance handed to setFlyActive when the flight starts.
        double dist;
        // Wheel notches. The rows with -200 and 400 run far past both limits: 1.25 to the power
        // 400 is about 1e38, so only the clamp can give the expected speeds.
        double steps;
        double speed;
    };
    const Case cases[] = {
        {"a near camera flies at 100 su/s", 50, 0, 100},
        {"otherwise at its distance per second", 20000, 0, 20000},
        {"two notches: 1.25 squared", 20000, 2, 31250},
        {"never slower than 1", 20000, -200, 1},
        {"never faster than 1e9", 20000, 400, 1e9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A speed once set is kept by its view for later flights, so each case needs a view that
        // has not flown before.
        Viewport3D fresh;
        fresh.setFlyActive(true, c.dist);
        EXPECT_TRUE(fresh.flyActive());
        fresh.adjustFlySpeed(c.steps);
        // The tolerance is relative because the speeds range from 1 to 1e9, where one absolute
        // tolerance would be too loose at one end or too strict at the other.
        EXPECT_NEAR(fresh.parts().camera->flySpeed(), c.speed, 1e-9 * c.speed);
        fresh.setFlyActive(false, 0);
        EXPECT_TRUE(fresh.readoutText().isEmpty()) << "leaving fly mode hides the readout";
    }

    view.setFlyActive(true, 20000);
    // One notch down from 20000 is 20000 / 1.25 = 16000. The expected text goes through SceneUnits
    // as well, so the check does not depend on which unit is in use.
    view.adjustFlySpeed(-1);
    EXPECT_EQ(view.readoutText(), QStringLiteral("Fly speed: %1/s").arg(SceneUnits::instance()->format(16000, 0)));
    EXPECT_TRUE(view.readoutAnchored());
    EXPECT_EQ(view.readoutPos(), QPointF(view.width() / 2.0, view.height() / 2.0)) << "in the middle of the view";
    view.setFlyActive(false, 0);
    // A distance of 50 would give 100 on a view that had not flown. Here the 16000 left by the
    // earlier flight wins over it.
    view.setFlyActive(true, 50);
    EXPECT_EQ(view.parts().camera->flySpeed(), 16000) << "a later flight keeps the speed set";
}

TEST(Viewport3D, FlyKeysMoveTheTargetBySpeedAndStep)
{
    struct Case
    {
        const char *what;
        std::vector<int> keys;
        bool ortho;
        // Passed straight to flyStep as its second argument; no Shift key event is sent.
        bool fast;
        // Seconds. A step counts at most 0.1 of them, so the row with 0.5 moves 1000 * 0.1 = 100
        // and not 500.
        double dt;
        // At yaw 0 and pitch 0 the camera looks along negative z, with x to the right and y up.
        QVector3D moved; // baked, camera at yaw 0 and pitch 0, speed 1000
        double dist;
    };
    const double d = 10000;
    const Case cases[] = {
        {"W flies along the view", {Qt::Key_W}, false, false, 0.05, {0, 0, -50}, d},
        {"S backs away", {Qt::Key_S}, false, false, 0.05, {0, 0, 50}, d},
        {"W and S cancel", {Qt::Key_W, Qt::Key_S}, false, false, 0.05, {}, d},
        {"D goes right, unnormalised with W", {Qt::Key_W, Qt::Key_D}, false, false, 0.05, {50, 0, -50}, d},
        {"A goes left", {Qt::Key_A}, false, false, 0.05, {-50, 0, 0}, d},
        {"E and Space count once", {Qt::Key_E, Qt::Key_Space}, false, false, 0.05, {0, 50, 0}, d},
        {"C goes down", {Qt::Key_C}, false, false, 0.05, {0, -50, 0}, d},
        {"Shift is four times as fast", {Qt::Key_W}, false, true, 0.05, {0, 0, -200}, d},
        {"a stall moves no further than 100 ms", {Qt::Key_W}, false, false, 0.5, {0, 0, -100}, d},
        {"ortho W zooms in and stays", {Qt::Key_W}, true, false, 0.05, {}, d / 1.1},
        {"ortho S zooms out", {Qt::Key_S}, true, false, 0.05, {}, d * 1.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostedView hosted;
        ASSERT_TRUE(hosted.hosted());
        Viewport3D &view = hosted.view;
        view.applyDocCamera(0, 0, d, {0, 0, 0}, c.ortho);
        // The 1000 passed here sets the fly speed only. The camera keeps its distance d, which the
        // perspective rows check at the end.
        view.setFlyActive(true, 1000);
        for (int key : c.keys)
            sendKey(view, QEvent::KeyPress, key);
        // The held set keeps both keys even when they mean the same direction or cancel out. E
        // with Space gives a size of 2, and it is the step that counts them once.
        EXPECT_EQ(view.parts().camera->heldFlyKeys().size(), qsizetype(c.keys.size()));
        // Read right before the step, so only what this flyStep call does is measured. Calling it
        // directly with a fixed dt keeps real time out of the result.
        const QVector3D before = view.parts().camera->bakedTarget();
        view.parts().camera->flyStep(c.dt, c.fast);
        const QVector3D moved = view.parts().camera->bakedTarget() - before;
        EXPECT_NEAR(moved.x(), c.moved.x(), 1e-3);
        EXPECT_NEAR(moved.y(), c.moved.y(), 1e-3);
        EXPECT_NEAR(moved.z(), c.moved.z(), 1e-3);
        // In the perspective rows the distance must stay at d, since flying moves the target and
        // not the zoom. Orthographic W gives 10000 / 1.1, about 9090.9.
        EXPECT_NEAR(view.distance(), c.dist, 1e-6 * c.dist);
        view.setFlyActive(false, 0);
    }
}

TEST(Viewport3D, OnlyARealReleaseLetsAFlyKeyGo)
{
    HostedView hosted;
    ASSERT_TRUE(hosted.hosted());
    Viewport3D &view = hosted.view;
    sendKey(view, QEvent::KeyPress, Qt::Key_W);
    EXPECT_TRUE(view.parts().camera->heldFlyKeys().isEmpty()) << "keys are only watched while flying";
    view.setFlyActive(true, 1000);
    sendKey(view, QEvent::KeyPress, Qt::Key_W);
    // X is not a fly key. It is pressed during the flight, yet the check below expects W alone in
    // the held set.
    sendKey(view, QEvent::KeyPress, Qt::Key_X);
    // While a key is held down, some platforms report auto-repeated release and press pairs.
    // Taking such a release as real would make the flight stutter.
    sendKey(view, QEvent::KeyRelease, Qt::Key_W, true);
    EXPECT_EQ(view.parts().camera->heldFlyKeys(), QSet<int>{Qt::Key_W}) << "an auto-repeated release keeps moving";
    sendKey(view, QEvent::KeyRelease, Qt::Key_W);
    EXPECT_TRUE(view.parts().camera->heldFlyKeys().isEmpty());
    // D is left held when the flight ends. If the set survived, the next flight would drift right
    // with no key down.
    sendKey(view, QEvent::KeyPress, Qt::Key_D);
    view.setFlyActive(false, 0);
    view.setFlyActive(true, 1000);
    EXPECT_TRUE(view.parts().camera->heldFlyKeys().isEmpty()) << "a new flight starts with no key held";
}

// An object counts as hidden for a capture when it, or one of at most 63
// containers above it, is in the hidden set.
TEST(Viewport3D, ACaptureHidesWhatLiesUpTo63ContainersBelowAHiddenOne)
{
    Document doc;
    auto *top = doc.addObject<SceneGroup>();
    // Index 0 is the top group and each later entry sits inside the one before it, so chain[n] has
    // n - 1 groups between itself and the top, and a shape put into chain[n] has n.
    std::vector<SceneGroup *> chain{top};
    for (int i = 0; i < 63; ++i) {
        auto *group = doc.addObject<SceneGroup>();
        group->parentGroupLink().setLink(chain.back());
        chain.push_back(group);
    }
    // Adds a new shape with the given number of containers between it and the top group. With 62,
    // the top is the 63rd container above the shape and still found; with 63 it is the 64th and
    // out of reach.
    const auto objectBelow = [&](int containersBetween) {
        auto *shape = doc.addObject<RectangleObject>();
        shape->parentGroupLink().setLink(chain[size_t(containersBetween)]);
        return shape;
    };
    const struct
    {
        const char *what;
        int between;
        bool hidden;
    } cases[] = {
        {"right inside", 0, true},
        {"62 containers between", 62, true},
        {"63 containers between", 63, false},
    };
    Viewport3D view;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const SceneObject *shape = objectBelow(c.between);
        // The view is shared by the cases, so the hidden set of the previous one has to be cleared
        // first.
        view.parts().capture->setHidden({});
        EXPECT_FALSE(view.isHiddenForCapture(shape)) << "nothing is hidden";
        view.parts().capture->setHidden({top->id()});
        EXPECT_EQ(view.isHiddenForCapture(shape), c.hidden);
        // The shape's own id hides it at any of the tested depths, including the one where the top
        // group is too far up to count.
        view.parts().capture->setHidden({shape->id()});
        EXPECT_TRUE(view.isHiddenForCapture(shape));
    }
}

namespace {

// A source with a renderer but without the selection and container edit signals that the two
// canvases below declare.
struct SourceStandIn : QObject
{
    Scene2DRenderer renderer;
};

// A canvas that enters and leaves container edits.
class EditingSource : public QObject
{
    Q_OBJECT

public:
    Scene2DRenderer renderer;

Q_SIGNALS:
    // The view cannot know this class when it is compiled, so it has to find the signal through
    // the meta-object: the name must stay as it is.
    void containerEditModeChanged();
};

// A canvas whose selection changes.
class SelectingSource : public QObject
{
    Q_OBJECT

public:
    Scene2DRenderer renderer;

Q_SIGNALS:
    // The parameter type is written with its namespace because moc records signatures as text, and
    // a connection made by name compares that text. DocumentObject without VRO:: would be a
    // different signature.
    void selectionChanged(const QList<VRO::DocumentObject *> &objects);
};

} // namespace

// A transform tool working in the view moves what the canvas has selected
// now, not what was selected when it became active.
TEST(Viewport3D, ACanvasSelectionChangeReachesTheActiveTransformTool)
{
    Document doc;
    auto *first = doc.addObject<RectangleObject>();
    auto *second = doc.addObject<RectangleObject>();
    Viewport3D view;
    view.setDocument(&doc);
    SelectingSource source;
    view.setSceneSource(&source);
    MoveNudgeTool tool;
    view.setActiveTool(&tool);
    const struct
    {
        const char *what;
        // May contain null entries. They are skipped, and the rest keep the order of the
        // selection, not that in which the objects were added to the document.
        QList<DocumentObject *> selected;
        QList<SceneObject *> targets;
    } cases[] = {
        {"one object", {first}, {first}},
        {"another and a gap", {nullptr, second, first}, {second, first}},
        {"nothing", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Sender and receiver live in the same thread, so the tool has its new targets by the time
        // the emit returns. The last row sends an empty list, which must clear the targets left by
        // the row before.
        Q_EMIT source.selectionChanged(c.selected);
        // Compared as vectors: comparing two empty QLists trips the sanitiser.
        using Targets = std::vector<SceneObject *>;
        EXPECT_EQ(Targets(tool.targets.begin(), tool.targets.end()), Targets(c.targets.begin(), c.targets.end()));
    }
    // The tool and the source are declared after the view and so are destroyed before it. Both are
    // detached while they still exist.
    view.setActiveTool(nullptr);
    view.setSceneSource(nullptr);
}

// A tool that becomes the view's active tool starts from what the canvas has
// selected already: no further selection change is needed before it acts.
TEST(Viewport3D, ATransformToolMadeActiveTakesTheCanvasSelectionAtOnce)
{
    Document doc;
    auto *first = doc.addObject<RectangleObject>();
    auto *second = doc.addObject<RectangleObject>();
    Scene2DRenderer renderer;
    VRO::test::CanvasStandIn canvas(renderer);
    Viewport3D view;
    view.setDocument(&doc);
    view.setSceneSource(&canvas);
    PushPullTool pushPull;
    MoveNudgeTool nudge;
    using Targets = std::vector<SceneObject *>;
    const auto targetsOf = [](const TransformTool &tool) { return Targets(tool.targets.begin(), tool.targets.end()); };
    const struct
    {
        const char *what;
        TransformTool *tool;
        QList<DocumentObject *> selected;
        Targets targets;
    } cases[] = {
        {"push/pull, one object", &pushPull, {first}, {first}},
        {"nudge, two objects and a gap", &nudge, {second, nullptr, first}, {second, first}},
        {"push/pull again, a new selection", &pushPull, {second}, {second}},
        {"nudge, nothing selected", &nudge, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly, with no signal sent. The tool can therefore get its targets only by the
        // view asking the canvas when the tool is made active.
        canvas.selection = c.selected;
        view.setActiveTool(c.tool);
        EXPECT_EQ(targetsOf(*c.tool), c.targets);
    }
    view.setActiveTool(nullptr);
    view.setSceneSource(nullptr);
}

// A canvas taken away, or gone, is asked nothing: the view's selection is
// empty, not the old canvas's, and no call reaches a canvas that is freed.
TEST(Viewport3D, ACanvasTakenAwayOrGoneIsAskedNothing)
{
    Document doc;
    auto *rect = doc.addObject<RectangleObject>();
    Scene2DRenderer renderer;
    const struct
    {
        const char *what;
        bool destroy;
    } cases[] = {{"taken away", false}, {"gone", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Held by pointer so that one case can destroy the canvas while the view is still attached
        // to it. The renderer is declared outside the loop and outlives both.
        auto canvas = std::make_unique<VRO::test::CanvasStandIn>(renderer);
        canvas->selection = {rect};
        Viewport3D view;
        view.setDocument(&doc);
        view.setSceneSource(canvas.get());
        // Shows that the view really reads this canvas first; otherwise the null target expected
        // below would prove nothing.
        ASSERT_EQ(view.currentOriginTarget(), rect) << "the canvas's one selected object";
        // When the canvas is destroyed the view is told nothing, so its link has to notice the
        // deletion by itself. The other case detaches it by a call while the canvas lives on.
        if (c.destroy)
            canvas.reset();
        else
            view.setSceneSource(nullptr);
        EXPECT_EQ(view.link().canvas(), nullptr);
        EXPECT_EQ(view.currentOriginTarget(), nullptr);
    }
}

// Entering or leaving a container edit dims or restores the rest of the
// drawing: the view bakes anew and tells its scene.
TEST(Viewport3D, AContainerEditOnTheCanvasRebakesTheView)
{
    Viewport3D view;
    EditingSource source;
    view.setSceneSource(&source);
    // Attaching a source already asks for a rebuild. It is cleared here so that the pending one
    // checked at the end can only come from the signal.
    view.rebuildNow();
    ASSERT_FALSE(view.rebuildPending());
    QSignalSpy told(&view, &Viewport3D::containerEditChanged);
    Q_EMIT source.containerEditModeChanged();
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(view.rebuildPending());
}

// Attaching what is already attached does nothing at all; a new store or
// canvas asks for a rebuild, and a canvas taken away does not.
TEST(Viewport3D, AttachingWhatIsAttachedAlreadyDoesNothing)
{
    Viewport3D view;
    // A pending rebuild stays pending until it is run, so each step that expects a new request has
    // to start from a view that owes none.
    const auto settled = [&] {
        view.rebuildNow(); // clears the owed rebuild; nothing to bake
        return !view.rebuildPending();
    };
    DocumentAssetStore store, other;
    SourceStandIn source;
    ASSERT_TRUE(settled());
    view.setAssetStore(&store);
    EXPECT_TRUE(view.rebuildPending()) << "a new store";
    ASSERT_TRUE(settled());
    view.setAssetStore(&store);
    EXPECT_FALSE(view.rebuildPending()) << "the same store";
    view.setAssetStore(&other);
    EXPECT_TRUE(view.rebuildPending()) << "another store";

    ASSERT_TRUE(settled());
    view.setSceneSource(&source);
    EXPECT_TRUE(view.rebuildPending()) << "a new canvas";
    ASSERT_TRUE(settled());
    view.setSceneSource(&source);
    EXPECT_FALSE(view.rebuildPending()) << "the same canvas";
    // No settled() call is needed before this: attaching the same canvas again left nothing
    // pending, so a request made by the detaching would show.
    view.setSceneSource(nullptr);
    EXPECT_FALSE(view.rebuildPending()) << "no canvas: nothing to bake";

    SelectTool tool;
    // Setting the first tool counts one, setting it again adds nothing, and clearing it makes two.
    QSignalSpy origin(&view, &Viewport3D::originStateChanged);
    view.setActiveTool(&tool);
    view.setActiveTool(&tool);
    EXPECT_EQ(origin.count(), 1) << "the same tool again";
    view.setActiveTool(nullptr);
    EXPECT_EQ(origin.count(), 2);
}

// Exports and benches have model conversions finish inside the call that
// asks for them: the switch is the converter cache's.
TEST(Viewport3D, ModelConversionCanBeMadeSynchronousForExports)
{
    // The setting belongs to the whole process, so the value found here is put back at the end for
    // the tests that run afterwards.
    const bool before = BalsamCache::instance().isSynchronous();
    // Three values make the switch go both ways, on to off and off to on, whatever state it was
    // found in.
    for (const bool on : {true, false, true}) {
        Viewport3D::setSynchronousModelConversion(on);
        EXPECT_EQ(BalsamCache::instance().isSynchronous(), on);
    }
    BalsamCache::instance().setSynchronous(before);
}

TEST(Viewport3D, AHeadlessGrabWithNothingBakedGivesNoImageAndSaysWhy)
{
    Viewport3D view;
    Viewport3D::HeadlessPose pose;
    pose.dist = 100;
    g_warnings.clear();
    // The handler is process-wide. It is put back before the first check, so an assertion that
    // ends the test early cannot leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    // One grab gets a pose and the other passes null. Both must fail in the same way and warn once
    // each, hence the two warnings expected.
    const QImage posed = view.grabHeadless(QSize(32, 32), &pose);
    const QImage own = view.grabHeadless(QSize(32, 32), nullptr);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(posed.isNull());
    EXPECT_TRUE(own.isNull());
    // Has to stop the test on failure, because first() must not be called on an empty list.
    ASSERT_EQ(g_warnings.size(), 2);
    EXPECT_EQ(g_warnings.first(),
              QStringLiteral("[Viewport3D] grabHeadless: no baked geometry \u2014 call forceRebuildNow() first"));
}

TEST(Viewport3D, RenderSettingsStartAtTheirDefaultsAndTheKnobsAskForNoRebuild)
{
    Viewport3D view;
    EXPECT_EQ(view.hiddenLineArt().renderMode(), 1) << "hidden line";
    EXPECT_TRUE(view.hiddenLineMode());
    struct Default
    {
        const char *what;
        double value, expected;
    };
    // The values are read while this array is built, before the setters further down change them.
    const Default defaults[] = {
        {"silhouette edge threshold", view.silhouetteEdgeThreshold(), 1.0},
        {"edge width", view.edgeWidthPx(), 1.0},
        {"edge bias", view.edgeBias(), HiddenLineArt::kDefaultEdgeBias},
        {"crease fade start", view.hiddenLineArt().creaseFadeStartDeg(), 5.0},
        {"contour threshold", view.contourThresholdDeg(), 85.0},
        {"endpoint fade", view.hiddenLineArt().endpointFade(), 0.15},
    };
    for (const Default &d : defaults)
        EXPECT_EQ(d.value, d.expected) << d.what;
    EXPECT_TRUE(view.effectsEnabled());

    // The scene's knobs tell the scene only when the value really changes.
    QSignalSpy silhouette(&view, &Viewport3D::silhouetteChanged);
    // 1.0 + 1e-15 is a different double from 1.0, about five representable steps above it, so a
    // plain inequality test would emit here. The setters have to compare with a tolerance.
    view.setSilhouetteEdgeThreshold(1.0 + 1e-15);
    view.setEdgeWidthPx(1.0 + 1e-15);
    EXPECT_EQ(silhouette.count(), 0);
    view.setSilhouetteEdgeThreshold(1.5);
    EXPECT_EQ(silhouette.count(), 1);
    view.setEdgeWidthPx(2.0);
    EXPECT_EQ(silhouette.count(), 2);
    EXPECT_EQ(view.silhouetteEdgeThreshold(), 1.5);
    EXPECT_EQ(view.edgeWidthPx(), 2.0);
    // The bake's knobs are stored; whoever sets them rebuilds.
    view.setCreaseFadeStartDeg(12.0);
    view.setContourThresholdDeg(70.0);
    view.setEndpointFade(0.5);
    EXPECT_EQ(view.hiddenLineArt().creaseFadeStartDeg(), 12.0);
    EXPECT_EQ(view.contourThresholdDeg(), 70.0);
    EXPECT_EQ(view.hiddenLineArt().endpointFade(), 0.5);
    // The view has not been rebuilt in this test, so nothing could have cleared a request made by
    // one of the setters.
    EXPECT_FALSE(view.rebuildPending()) << "none of the knobs asks for a rebuild";
}

// Mode 0 is shaded and 1 is hidden line. A document's valid mode replaces the view's, no document
// brings back hidden line, and an unknown value such as 7 is ignored. The signal is sent only when
// the mode really changes.
TEST(Viewport3D, ADocumentBringsTheRenderModeItWasSavedWith)
{
    struct Case
    {
        const char *what;
        int viewMode;      // set on the view before
        int documentMode;  // -1: no document
        int expected;
        int emits;
    };
    const Case cases[] = {
        {"a shaded document into a hidden-line view", 1, 0, 0, 1},
        {"a hidden-line document into a shaded view", 0, 1, 1, 1},
        {"a hidden-line document into a hidden-line view", 1, 1, 1, 0},
        {"no document into a shaded view", 0, -1, 1, 1},
        {"an unknown saved mode leaves the view's", 0, 7, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Viewport3D view;
        // Done before the spy exists, so the change made to set up the case is not counted.
        view.setRenderMode3D(c.viewMode);
        ASSERT_EQ(view.hiddenLineArt().renderMode(), c.viewMode);
        Document document;
        document.setViewRenderMode(c.documentMode);
        QSignalSpy changed(&view, &Viewport3D::renderModeChanged);
        view.setDocument(c.documentMode >= 0 ? &document : nullptr);
        EXPECT_EQ(view.hiddenLineArt().renderMode(), c.expected);
        EXPECT_EQ(changed.count(), c.emits);
        // The document is destroyed before the view, so it is detached first. The spy's count has
        // been checked by then, and a mode change caused here does no harm.
        view.setDocument(nullptr);
    }
}

TEST(Viewport3D, TheSceneFindsItsPropertiesWithTheirSignalsAndWritesOnlyTheTwoModes)
{
    Viewport3D view;
    const QMetaObject *meta = view.metaObject();
    struct Case
    {
        const char *property;
        // Several properties may share one signal, as aoEnabled and aoStrength do with
        // environmentChanged.
        const char *notify;  // null: constant
        bool writable;
    };
    const Case cases[] = {
        {"backgroundColor", "backgroundColorChanged", false},
        {"aoEnabled", "environmentChanged", false},
        {"aoStrength", "environmentChanged", false},
        {"silhouetteEdgeThreshold", "silhouetteChanged", false},
        {"edgeWidthPx", "silhouetteChanged", false},
        {"rigBraceInstanceTable", nullptr, false},
        {"categoryFadeActive", "categoryFadeActiveChanged", false},
        {"effectsEnabled", "effectsEnabledChanged", false},
        {"captureMode", "captureModeChanged", true},
        {"cameraEditMode", "cameraEditModeChanged", true},
        {"hiddenLineMode", "renderModeChanged", false},
        {"exitTo2DOffered", "exitTo2DOfferedChanged", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        const int index = meta->indexOfProperty(c.property);
        // Stops the test on a misspelt or removed name, since the checks below need a property
        // that exists.
        ASSERT_NE(index, -1) << "the scene reads a property the view does not declare";
        const QMetaProperty property = meta->property(index);
        EXPECT_TRUE(property.isReadable());
        EXPECT_EQ(property.isWritable(), c.writable);
        // A Qt Quick binding is evaluated again only when the notify signal fires. A property
        // without one must therefore be declared constant, or the scene would go on showing an old
        // value.
        if (c.notify) {
            ASSERT_TRUE(property.hasNotifySignal());
            EXPECT_EQ(property.notifySignal().name(), QByteArray(c.notify));
        } else {
            EXPECT_TRUE(property.isConstant());
        }
    }
    QSignalSpy capture(&view, &Viewport3D::captureModeChanged);
    QSignalSpy cameraEdit(&view, &Viewport3D::cameraEditModeChanged);
    // setProperty returns true only for a declared property. For an unknown name it would add a
    // dynamic one and return false, so the result is worth checking.
    EXPECT_TRUE(view.setProperty("captureMode", true));
    EXPECT_TRUE(view.setProperty("cameraEditMode", true));
    EXPECT_TRUE(view.captureMode());
    EXPECT_TRUE(view.cameraEditMode());
    EXPECT_EQ(capture.count(), 1);
    EXPECT_EQ(cameraEdit.count(), 1);
    // The offer of the "2D" button reaches the scene through the view.
    QSignalSpy offered(&view, &Viewport3D::exitTo2DOfferedChanged);
    view.setExitTo2DOffered(true);
    view.setExitTo2DOffered(true);
    EXPECT_TRUE(view.property("exitTo2DOffered").toBool());
    EXPECT_EQ(offered.count(), 1);
}

} // namespace

#include "Viewport3DTest.moc"

namespace {

// A frame as the render thread reports it: synchronised, drawn, ended.
void drawFrame(FirstFrameHold &hold)
{
    hold.synchronized();
    hold.frameEnded();
}

} // namespace

// With a budget of 100, the 150 bytes pushed while hidden start a hold at the show. A frame counts
// for the show only if it was synchronised after it, and what it draws is fixed at that moment,
// not when it ends.
TEST(FirstFrameHold, AShowHoldsWhatWasNotDrawnUntilTheFirstFrameAfterIt)
{
    FirstFrameHold hold(100);
    hold.synchronized(); // the last frame of the show before, still drawing
    // The first number is what this push adds and the second is what the scene holds in total
    // after it.
    EXPECT_FALSE(hold.pushed(150, 150)) << "a hidden view draws no frame to keep it from";
    EXPECT_TRUE(hold.shown());
    EXPECT_TRUE(hold.held());
    hold.frameEnded();
    EXPECT_FALSE(hold.noteFrame()) << "that frame was drawn for the show before";
    EXPECT_TRUE(hold.held());
    EXPECT_EQ(hold.undrawnBytes(), 150) << "and took nothing pushed after it";
    EXPECT_FALSE(hold.lastFrameWhole()) << "nor is it this show's";

    drawFrame(hold);
    EXPECT_TRUE(hold.noteFrame()) << "the first frame after the show lets go";
    EXPECT_FALSE(hold.held());
    EXPECT_EQ(hold.undrawnBytes(), 150) << "a frame drawn while held draws none of it";
    EXPECT_FALSE(hold.lastFrameWhole());
    // The first frame synchronised after the hold has ended, so it takes the whole 150 and leaves
    // nothing undrawn.
    drawFrame(hold);
    EXPECT_FALSE(hold.noteFrame());
    EXPECT_EQ(hold.undrawnBytes(), 0);
    EXPECT_TRUE(hold.lastFrameWhole()) << "the next frame draws it all";

    EXPECT_FALSE(hold.pushed(150, 150)) << "a view that has drawn since it was shown holds nothing";
    // This frame takes the 150 pushed just before. The 30 that follow come while it is being
    // drawn, so of 180 bytes only those 30 remain when it ends.
    hold.synchronized();
    EXPECT_FALSE(hold.pushed(30, 180));
    hold.frameEnded();
    EXPECT_FALSE(hold.noteFrame());
    EXPECT_EQ(hold.undrawnBytes(), 30) << "what came after the frame's synchronisation is still to draw";
    EXPECT_TRUE(hold.lastFrameWhole()) << "the frame drew all the scene had when it was synchronised";
    EXPECT_FALSE(hold.shown()) << "under the budget";
    EXPECT_FALSE(hold.held());
}

// A hold needs two things before the first frame: undrawn bytes that reach the budget, and that
// make up at least half of the scene. With 120 undrawn, a scene of 240 is held and one of 241 is
// not.
TEST(FirstFrameHold, TheHoldStartsWhenTheBudgetIsPassedBeforeTheFirstFrame)
{
    const struct
    {
        const char *what;
        std::vector<std::int64_t> beforeShow, afterShow;
        bool drawnFirst; // a frame drawn between the show and the pushes after it
        // Given to each push as the final total, not as a running sum, so the share is judged
        // against the finished scene from the first push on.
        std::int64_t scene; // the scene's geometry once all is pushed
        bool held;
    } cases[] = {
        {"nothing pushed", {}, {}, false, 0, false},
        {"under the budget", {60}, {39}, false, 99, false},
        {"at the budget", {60}, {40}, false, 100, true},
        {"all of it baked while hidden", {100}, {}, false, 100, true},
        {"baked once shown, before its first frame", {}, {70, 70}, false, 140, true},
        {"baked once the shown view has drawn", {}, {70, 70}, true, 140, false},
        {"half of a scene drawn before", {120}, {}, false, 240, true},
        {"a small part of a scene drawn before", {120}, {}, false, 241, false},
        {"a negative count adds nothing", {-500, 99}, {}, false, 99, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FirstFrameHold hold(100);
        for (std::int64_t bytes : c.beforeShow)
            EXPECT_FALSE(hold.pushed(bytes, c.scene));
        bool started = hold.shown();
        if (c.drawnFirst) {
            drawFrame(hold);
            // The hold has to be told of the frame before the later pushes come; from then on 140
            // bytes over the budget no longer start a hold.
            hold.noteFrame();
        }
        // The push stands to the left of the || on purpose. The other way round, a hold already
        // started would short-circuit and skip the remaining pushes. With two pushes of 70, the
        // first stays under the budget and the second starts the hold.
        for (std::int64_t bytes : c.afterShow)
            started = hold.pushed(bytes, c.scene) || started;
        EXPECT_EQ(started, c.held);
        EXPECT_EQ(hold.held(), c.held);
        drawFrame(hold);
        EXPECT_EQ(hold.noteFrame(), c.held) << "the next frame ends a hold";
        EXPECT_FALSE(hold.held());
    }
}

// A new window's first frame holds the whole scene, however little of it
// there is to draw, and that frame's end lets go; a later show of the same
// window holds by the budget alone, and a window made anew holds again.
TEST(FirstFrameHold, ANewWindowsFirstFrameHoldsTheWholeScene)
{
    const struct
    {
        const char *what;
        std::vector<std::int64_t> pushed;
    } cases[] = {
        {"nothing to draw", {}},
        {"under the budget", {40}},
        {"over the budget", {150}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FirstFrameHold hold(100);
        // Makes the next show hold whatever the byte count, which is why the row with nothing
        // pushed is held as well.
        hold.windowMade();
        EXPECT_FALSE(hold.held()) << "a hidden window draws no frame to keep it from";
        for (std::int64_t bytes : c.pushed)
            hold.pushed(bytes, bytes);
        EXPECT_TRUE(hold.shown());
        EXPECT_TRUE(hold.held());
        EXPECT_TRUE(hold.wholeSceneHeld());
        drawFrame(hold);
        EXPECT_TRUE(hold.noteFrame()) << "its first frame lets go";
        EXPECT_FALSE(hold.held());
        EXPECT_FALSE(hold.wholeSceneHeld());
        EXPECT_FALSE(hold.lastFrameWhole()) << "the held frame drew none of the scene";
        drawFrame(hold);
        EXPECT_FALSE(hold.noteFrame());
        EXPECT_TRUE(hold.lastFrameWhole());

        // The whole frame just drawn left nothing undrawn, and the window no longer counts as new,
        // so neither reason for a hold applies.
        EXPECT_FALSE(hold.shown()) << "shown again: the window has drawn and nothing is new";
        EXPECT_FALSE(hold.wholeSceneHeld());
        drawFrame(hold);
        hold.noteFrame();
        hold.windowMade();
        // Synchronised before the show and ended after it. The new window's hold must outlast this
        // frame and wait for one synchronised after the show.
        hold.synchronized(); // the old window's last frame, still drawing
        EXPECT_TRUE(hold.shown());
        EXPECT_TRUE(hold.wholeSceneHeld());
        hold.frameEnded();
        EXPECT_FALSE(hold.noteFrame()) << "a frame of the show before";
        EXPECT_TRUE(hold.wholeSceneHeld());
        drawFrame(hold);
        EXPECT_TRUE(hold.noteFrame());
        EXPECT_FALSE(hold.wholeSceneHeld());
    }
}

TEST(FirstFrameHold, ANewWindowHiddenAfterItsBackgroundFrameHoldsItsSceneAgainWhenShown)
{
    // The start's warm-up hides the window once it has drawn its background:
    // the scene's shaders are still to make, and the next show must not wait
    // for them either.
    FirstFrameHold hold(100);
    hold.windowMade();
    // 40 bytes are well under the budget of 100, so the holds in this test come from the window
    // being new and not from the amount pushed.
    hold.pushed(40, 40);
    EXPECT_TRUE(hold.shown());
    drawFrame(hold);
    EXPECT_TRUE(hold.noteFrame());
    EXPECT_TRUE(hold.frameOfShowDrawn()) << "the show has its first frame";
    EXPECT_FALSE(hold.lastFrameWhole());
    // A window stays new until it has drawn a whole frame. The only one so far was drawn while
    // held, so this show holds again without another windowMade call.
    EXPECT_TRUE(hold.shown()) << "shown again before a whole frame";
    EXPECT_TRUE(hold.wholeSceneHeld());
    EXPECT_FALSE(hold.frameOfShowDrawn()) << "this show has drawn nothing yet";
    drawFrame(hold);
    EXPECT_TRUE(hold.noteFrame());
    // The first frame drawn with no hold in force. It ends nothing, so noteFrame returns false,
    // but it is the whole frame after which the window no longer counts as new.
    drawFrame(hold);
    EXPECT_FALSE(hold.noteFrame());
    EXPECT_TRUE(hold.lastFrameWhole());
    EXPECT_FALSE(hold.shown()) << "a window that drew its scene is not new";
    EXPECT_FALSE(hold.wholeSceneHeld());
}
