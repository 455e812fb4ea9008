// Push/pull as a user reaches it: the tool active, the frame in 3D, a drag
// on the top of an extruded rectangle in the hosted scene raises it in one
// undo step and makes the free shape a computed pair; the cancel key and a
// lost grab take the drag back completely; in the top view a press starts
// nothing.
#include "app/MainWindow.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DesignerTools.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"

#include "tests/app/Window3DTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cmath>
#include <functional>
#include <tuple>

using namespace VRO;

namespace {

struct PushPullScene
{
    MainWindow window;
    Document *doc = nullptr;
    RectangleObject *rect = nullptr;
    Viewport3D *view = nullptr;
    PushPullTool *tool = nullptr;

    // With the Push/Pull tool, or the tool of type T.
    template<typename T = PushPullTool>
    void open(double pitch, bool ortho)
    {
        Canvas2DView *canvas = nullptr;
        ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, canvas));
        rect = Ops::drawRectangle(doc, QPointF(0, 0), QPointF(1000, 400));
        ASSERT_NE(rect, nullptr);
        doc->openTransaction(QStringLiteral("Extrude"));
        rect->setExtrudeHeight(500);
        doc->commitTransaction();
        ToolSet *set = nullptr;
        Tool *wanted = nullptr;
        for (ToolSet *s : window.currentWorkbench()->toolSets())
            for (Tool *t : s->tools())
                if (qobject_cast<T *>(t))
                    std::tie(set, wanted) = std::pair{s, t};
        ASSERT_NE(wanted, nullptr);
        tool = qobject_cast<PushPullTool *>(wanted);
        // A tool that works only in 3D takes the frame there itself.
        window.onToolActivated(set, wanted);
        auto *frame = window.findChild<UnifiedViewport *>();
        ASSERT_NE(frame, nullptr);
        // A tool that also works in 2D leaves the frame where it was.
        if (!tool)
            frame->showMode3D();
        ASSERT_EQ(frame->mode(), UnifiedViewport::View3D);
        view = window.viewFrames().primary3D();
        ASSERT_NO_FATAL_FAILURE(test::waitForShownScene(view));
        ASSERT_EQ(view->activeTool(), wanted);
        ASSERT_TRUE(view->faceToolActive());
        view->forceRebuildNow();
        ASSERT_NO_FATAL_FAILURE(test::placeCamera(view, 30, pitch, 12000, {500, 200, 0}, ortho));
        settle();
    }

    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    void settle() { test::settleFrames(view); }

    // Where a document point lands in the view, by the scene's own camera.
    QPoint pixelOf(const glm::dvec3 &p) const
    {
        const double yaw = root()->property("yaw").toDouble() * M_PI / 180;
        const double pitch = root()->property("pitch").toDouble() * M_PI / 180;
        const double dist = root()->property("dist").toDouble();
        const bool ortho = root()->property("ortho").toBool();
        const QVector3D target = root()->property("target").value<QVector3D>();
        const double w = root()->width(), h = root()->height();
        const glm::dvec3 f(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
        const glm::dvec3 r(std::cos(yaw), 0, -std::sin(yaw));
        const glm::dvec3 u(std::sin(pitch) * std::sin(yaw), std::cos(pitch), std::sin(pitch) * std::cos(yaw));
        const QVector3D b = view->bakedFromDoc(p);
        const glm::dvec3 v = glm::dvec3(b.x(), b.y(), b.z()) - (glm::dvec3(target.x(), target.y(), target.z()) - f * dist);
        const double depth = glm::dot(v, f);
        const double scale = ortho ? 0.828 * dist / 2 : depth * std::tan(22.5 * M_PI / 180);
        const double nx = glm::dot(v, r) / scale * h / w, ny = glm::dot(v, u) / scale;
        return QPoint(qRound((nx + 1) / 2 * w), qRound((1 - ny) / 2 * h));
    }

    // A press on the top's middle and moves up the view; the button stays down.
    void dragUp(int pixels)
    {
        settle();
        QQuickView *quick = view->quickWindow();
        const QPoint from = pixelOf({500, 200, 500});
        QTest::mouseMove(quick, from);
        QTest::mousePress(quick, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(quick, from - QPoint(0, pixels * step / 4));
        last = from - QPoint(0, pixels);
    }
    void release() { QTest::mouseRelease(view->quickWindow(), Qt::LeftButton, {}, last); }
    QPoint last;
};

} // namespace

TEST(MainWindowFaceGesture3D, ADragOnTheTopIsOnePushPullStepThatMakesAPair)
{
    PushPullScene s;
    ASSERT_NO_FATAL_FAILURE(s.open(-35, false));
    const QStringList stackBefore = s.doc->undoStackNames();
    const size_t objects = s.doc->objects().size();
    s.dragUp(60);
    ASSERT_TRUE(s.view->gestures().face->gestureActive) << "the press took the top";
    EXPECT_TRUE(s.tool->dragging());
    EXPECT_GT(s.rect->extrudeHeight(), 600) << "the top follows the pointer";
    EXPECT_FALSE(s.view->readoutText().isEmpty()) << "the tool's readout at the cursor";
    EXPECT_EQ(s.window.viewFrames().designCanvas()->selectedObjects(), QList<DocumentObject *>{s.rect});
    const double pushed = s.rect->extrudeHeight();
    s.release();
    EXPECT_FALSE(s.view->gestures().face->gestureActive);
    EXPECT_EQ(s.doc->undoStackNames(), stackBefore + QStringList{QStringLiteral("Push/Pull")}) << "one step";
    EXPECT_NEAR(s.rect->extrudeHeight(), pushed, 1e-9);
    auto *pair = qobject_cast<ComputedGeometryObject *>(s.rect->parentGroupLink().linkedObject());
    ASSERT_NE(pair, nullptr) << "the free shape pushed up became a computed pair";
    EXPECT_EQ(s.window.viewFrames().designCanvas()->selectionTargetFor(s.rect), pair);

    s.doc->undo();
    EXPECT_EQ(s.doc->undoStackNames(), stackBefore);
    EXPECT_NEAR(s.rect->extrudeHeight(), 500, 1e-9);
    EXPECT_EQ(s.doc->objects().size(), objects) << "the pair goes with the step";
    EXPECT_EQ(s.rect->parentGroupLink().linkedObject(), nullptr);
}

TEST(MainWindowFaceGesture3D, TheCancelKeyAndALostGrabTakeTheDragBack)
{
    PushPullScene s;
    ASSERT_NO_FATAL_FAILURE(s.open(-35, false));
    const QStringList stackBefore = s.doc->undoStackNames();
    const size_t objects = s.doc->objects().size();
    const struct
    {
        const char *name;
        std::function<void()> cancel;
    } cancels[] = {
        {"cancel key", [&] { QTest::keyClick(s.view->quickWindow(), Qt::Key_Escape); }},
        {"grab loss",
         [&] {
             QQuickItem *grabber = s.view->quickWindow()->mouseGrabberItem();
             ASSERT_NE(grabber, nullptr) << "the scene holds the pointer during the drag";
             grabber->ungrabMouse();
         }},
    };
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.name);
        s.dragUp(60);
        ASSERT_TRUE(s.view->gestures().face->gestureActive);
        EXPECT_GT(s.rect->extrudeHeight(), 600);
        c.cancel();
        EXPECT_FALSE(s.view->gestures().face->gestureActive);
        EXPECT_FALSE(s.tool->dragging());
        EXPECT_FALSE(s.doc->hasActiveTransaction());
        EXPECT_NEAR(s.rect->extrudeHeight(), 500, 1e-9) << "rolled back at once";
        // Later moves and the release change nothing.
        QTest::mouseMove(s.view->quickWindow(), s.last - QPoint(0, 30));
        s.release();
        EXPECT_NEAR(s.rect->extrudeHeight(), 500, 1e-9);
        EXPECT_EQ(s.doc->undoStackNames(), stackBefore) << "no step";
        EXPECT_EQ(s.doc->objects().size(), objects) << "no pair";
        EXPECT_EQ(s.rect->parentGroupLink().linkedObject(), nullptr);
    }
}

TEST(MainWindowFaceGesture3D, InTheTopViewAPressStartsNoDrag)
{
    PushPullScene s;
    // The view's own top view: orthographic, 0.01 degrees off straight down.
    ASSERT_NO_FATAL_FAILURE(s.open(-89.99, true));
    s.window.viewFrames().designCanvas()->setSelectedObjects({});
    const QStringList stackBefore = s.doc->undoStackNames();
    s.dragUp(60);
    EXPECT_FALSE(s.view->gestures().face->gestureActive);
    EXPECT_FALSE(s.tool->dragging());
    EXPECT_TRUE(s.window.viewFrames().designCanvas()->selectedObjects().isEmpty()) << "the selection stays";
    s.release();
    EXPECT_NEAR(s.rect->extrudeHeight(), 500, 1e-9);
    EXPECT_EQ(s.doc->undoStackNames(), stackBefore);
}

// The working plane from the deck top: a drag lifts it, a double-click on
// the deck switches it off.
TEST(MainWindowFaceGesture3D, TheWorkingPlaneRisesWithADragAndADoubleClickEndsIt)
{
    PushPullScene s;
    ASSERT_NO_FATAL_FAILURE(s.open<WorkingPlanesTool>(-35, false));
    Environment3D *environment = Environment3D::instance();
    environment->setWorkingPlaneAxis(Environment3D::XZ);
    const QStringList stackBefore = s.doc->undoStackNames();
    s.dragUp(60);
    EXPECT_TRUE(s.view->gestures().face->gestureActive);
    EXPECT_TRUE(environment->workingPlaneEnabled());
    EXPECT_EQ(environment->workingPlaneAxis(), Environment3D::XY) << "levelled at the press";
    EXPECT_GT(environment->workingPlaneHeight(), 600) << "lifted by the drag";
    s.release();
    EXPECT_FALSE(s.view->gestures().face->gestureActive);
    EXPECT_TRUE(environment->workingPlaneEnabled()) << "the release leaves it";
    EXPECT_TRUE(s.view->readoutText().startsWith(QStringLiteral("plane ")));
    EXPECT_EQ(s.doc->undoStackNames(), stackBefore) << "the plane is no document edit";

    s.settle();
    const QPoint deck = s.pixelOf({500, 200, 500});
    QTest::mouseDClick(s.view->quickWindow(), Qt::LeftButton, {}, deck);
    EXPECT_FALSE(environment->workingPlaneEnabled());
    EXPECT_FALSE(s.view->gestures().face->gestureActive) << "the second press's drag was released";
    EXPECT_TRUE(s.view->readoutText().isEmpty());
}

TEST(MainWindowFaceGesture3D, HoverOverAPlanShapeShowsTheFaceToolsChrome)
{
    // The pointer moves over the top with no button down, as a user aims:
    // it keeps moving there until the chrome shows, so a first move that a
    // busy machine hands over before the view is ready is not the only one.
    const auto hoverTopUntil = [](PushPullScene &s, const std::function<bool()> &shown) {
        s.settle();
        int moves = 0;
        return test::waitUntil(
            [&] {
                if (moves++ % 50 == 0) {
                    // Aimed anew each time, by the camera as it is now.
                    const QPoint at = s.pixelOf({500, 200, 500});
                    QTest::mouseMove(s.view->quickWindow(), at + QPoint(4, 0));
                    QTest::mouseMove(s.view->quickWindow(), at);
                }
                return shown();
            },
            15000);
    };
    {
        SCOPED_TRACE("push/pull");
        PushPullScene s;
        ASSERT_NO_FATAL_FAILURE(s.open(-35, false));
        ASSERT_FALSE(s.view->gestures().face->highlight->hasData());
        EXPECT_TRUE(hoverTopUntil(s, [&] { return s.view->gestures().face->highlight->hasData(); }))
            << "the hovered top is highlighted";
        QTest::mouseMove(s.view->quickWindow(), QPoint(5, 5));
        EXPECT_TRUE(test::waitUntil([&] { return !s.view->gestures().face->highlight->hasData(); }, 15000))
            << "off the shape the highlight goes";
    }
    {
        SCOPED_TRACE("mirror");
        PushPullScene s;
        ASSERT_NO_FATAL_FAILURE(s.open<MirrorTool>(-35, false));
        s.window.viewFrames().designCanvas()->setSelectedObjects({s.rect});
        ASSERT_FALSE(s.view->gestures().face->outline->hasData());
        EXPECT_TRUE(hoverTopUntil(s, [&] { return s.view->gestures().face->outline->hasData(); }))
            << "the mirrored selection previews across the hovered face";
    }
}
