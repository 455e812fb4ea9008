// Drawing in the window's 3D view as a user does: with a drawing tool
// active, clicks on the hosted scene draw on the plane the press latched
// (the ground, a deck's top, the working plane, or the upright plane a Z
// lock swings to), the shape lands on that plane in the tool's one undo
// step, and the preview and snap chrome show in the scene while drawing.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DraftingTools.h"
#include "tools/snapping/SnapControls.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"
#include "support/WorkingPlaneGuard.h"
#include "support/WorkbenchTools.h"
#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>

using namespace VRO;

namespace {

// Object corners and points are stored local to the object, while the tests compare document
// coordinates. The fourth component is 1 so that the matrix's translation applies; with 0 a placed
// shape would read as if it still sat at its own origin.
glm::dvec3 worldOf(const SceneObject *object, const glm::dvec3 &local)
{
    return glm::dvec3(object->worldMatrix() * glm::dvec4(local, 1.0));
}

// An orthographic camera over the plan point (1000, 500): a document point
// lands on the pixel whose ray passes through it, whatever the pitch.
struct DrawScene
{
    // Shared by the camera that show3D sets, the projection in pixelOf and the tolerances of the
    // tests, so these must change together. The view's height spans 0.828 * 6000 = 4968 units; in
    // a scene 800 pixels high one pixel is about 6.2 units.
    static constexpr double kDistance = 6000;
    MainWindow window;
    // Borrowed pointers into the window. open() fills doc and canvas and show3D() fills view, so
    // root(), click() and the other pointer helpers need both to have run first.
    Document *doc = nullptr;
    Viewport3D *view = nullptr;
    Canvas2DView *canvas = nullptr;
    double yaw = 0.0;
    double pitch = -89.99;

    // An ASSERT leaves just the function it stands in, so callers wrap this and show3D() in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. The framing rectangle adds to the undo stack,
    // which is why tests record the stack after this call and not before it.
    void open()
    {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        doc = window.document();
        canvas = window.viewFrames().designCanvas();
        ASSERT_TRUE(doc && canvas);
        // With snapping off a click draws where its pixel points, and the expected coordinates
        // hold. The tests about snapping turn it on again themselves.
        canvas->snapEngine.enabled = false;
        // Something to frame: an empty scene has no bake to place a camera on.
        ASSERT_NE(Ops::drawRectangle(doc, QPointF(-6000, -4000), QPointF(-5800, -3800)), nullptr);
    }
    template <typename T>
    T *activate()
    {
        auto [set, tool] = test::findTool<T>(window);
        // A function that returns a value can't use ASSERT, so a missing tool is recorded as a
        // failure and null goes back to the caller.
        EXPECT_NE(tool, nullptr);
        if (tool)
            window.onToolActivated(set, tool);
        return tool;
    }
    void show3D(double cameraPitch = -89.99)
    {
        pitch = cameraPitch;
        auto *toggle = window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"));
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
        view = window.viewFrames().primary3D();
        // The toggle does not leave a usable scene at once. pixelOf divides by the root item's
        // width and height, so no pixel can be worked out until the scene is exposed and laid out.
        ASSERT_TRUE(test::waitUntil([&] {
            return view && view->isVisible() && view->quickWindow() && view->quickWindow()->isExposed()
                   && root()->height() > 100;
        }));
        // The bake comes before the camera, because the camera is placed relative to baked
        // geometry.
        view->forceRebuildNow();
        view->applyDocCamera(yaw, pitch, kDistance, {1000, 500, 0}, true);
        // pixelOf reads the yaw and pitch from the root item, not from this struct. Clicking
        // before the camera reaches the scene would aim with the old view.
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(root()->property("dist").toDouble() - kDistance) < 1e-6; }));
        settle();
    }
    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    void settle() { test::settleFrames(view->quickWindow()); }
    // The scene's own orthographic ray, run backwards.
    QPoint pixelOf(const glm::dvec3 &doc) const
    {
        // Takes the point's offset from the camera target, measures it along the camera's right
        // and up axes, scales both to -1..1 and then to pixels. The target itself gives nx = ny =
        // 0 and so the middle pixel (w / 2, h / 2).
        const double w = root()->width(), h = root()->height();
        const double yr = root()->property("yaw").toDouble() * M_PI / 180;
        const double pr = root()->property("pitch").toDouble() * M_PI / 180;
        const QVector3D b = view->bakedFromDoc(doc) - view->parts().camera->bakedTarget();
        // The camera's right and up axes in baked space, where y is height. At yaw 0 and pitch
        // -45, up is (0, 0.707, -0.707), so raising a point by 1500 moves it 1061 units up the
        // picture. At pitch -89.99 raising it by 1000 moves it just 0.17, so height hardly changes
        // the pixel.
        const glm::dvec3 r(std::cos(yr), 0, -std::sin(yr));
        const glm::dvec3 u(std::sin(pr) * std::sin(yr), std::cos(pr), std::sin(pr) * std::cos(yr));
        const glm::dvec3 v(b.x(), b.y(), b.z());
        const double half = 0.828 * kDistance / 2;
        // The half width is the half height times w / h, which keeps a unit equally long across
        // and down the picture.
        const double nx = glm::dot(v, r) / (half * w / h), ny = glm::dot(v, u) / half;
        // Pixel rows count downwards, so the vertical axis is flipped. Rounding shifts the point
        // by up to half a pixel each way, which is why the tests compare plan positions within
        // pixels and heights on a plane almost exactly.
        return QPoint(qRound((nx + 1) * w / 2), qRound((1 - ny) * h / 2));
    }
    // The first move into the scene only enters it: a second one is a hover.
    void moveTo(const glm::dvec3 &at)
    {
        const QPoint p = pixelOf(at);
        QTest::mouseMove(view->quickWindow(), p + QPoint(1, 1));
        QTest::mouseMove(view->quickWindow(), p);
    }
    void click(const glm::dvec3 &at)
    {
        // Lets earlier changes reach the scene before the pixel is computed and the press is cast.
        settle();
        const QPoint p = pixelOf(at);
        QTest::mouseMove(view->quickWindow(), p);
        QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, p);
    }
    void key(Qt::Key k) { QTest::keyClick(view->quickWindow(), k); }
    // The rubber band and the snap cross both show up in this one geometry, so it tells that some
    // chrome is drawn but not which. A geometry that does not exist yet counts as nothing shown.
    bool previewShown() const { return view->gestures().guides.geometry() && view->gestures().guides.geometry()->hasData(); }
};

} // namespace

TEST(MainWindowDraw3D, ARectangleClickedOnTheLatchedPlaneLandsThereInOneStep)
{
    const struct
    {
        const char *name;
        bool deck;
        double workingHeight;
        double expectedZ;
        bool placementJoins;
    } cases[] = {
        {"on the ground", false, -1, 0.0, false},
        {"on a deck's top face", true, -1, 500.0, true},
        {"on the working plane", false, 1000, 1000.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the scene, so it is destroyed after the window and its settings hold for
        // the window's whole life.
        test::WorkingPlaneGuard keep;
        keep.env->setWorkingPlaneAxis(Environment3D::XY);
        // A negative workingHeight stands for no working plane: -1 disables it here, and the next
        // line clamps the height to 0 instead of passing on a negative one.
        keep.env->setWorkingPlaneEnabled(c.workingHeight >= 0);
        keep.env->setWorkingPlaneHeight(std::max(0.0, c.workingHeight));
        DrawScene s;
        ASSERT_NO_FATAL_FAILURE(s.open());
        if (c.deck) {
            RectangleObject *deck = Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(3000, 2000));
            ASSERT_NE(deck, nullptr);
            deck->setExtrudeHeight(500);
        }
        auto *tool = s.activate<RectangleTool>();
        ASSERT_NE(tool, nullptr);
        ASSERT_NO_FATAL_FAILURE(s.show3D());
        ASSERT_TRUE(s.view->drawToolActive());
        // Recorded after the deck is drawn and the tool is active, so whatever is added later
        // comes from drawing the rectangle.
        const QStringList before = s.doc->undoStackNames();
        QSignalSpy inserted(tool, &Tool::objectInserted);

        const double z = c.expectedZ;
        // Both clicks, at (800, 600) and (2000, 1400), fall inside the deck's 3000 by 2000
        // outline. Seen from almost straight above, the three cases press nearly the same pixels,
        // so the height of the result comes from the latched plane and not from where the pointer
        // was.
        s.click({800, 600, z});
        EXPECT_TRUE(s.view->gestures().draw->planeLatched) << "the press holds the plane";
        EXPECT_NEAR(s.view->drawPlane.origin.z, z, 1e-6);
        EXPECT_NEAR(s.view->drawPlane.normal.z, 1.0, 1e-9);
        s.moveTo({1500, 1000, z});
        ASSERT_TRUE(test::waitUntil([&] { return s.previewShown(); })) << "the rubber band shows in the scene";
        s.click({2000, 1400, z});
        ASSERT_TRUE(test::waitUntil([&] { return inserted.count() == 1; }));

        // The first argument of the first emission is the inserted object, carried as its base
        // type; the cast gives null, and the test stops, if another kind of object was inserted.
        auto *rect = qobject_cast<RectangleObject *>(inserted.first().first().value<DocumentObject *>());
        ASSERT_NE(rect, nullptr);
        const glm::dvec3 a = worldOf(rect, rect->corner1()), b = worldOf(rect, rect->corner2());
        // One pixel in document units. x and y went through rounded pixels and get two of these as
        // tolerance, while z comes from the plane and must match closely.
        const double pixel = 0.828 * DrawScene::kDistance / s.root()->height();
        EXPECT_NEAR(std::min(a.x, b.x), 800, 2 * pixel);
        EXPECT_NEAR(std::max(a.x, b.x), 2000, 2 * pixel);
        EXPECT_NEAR(std::min(a.y, b.y), 600, 2 * pixel);
        EXPECT_NEAR(std::max(a.y, b.y), 1400, 2 * pixel);
        EXPECT_NEAR(a.z, z, 1e-6) << "on the plane";
        EXPECT_NEAR(b.z, z, 1e-6);
        QStringList expected = before;
        expected << QStringLiteral("Draw Rectangle");
        EXPECT_EQ(s.doc->undoStackNames(), expected) << "the placement joins the tool's one step";
        EXPECT_FALSE(s.view->gestures().draw->planeLatched) << "the insertion ends the latch";
        ASSERT_TRUE(test::waitUntil([&] { return !s.previewShown(); })) << "the chrome goes with the gesture";

        // Kept so that the check after the undo looks the object up by id and does not touch rect,
        // which may no longer be valid.
        const UniqueId id = rect->id();
        s.doc->undo();
        EXPECT_EQ(s.doc->undoStackNames(), before);
        EXPECT_EQ(s.doc->objectById(id), nullptr) << "one undo takes the drawn shape away";
    }
}

TEST(MainWindowDraw3D, ALockedZSwingsThePlaneUprightAndTheLineStandsOnIt)
{
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    auto *tool = s.activate<LineTool>();
    ASSERT_NE(tool, nullptr);
    // Looking down at 45 degrees: the upright plane faces the camera.
    ASSERT_NO_FATAL_FAILURE(s.show3D(-45));
    QSignalSpy inserted(tool, &Tool::objectInserted);
    const qsizetype steps = s.doc->undoStackNames().size();
    const glm::dvec3 start(600, 500, 0);
    s.click(start);
    ASSERT_TRUE(s.view->drawPlane.isGround);

    // Lock X first: the pointer resting off the axis is pulled onto it at
    // once, before it moves again.
    s.moveTo({1500, 900, 0});
    // The lock has something to correct only if the hover has arrived off the axis, so the key
    // waits until the point reads about y = 900, well away from the start's 500.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(s.view->gestures().draw->localPoint.y() - 900) < 20; }));
    // Right locks X, reported as 0, and Up locks Z, reported as 2; -1 means no lock. The checks
    // follow without a wait, so the resting pointer must be replayed within the key press itself.
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.view->axisLock(), 0);
    EXPECT_NEAR(s.view->gestures().draw->localPoint.y(), start.y, 1e-6) << "the lock replays the resting pointer";
    EXPECT_EQ(s.view->gestures().draw->axisGuide3D.index, 0) << "the X guide shows";

    // Pressed while X is still locked: the new lock replaces the old one, and the plane changes in
    // the middle of the line without losing its start point.
    s.key(Qt::Key_Up);
    ASSERT_EQ(s.view->axisLock(), 2);
    EXPECT_FALSE(s.view->drawPlane.isGround);
    EXPECT_NEAR(std::abs(s.view->drawPlane.normal.z), 0.0, 1e-9) << "upright";
    EXPECT_NEAR(std::abs(s.view->drawPlane.normal.y), 1.0, 1e-9) << "facing the camera, which looks along -y";
    const glm::dvec3 top(600, 500, 1500);
    // Straight above the start. On the ground plane this same pixel would mean a point 1500
    // further along -y, so the end lands above the start only if the click is read on the upright
    // plane.
    s.click(top);
    ASSERT_TRUE(test::waitUntil([&] { return inserted.count() == 1; }));
    auto *line = qobject_cast<LineObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(line, nullptr);
    const glm::dvec3 a = worldOf(line, line->startPoint()), b = worldOf(line, line->endPoint());
    const double pixel = 0.828 * DrawScene::kDistance / s.root()->height();
    EXPECT_LT(glm::length(a - start), 2 * pixel);
    EXPECT_NEAR(a.z, 0.0, 1e-6) << "from the ground";
    EXPECT_NEAR(b.x, a.x, 1e-6) << "the end moved along z only";
    EXPECT_NEAR(b.y, a.y, 1e-6);
    // Wider than the start's tolerance because the view is slanted: at 45 degrees one pixel up the
    // picture covers about 1.41 units of height.
    EXPECT_NEAR(b.z, top.z, 3 * pixel);
    EXPECT_EQ(s.view->axisLock(), -1) << "the insertion clears the lock";
    EXPECT_EQ(s.doc->undoStackNames().size(), steps + 1) << "one step for the line and its placement";
}

TEST(MainWindowDraw3D, EscapeLetsGoOfThePlaneSoTheNextShapeLatchesAfresh)
{
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *deck = Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(3000, 2000));
    ASSERT_NE(deck, nullptr);
    deck->setExtrudeHeight(500);
    auto *tool = s.activate<RectangleTool>();
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    QSignalSpy inserted(tool, &Tool::objectInserted);
    // Latches the deck's top at z = 500. If Escape left that plane in place, the later rectangle
    // would get its corners at 500 though it is clicked beside the deck.
    s.click({800, 600, 500});
    ASSERT_TRUE(s.view->gestures().draw->planeLatched);
    ASSERT_NEAR(s.view->drawPlane.origin.z, 500, 1e-6);
    s.key(Qt::Key_Escape);
    EXPECT_EQ(tool->state, DrawingTool::Idle) << "the tool took the Escape";
    EXPECT_FALSE(s.view->gestures().draw->planeLatched);

    // Beside the deck, on the ground.
    s.click({3500, 600, 0});
    EXPECT_TRUE(s.view->drawPlane.isGround);
    s.click({4200, 1200, 0});
    ASSERT_TRUE(test::waitUntil([&] { return inserted.count() == 1; }));
    auto *rect = qobject_cast<RectangleObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(worldOf(rect, rect->corner1()).z, 0.0, 1e-6) << "not on the plane of the cancelled shape";
}

TEST(MainWindowDraw3D, SnapChromeFollowsTheHoverAndASettingChangeReplaysIt)
{
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    ASSERT_NE(Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(2000, 1000)), nullptr);
    s.activate<RectangleTool>();
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    SnapControlsWidget *controls = s.window.snapControls();
    ASSERT_NE(controls, nullptr);

    // Near the corner (2000, 1000) with snapping off: nothing to show.
    s.moveTo({1980, 985, 0});
    ASSERT_TRUE(test::waitUntil([&] { return s.view->gestures().draw->hoverShown; }));
    EXPECT_FALSE(s.view->gestures().draw->snapShown);
    EXPECT_FALSE(s.previewShown());

    // Setting the flag moves no pointer. The hover rests 20 and 15 units off the corner, 25 in
    // all, and the snap must come from replaying it inside the signal, since the checks do not
    // wait.
    s.canvas->snapEngine.enabled = true;
    Q_EMIT controls->snapSettingsChanged();
    EXPECT_TRUE(s.view->gestures().draw->snapShown) << "the resting pointer is snapped again at once";
    EXPECT_NEAR(s.view->gestures().draw->localPoint.x(), 2000, 1e-6);
    EXPECT_NEAR(s.view->gestures().draw->localPoint.y(), 1000, 1e-6);
    EXPECT_TRUE(s.previewShown()) << "the snap cross is in the scene";

    // Out of the view: the hover chrome goes.
    QTest::mouseMove(s.view->quickWindow(), QPoint(-50, -50));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(s.view->quickWindow(), &leave);
    ASSERT_TRUE(test::waitUntil([&] { return !s.view->gestures().draw->hoverShown; }));
    EXPECT_FALSE(s.previewShown());
}

TEST(MainWindowDraw3D, ARayAlongThePlaneSendsNothing)
{
    test::WorkingPlaneGuard keep;
    keep.env->setWorkingPlaneEnabled(false);
    keep.env->setWorkingPlaneAxis(Environment3D::XY);
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    auto *tool = s.activate<RectangleTool>();
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    QSignalSpy previews(tool, &Tool::previewChanged);
    const QStringList before = s.doc->undoStackNames();
    // Rays are handed straight to the view here, because the camera of the other tests can't
    // produce these directions. They start 1000 above the ground.
    const QVector3D origin = s.view->bakedFromDoc(0, 0, 1000);
    // Baked y is up: these run level over the ground, or away from it.
    const struct
    {
        const char *name;
        // The first direction has no height component and so never meets the ground. The second
        // climbs, and its line would meet the ground behind the origin, which must not count as a
        // hit.
        QVector3D dir;
    } rays[] = {{"along the ground", {1, 0, 0.3f}}, {"away from it", {0, 1, 0}}};
    for (const auto &r : rays) {
        SCOPED_TRACE(r.name);
        s.view->drawPress(false, {}, {}, origin, r.dir, 0, 10, 300, 300);
        s.view->drawRelease(false, {}, origin, r.dir, 0, 10, 300, 300);
        EXPECT_EQ(tool->state, DrawingTool::Idle) << "the tool was handed nothing";
        EXPECT_EQ(previews.count(), 0);
    }
    // A hover that was shown goes when its ray runs along the plane.
    s.view->gestures().draw->planeLatched = false;
    // Straight down from 3000 above (500, 500), so it meets the ground and shows a hover. The next
    // call keeps the origin and turns the ray level, which must take that hover away again.
    s.view->drawMove(false, {}, {}, s.view->bakedFromDoc(500, 500, 3000), {0, -1, 0}, 0, 0, 10, 300, 300);
    ASSERT_TRUE(s.view->gestures().draw->hoverShown);
    s.view->drawMove(false, {}, {}, s.view->bakedFromDoc(500, 500, 3000), {1, 0, 0}, 0, 0, 10, 301, 300);
    EXPECT_FALSE(s.view->gestures().draw->hoverShown);
    EXPECT_EQ(s.doc->undoStackNames(), before);
}

TEST(MainWindowDraw3D, ADoubleClickReachesTheToolAsOnThePlan)
{
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    auto *tool = s.activate<PolylineTool>();
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    // Listens to the document and not to the tool, because the polyline is already in the document
    // after two clicks, while the tool is still drawing it. The same object is then checked once
    // it is finished.
    QSignalSpy inserted(s.doc, &Document::objectAdded);
    s.click({0, 0, 0});
    s.click({1500, 0, 0});
    ASSERT_TRUE(test::waitUntil([&] { return inserted.count() == 1; }));
    auto *line = qobject_cast<PolylineObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(line, nullptr);
    s.settle();
    const QPoint end = s.pixelOf({1500, 1200, 0});
    QTest::mouseMove(s.view->quickWindow(), end);
    QTest::mouseDClick(s.view->quickWindow(), Qt::LeftButton, {}, end);
    // The plan's polyline sees press, release, double-click, release: the
    // double-click ends it at the point it placed, with no second copy.
    ASSERT_TRUE(test::waitUntil([&] { return tool->state == DrawingTool::Idle; }));
    // The corners are (0, 0), (1500, 0) and (1500, 1200). The last two lie about 1200 apart; a
    // doubled end point would make four corners, with no distance between the last two.
    ASSERT_EQ(line->points().size(), 3u);
    const glm::dvec3 last = worldOf(line, line->points().back());
    const glm::dvec3 before = worldOf(line, line->points()[1]);
    EXPECT_GT(glm::length(last - before), 1000.0) << "the last corner is not doubled";
}

TEST(MainWindowDraw3D, HoverHandedOnByChromeOverTheViewKeepsTheDrawingChrome)
{
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    s.activate<RectangleTool>();
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    const glm::dvec3 rest(1500, 800, 0);
    s.moveTo(rest);
    ASSERT_TRUE(test::waitUntil([&] { return s.view->gestures().draw->hoverShown; }));
    QQuickWindow *quick = s.view->quickWindow();
    // Chrome comes up under the resting pointer: the scene sees it leave,
    // and the chrome hands on its hover from that very point.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(quick, &leave);
    ASSERT_TRUE(test::waitUntil([&] { return !s.view->gestures().draw->hoverShown; }));
    const double pixel = 0.828 * DrawScene::kDistance / s.root()->height();
    const struct
    {
        const char *what;
        glm::dvec3 at;
    } hovers[] = {{"where the pointer rests", rest}, {"moving on over the chrome", {2500, 300, 0}}};
    for (const auto &h : hovers) {
        SCOPED_TRACE(h.what);
        // The first point is the very pixel of the earlier hover, so a view that skipped positions
        // where the pointer has not moved would leave the chrome hidden. The call takes global
        // coordinates, hence the mapping.
        s.view->forwardHoverFromGlobal(quick->mapToGlobal(s.pixelOf(h.at)));
        EXPECT_TRUE(s.view->gestures().draw->hoverShown);
        EXPECT_NEAR(s.view->gestures().draw->localPoint.x(), h.at.x, pixel);
        EXPECT_NEAR(s.view->gestures().draw->localPoint.y(), h.at.y, pixel);
    }
}

TEST(MainWindowDraw3D, WhileDrawingARaisedPointUnderThePointerStillSnaps)
{
    test::WorkingPlaneGuard keep;
    keep.env->setWorkingPlaneEnabled(false);
    keep.env->setWorkingPlaneAxis(Environment3D::XY);
    DrawScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    // A tall, narrow post seen at a slant: the ground under its top lies far
    // off it in plan, so only the surface under the pointer finds it.
    RectangleObject *post = Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(200, 200));
    ASSERT_NE(post, nullptr);
    post->setExtrudeHeight(2000);
    s.activate<RectangleTool>();
    ASSERT_NO_FATAL_FAILURE(s.show3D(-45));
    s.canvas->snapEngine.enabled = true;
    s.canvas->snapEngine.axisExtensions = false;
    // Beside the post, so the press latches the ground. The hover over the post's top must then
    // snap without moving the plane up to it.
    s.click({1800, -800, 0});
    ASSERT_TRUE(s.view->gestures().draw->planeLatched);
    ASSERT_TRUE(s.view->drawPlane.isGround);

    // At 45 degrees the ray through this point runs on to the ground at about (100, -1900), 2000
    // units away in plan, so a search around the ground point would not find the centre.
    const glm::dvec3 topCentre(100, 100, 2000);
    s.moveTo(topCentre);
    ASSERT_TRUE(test::waitUntil([&] { return s.view->gestures().draw->snapShown; }));
    // Two points are kept: the real one at height 2000, and localPoint, which is dropped straight
    // down to (100, 100) on the latched plane. Following the ray down instead would give y =
    // -1900.
    EXPECT_TRUE(s.view->gestures().draw->offPlaneSnap.set);
    EXPECT_NEAR(s.view->gestures().draw->offPlaneSnap.point.z, 2000, 1e-6);
    EXPECT_NEAR(s.view->gestures().draw->localPoint.x(), 100, 1e-6) << "the top's centre, carried down onto the plane";
    EXPECT_NEAR(s.view->gestures().draw->localPoint.y(), 100, 1e-6);
}
