// The viewport's side of the gizmo without its scene: where it shows, how
// handle ids map to gestures, typed keys, deferred release and the keys
// the view's filter takes.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/DraftingTools.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RotateTool.h"
#include "tools/ScaleTool.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/tools/ToolTestSupport.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <cmath>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Stands in as the scene source, which setSceneSource takes as a QObject. Without Q_OBJECT it
// declares no signals or properties of its own.
struct Source : QObject
{
    Scene2DRenderer renderer;
};

class Viewport3DGizmoTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        // The unit belongs to a shared instance, so it is set before each test. Otherwise a unit
        // left by an earlier test would change what typed digits mean.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        view.setDocument(&doc);
        view.setSceneSource(&source);
    }
    void TearDown() override
    {
        // The drag is cancelled while its tool is still attached. The tool is then taken off,
        // because move is declared after view and is destroyed before it.
        view.gizmoCancel();
        view.setActiveTool(nullptr);
    }
    // Sets things up in the order the checks rely on: the tool knows its selection before it
    // becomes active, and the view hears of the selection last, when it has a tool to show a gizmo
    // for.
    void use(TransformTool &tool, const QList<DocumentObject *> &selection)
    {
        tool.setSelection(selection);
        view.setActiveTool(&tool);
        view.onSourceSelectionChanged(selection);
    }
    // Digits are sent with key code 0, so they have to be recognised by their text; Enter is sent
    // by its key code. The result tells whether the gizmo took the key.
    bool key(int k, const QString &text = {})
    {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, text);
        return view.handleGizmoTypedKey(&event);
    }

    Source source;
    Viewport3D view;
    MoveNudgeTool move;
};

} // namespace

TEST_F(Viewport3DGizmoTest, HandleIdsPickTheGestureAndItsAxis)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    RotateTool rotate;
    ScaleTool scale;
    // Handle letters for moving follow the scene's axes, where y is up: move:y expects document z
    // and move:z document y. The unknown letter q ends up with the same axis as z. Rotation and
    // scaling use the selection's own u, v and w or n. Rays are in document coordinates, and
    // axisIndex stays -1 except when scaling along one axis.
    const struct
    {
        const char *id;
        TransformTool *tool;
        Gizmo3DController::Kind kind;
        glm::dvec3 axis;
        int axisIndex;
        glm::dvec3 rayOrigin;
        glm::dvec3 rayDir;
    } cases[] = {
        {"gizmo:move:x", &move, Gizmo3DController::MoveAxis, {1, 0, 0}, -1, {0, -1000, 0}, {0, 1, 0}},
        {"gizmo:move:y", &move, Gizmo3DController::MoveAxis, {0, 0, 1}, -1, {0, -1000, 0}, {0, 1, 0}},
        {"gizmo:move:z", &move, Gizmo3DController::MoveAxis, {0, 1, 0}, -1, {-1000, 0, 0}, {1, 0, 0}},
        {"gizmo:move:q", &move, Gizmo3DController::MoveAxis, {0, 1, 0}, -1, {-1000, 0, 0}, {1, 0, 0}},
        {"gizmo:rotate:n", &rotate, Gizmo3DController::Rotate, {0, 0, 1}, -1, {100, 0, 1000}, {0, 0, -1}},
        {"gizmo:rotate:u", &rotate, Gizmo3DController::Rotate, {1, 0, 0}, -1, {-1000, 0, 100}, {1, 0, 0.001}},
        {"gizmo:scale:uniform", &scale, Gizmo3DController::ScaleUniform, {0, 0, 1}, -1, {100, 0, 1000}, {0, 0, -1}},
        {"gizmo:scale:v", &scale, Gizmo3DController::ScaleAxis, {0, 1, 0}, 1, {-1000, 100, 0}, {1, 0, 0}},
        {"gizmo:scale:w", &scale, Gizmo3DController::ScaleAxis, {0, 0, 1}, 2, {-1000, 0, 100}, {1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        use(*c.tool, {r});
        ASSERT_TRUE(view.gizmoVisible());
        ASSERT_TRUE(view.beginGizmoDragForTest(QLatin1String(c.id), c.rayOrigin, c.rayDir, {}));
        EXPECT_EQ(view.gestures().gizmo->controller().kind(), c.kind);
        EXPECT_EQ(view.gestures().gizmo->controller().axis(), c.axis);
        EXPECT_EQ(view.gestures().gizmo->controller().axisIndex(), c.axisIndex);
        EXPECT_EQ(view.gizmoActiveHandle(), QLatin1String(c.id));
        // While a drag is live the router holds back events. Both ends are checked, since a hold
        // left after the cancel would keep input from the view.
        EXPECT_TRUE(view.parts().router->holdingEvents());
        // Ends the drag before the next case, which uses the same rectangle and view and has to
        // begin with nothing live.
        view.gizmoCancel();
        EXPECT_FALSE(view.parts().router->holdingEvents());
    }
    use(move, {r});
    // An id without an axis, an unknown kind, a wrong prefix and one part too many. Unlike the
    // unknown axis letter above, each of these must start nothing.
    for (const char *bad : {"gizmo:move", "gizmo:spin:x", "handle:move:x", "gizmo:move:x:y"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(view.beginGizmoDragForTest(QLatin1String(bad), {0, -1000, 0}, {0, 1, 0}, {}));
        EXPECT_FALSE(view.gestures().gizmo->controller().live());
    }
    EXPECT_FALSE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 0, 0}, {}))
        << "a ray without a direction";
}

// The elevation arrow is the scene's y: dragging it raises the selection.
TEST_F(Viewport3DGizmoTest, TheElevationArrowMovesAlongDocumentZ)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 200, 0}); });
    use(move, {r});
    // The starting ray runs along document y at height 0, so the arrow is gripped at z 0.
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:y"), {100, -1000, 0}, {0, 1, 0}, {}));
    // In baked order this ray starts at height 300 and runs towards document y. The grip was at 0,
    // so the selection rises by 300. That the ray passes at x 0, and not at 100, makes no
    // difference to a move along z.
    view.gizmoDrag(0, 300, -1000, 0, 0, 1, 1.0, 10, 10); // baked: y up, z towards document y
    view.gizmoRelease();
    EXPECT_FALSE(view.gestures().gizmo->controller().live());
    EXPECT_EQ(r->location(), glm::dvec3(100, 200, 300));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Move"));
}

TEST_F(Viewport3DGizmoTest, TheGizmoSitsOnTheSelection)
{
    RectangleObject *a = nullptr, *b = nullptr;
    setUpStep([&] {
        a = rect({1000, 0, 0});
        // A quarter turn takes u from x to y and v from y to -x, which is what the pose's axes are
        // compared with.
        a->setRotation({0, 0, std::numbers::pi / 2});
        // Puts the middle of this shape at height 200, while the gizmo of the single selection
        // stays at its placement, z 0. With b at 100 the mean for two shapes is 150.
        a->setExtrudeHeight(400);
        b = rect({3000, 0, 100});
    });
    QSignalSpy changed(&view, &Viewport3D::gizmoChanged);
    use(move, {a});
    EXPECT_EQ(view.gestures().gizmo->pose().centerDoc, glm::dvec3(1000, 0, 0)) << "one shape: its placement, not its bounds";
    EXPECT_NEAR(view.gestures().gizmo->pose().axisU.y, 1, 1e-12) << "its frame turns with it";
    EXPECT_NEAR(view.gestures().gizmo->pose().axisV.x, -1, 1e-12);

    view.onSourceSelectionChanged({a, b});
    const QRectF united = a->worldBounds().united(b->worldBounds());
    EXPECT_NEAR(view.gestures().gizmo->pose().centerDoc.x, united.center().x(), 1e-9) << "two: the centre of their bounds";
    EXPECT_NEAR(view.gestures().gizmo->pose().centerDoc.y, united.center().y(), 1e-9);
    EXPECT_NEAR(view.gestures().gizmo->pose().centerDoc.z, (200 + 100) / 2.0, 1e-9) << "at their mean middle height";

    // The spy already holds the signals of the earlier selections, so hiding has to add to the
    // count taken here.
    const int before = int(changed.count());
    view.onSourceSelectionChanged({});
    EXPECT_FALSE(view.gizmoVisible());
    EXPECT_GT(changed.count(), before) << "hiding is announced too";
    view.onSourceSelectionChanged({a});
    view.setActiveTool(nullptr);
    EXPECT_FALSE(view.gizmoVisible()) << "no transform tool, no gizmo";
}

TEST_F(Viewport3DGizmoTest, TypedKeysDriveTheDragAndAReleaseWhileTypingWaitsForEnter)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    use(move, {r});
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    // The pointer moves from x 0 to x 40 and the rectangle follows at once, before anything is
    // typed.
    view.gizmoDrag(40, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    EXPECT_EQ(r->location().x, 40);
    for (const char *digit : {"2", "5", "0"})
        EXPECT_TRUE(key(0, QLatin1String(digit)));
    double typed = 0;
    // The expected value goes through the same parser as the typed text, so the test does not
    // depend on how many document units make a millimetre.
    ASSERT_TRUE(SceneUnits::instance()->parse(QStringLiteral("250"), typed));
    EXPECT_EQ(r->location().x, typed) << "typed values win over the pointer";
    EXPECT_TRUE(view.readoutText().startsWith(QStringLiteral("→ "))) << view.readoutText().toStdString();
    EXPECT_TRUE(view.readoutEmphasis());

    // With a typed value pending, letting go of the button just marks the release as deferred. The
    // drag stays live until Enter, which applies the value and finishes the gesture as one Move
    // step.
    view.gizmoRelease();
    EXPECT_TRUE(view.gestures().gizmo->controller().live()) << "the release waits";
    EXPECT_TRUE(view.gestures().gizmo->releaseDeferred());
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_FALSE(view.gestures().gizmo->controller().live());
    EXPECT_FALSE(view.parts().router->holdingEvents());
    EXPECT_EQ(r->location().x, typed);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Move"));
    EXPECT_TRUE(view.readoutText().isEmpty());
    EXPECT_FALSE(key(0, QStringLiteral("5"))) << "no drag, no typed keys";

    // The static check looks at the key event alone, with no drag running. Digits, comma, minus,
    // apostrophe, Tab and Enter count as typed input; plus does not, and neither do letters or
    // function keys.
    const struct
    {
        int key;
        const char *text;
        bool typed;
    } keys[] = {
        {Qt::Key_5, "5", true},     {Qt::Key_Comma, ",", true}, {Qt::Key_Minus, "-", true},
        {Qt::Key_Tab, "", true},    {Qt::Key_Enter, "", true},  {Qt::Key_Apostrophe, "'", true},
        {Qt::Key_A, "a", false},    {Qt::Key_F4, "", false},    {Qt::Key_Plus, "+", false},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.text);
        const QKeyEvent event(QEvent::KeyPress, k.key, Qt::NoModifier, QLatin1String(k.text));
        EXPECT_EQ(Viewport3D::isGizmoTypedKey(&event), k.typed);
    }
}

TEST_F(Viewport3DGizmoTest, ToolChangesAndHoverDuringADrag)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    use(move, {r});
    view.gizmoHover(QStringLiteral("gizmo:move:z"));
    EXPECT_EQ(view.gizmoActiveHandle(), QStringLiteral("gizmo:move:z"));
    // An id that is no gizmo handle clears the highlight left by the hover before it.
    view.gizmoHover(QStringLiteral("something"));
    EXPECT_TRUE(view.gizmoActiveHandle().isEmpty());
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    view.gizmoHover(QStringLiteral("gizmo:move:z"));
    EXPECT_EQ(view.gizmoActiveHandle(), QStringLiteral("gizmo:move:x")) << "a hover while dragging tints nothing";
    view.gizmoDrag(500, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    EXPECT_EQ(r->location().x, 500);
    RotateTool rotate;
    // Taken in the middle of the drag. The cancel must bring the stack back to this, with the
    // rectangle at x 0 again and no transaction left open.
    const QStringList steps = doc.undoStackNames();
    view.setActiveTool(&rotate);
    EXPECT_FALSE(view.gestures().gizmo->controller().live()) << "another tool cancels the drag";
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(doc.undoStackNames(), steps);
    EXPECT_EQ(r->location().x, 0);
    EXPECT_FALSE(view.parts().router->holdingEvents());
}

TEST_F(Viewport3DGizmoTest, TheGizmoModeFollowsTheActiveTool)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    RotateTool rotate;
    ScaleTool scale;
    LineTool line;
    EXPECT_EQ(view.property("gizmoMode").toInt(), 0) << "no tool";
    struct Case
    {
        Tool *tool;
        int mode;
    };
    const Case cases[] = {{&move, 1}, {&rotate, 2}, {&scale, 3}, {&line, 0}, {nullptr, 0}};
    QSignalSpy changed(&view, &Viewport3D::gizmoChanged);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // qobject_cast gives null for the line tool and for no tool at all, so just the three
        // transform tools receive the selection.
        if (auto *transform = qobject_cast<TransformTool *>(c.tool))
            transform->setSelection({r});
        view.setActiveTool(c.tool);
        view.onSourceSelectionChanged({r});
        EXPECT_EQ(view.property("gizmoMode").toInt(), c.mode);
    }
    // The mode goes 0, 1, 2, 3, 0, which is four changes. The last case goes from the line tool to
    // no tool and stays at 0, so it need not announce anything.
    EXPECT_GE(changed.count(), 4) << "each change is announced";
}
