// The transform gizmo as a user reaches it: the Move, Rotate or Scale tool
// active, the frame in 3D, mouse drags on the hosted scene's handles move,
// turn and scale the selection in one undo step each, the view's pixels
// follow, and keys typed during a drag belong to the drag.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RotateTool.h"
#include "tools/ScaleTool.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/Reshape3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

using namespace VRO;

namespace {

using test::findTool;

// Holds one window with a selected rectangle shown in 3D. The calls have an order: open() fills
// the pointers the other members go through, handlePixel() turns a handle into a point on screen,
// drag() leaves the left button down so that a test can look at the live gesture, and release()
// ends it.
struct GizmoScene
{
    MainWindow window;
    // The three pointers stay null until open() has run; after that they are borrowed, and nothing
    // here deletes them.
    Document *doc = nullptr;
    RectangleObject *rect = nullptr;
    Viewport3D *view = nullptr;

    // An ASSERT that fails leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void open(Tool *tool, ToolSet *set)
    {
        Canvas2DView *canvas = nullptr;
        ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, canvas));
        // The corners (0, 0) and (1000, 400) put the centre at (500, 200), which is what the tests
        // later expect location() to start from.
        rect = Ops::drawRectangle(doc, QPointF(0, 0), QPointF(1000, 400));
        ASSERT_NE(rect, nullptr);
        canvas->setSelectedObjects({rect});
        window.onToolActivated(set, tool);
        ASSERT_NO_FATAL_FAILURE(test::showWindow3D(window, view));
        ASSERT_EQ(view->activeTool(), tool);
        view->forceRebuildNow();
        // A tool whose gizmoMode() is 0 must show no gizmo, so the same set-up serves the Select
        // tool.
        ASSERT_EQ(view->gizmoVisible(), tool->gizmoMode() != 0);
        // Looking down at 45 degrees, so every axis shows as a line.
        view->applyDocCamera(30, -45, 12000, {500, 200, 0}, false);
        // Pixels computed before the scene's root item has taken over the new distance would
        // belong to the old camera, so wait until its dist property reads 12000.
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(root()->property("dist").toDouble() - 12000) < 1e-6; }));
        settle();
    }

    QQuickItem *root() const { return view->quickWindow()->rootObject(); }

    // Picking sees the gizmo where the last frame drew it.
    void settle() { test::settleFrames(view->quickWindow()); }

    // Where a point of a handle's own frame lands in the view, in pixels.
    QPoint handlePixel(const char *handle, const QVector3D &local = {}) const
    {
        QObject *gizmoView = root()->findChild<QObject *>(QStringLiteral("gizmoView"));
        EXPECT_NE(gizmoView, nullptr);
        QObject *model = gizmoView ? gizmoView->findChild<QObject *>(QLatin1String(handle)) : nullptr;
        EXPECT_NE(model, nullptr) << handle;
        // The missing item has already been recorded as a failure; returning the null point only
        // avoids mapping through a null model.
        if (!model)
            return {};
        QVector3D scene, screen;
        // Two mappings in a row: from the handle's own frame into the 3D scene, then from the
        // scene into view pixels, where the result is rounded to whole pixels for the mouse
        // events.
        QMetaObject::invokeMethod(model, "mapPositionToScene", Q_RETURN_ARG(QVector3D, scene), Q_ARG(QVector3D, local));
        QMetaObject::invokeMethod(gizmoView, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, screen), Q_ARG(QVector3D, scene));
        return QPoint(qRound(screen.x()), qRound(screen.y()));
    }

    // Top down, orthographic, over the plan point (1500, 200).
    QImage grab()
    {
        // The pose is handed to the grab alone, so the picture has a fixed scale that does not
        // depend on the slanted camera the drags use.
        Viewport3D::HeadlessPose pose;
        pose.pitch = -89.99;
        pose.dist = 8000;
        pose.ortho = true;
        pose.target = view->bakedFromDoc(1500, 200, 0);
        return view->grabHeadless(QSize(200, 200), &pose).convertToFormat(QImage::Format_ARGB32);
    }
    static QPoint pixelOf(double x, double y)
    {
        // Document units per pixel in a grab: 0.828 * 8000 / 200 = 33.12. The plan point (1500,
        // 200) falls on pixel (100, 100), and (1500, 2500) on (100, 169), since 2300 / 33.12 is
        // 69.4. The distance, size and target must match those in grab(), or the samples land
        // elsewhere.
        const double upp = 0.828 * 8000 / 200;
        return QPoint(int(100 + (x - 1500) / upp), int(100 + (y - 200) / upp));
    }

    // Presses at one point and moves to the other, but does not release; each caller has to end
    // the gesture with release(), a key or a cancel.
    void drag(const QPoint &from, const QPoint &to)
    {
        // Waiting for drawn frames first matters because the press picks against what was last
        // drawn, not against the latest edit.
        settle();
        QQuickView *quick = view->quickWindow();
        QTest::mouseMove(quick, from);
        QTest::mousePress(quick, Qt::LeftButton, {}, from);
        // Four moves instead of one jump, each reckoned from the start point so that rounding does
        // not add up; the fourth lands exactly on the end point.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(quick, from + (to - from) * step / 4);
    }
    void release(const QPoint &at) { QTest::mouseRelease(view->quickWindow(), Qt::LeftButton, {}, at); }
};

// Another panel that takes the focus and counts the keys it gets; it
// claims no shortcut, so the window's shortcuts fire over it.
struct KeyCounter : QWidget
{
    KeyCounter(QWidget *parent)
        : QWidget(parent)
    {
        // A plain QWidget takes no focus by default, and setFocus() would then have no effect on
        // this panel.
        setFocusPolicy(Qt::StrongFocus);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Counts what arrives, then lets the base class ignore the key so that it goes on to the
        // parent as usual.
        ++keys;
        QWidget::keyPressEvent(event);
    }
    int keys = 0;
};

} // namespace

// Runs press, drag, release and undo once per tool. The same checks apply to each: the right
// handle was picked, the gesture ended, one named step was added, the object changed along the
// dragged axis only, and the picture changed with it.
TEST(MainWindowGizmo3D, DragsOnTheHandlesMoveTurnAndScaleInOneStepEach)
{
    enum Which { Move, Rotate, Scale };
    const struct
    {
        const char *name;
        Which tool;
        const char *handle;
        // The press point in the handle's own frame. The ring's point lies at 45 degrees, 62 from
        // the ring's origin: 43.84 times the square root of 2.
        QVector3D pressLocal;
        const char *label;
    } cases[] = {
        {"move along x", Move, "gizmo:move:x", {}, "Move"},
        // Where the ring meets no other ring.
        {"turn about the elevation axis", Rotate, "gizmo:rotate:n", {43.84f, 0, 43.84f}, "Rotate"},
        {"scale along u", Scale, "gizmo:scale:u", {}, "Scale"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so the undo stack, the camera and the rectangle start out
        // the same whatever the case before did.
        GizmoScene s;
        std::pair<ToolSet *, Tool *> tool;
        if (c.tool == Move)
            tool = findTool<MoveNudgeTool>(s.window);
        else if (c.tool == Rotate)
            tool = findTool<RotateTool>(s.window);
        else
            tool = findTool<ScaleTool>(s.window);
        ASSERT_NE(tool.second, nullptr);
        ASSERT_NO_FATAL_FAILURE(s.open(tool.second, tool.first));
        const QImage before = s.grab();
        ASSERT_FALSE(before.isNull());
        // Document y 2500 is far outside the rectangle, which ends at 400, so this pixel gives the
        // empty colour that later samples are compared with.
        const QRgb background = before.pixel(GizmoScene::pixelOf(1500, 2500));
        const QStringList stackBefore = s.doc->undoStackNames();
        // The object is looked up again by id after the drag, so the checks do not rely on the
        // edit having kept the same pointer.
        const UniqueId id = s.rect->id();

        // The gizmo's centre on screen, reached from the y handle: 31 / 0.62 = 50 units back along
        // that handle's own axis.
        const QPoint centre = s.handlePixel("gizmo:move:y", {0, -31 / 0.62f, 0});
        QPoint from = s.handlePixel(c.handle, c.pressLocal);
        // With the centre at (100, 100) and the handle at (160, 100), a move ends at (280, 100)
        // and a scale at (220, 100).
        QPoint to;
        if (c.tool == Rotate) {
            // A quarter of the way round the ring, on screen.
            const QPoint r = from - centre;
            // Swapping the coordinates and negating one turns the offset by 90 degrees: (40, 0)
            // becomes (0, 40). The check on the result takes the absolute value, so the sense of
            // the turn is left open.
            to = centre + QPoint(-r.y(), r.x());
        } else {
            // Out along the handle: twice its length for a move, once for a scale.
            to = from + (from - centre) * (c.tool == Move ? 2 : 1);
        }
        s.drag(from, to);
        EXPECT_EQ(s.view->gizmoActiveHandle(), QLatin1String(c.handle)) << "the press picked the handle";
        // The gesture has to be live while the button is down, which also shows that the release
        // below is what ends it.
        EXPECT_TRUE(s.view->gestures().gizmo->controller().live());
        s.release(to);
        EXPECT_FALSE(s.view->gestures().gizmo->controller().live());
        // A router that went on holding events would keep later mouse and key input from reaching
        // the rest of the window.
        EXPECT_FALSE(s.view->parts().router->holdingEvents());

        QStringList expected = stackBefore;
        expected.append(QLatin1String(c.label));
        EXPECT_EQ(s.doc->undoStackNames(), expected) << "one step";
        auto *moved = qobject_cast<RectangleObject *>(s.doc->objectById(id));
        ASSERT_NE(moved, nullptr);
        if (c.tool == Move) {
            // The start is 500, so the centre has gone at least 600 to the right; y and z must not
            // drift although the mouse path is only a rough line on screen.
            EXPECT_GT(moved->location().x, 1100) << "moved along document x";
            EXPECT_NEAR(moved->location().y, 200, 1e-6);
            EXPECT_NEAR(moved->location().z, 0, 1e-6);
        } else if (c.tool == Rotate) {
            EXPECT_GT(std::abs(moved->rotation().z), 0.5) << "turned about z";
            EXPECT_NEAR(moved->rotation().x, 0, 1e-6);
        } else {
            EXPECT_GT(moved->scale().x, 1.2) << "longer along u";
            EXPECT_NEAR(moved->scale().y, 1, 1e-6);
        }

        // The grab draws the baked scene, so the edit has to be baked before the second picture is
        // taken.
        s.view->forceRebuildNow();
        const QImage after = s.grab();
        if (c.tool == Move) {
            // The rectangle reaches 500 to either side of its centre. A sample at x + 400 is
            // therefore inside it, while plan x 50 is clear once the centre has passed 1100.
            const double x = moved->location().x;
            EXPECT_NE(after.pixel(GizmoScene::pixelOf(x + 400, 200)), background) << "drawn where it went";
            EXPECT_EQ(after.pixel(GizmoScene::pixelOf(50, 200)), background) << "left where it was";
        } else {
            EXPECT_NE(after, before) << "the view follows the edit";
        }
        // A single undo has to bring the stack back to where it was, which would fail if the drag
        // had recorded several steps.
        s.doc->undo();
        EXPECT_EQ(s.doc->undoStackNames(), stackBefore);
    }
}

// Takes one drag through typing to a commit, then three more drags through each way of cancelling.
// The later part builds on the first: it starts from the committed place and expects the stack
// with that one Move.
TEST(MainWindowGizmo3D, KeysTypedDuringADragBelongToIt)
{
    GizmoScene s;
    auto [set, tool] = findTool<MoveNudgeTool>(s.window);
    ASSERT_NE(tool, nullptr);
    ASSERT_NO_FATAL_FAILURE(s.open(tool, set));
    const UniqueId id = s.rect->id();
    const QStringList stackBefore = s.doc->undoStackNames();
    const QPoint centre = s.handlePixel("gizmo:move:y", {0, -31 / 0.62f, 0});
    const QPoint from = s.handlePixel("gizmo:move:x");

    // Focus in another panel: the digits still reach the drag, their
    // shortcut overrides are taken, and Enter commits the typed length.
    auto *elsewhere = new KeyCounter(&s.window);
    elsewhere->resize(40, 40);
    elsewhere->show();
    s.drag(from, from + (from - centre) / 3);
    ASSERT_TRUE(s.view->gestures().gizmo->controller().live());
    // QApplication reports a focus widget only for the active window, so the window is activated
    // before the panel asks for the focus.
    QApplication::setActiveWindow(&s.window);
    elsewhere->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == elsewhere; }));
    // Qt sends this event ahead of a key press; a receiver that accepts it gets the key as
    // ordinary input instead of the shortcut firing.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(elsewhere, &override);
    EXPECT_TRUE(override.isAccepted()) << "a digit's shortcut must not fire during the drag";
    // A window shortcut on a digit stays silent.
    auto *digitAction = new QAction(&s.window);
    digitAction->setShortcut(QKeySequence(Qt::Key_5));
    s.window.addAction(digitAction);
    int fired = 0;
    QObject::connect(digitAction, &QAction::triggered, [&fired] { ++fired; });
    for (const char *digit : {"5", "0"})
        QTest::keyClick(elsewhere, digit[0]);
    EXPECT_EQ(elsewhere->keys, 0) << "the panel never got the keys";
    EXPECT_EQ(fired, 0) << "the digit shortcut fired during the drag";
    // Released at the start point on purpose: the result must come from the typed length, not from
    // where the mouse ended.
    s.release(from);
    EXPECT_TRUE(s.view->gestures().gizmo->controller().live()) << "a release while typing waits for Enter";
    QTest::keyClick(elsewhere, Qt::Key_Return);
    EXPECT_FALSE(s.view->gestures().gizmo->controller().live());
    EXPECT_FALSE(s.view->parts().router->holdingEvents());
    auto *moved = qobject_cast<RectangleObject *>(s.doc->objectById(id));
    ASSERT_NE(moved, nullptr);
    double typed = 0;
    // What the text 50 amounts to depends on the units in use, so the expected length comes from
    // the same parser. If it yields 50, the rectangle ends at x 550.
    ASSERT_TRUE(SceneUnits::instance()->parse(QStringLiteral("50"), typed));
    EXPECT_NEAR(moved->location().x, 500 + typed, 1e-6);
    EXPECT_NEAR(moved->location().y, 200, 1e-6);
    QStringList expected = stackBefore;
    expected.append(QStringLiteral("Move"));
    EXPECT_EQ(s.doc->undoStackNames(), expected);
    // This also proves that the action works at all, without which the zero counted during the
    // drag would mean nothing.
    QTest::keyClick(elsewhere, '5');
    EXPECT_EQ(fired, 1) << "after the drag the shortcut is the window's again";

    // Escape, a right click and a grab loss each roll back completely.
    const struct
    {
        const char *name;
        std::function<void()> cancel;
    } cancels[] = {
        {"Escape", [&] { QTest::keyClick(elsewhere, Qt::Key_Escape); }},
        {"right click", [&] { QTest::mouseClick(s.view->quickWindow(), Qt::RightButton, {}, from); }},
        {"grab loss", [&] { s.view->gizmoCancel(); }},
    };
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.name);
        // The place to return to, read afresh before each drag.
        const glm::dvec3 at = moved->location();
        // The rectangle has been moved since the first drag, so the handle points measured then no
        // longer serve.
        const QPoint start = s.handlePixel("gizmo:move:x");
        const QPoint middle = s.handlePixel("gizmo:move:y", {0, -31 / 0.62f, 0});
        s.drag(start, start + (start - middle) / 2);
        ASSERT_TRUE(s.view->gestures().gizmo->controller().live());
        // The object itself already changes during the drag, before anything is recorded, which is
        // why a cancel has to put it back.
        EXPECT_GT(moved->location().x, at.x + 1) << "the drag moves it";
        c.cancel();
        EXPECT_FALSE(s.view->gestures().gizmo->controller().live());
        EXPECT_FALSE(s.view->parts().router->holdingEvents());
        // The button is still down after a cancel by key or call; letting it go now must neither
        // commit the move nor add a step.
        s.release(start);
        EXPECT_NEAR(moved->location().x, at.x, 1e-9);
        EXPECT_EQ(s.doc->undoStackNames(), expected) << "no step";
    }
}

// The grips as a user reaches them: the Select tool, the frame in 3D, a
// drag on a corner grip of the selected rectangle.
TEST(MainWindowGizmo3D, DraggingACornerGripIsOneEditVertexStep)
{
    GizmoScene s;
    auto [set, tool] = findTool<SelectTool>(s.window);
    ASSERT_NE(tool, nullptr);
    ASSERT_NO_FATAL_FAILURE(s.open(tool, set));
    // The grips are waited for, since they need not be there as soon as the tool is active.
    ASSERT_TRUE(test::waitUntil([&] { return s.view->reshapeActive(); })) << "grips in select mode";
    const UniqueId id = s.rect->id();
    const QStringList stackBefore = s.doc->undoStackNames();
    QQuickItem *corner = nullptr;
    // Each try searches again from the root, so a container or grip that is created late is still
    // found; a missing container counts as having no children.
    ASSERT_TRUE(test::waitUntil([&] {
        auto *grips = s.root()->findChild<QQuickItem *>(QStringLiteral("reshapeGrips"));
        for (QQuickItem *item : grips ? grips->childItems() : QList<QQuickItem *>())
            if (item->objectName() == QLatin1String("reshape:v:2"))
                corner = item;
        return corner != nullptr;
    }));
    s.settle();
    const QPoint from = corner->mapToScene(QPointF(corner->width() / 2, corner->height() / 2)).toPoint();
    // corner2() is an offset from location(), so their sum is the corner's place in the document.
    // Comparing the sums holds even if the edit shifts the location: (600, 200) plus (600, 200) is
    // a corner at x 1200.
    const glm::dvec3 before = s.rect->location() + s.rect->corner2();

    QQuickView *quick = s.view->quickWindow();
    QTest::mouseMove(quick, from);
    QTest::mousePress(quick, Qt::LeftButton, {}, from);
    EXPECT_EQ(s.view->gestures().reshape->kind(), ReshapeKind::Vertex);
    EXPECT_EQ(s.doc->undoStackNames(), stackBefore) << "a press records nothing";
    // Moves of 12, 24 and 36 pixels; the release comes at 36 too, so it adds no movement of its
    // own.
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(quick, from + QPoint(12 * step, 0));
    QTest::mouseRelease(quick, Qt::LeftButton, {}, from + QPoint(36, 0));

    QStringList expected = stackBefore;
    expected.append(QStringLiteral("Edit Vertex"));
    EXPECT_EQ(s.doc->undoStackNames(), expected);
    auto *edited = qobject_cast<RectangleObject *>(s.doc->objectById(id));
    ASSERT_NE(edited, nullptr);
    const glm::dvec3 after = edited->location() + edited->corner2();
    // The camera is turned by 30 degrees, so a level mouse path runs slantwise over the plan; the
    // sum of both axes catches the movement either way.
    EXPECT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y), 100) << "the corner moved";
    EXPECT_NEAR(after.z, 0, 1e-9);
}
