// The 3D view's key filter on its hosted scene window: keypad views, axis
// locks with the gizmo shown, Escape during a gizmo drag, and the fly keys'
// shortcut overrides; the keys it hands to the source canvas, the Boolean
// 2D tool and a drawing tool; the hints it publishes.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PolylineObject.h"
#include "tools/Boolean2DTool.h"
#include "tools/DrawingTool.h"
#include "tools/InputHintHub.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolTestSupport.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QWindow>

using namespace VRO;
using namespace VRO::testing;

namespace {

struct Source : QObject
{
    Scene2DRenderer renderer;
};

// What the view asks of the design canvas, recorded.
struct CanvasSource : Source
{
    QList<DocumentObject *> selectedObjects() const { return selection; }
    void setSelectedObjects(const QList<DocumentObject *> &objects) { selection = objects; }
    void popEditContext()
    {
        ++pops;
        editStack.removeLast();
    }
    void exitContainerEdit()
    {
        ++exits;
        editStack.clear();
    }
    bool deleteSelection()
    {
        ++deletes;
        return !selection.isEmpty();
    }
    QList<DocumentObject *> selection;
    QList<int> editStack;
    int pops = 0;
    int exits = 0;
    int deletes = 0;
};

class Viewport3DInputGpuTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setSceneSource(&source);
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(test::waitUntil([&] { return view.quickWindow() && view.quickWindow()->rootObject(); }));
    }
    void TearDown() override
    {
        view.gizmoCancel();
        view.setActiveTool(nullptr);
    }
    // Delivered to the scene window, where the filter watches.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {},
               QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, modifiers, text);
        event.setAccepted(false);
        QCoreApplication::sendEvent(view.quickWindow(), &event);
        return event.isAccepted();
    }
    // The filter's own answer: whether the key stops at the view.
    bool consumed(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return static_cast<QObject &>(view).eventFilter(view.quickWindow(), &event);
    }
    QQuickItem *root() { return view.quickWindow()->rootObject(); }

    Source source;
    Viewport3D view;
    MoveNudgeTool move;
};

} // namespace

TEST_F(Viewport3DInputGpuTest, KeypadKeysTurnTheViewAndTheKeyboardsDigitsDoNot)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        double pitch;
        double yaw;
    } cases[] = {
        {"keypad 7: top", Qt::Key_7, Qt::KeypadModifier, -89.99, 0},
        {"ctrl keypad 7: bottom", Qt::Key_7, Qt::KeypadModifier | Qt::ControlModifier, 89.99, 0},
        {"keypad 1: front", Qt::Key_1, Qt::KeypadModifier, 0, 0},
        {"ctrl keypad 1: back", Qt::Key_1, Qt::KeypadModifier | Qt::ControlModifier, 0, 180},
        {"keypad 3: right", Qt::Key_3, Qt::KeypadModifier, 0, 90},
        {"ctrl keypad 3: left", Qt::Key_3, Qt::KeypadModifier | Qt::ControlModifier, 0, -90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        root()->setProperty("pitch", -30.0);
        root()->setProperty("yaw", 45.0);
        press(c.key, c.modifiers);
        EXPECT_NEAR(root()->property("pitch").toDouble(), c.pitch, 1e-9);
        EXPECT_NEAR(root()->property("yaw").toDouble(), c.yaw, 1e-9);
    }
    const bool ortho = root()->property("ortho").toBool();
    press(Qt::Key_5, Qt::KeypadModifier);
    EXPECT_NE(root()->property("ortho").toBool(), ortho) << "keypad 5 toggles orthographic";
    root()->setProperty("pitch", -30.0);
    press(Qt::Key_7, {}, QStringLiteral("7"));
    EXPECT_NEAR(root()->property("pitch").toDouble(), -30.0, 1e-9) << "the keyboard's own 7 does nothing here";
}

TEST_F(Viewport3DInputGpuTest, ArrowsLockAnAxisWhileTheGizmoShowsAndEscapeClearsItBeforeCancelling)
{
    press(Qt::Key_Right);
    EXPECT_EQ(view.axisLock(), -1) << "no gizmo, no lock";
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    ASSERT_TRUE(view.gizmoVisible());

    const struct
    {
        const char *name;
        int key;
        int lock;
    } steps[] = {
        {"Right locks X", Qt::Key_Right, 0}, {"again clears it", Qt::Key_Right, -1}, {"Up locks Z", Qt::Key_Up, 2},
        {"Left locks Y", Qt::Key_Left, 1},   {"Down frees", Qt::Key_Down, -1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        press(s.key);
        EXPECT_EQ(view.axisLock(), s.lock);
        if (s.lock >= 0)
            EXPECT_EQ(view.readoutText(), QStringLiteral("Axis lock: %1").arg(QChar(u"XYZ"[s.lock])));
        else
            EXPECT_TRUE(view.readoutText().isEmpty());
    }

    press(Qt::Key_Right);
    ASSERT_EQ(view.axisLock(), 0);
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    view.gizmoDrag(300, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    EXPECT_EQ(r->location().x, 300);
    // During the drag the filter sees every window's keys.
    QObject elsewhere;
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &override);
    EXPECT_TRUE(override.isAccepted()) << "Escape is the drag's";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &escape);
    EXPECT_EQ(view.axisLock(), -1);
    EXPECT_FALSE(view.gizmoController().live());
    EXPECT_EQ(r->location().x, 0) << "rolled back";
}

TEST_F(Viewport3DInputGpuTest, FlyKeysClaimTheirShortcutsWhileFlying)
{
    QObject elsewhere;
    QKeyEvent before(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    before.setAccepted(false);
    QCoreApplication::sendEvent(&elsewhere, &before);
    EXPECT_FALSE(before.isAccepted()) << "only while flying";
    view.setFlyActive(true, 1000);
    QKeyEvent during(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    during.setAccepted(false);
    QCoreApplication::sendEvent(&elsewhere, &during);
    EXPECT_TRUE(during.isAccepted());
    press(Qt::Key_W, {}, QStringLiteral("w"));
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), true);
    QCoreApplication::sendEvent(view.quickWindow(), &repeat);
    EXPECT_EQ(view.heldFlyKeys(), QSet<int>{Qt::Key_W}) << "an auto-repeated release keeps flying";
    view.setFlyActive(false, 0);
}

TEST_F(Viewport3DInputGpuTest, FlyKeysTypedIntoAnotherWindowDoNotMoveTheCamera)
{
    view.setFlyActive(true, 1000);
    QWindow elsewhere;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
        key.setAccepted(false);
        QCoreApplication::sendEvent(&elsewhere, &key);
        EXPECT_TRUE(view.heldFlyKeys().isEmpty());
    }
    press(Qt::Key_W, {}, QStringLiteral("w"));
    EXPECT_EQ(view.heldFlyKeys(), QSet<int>{Qt::Key_W}) << "typed into the view it flies";
    view.setFlyActive(false, 0);
}

TEST_F(Viewport3DInputGpuTest, ARealReleaseInTheViewStopsFlying)
{
    view.setFlyActive(true, 1000);
    press(Qt::Key_D, {}, QStringLiteral("d"));
    ASSERT_EQ(view.heldFlyKeys(), QSet<int>{Qt::Key_D});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    QCoreApplication::sendEvent(view.quickWindow(), &release);
    EXPECT_TRUE(view.heldFlyKeys().isEmpty()) << "the real release stops it";
    view.setFlyActive(false, 0);
}

TEST_F(Viewport3DInputGpuTest, EscapeEnterAndDeleteGoToTheCanvasWhenNothingInTheViewTakesThem)
{
    CanvasSource canvas;
    view.setSceneSource(&canvas);
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });

    EXPECT_FALSE(consumed(Qt::Key_Escape)) << "no entered group: Escape passes";
    EXPECT_FALSE(consumed(Qt::Key_Return)) << "no entered group: Enter passes";
    EXPECT_EQ(canvas.pops + canvas.exits, 0);

    canvas.editStack = {1, 2};
    EXPECT_TRUE(consumed(Qt::Key_Escape));
    EXPECT_EQ(canvas.pops, 1) << "Escape leaves one level";
    EXPECT_EQ(canvas.editStack.size(), 1);
    EXPECT_TRUE(consumed(Qt::Key_Enter));
    EXPECT_EQ(canvas.exits, 1) << "Enter leaves them all";
    EXPECT_TRUE(canvas.editStack.isEmpty());

    EXPECT_FALSE(consumed(Qt::Key_Delete)) << "nothing selected: the canvas refuses";
    canvas.selection = {r};
    EXPECT_TRUE(consumed(Qt::Key_Delete));
    EXPECT_TRUE(consumed(Qt::Key_Backspace));
    EXPECT_EQ(canvas.deletes, 3);

    // A live gizmo drag owns Delete and Escape: the canvas hears of neither.
    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    canvas.editStack = {1};
    press(Qt::Key_Delete);
    press(Qt::Key_Escape);
    EXPECT_EQ(canvas.deletes, 3);
    EXPECT_EQ(canvas.pops, 1);
    EXPECT_FALSE(view.gizmoController().live());
    view.setSceneSource(&source);
}

TEST_F(Viewport3DInputGpuTest, EnterWithTheBoolean2DToolCommitsTheCanvasSelectionAndSelectsTheResult)
{
    CanvasSource canvas;
    view.setSceneSource(&canvas);
    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
    setUpStep([&] {
        a = rect({0, 0, 0});
        b = rect({50, 0, 0});
    });
    Boolean2DTool boolean;
    boolean.activate(&doc);
    view.setActiveTool(&boolean);
    canvas.selection = {a, b};
    const QStringList before = doc.undoStackNames();
    EXPECT_TRUE(consumed(Qt::Key_Return));
    ASSERT_EQ(doc.undoStackNames().size(), before.size() + 1) << "one step";
    ASSERT_EQ(canvas.selection.size(), 1);
    EXPECT_TRUE(qobject_cast<PolylineObject *>(canvas.selection.first())) << "the result is selected";

    canvas.selection = {};
    EXPECT_TRUE(consumed(Qt::Key_Enter)) << "consumed even when nothing comes of it";
    EXPECT_EQ(doc.undoStackNames().size(), before.size() + 1);
    view.setActiveTool(nullptr);
    view.setSceneSource(&source);
}

TEST_F(Viewport3DInputGpuTest, ADrawingToolGetsItsKeysAndKeepsTheKeypadWhileDrawing)
{
    DrawingTool drawing;
    drawing.activate(&doc);
    view.setActiveTool(&drawing);
    drawing.state = DrawingTool::Placing;
    root()->setProperty("pitch", -30.0);
    press(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_NEAR(root()->property("pitch").toDouble(), -30.0, 1e-9) << "no view change mid-drawing";
    EXPECT_TRUE(consumed(Qt::Key_Right)) << "the axis lock works for drawing";
    EXPECT_EQ(view.axisLock(), 0);
    EXPECT_TRUE(consumed(Qt::Key_Escape));
    EXPECT_EQ(view.axisLock(), -1) << "Escape clears the lock";
    EXPECT_EQ(drawing.state, int(DrawingTool::Idle)) << "and reaches the tool, which stops drawing";
    press(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_NEAR(root()->property("pitch").toDouble(), -89.99, 1e-9) << "idle again: the keypad turns the view";
    view.setActiveTool(nullptr);
}

TEST_F(Viewport3DInputGpuTest, HintsArePublishedAfterKeysOnlyWhileTheViewIsShown)
{
    InputHintHub &hub = InputHintHub::instance();
    QObject other;
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    hub.publish(&other, {});
    press(Qt::Key_Shift, Qt::ShiftModifier, {}, QEvent::KeyRelease);
    ASSERT_TRUE(test::waitUntil([&] { return hub.currentOwner() == &view; }));
    const QList<InputHint> hints = hub.hintsOf(&view);
    const auto named = [&](const char *label) {
        return std::any_of(hints.begin(), hints.end(),
                           [&](const InputHint &h) { return h.label == QLatin1String(label); });
    };
    EXPECT_TRUE(named("Lock X")) << "the gizmo shows: its axis locks";
    EXPECT_TRUE(named("Copy")) << "a transform tool: the duplicate toggle";

    hub.publish(&other, {});
    view.hide();
    view.publishInputHints();
    EXPECT_EQ(hub.currentOwner(), &other) << "a hidden view keeps out of the strip";
    view.show();
    view.publishInputHints();
    EXPECT_EQ(hub.currentOwner(), &view);
    hub.withdraw(&view);
    hub.withdraw(&other);
}

TEST_F(Viewport3DInputGpuTest, ADuplicateToggleMidDragLeavesACopyAndTheChromeFollowsTheMovingObjects)
{
    CanvasSource canvas;
    view.setSceneSource(&canvas);
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    canvas.selection = {r};
    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    view.gizmoDrag(300, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    ASSERT_EQ(r->location().x, 300);
    const qsizetype before = doc.objects().size();

    press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(doc.objects().size(), before + 1) << "the toggle leaves a copy behind";
    EXPECT_EQ(r->location().x, 300) << "the original keeps moving";
    EXPECT_EQ(view.gizmoCenterDoc().x, 300);
    EXPECT_TRUE(view.gizmoDuplicate());
    press(Qt::Key_Alt, {}, {}, QEvent::KeyRelease);

    press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(doc.objects().size(), before) << "toggled back, the copy goes";
    EXPECT_EQ(r->location().x, 300);
    EXPECT_EQ(view.gizmoCenterDoc().x, 300);
    EXPECT_FALSE(view.gizmoDuplicate());
    view.gizmoRelease();
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Move"));
}
