// Moving in the window's 3D view as a user does: with the Move tool, a left
// drag on an object moves the selection in one "Move" step, locks onto a
// world axis near its line, never starts with a selection modifier held and
// rolls back on Escape or a lost grab; a hover-highlight tool washes the
// object under the cursor.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DesignerTools.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PlacementTools.h"
#include "tools/SelectTool.h"
#include "view3d/BakePipeline.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/ToolHover3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/app/Window3DTestSupport.h"
#include "tests/view3d/RecordedCursor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cmath>
#include <functional>

using namespace VRO;

namespace {

using test::findTool;

// The window's 3D view looking down over the plan point (1000, 0), two
// rectangles side by side in its plan.
struct MoveScene : test::TopDownWindow3D
{
    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;

    void open()
    {
        ASSERT_NO_FATAL_FAILURE(TopDownWindow3D::open());
        a = Ops::drawRectangle(doc, QPointF(0, -300), QPointF(600, 300));
        b = Ops::drawRectangle(doc, QPointF(1400, -300), QPointF(2000, 300));
        ASSERT_TRUE(a && b);
    }
    template <typename T>
    void activate()
    {
        auto [set, tool] = findTool<T>(window);
        ASSERT_NE(tool, nullptr);
        window.onToolActivated(set, tool);
    }
    // Presses at the plan point and moves by `offset` pixels in four steps,
    // the button still held.
    void dragBy(double x, double y, QPoint offset, Qt::KeyboardModifiers modifiers = {})
    {
        // The panels beside the view follow the selection, and the view's
        // size with them: its pixels are measured once it holds still.
        double height = -1;
        ASSERT_TRUE(test::waitUntil([&] {
            settle();
            const bool still = root()->height() == height;
            height = root()->height();
            return still;
        }));
        const QPoint from = pixelOf(x, y);
        QQuickView *quick = view->quickWindow();
        QTest::mouseMove(quick, from);
        QTest::mousePress(quick, Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(quick, from + offset * step / 4);
        last = from + offset;
    }
    void release(Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(view->quickWindow(), Qt::LeftButton, modifiers, last);
    }
    // A pointer move with no button held; the first move into the view
    // only enters it.
    void hover(double x, double y)
    {
        QQuickView *quick = view->quickWindow();
        const QPoint at = pixelOf(x, y);
        QTest::mouseMove(quick, at + QPoint(1, 1));
        QTest::mouseMove(quick, at);
    }
    static QPointF centreOf(const RectangleObject *r) { return r->worldBounds().center(); }
    QPoint last;
};

} // namespace

// A drag on an unselected object selects it alone and moves it; a drag on
// one of several selected objects moves them all; either is one "Move"
// step that one undo takes back.
TEST(MainWindowMoveDrag3D, ADragMovesWhatItGrabsInOneStep)
{
    const struct
    {
        const char *name;
        bool bothSelected;
    } cases[] = {
        {"b selected, a dragged", false},
        {"a and b selected, a dragged", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene s;
        ASSERT_NO_FATAL_FAILURE(s.open());
        ASSERT_NO_FATAL_FAILURE(s.activate<MoveNudgeTool>());
        s.canvas->snapEngine.enabled = false;
        s.canvas->setSelectedObjects(c.bothSelected ? QList<DocumentObject *>{s.a, s.b}
                                                    : QList<DocumentObject *>{s.b});
        ASSERT_NO_FATAL_FAILURE(s.show3D());
        ASSERT_TRUE(s.view->transformToolActive());
        const QPointF aBefore = MoveScene::centreOf(s.a), bBefore = MoveScene::centreOf(s.b);
        const QStringList stackBefore = s.doc->undoStackNames();

        s.dragBy(300, 100, QPoint(60, 40));
        ASSERT_TRUE(s.view->gestures().gizmo->controller().live()) << "the drag started a move";
        EXPECT_EQ(s.view->gestures().gizmo->controller().kind(), Gizmo3DController::MovePlane);
        s.release();
        EXPECT_FALSE(s.view->gestures().gizmo->controller().live());

        const double upp = s.unitsPerPixel();
        const QList<DocumentObject *> selected = s.canvas->selectedObjects();
        EXPECT_EQ(selected.size(), c.bothSelected ? 2 : 1);
        EXPECT_TRUE(selected.contains(s.a));
        const QPointF aMoved = MoveScene::centreOf(s.a) - aBefore;
        EXPECT_NEAR(aMoved.x(), 60 * upp, 1.5 * upp);
        EXPECT_NEAR(aMoved.y(), 40 * upp, 1.5 * upp);
        const QPointF bMoved = MoveScene::centreOf(s.b) - bBefore;
        EXPECT_NEAR(bMoved.x(), c.bothSelected ? aMoved.x() : 0.0, 1e-6);
        EXPECT_NEAR(bMoved.y(), c.bothSelected ? aMoved.y() : 0.0, 1e-6);
        QStringList expected = stackBefore;
        expected.append(QStringLiteral("Move"));
        EXPECT_EQ(s.doc->undoStackNames(), expected) << "one step";
        s.doc->undo();
        EXPECT_NEAR(MoveScene::centreOf(s.a).x(), aBefore.x(), 1e-6);
        EXPECT_NEAR(MoveScene::centreOf(s.a).y(), aBefore.y(), 1e-6);
        EXPECT_NEAR(MoveScene::centreOf(s.b).x(), bBefore.x(), 1e-6);
    }
}

// The Select tool shows no gizmo: the move plane runs through what was
// grabbed, so in perspective the object keeps pace with the cursor however
// far it lies from the origin.
TEST(MainWindowMoveDrag3D, WithTheSelectToolTheGrabbedObjectKeepsPace)
{
    MoveScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    // 80 m down the plan: far from the origin along the view's depth.
    auto *far = Ops::drawRectangle(s.doc, QPointF(300, 79700), QPointF(900, 80300));
    ASSERT_NE(far, nullptr);
    ASSERT_NO_FATAL_FAILURE(s.activate<SelectTool>());
    s.canvas->snapEngine.enabled = false;
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    // Looking down at 60 degrees onto its middle.
    s.view->applyDocCamera(0, -60, MoveScene::kDistance, {600, 80000, 0}, false);
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(s.root()->property("pitch").toDouble() + 60) < 1e-6; }));
    s.settle();
    const QPointF before = far->worldBounds().center();
    const QPoint centre(qRound(s.root()->width() / 2), qRound(s.root()->height() / 2));
    QQuickView *quick = s.view->quickWindow();
    QTest::mouseMove(quick, centre);
    QTest::mousePress(quick, Qt::LeftButton, {}, centre);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(quick, centre + QPoint(15 * step, 0));
    ASSERT_TRUE(s.view->gestures().gizmo->controller().live());
    QTest::mouseRelease(quick, Qt::LeftButton, {}, centre + QPoint(60, 0));
    // Sideways in a plane facing the camera through the object: a pixel at
    // the view's centre is 0.828 x distance / height units.
    const double wpp = 0.828 * MoveScene::kDistance / s.root()->height();
    const QPointF moved = far->worldBounds().center() - before;
    EXPECT_NEAR(moved.x(), 60 * wpp, 0.1 * 60 * wpp);
    EXPECT_NEAR(moved.y(), 0.0, 0.1 * 60 * wpp);
    EXPECT_EQ(s.canvas->selectedObjects(), QList<DocumentObject *>{far});
}

// Near the line of a world axis through the grabbed point the move locks
// onto it, farther away or with snapping off it follows the cursor; Shift
// or Ctrl held at the press never starts a move.
TEST(MainWindowMoveDrag3D, AxisLockAndModifiers)
{
    const struct
    {
        const char *name;
        bool snapping;
        Qt::KeyboardModifiers modifiers;
        QPoint offset;
        bool moves;
        bool lockedOnX;
    } cases[] = {
        {"8 pixels off the X line locks onto X", true, {}, {80, 8}, true, true},
        {"11 pixels off still locks", true, {}, {80, 11}, true, true},
        {"20 pixels off moves freely", true, {}, {80, 20}, true, false},
        {"with snapping off nothing locks", false, {}, {80, 8}, true, false},
        {"Shift never arms a move", true, Qt::ShiftModifier, {80, 20}, false, false},
        {"Ctrl never arms a move", true, Qt::ControlModifier, {80, 20}, false, false},
    };
    MoveScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    ASSERT_NO_FATAL_FAILURE(s.activate<MoveNudgeTool>());
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    // Each press lands somewhere else, so that no two make a double-click.
    double pressX = 60;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pressX += 70;
        s.canvas->snapEngine.enabled = c.snapping;
        s.canvas->snapEngine.axisExtensions = true;
        s.canvas->setSelectedObjects({s.b});
        const QPointF before = MoveScene::centreOf(s.a);
        const QStringList stackBefore = s.doc->undoStackNames();
        s.dragBy(pressX, 100, c.offset, c.modifiers);
        EXPECT_EQ(s.view->gestures().gizmo->controller().live(), c.moves);
        if (c.moves) {
            EXPECT_EQ(s.view->gestures().session.moveAxisSnap, c.lockedOnX ? 0 : -1);
        }
        s.release(c.modifiers);
        const QPointF moved = MoveScene::centreOf(s.a) - before;
        const double upp = s.unitsPerPixel();
        if (!c.moves) {
            EXPECT_EQ(moved, QPointF()) << "nothing moved";
            EXPECT_EQ(s.doc->undoStackNames(), stackBefore) << "no step";
            continue;
        }
        EXPECT_NEAR(moved.x(), c.offset.x() * upp, 1.5 * upp);
        if (c.lockedOnX) {
            EXPECT_NEAR(moved.y(), 0.0, 1e-6) << "on the X axis";
        } else {
            EXPECT_NEAR(moved.y(), c.offset.y() * upp, 1.5 * upp);
        }
        EXPECT_FALSE(s.view->gestures().gizmo->moveAxisSnapEnabled) << "cleared when the move ends";
        EXPECT_EQ(s.view->gestures().session.moveAxisSnap, -1);
        EXPECT_EQ(s.doc->undoStackNames().size(), stackBefore.size() + 1);
        s.doc->undo();
    }
}

// Escape and a lost grab roll the move back completely, leaving no step;
// while it runs the scene is rebuilt at most once per 30 ms of drag.
TEST(MainWindowMoveDrag3D, CancelRollsBackAndRebuildsAreThrottled)
{
    MoveScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    ASSERT_NO_FATAL_FAILURE(s.activate<MoveNudgeTool>());
    s.canvas->snapEngine.enabled = false;
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    const struct
    {
        const char *name;
        std::function<void()> cancel;
    } cancels[] = {
        {"Escape", [&] { QTest::keyClick(s.view->quickWindow(), Qt::Key_Escape); }},
        {"grab loss",
         [&] {
             QQuickItem *grabber = s.view->quickWindow()->mouseGrabberItem();
             ASSERT_NE(grabber, nullptr);
             grabber->ungrabMouse();
         }},
    };
    double pressX = 100;
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.name);
        pressX += 150;
        const QPointF before = MoveScene::centreOf(s.a);
        const QStringList stackBefore = s.doc->undoStackNames();
        s.dragBy(pressX, 100, QPoint(60, 40));
        ASSERT_TRUE(s.view->gestures().gizmo->controller().live());
        ASSERT_GT(MoveScene::centreOf(s.a).x(), before.x() + 1) << "the drag moves it";
        c.cancel();
        EXPECT_FALSE(s.view->gestures().gizmo->controller().live());
        EXPECT_FALSE(s.view->parts().router->holdingEvents());
        s.release();
        EXPECT_EQ(MoveScene::centreOf(s.a), before);
        EXPECT_EQ(s.doc->undoStackNames(), stackBefore) << "no step";
    }

    // Many drag steps with no event in between: the rebuild count, not a
    // wait, shows the throttle.
    s.dragBy(pressX + 150, -100, QPoint(10, 0));
    ASSERT_TRUE(s.view->gestures().gizmo->controller().live());
    QVariant ray;
    QElapsedTimer clock;
    const int rebuildsBefore = s.view->parts().bake->stats().rebuilds;
    clock.start();
    constexpr int kSteps = 200;
    for (int i = 0; i < kSteps; ++i) {
        const QPoint at = s.last + QPoint(i % 50, 0);
        QMetaObject::invokeMethod(s.root(), "rayAt", Q_RETURN_ARG(QVariant, ray), Q_ARG(QVariant, at.x()),
                                  Q_ARG(QVariant, at.y()));
        const QVariantList r = ray.toList();
        ASSERT_EQ(r.size(), 6);
        s.view->moveDrag(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble(), r[4].toDouble(),
                         r[5].toDouble(), s.root()->property("wpp").toDouble(), at.x(), at.y());
    }
    const qint64 elapsed = clock.elapsed();
    const int rebuilds = s.view->parts().bake->stats().rebuilds - rebuildsBefore;
    EXPECT_GE(rebuilds, 1) << "the scene follows the move";
    EXPECT_LE(rebuilds, 1 + elapsed / 30) << rebuilds << " rebuilds in " << elapsed << " ms";
    EXPECT_LT(rebuilds, kSteps);
    s.release();
}

// A hover-highlight tool is told what lies under the cursor and the view
// washes it; off every object the wash goes.
TEST(MainWindowMoveDrag3D, HoverHighlightToolsWashTheObjectUnderTheCursor)
{
    enum Which { Boolean3D, StagePlug };
    for (Which which : {Boolean3D, StagePlug}) {
        SCOPED_TRACE(which == Boolean3D ? "Boolean 3D" : "Stage Plug");
        MoveScene s;
        ASSERT_NO_FATAL_FAILURE(s.open());
        if (which == Boolean3D) {
            ASSERT_NO_FATAL_FAILURE(s.activate<Boolean3DTool>());
        }
        ASSERT_NO_FATAL_FAILURE(s.show3D());
        // The window hands its 3D view no plan-only tool: Stage Plug is
        // given to the view as another frame would.
        if (which == StagePlug)
            s.view->setActiveTool(findTool<StagePlugTool>(s.window).second);
        ASSERT_TRUE(s.view->toolHoverHighlightActive());
        s.hover(300, 0);
        ASSERT_TRUE(test::waitUntil([&] { return s.view->gestures().hover->wash() && s.view->gestures().hover->wash()->hasData(); }))
            << "the wash over a";
        ASSERT_NE(s.view->gestures().hover->outline(), nullptr);
        EXPECT_TRUE(s.view->gestures().hover->outline()->hasData());
        s.hover(1000, 0);
        ASSERT_TRUE(test::waitUntil([&] { return !s.view->gestures().hover->wash()->hasData(); })) << "nothing between them";
        s.hover(1700, 0);
        ASSERT_TRUE(test::waitUntil([&] { return s.view->gestures().hover->wash()->hasData(); })) << "the wash over b";
        ASSERT_NO_FATAL_FAILURE(s.activate<MoveNudgeTool>());
        EXPECT_FALSE(s.view->gestures().hover->wash()->hasData()) << "another tool leaves no wash";
        EXPECT_FALSE(s.view->gestures().hover->outline()->hasData());
    }
}

// A middle-button orbit turns rigidly about the point under the cursor (on
// the ground where the plan shows nothing pickable), kept within 20 m of
// the nearest object; looking up into empty sky there is no pivot and the
// orbit turns about the camera's target.
TEST(MainWindowMoveDrag3D, OrbitTurnsAboutAPivotNearTheContent)
{
    test::RecordedCursor cursor;
    MoveScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    QObject *marker = s.root()->findChild<QObject *>(QStringLiteral("orbitPivotMarker"));
    ASSERT_NE(marker, nullptr);
    // The pivot in the camera's own frame: the same there, the same pixel.
    const auto inCamera = [&](const QVector3D &p) {
        const double yaw = s.root()->property("yaw").toDouble() * M_PI / 180;
        const double pitch = s.root()->property("pitch").toDouble() * M_PI / 180;
        const QVector3D f(float(-std::sin(yaw) * std::cos(pitch)), float(std::sin(pitch)),
                          float(-std::cos(yaw) * std::cos(pitch)));
        const QVector3D r(float(std::cos(yaw)), 0, float(-std::sin(yaw)));
        const QVector3D u = QVector3D::crossProduct(r, f);
        const QVector3D eye = s.root()->property("target").value<QVector3D>()
                              - f * float(s.root()->property("dist").toDouble());
        const QVector3D rel = p - eye;
        return QVector3D(QVector3D::dotProduct(rel, r), QVector3D::dotProduct(rel, u), QVector3D::dotProduct(rel, f));
    };
    const struct
    {
        const char *name;
        double pitch;
        bool ortho;
        glm::dvec3 target;
        QPointF pressAt; // in view fractions
        bool pivot;
        glm::dvec3 expected;
    } cases[] = {
        // Off the view's middle, so the pivot is not the target itself and the orbit must swing the camera.
        {"over the plan, on the ground under the cursor", -89.99, true, {1000, 0, 0}, {0.75, 0.5}, true, {1000, 0, 0}},
        {"far out, pulled to 20 m from b", -89.99, true, {1000000, 0, 0}, {0.5, 0.5}, true, {202000, 0, 0}},
        {"looking up into the sky", 30, false, {1000, 0, 10000}, {0.5, 0.1}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s.view->applyDocCamera(0, c.pitch, MoveScene::kDistance, c.target, c.ortho);
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(s.root()->property("pitch").toDouble() - c.pitch) < 1e-6; }));
        s.settle();
        QQuickView *quick = s.view->quickWindow();
        const QPoint at(qRound(c.pressAt.x() * s.root()->width()), qRound(c.pressAt.y() * s.root()->height()));
        QTest::mouseMove(quick, at);
        QTest::mousePress(quick, Qt::MiddleButton, {}, at);
        EXPECT_EQ(marker->property("shown").toBool(), c.pivot);
        const QVector3D pivot = marker->property("position").value<QVector3D>();
        if (c.pivot) {
            const glm::dvec3 doc = s.view->docFromBakedPoint(pivot);
            // Looking straight down, a press beside the middle lies that many pixels along +X.
            const double offCentre = c.ortho ? (at.x() - s.root()->width() / 2.0) * s.unitsPerPixel() : 0.0;
            const glm::dvec3 expected = c.expected + glm::dvec3(offCentre, 0, 0);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(doc[a], expected[a], 2 * s.unitsPerPixel()) << "axis " << a;
        }
        const QVector3D before = inCamera(pivot);
        const QVector3D targetBefore = s.root()->property("target").value<QVector3D>();
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(quick, at + QPoint(10 * step, -8 * step));
        const QVector3D targetAfter = s.root()->property("target").value<QVector3D>();
        if (c.pivot) {
            const QVector3D after = inCamera(pivot);
            EXPECT_LT((after - before).length(), 1e-3f * float(MoveScene::kDistance)) << "the pivot holds its place";
            EXPECT_GT((targetAfter - targetBefore).length(), 1.0f) << "the camera swings about the pivot";
        } else {
            EXPECT_EQ(targetAfter, targetBefore) << "the camera turns about its target";
        }
        QTest::mouseRelease(quick, Qt::MiddleButton, {}, at + QPoint(40, -32));
        EXPECT_FALSE(marker->property("shown").toBool()) << "the marker goes with the button";
    }
}
