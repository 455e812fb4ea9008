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
#include "view3d/DrawInPlane3D.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolTestSupport.h"
#include "tests/view3d/RecordedCursor.h"
#include "tests/view3d/ShownView.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The barest canvas used here: a renderer, with no selection to report, nothing to delete and no
// group to leave.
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
        // removeLast() needs an entry, so the view may call this only while a group is entered.
        // The tests send Escape with an empty stack as well, to hold it to that.
        editStack.removeLast();
    }
    void exitContainerEdit()
    {
        ++exits;
        editStack.clear();
    }
    // Counts the call even when it refuses, and leaves the selection as it was, so a second delete
    // key finds the same objects again.
    bool deleteSelection()
    {
        ++deletes;
        return !selection.isEmpty();
    }
    QList<DocumentObject *> selection;
    // One entry for each entered group; the tests look at the depth, not at the values.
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
        // A fatal failure inside a helper returns from that helper alone; the wrapper makes it end
        // the set-up too, so that no test body runs on a view that was not shown.
        ASSERT_NO_FATAL_FAILURE(VRO::test::showView(view, &doc, &source));
    }
    void TearDown() override
    {
        // A failed assertion can leave a drag live, so it is cancelled while its tool is still the
        // active one.
        view.gizmoCancel();
        view.setActiveTool(nullptr);
    }
    // Delivered to the scene window, where the filter watches.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {},
               QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, modifiers, text);
        // Events start out accepted, so the flag is cleared first; the returned value then means
        // that somebody took the key.
        event.setAccepted(false);
        QCoreApplication::sendEvent(view.quickWindow(), &event);
        return event.isAccepted();
    }
    // The filter's own answer: whether the key stops at the view.
    bool consumed(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Called through QObject, where eventFilter() is public whatever access the view's
        // override has. Nothing is delivered, so a key that passes the filter has no further
        // effect on the scene.
        return static_cast<QObject &>(view).eventFilter(view.quickWindow(), &event);
    }
    QQuickItem *root() { return view.quickWindow()->rootObject(); }
    // A rectangle selected under the move tool, its gizmo shown.
    RectangleObject *gizmoOnARectangle()
    {
        RectangleObject *r = nullptr;
        setUpStep([&] { r = rect({0, 0, 0}); });
        move.setSelection({r});
        view.setActiveTool(&move);
        // The plain source reports no selection, so the view is told by hand, besides the tool.
        // Both have to know the rectangle before the gizmo can stand on it.
        view.onSourceSelectionChanged({r});
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. Callers that depend on the gizmo assert it again.
        EXPECT_TRUE(view.gizmoVisible());
        return r;
    }
    // Pointer tests need the scene laid out over the whole view first.
    bool laidOut()
    {
        // The root item takes its size from the window some time after it is shown. The minimum
        // height keeps the pointer tests inside the scene: the lowest point they use is at y =
        // 100.
        return test::waitUntil([&] {
            return root()->width() == view.quickWindow()->width() && root()->height() == view.quickWindow()->height()
                   && root()->height() >= 150;
        });
    }

    test::RecordedCursor cursor;
    Source source;
    Viewport3D view;
    // Declared after the view and so destroyed before it, which is why TearDown takes the tool off
    // the view first.
    MoveNudgeTool move;
};

} // namespace

TEST_F(Viewport3DInputGpuTest, KeypadKeysTurnTheViewAndTheKeyboardsDigitsDoNot)
{
    // Negative pitch looks down, so top is -89.99 and bottom is 89.99, both just short of
    // vertical. Control gives the opposite side: front at yaw 0 becomes back at 180, right at 90
    // becomes left at -90.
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
        // Both angles are reset to values no case expects, so a key that does nothing cannot pass
        // on what the case before it left.
        root()->setProperty("pitch", -30.0);
        root()->setProperty("yaw", 45.0);
        press(c.key, c.modifiers);
        EXPECT_NEAR(root()->property("pitch").toDouble(), c.pitch, 1e-9);
        EXPECT_NEAR(root()->property("yaw").toDouble(), c.yaw, 1e-9);
    }
    const bool ortho = root()->property("ortho").toBool();
    // Compared with the state read just before, so the test does not depend on which projection
    // the view starts in.
    press(Qt::Key_5, Qt::KeypadModifier);
    EXPECT_NE(root()->property("ortho").toBool(), ortho) << "keypad 5 toggles orthographic";
    root()->setProperty("pitch", -30.0);
    // Qt gives both sevens the same key code; the keypad modifier is all that tells them apart.
    press(Qt::Key_7, {}, QStringLiteral("7"));
    EXPECT_NEAR(root()->property("pitch").toDouble(), -30.0, 1e-9) << "the keyboard's own 7 does nothing here";
}

// Ending every live gesture from outside (after an undo, say) also frees
// the axis lock and its readout.
TEST_F(Viewport3DInputGpuTest, CancellingTheLiveGesturesFreesTheAxisLock)
{
    gizmoOnARectangle();
    ASSERT_TRUE(view.gizmoVisible());
    press(Qt::Key_Up);
    // The lock is an axis index, 0 to 2 for X, Y and Z, and -1 for none. No drag is running here,
    // so the cancel has to free a lock that was set while idle.
    ASSERT_EQ(view.axisLock(), 2);
    ASSERT_FALSE(view.readoutText().isEmpty());
    view.cancelLiveGesture();
    EXPECT_EQ(view.axisLock(), -1);
    EXPECT_TRUE(view.readoutText().isEmpty());
}

TEST_F(Viewport3DInputGpuTest, ArrowsLockAnAxisWhileTheGizmoShowsAndEscapeClearsItBeforeCancelling)
{
    press(Qt::Key_Right);
    EXPECT_EQ(view.axisLock(), -1) << "no gizmo, no lock";
    RectangleObject *r = gizmoOnARectangle();
    ASSERT_TRUE(view.gizmoVisible());

    // The steps run as one sequence, each starting from the lock the step before left. The second
    // Right clears because X is already locked, while Left goes from Z straight to Y without
    // passing through free.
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
        if (s.lock >= 0) {
            EXPECT_EQ(view.readoutText(), QStringLiteral("Axis lock: %1").arg(QChar(u"XYZ"[s.lock])));
        } else {
            EXPECT_TRUE(view.readoutText().isEmpty());
        }
    }

    press(Qt::Key_Right);
    ASSERT_EQ(view.axisLock(), 0);
    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    // The same ray moved 300 along x, now in baked axes, where plan y is the third coordinate: the
    // start at plan y = -1000 becomes z = -1000. The rectangle therefore moves by 300.
    view.gizmoDrag(300, 0, -1000, 0, 0, 1, 1.0, 5, 5);
    EXPECT_EQ(r->location().x, 300);
    // During the drag the filter sees every window's keys.
    QObject elsewhere;
    // Qt sends this event before the key press and lets a receiver accept it to keep the key from
    // firing a shortcut. Without it an Escape shortcut elsewhere could take the key from the drag.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&elsewhere, &override);
    EXPECT_TRUE(override.isAccepted()) << "Escape is the drag's";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // One press does both: it clears the lock set before the drag and cancels the drag, which puts
    // x back from 300 to 0.
    QCoreApplication::sendEvent(&elsewhere, &escape);
    EXPECT_EQ(view.axisLock(), -1);
    EXPECT_FALSE(view.gestures().gizmo->controller().live());
    EXPECT_EQ(r->location().x, 0) << "rolled back";
}

TEST_F(Viewport3DInputGpuTest, FlyKeysClaimTheirShortcutsWhileFlying)
{
    QObject elsewhere;
    QKeyEvent before(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    // Cleared so that an accepted flag afterwards can come only from a filter that claimed the
    // key.
    before.setAccepted(false);
    QCoreApplication::sendEvent(&elsewhere, &before);
    EXPECT_FALSE(before.isAccepted()) << "only while flying";
    view.setFlyActive(true, 1000);
    QKeyEvent during(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    during.setAccepted(false);
    QCoreApplication::sendEvent(&elsewhere, &during);
    EXPECT_TRUE(during.isAccepted());
    press(Qt::Key_W, {}, QStringLiteral("w"));
    // The last argument marks an auto-repeat. Some platforms report a held key as pairs of release
    // and press, and taking such a release as real would interrupt the flight while the key is
    // still down.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), true);
    QCoreApplication::sendEvent(view.quickWindow(), &repeat);
    EXPECT_EQ(view.parts().camera->heldFlyKeys(), QSet<int>{Qt::Key_W}) << "an auto-repeated release keeps flying";
    view.setFlyActive(false, 0);
}

TEST_F(Viewport3DInputGpuTest, FlyKeysTypedIntoAnotherWindowDoNotMoveTheCamera)
{
    view.setFlyActive(true, 1000);
    // A real window this time. While flying the view claims the shortcut override wherever it is
    // sent, but a press or release counts as flying only when it goes to the view's own window.
    QWindow elsewhere;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
        key.setAccepted(false);
        QCoreApplication::sendEvent(&elsewhere, &key);
        EXPECT_TRUE(view.parts().camera->heldFlyKeys().isEmpty());
    }
    // The flight is still on, so the empty set above came from where the keys were sent and not
    // from flying having ended.
    press(Qt::Key_W, {}, QStringLiteral("w"));
    EXPECT_EQ(view.parts().camera->heldFlyKeys(), QSet<int>{Qt::Key_W}) << "typed into the view it flies";
    view.setFlyActive(false, 0);
}

TEST_F(Viewport3DInputGpuTest, ARealReleaseInTheViewStopsFlying)
{
    view.setFlyActive(true, 1000);
    press(Qt::Key_D, {}, QStringLiteral("d"));
    // Asserted first, because an empty set after the release would prove nothing if the press had
    // not been recorded.
    ASSERT_EQ(view.parts().camera->heldFlyKeys(), QSet<int>{Qt::Key_D});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    QCoreApplication::sendEvent(view.quickWindow(), &release);
    EXPECT_TRUE(view.parts().camera->heldFlyKeys().isEmpty()) << "the real release stops it";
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

    // Two levels deep: Escape takes one off and leaves {1}, then Enter clears what remains in a
    // single call.
    canvas.editStack = {1, 2};
    EXPECT_TRUE(consumed(Qt::Key_Escape));
    EXPECT_EQ(canvas.pops, 1) << "Escape leaves one level";
    EXPECT_EQ(canvas.editStack.size(), 1);
    EXPECT_TRUE(consumed(Qt::Key_Enter));
    EXPECT_EQ(canvas.exits, 1) << "Enter leaves them all";
    EXPECT_TRUE(canvas.editStack.isEmpty());

    // The filter passes on the canvas's own answer, so a refused key goes on to whoever is next.
    // The refusal still counts as a call, which is why two successful keys later the count is 3.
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
    // A group is entered again so that an Escape slipping past the drag would show up as a second
    // pop.
    canvas.editStack = {1};
    press(Qt::Key_Delete);
    press(Qt::Key_Escape);
    EXPECT_EQ(canvas.deletes, 3);
    EXPECT_EQ(canvas.pops, 1);
    EXPECT_FALSE(view.gestures().gizmo->controller().live());
    // The canvas is local to the test while the view lives on until the fixture goes, so the view
    // is handed back the fixture's source before the canvas is destroyed.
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
    // Taken before the commit and used for both checks: the first Enter adds one undo step, and
    // the second, with nothing selected, must leave the count at that same value.
    const QStringList before = doc.undoStackNames();
    EXPECT_TRUE(consumed(Qt::Key_Return));
    ASSERT_EQ(doc.undoStackNames().size(), before.size() + 1) << "one step";
    ASSERT_EQ(canvas.selection.size(), 1);
    // The cast gives null for any other type, so this also shows that the selection no longer
    // holds one of the two rectangles.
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
    // Set directly, so the tool counts as drawing without any clicks having been sent.
    drawing.state = DrawingTool::Placing;
    root()->setProperty("pitch", -30.0);
    press(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_NEAR(root()->property("pitch").toDouble(), -30.0, 1e-9) << "no view change mid-drawing";
    // No gizmo is shown here: an active drawing tool is a second reason for the arrows to lock an
    // axis.
    EXPECT_TRUE(consumed(Qt::Key_Right)) << "the axis lock works for drawing";
    EXPECT_EQ(view.axisLock(), 0);
    // As with a gizmo drag, a single Escape frees the lock and also ends what the tool was doing.
    EXPECT_TRUE(consumed(Qt::Key_Escape));
    EXPECT_EQ(view.axisLock(), -1) << "Escape clears the lock";
    EXPECT_EQ(drawing.state, int(DrawingTool::Idle)) << "and reaches the tool, which stops drawing";
    press(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_NEAR(root()->property("pitch").toDouble(), -89.99, 1e-9) << "idle again: the keypad turns the view";
    view.setActiveTool(nullptr);
}

// Inside an entered group a shape half drawn is stopped by the first
// Escape, which the group does not see; the next one leaves the group.
TEST_F(Viewport3DInputGpuTest, EscapeStopsADrawingBeforeItLeavesAnEnteredGroup)
{
    CanvasSource canvas;
    view.setSceneSource(&canvas);
    canvas.editStack = {1};
    DrawingTool drawing;
    drawing.activate(&doc);
    view.setActiveTool(&drawing);
    drawing.state = DrawingTool::Placing;
    // No click started this drawing, so the latch is set by hand as well, to give Escape something
    // to release.
    view.gestures().draw->planeLatched = true;

    EXPECT_TRUE(consumed(Qt::Key_Escape));
    EXPECT_EQ(drawing.state, int(DrawingTool::Idle)) << "the drawing stops";
    EXPECT_FALSE(view.gestures().draw->planeLatched) << "and lets go of its plane";
    EXPECT_EQ(canvas.pops, 0) << "the group stays entered";

    // Nothing but the tool's state has changed since the first Escape, so that state decides
    // whether the key stops at the drawing or reaches the group.
    EXPECT_TRUE(consumed(Qt::Key_Escape));
    EXPECT_EQ(canvas.pops, 1) << "an idle tool lets the next Escape leave the group";
    view.setActiveTool(nullptr);
    view.setSceneSource(&source);
}

// The view's own table, in the order it is built, and the questions the
// key handling asks of it.
TEST_F(Viewport3DInputGpuTest, TheViewOwnsItsTableOfActionsAndAnswersFromIt)
{
    // An action's id is its position in the table: "Orbit" is 0 and "Cancel" is 11. Inserting an
    // action shifts the ids of those after it, so this list has to change in step with the table.
    const QStringList labels = {"Orbit", "Pan", "Zoom", "Hold + WASD to fly", "Context menu", "Select",
                                "Box select", "Add to selection", "Remove from selection", "Move/Rotate/Scale",
                                "Copy", "Cancel", "Lock X", "Lock Y", "Lock Z", "Free", "Push/Pull",
                                "Move vertex", "Delete", "Apply", "Exit group", "Move", "Up/Down", "Faster",
                                "Speed", "Look", "Release to stop"};
    const QList<InputAction> &actions = view.parts().router->input().map().actions();
    // Fatal on a mismatch, because the loop below indexes the labels by the size of the actions.
    ASSERT_EQ(actions.size(), labels.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i].id, int(i));
        EXPECT_EQ(actions[i].label, labels[i]);
    }

    // Modifiers make no difference to either question: Shift+Escape still cancels and Control+D
    // still flies. X lies between fly keys on many keyboards but is none itself.
    const struct
    {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool cancel;
        bool fly;
    } keys[] = {
        {"Escape", Qt::Key_Escape, {}, true, false},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, true, false},
        {"W", Qt::Key_W, {}, false, true},
        {"Control+D", Qt::Key_D, Qt::ControlModifier, false, true},
        {"Space", Qt::Key_Space, {}, false, true},
        {"C", Qt::Key_C, {}, false, true},
        {"X", Qt::Key_X, {}, false, false},
        {"Return", Qt::Key_Return, {}, false, false},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.what);
        const QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers);
        EXPECT_EQ(view.matchesCancel(&event), k.cancel);
        EXPECT_EQ(view.flyNavMatches(&event), k.fly);
    }
    // Hides the fixture's press() within this test. It sends nothing; it builds a mouse press and
    // asks the view about it directly.
    const auto press = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        const QMouseEvent event(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), button, button, modifiers,
                                QPointingDevice::primaryPointingDevice());
        return view.matchesCancel(&event);
    };
    EXPECT_TRUE(press(Qt::RightButton, Qt::ControlModifier)) << "a right press with any keys cancels";
    EXPECT_FALSE(press(Qt::LeftButton, {}));
}

TEST_F(Viewport3DInputGpuTest, HintsArePublishedAfterKeysOnlyWhileTheViewIsShown)
{
    // Windows of other suites mapping under the shared X pointer make Qt send
    // this view enter and leave events of its own; only the ones this test
    // sends count.
    struct OnlyOwnCrossings : QObject
    {
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Swallows crossings unless the test has raised the flag around its own.
            return !sending && (e->type() == QEvent::Enter || e->type() == QEvent::Leave);
        }
        bool sending = false;
    } crossings;
    // Qt runs the filter installed last first, so on the scene window this one sees a crossing
    // before a filter the view put there earlier.
    view.quickWindow()->installEventFilter(&crossings);
    view.installEventFilter(&crossings);
    for (QWidget *w : view.findChildren<QWidget *>())
        w->installEventFilter(&crossings);
    InputHintHub &hub = InputHintHub::instance();
    QObject other;
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    // Another owner takes the strip first, so finding the view there afterwards proves that the
    // key event made it publish.
    hub.publish(&other, {});
    press(Qt::Key_Shift, Qt::ShiftModifier, {}, QEvent::KeyRelease);
    // Waited for and not read at once, because the hints may be published some time after the key
    // has been handled.
    ASSERT_TRUE(test::waitUntil([&] { return hub.currentOwner() == &view; }));
    const QList<InputHint> hints = hub.hintsOf(&view);
    const auto named = [&](const char *label) {
        return std::any_of(hints.begin(), hints.end(),
                           [&](const InputHint &h) { return h.label == QLatin1String(label); });
    };
    EXPECT_TRUE(named("Move/Rotate/Scale")) << "the gizmo shows: its drags";
    EXPECT_TRUE(named("Context menu")) << "something is selected";

    // The other owner takes the strip again, so the hidden view's call has something it could
    // wrongly replace.
    hub.publish(&other, {});
    view.hide();
    view.publishInputHints();
    EXPECT_EQ(hub.currentOwner(), &other) << "a hidden view keeps out of the strip";
    view.show();
    view.publishInputHints();
    EXPECT_EQ(hub.currentOwner(), &view);
    // The pointer leaving the scene takes the view's hints out of the strip.
    crossings.sending = true;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.quickWindow(), &leave);
    // Nobody owns the strip now, although the other object published earlier: withdrawing does not
    // bring back a previous owner.
    EXPECT_EQ(hub.currentOwner(), nullptr);
    EXPECT_TRUE(hub.shownHints().isEmpty());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(view.quickWindow(), &enter);
    crossings.sending = false;
    EXPECT_EQ(hub.currentOwner(), &view) << "coming back shows them again";
    // The hub is shared by the whole process while these publishers are not, so both are withdrawn
    // before they go out of scope.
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
    // Counted in the middle of the drag, so the later differences come from the toggle alone.
    const qsizetype before = doc.objects().size();

    press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(doc.objects().size(), before + 1) << "the toggle leaves a copy behind";
    EXPECT_EQ(r->location().x, 300) << "the original keeps moving";
    EXPECT_EQ(view.gestures().gizmo->pose().centerDoc.x, 300);
    EXPECT_TRUE(view.gizmoDuplicate());
    // Letting go of Alt must not toggle. If it removed the copy, the second press would add one
    // again and the count would end at one more than before, not at the starting number.
    press(Qt::Key_Alt, {}, {}, QEvent::KeyRelease);

    press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(doc.objects().size(), before) << "toggled back, the copy goes";
    EXPECT_EQ(r->location().x, 300);
    EXPECT_EQ(view.gestures().gizmo->pose().centerDoc.x, 300);
    EXPECT_FALSE(view.gizmoDuplicate());
    view.gizmoRelease();
    // With the copy gone the finished drag is an ordinary move, and its undo step is named so.
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Move"));
}

TEST_F(Viewport3DInputGpuTest, TheInputMapTellsPansFromOrbitsAndFlightsAndHeldSelectionModifiers)
{
    const struct
    {
        const char *name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool pan, orbit, fly;
    } cases[] = {
        {"middle orbits", Qt::MiddleButton, {}, false, true, false},
        {"shift middle pans", Qt::MiddleButton, Qt::ShiftModifier, true, false, false},
        {"shift control middle pans too", Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier, true, false, false},
        {"control middle is no pan", Qt::MiddleButton, Qt::ControlModifier, false, false, false},
        {"alt middle is no pan", Qt::MiddleButton, Qt::AltModifier, false, false, false},
        {"right flies", Qt::RightButton, {}, false, false, true},
        {"right flies with any modifiers", Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier, false, false, true},
        {"left does none", Qt::LeftButton, Qt::ShiftModifier, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.navMatchesPan(c.button, int(c.modifiers)), c.pan);
        EXPECT_EQ(view.navMatchesOrbit(c.button, int(c.modifiers)), c.orbit);
        EXPECT_EQ(view.navMatchesFly(c.button, int(c.modifiers)), c.fly);
    }
    // Either Shift or Control is enough. Alt alone is not, and it does not get in the way when
    // held together with Control.
    EXPECT_FALSE(view.selectHasModifier(0));
    EXPECT_FALSE(view.selectHasModifier(Qt::AltModifier));
    EXPECT_TRUE(view.selectHasModifier(Qt::ShiftModifier));
    EXPECT_TRUE(view.selectHasModifier(Qt::ControlModifier | Qt::AltModifier));
}

TEST_F(Viewport3DInputGpuTest, ShiftMiddleDragPansAndAPlainMiddleDragOrbits)
{
    QQuickView *window = view.quickWindow();
    ASSERT_TRUE(laidOut());
    // With both angles at zero the screen's axes line up with x and y of the scene, so a pan must
    // leave z alone.
    root()->setProperty("yaw", 0.0);
    root()->setProperty("pitch", 0.0);
    root()->setProperty("target", QVector3D(0, 0, 0));
    const double wpp = root()->property("wpp").toDouble();
    const QPoint from(150, 100);
    QTest::mousePress(window, Qt::MiddleButton, Qt::ShiftModifier, from);
    QTest::mouseMove(window, from + QPoint(10, 0));
    // The result is measured from the press, not from the last move: 20 pixels right in two steps
    // shift the target by -20 times the units per pixel, and 5 pixels up by -5 times. The
    // tolerance is a thousandth of a pixel.
    QTest::mouseMove(window, from + QPoint(20, -5));
    QTest::mouseRelease(window, Qt::MiddleButton, Qt::ShiftModifier, from + QPoint(20, -5));
    const QVector3D panned = root()->property("target").value<QVector3D>();
    EXPECT_NEAR(panned.x(), -20 * wpp, 1e-3 * wpp) << "the scene follows the pointer to the right";
    EXPECT_NEAR(panned.y(), -5 * wpp, 1e-3 * wpp) << "and up";
    EXPECT_NEAR(panned.z(), 0, 1e-3 * wpp);
    EXPECT_EQ(root()->property("yaw").toDouble(), 0.0) << "a pan does not turn";

    // The input map answers no to both pan and orbit for control and middle, yet the drag still
    // turns the view. So the scene orbits on a middle drag that is not a pan.
    QTest::mousePress(window, Qt::MiddleButton, Qt::ControlModifier, from);
    QTest::mouseMove(window, from + QPoint(10, 0));
    QTest::mouseMove(window, from + QPoint(20, 0));
    QTest::mouseRelease(window, Qt::MiddleButton, Qt::ControlModifier, from + QPoint(20, 0));
    EXPECT_NE(root()->property("yaw").toDouble(), 0.0) << "control middle orbits";
    // Turning leaves the target exactly where the pan put it.
    EXPECT_EQ(root()->property("target").value<QVector3D>(), panned);
}

// Counts the menus the view asks the canvas for.
struct MenuCanvas : Source
{
    bool showSelectionContextMenu(const QPoint &at, const UniqueId &filtered)
    {
        menus.append(at);
        filteredIds.append(filtered);
        return true;
    }
    QList<QPoint> menus;
    QList<UniqueId> filteredIds;
};

TEST_F(Viewport3DInputGpuTest, AQuickRightClickOpensTheSelectionMenuAndAHeldOneOnlyFlies)
{
    // Held by pointer so that the test can destroy the canvas midway, while a menu call for it is
    // still pending.
    auto canvas = std::make_unique<MenuCanvas>();
    view.setSceneSource(canvas.get());
    QQuickView *window = view.quickWindow();
    ASSERT_TRUE(laidOut());
    const QPoint at(120, 90);

    // The scene times the hold from its own press time: moved 300 ms back,
    // the press counts as held past the quick click's 250 ms.
    QObject *pointerArea = nullptr;
    // The item is found by the property it declares; reading an undeclared property gives an
    // invalid value, which rules out the other children.
    for (QObject *child : root()->findChildren<QObject *>())
        if (child->property("flyPressTime").isValid())
            pointerArea = child;
    ASSERT_NE(pointerArea, nullptr);
    QTest::mousePress(window, Qt::RightButton, {}, at);
    EXPECT_TRUE(view.flyActive());
    // Done between press and release, because the press is what sets the time. Even an immediate
    // release then measures at least 300 ms, over the 250 ms limit.
    pointerArea->setProperty("flyPressTime", pointerArea->property("flyPressTime").toDouble() - 300.0);
    QTest::mouseRelease(window, Qt::RightButton, {}, at);
    EXPECT_FALSE(view.flyActive());
    QTest::mousePress(window, Qt::RightButton, {}, at);
    // This hold is short, but the pointer travels 30 pixels, which alone keeps it from being a
    // click.
    QTest::mouseMove(window, at + QPoint(30, 0));
    QTest::mouseRelease(window, Qt::RightButton, {}, at + QPoint(30, 0));
    QTest::mouseClick(window, Qt::RightButton, Qt::ShiftModifier, at);
    // Each menu is posted: the quick click's comes after any earlier one.
    ASSERT_TRUE(test::waitUntil([&] { return !canvas->menus.isEmpty(); }));
    // One more round of events, so that a surplus menu still in the queue is counted before the
    // size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas->menus.size(), 1) << "held or moved, the right button only flew";
    EXPECT_TRUE(canvas->filteredIds.value(0).isNull()) << "the menu of the whole selection";

    // A canvas gone before the posted call opens nothing, not even on the
    // canvas that takes its place.
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    // Destroyed before the event loop runs, so the menu call posted by the click is still waiting
    // when its canvas goes.
    canvas.reset();
    MenuCanvas next;
    view.setSceneSource(&next);
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    ASSERT_TRUE(test::waitUntil([&] { return !next.menus.isEmpty(); }));
    QCoreApplication::processEvents();
    // Two clicks were made but one menu arrives: the first click's call was not redirected to the
    // new canvas.
    EXPECT_EQ(next.menus.size(), 1);
    view.setSceneSource(&source);
}

// The view's own hints after the tool's, by state: flying shows only its
// keys, a live gesture its cancel and locks, idle what a click would do;
// navigation closes every list but the flight's.
TEST_F(Viewport3DInputGpuTest, HintsFollowTheStateOfTheView)
{
    InputHintHub &hub = InputHintHub::instance();
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    // Publishes afresh and then reads the view's list back. A hint whose modifiers are held gets a
    // star, so one string comparison covers order, text and state.
    const auto labels = [&] {
        view.publishInputHints();
        QStringList out;
        for (const InputHint &hint : hub.hintsOf(&view))
            out << hint.label + (hint.active ? QStringLiteral("*") : QString());
        return out;
    };
    const QStringList nav = {"Orbit", "Pan", "Zoom", "Hold + WASD to fly"};
    const QStringList navSelected = nav + QStringList{"Context menu"};
    const QStringList picks = {"Select", "Box select", "Add to selection", "Remove from selection"};

    EXPECT_EQ(labels(), picks + nav) << "no tool, nothing selected";

    move.setSelection({r});
    view.setActiveTool(&move);
    view.onSourceSelectionChanged({r});
    EXPECT_EQ(labels(), QStringList{"Move/Rotate/Scale"} + picks + QStringList{"Delete"} + navSelected);

    ASSERT_TRUE(view.beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), {0, -1000, 0}, {0, 1, 0}, {}));
    QStringList live = labels();
    ASSERT_GE(live.size(), 6);
    // The last six are "Axis lock" and the five navigation hints of a view with a selection. What
    // the drag lists before them is left open, apart from the picking hint, which must be missing.
    EXPECT_EQ(live.mid(live.size() - 6), QStringList{"Axis lock"} + navSelected) << live.join(", ").toStdString();
    EXPECT_FALSE(live.contains("Select")) << "a drag shows no picking";
    // Reads the hub without publishing, unlike labels(), so a match proves that the view published
    // by itself.
    const auto shown = [&](const char *label) {
        const QList<InputHint> now = hub.hintsOf(&view);
        return std::any_of(now.begin(), now.end(), [&](const InputHint &h) { return h.label == QLatin1String(label); });
    };
    view.gizmoCancel();
    EXPECT_TRUE(shown("Select")) << "a cancelled drag republishes by itself";

    view.setFlyActive(true, 1000);
    EXPECT_TRUE(shown("Release to stop")) << "so does a flight that starts";
    EXPECT_EQ(labels(), (QStringList{"Move", "Up/Down", "Faster", "Look", "Speed", "Release to stop"}))
        << "flying: its six alone";
    view.setFlyActive(false, 0);
    EXPECT_FALSE(shown("Release to stop")) << "and one that ends";

    DrawingTool drawing;
    drawing.activate(&doc);
    view.setActiveTool(&drawing);
    // Asked of the tool itself, so that a change to its own hints does not break this test, which
    // is about what the view adds after them.
    const QStringList own = [&] {
        QStringList out;
        for (const InputHint &hint : drawing.inputHints({}))
            out << hint.label;
        return out;
    }();
    // The rectangle is still selected, as "Context menu" shows, so Delete is missing because of
    // the drawing tool.
    EXPECT_EQ(labels(), own + QStringList{"Axis lock"} + navSelected) << "drawing: no Delete even when selected";
    const QList<InputHint> hints = hub.hintsOf(&view);
    const auto lock = std::find_if(hints.begin(), hints.end(), [](const InputHint &h) { return h.label == "Axis lock"; });
    ASSERT_NE(lock, hints.end());
    // One hint stands for all four arrow keys; the first and last chord are checked.
    ASSERT_EQ(lock->chords.size(), 4);
    EXPECT_EQ(lock->chords[0].key, int(Qt::Key_Right));
    EXPECT_EQ(lock->chords[3].key, int(Qt::Key_Down));
    view.setActiveTool(nullptr);

    // Held modifiers light their actions up; they come from real input.
    view.onSourceSelectionChanged({});
    QTest::keyPress(view.quickWindow(), Qt::Key_Shift, Qt::ShiftModifier);
    // Shift belongs to two actions at once, adding to the selection and panning, so both are
    // starred.
    EXPECT_EQ(labels(), (QStringList{"Select", "Box select", "Add to selection*", "Remove from selection", "Orbit",
                                     "Pan*", "Zoom", "Hold + WASD to fly"}));
    // Shift goes up before Control goes down, so the next check sees Control alone.
    QTest::keyRelease(view.quickWindow(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyPress(view.quickWindow(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(labels().contains("Remove from selection*"));
    QTest::keyRelease(view.quickWindow(), Qt::Key_Control, Qt::ControlModifier);
    hub.withdraw(&view);
}

// A tool whose preview changes outside the view's own input (an option, a
// typed value) has the view redraw its preview; a tool let go does not.
TEST_F(Viewport3DInputGpuTest, TheActiveToolsPreviewChangesRedrawThePreview)
{
    view.setActiveTool(&move);
    QSignalSpy redraws(view.gestures().draw.get(), &DrawInPlane3D::previewChanged);
    emit move.previewChanged();
    EXPECT_EQ(redraws.count(), 1);
    view.setActiveTool(nullptr);
    // Letting the tool go may redraw the preview itself, so the count starts again from zero
    // before the old tool's signal is tried.
    redraws.clear();
    emit move.previewChanged();
    EXPECT_EQ(redraws.count(), 0);
}
