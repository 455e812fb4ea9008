// The 3D view's input router on its own, against a stand-in view and
// recording gestures: the order a key reaches them, the axis lock, the
// claim a live gesture makes on the application's events, fly keys, the
// camera edit's Escape and the hint strip.
#include "view3d/InputRouter3D.h"

#include "scene/data/document/Document.h"
#include "tools/DraftingTools.h"
#include "tools/InputHintHub.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PushPullTool.h"
#include "view3d/AcquiredPoints3D.h"
#include "view3d/Gesture3D.h"
#include "view3d/Readout3D.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>

#include <memory>
#include <string>
#include <vector>

using namespace VRO;

namespace {

using Log = std::vector<std::string>;

// Every gesture in a rig writes to the same log as "name:what", for example "gizmo:cancel", so one
// vector shows the order of calls across gestures. The queries live() and shown() are not logged,
// which lets a test demand an empty log while the router still asks about state.
struct RecordingGesture : Gesture3D
{
    RecordingGesture(Log &log, std::string name) : log(log), name(std::move(name)) {}

    bool live() const override { return isLive; }
    // A live gesture counts as shown too, so a test that sets isLive need not set isShown.
    bool shown() const override { return isShown || isLive; }
    // The call is logged even when the gesture was idle, and it clears isLive, so the router finds
    // an ended gesture on its next question.
    void cancel() override
    {
        note("cancel");
        isLive = false;
    }
    // Qt sends ShortcutOverride before it matches shortcuts; accepting it makes the key arrive as
    // an ordinary press instead. Other event types are answered by the return value alone.
    bool heldEvent(QEvent *event) override
    {
        note("held");
        if (takesHeld && event->type() == QEvent::ShortcutOverride)
            event->accept();
        return takesHeld;
    }
    // The two entries tell apart a key passed as a cancel and a plain one, so the log also checks
    // the flag the router hands over.
    bool key(QKeyEvent *, bool cancels) override
    {
        note(cancels ? "key-cancel" : "key");
        return takesKeys;
    }
    void refresh() override { note("refresh"); }
    bool removeHovered() override
    {
        note("remove");
        return removes;
    }
    // An empty optional means the event is not this gesture's and routing goes on. Either bool is
    // a final answer, so false still ends the routing and leaves the event to the editor.
    std::optional<bool> ownEvent(QObject *watched, QEvent *) override
    {
        if (!editor || watched != editor)
            return std::nullopt;
        note("editor");
        return editorTakes;
    }
    void note(const char *what) { log.push_back(name + ":" + what); }

    Log &log;
    std::string name;
    bool isLive = false;
    bool isShown = false;
    bool takesHeld = false;
    bool takesKeys = false;
    bool removes = false;
    QObject *editor = nullptr;
    bool editorTakes = false;
};

// It writes to the same log as the gestures, so an expectation such as "drawing:key-cancel" then
// "view:pop" fixes the order between gesture and view.
struct StandInView : InputRouterHost
{
    explicit StandInView(Log &log) : log(log) {}

    const QObject *sceneWindow() const override { return &window; }
    const QObject *sceneContainer() const override { return &container; }
    bool shown() const override { return isShown; }
    Tool *activeTool() const override { return tool; }
    Document *document() const override { return doc; }
    bool hasSource() const override { return source; }
    bool hasSelection() const override { return selection; }
    std::optional<QList<DocumentObject *>> sourceSelection() const override { return QList<DocumentObject *>(); }
    void selectOnSource(const QList<DocumentObject *> &) override { log.push_back("view:select"); }
    // The answer is always true, so a Delete that gets as far as the view counts as taken.
    bool deleteSelection() override
    {
        log.push_back("view:delete");
        return true;
    }
    bool editContextOpen() const override { return editOpen; }
    void popEditContext() override { log.push_back("view:pop"); }
    void exitContainerEdit() override { log.push_back("view:exit-groups"); }
    bool cameraEditMode() const override { return cameraEdit; }
    void cameraEditEscape() override { log.push_back("view:camera-escape"); }
    bool flyActive() const override { return flying; }
    // The key is logged as its number: W is 87, so a press gives "view:fly-press-87".
    void flyKey(int key, bool pressed) override
    {
        log.push_back("view:fly-" + std::string(pressed ? "press-" : "release-") + std::to_string(key));
    }
    void toggleOrtho() override { log.push_back("view:ortho"); }
    // The angles are cut to whole degrees, which keeps floating point formatting out of the
    // compared strings.
    void setView(double pitchDeg, double yawDeg) override
    {
        log.push_back("view:set-view " + std::to_string(int(pitchDeg)) + " " + std::to_string(int(yawDeg)));
    }
    void applyBoolean3D() override { log.push_back("view:boolean"); }
    void rebuildNow() override { log.push_back("view:rebuild"); }
    void rebuildSelection() override { log.push_back("view:selection-chrome"); }

    Log &log;
    QObject window;
    QObject container;
    bool isShown = true;
    Tool *tool = nullptr;
    Document *doc = nullptr;
    bool source = true;
    bool selection = false;
    bool editOpen = false;
    bool cameraEdit = false;
    bool flying = false;
};

// The object the router installs as the filter: the view's own filter in
// the application hands every event to the router.
class FilterObject : public QObject
{
public:
    // Null until the rig's constructor body sets it; until then the filter lets every event
    // through.
    InputRouter3D *router = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return router && router->filter(watched, event); }
};

// The order of the members matters. The log comes first because the view and the gestures hold
// references to it, and the router comes last because it is built from the members above.
// Destruction runs the other way, so the router goes while all it refers to still exists.
struct Rig
{
    Rig()
        : view(log)
        , acquire([](const UniqueId &) -> DocumentObject * { return nullptr; })
        , gizmo(log, "gizmo")
        , reshape(log, "reshape")
        , face(log, "face")
        , drawing(log, "drawing")
        , text(log, "text")
        , router(view, filterObject, session, readout, acquire)
    {
        // This can only be wired in the body: the filter object is built before the router it
        // points to.
        filterObject.router = &router;
        // The gestures are handed over by position, so this order decides which recorder plays
        // which part.
        router.setGestures({&gizmo, &reshape, &face, &drawing, &text});
        view.doc = &document;
    }
    // A test may end while the router still holds the application's events. They are released
    // first, as the filter object outlives the router and would otherwise be called with a pointer
    // to a destroyed one.
    ~Rig() { router.releaseEvents(); }

    // Calls the router's filter directly, past Qt's own delivery, so the result is the router's
    // answer alone. Without a target the key goes to the scene's window.
    bool key(Qt::Key k, QObject *to = nullptr, QEvent::Type type = QEvent::KeyPress,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(type, k, modifiers, QString(), autoRepeat);
        return router.filter(to ? to : &view.window, &event);
    }
    // Whether a shortcut check of the key is taken and marked accepted.
    bool shortcutKept(Qt::Key k, QObject *to)
    {
        QKeyEvent event(QEvent::ShortcutOverride, k, Qt::NoModifier);
        // A new event starts out accepted, so without this the check below would hold even if the
        // router never touched the flag.
        event.ignore();
        return router.filter(to, &event) && event.isAccepted();
    }
    // Sets the lock, its readout and an acquired point by hand instead of through an arrow key.
    // The log therefore stays empty, and a test can see each of the four traces being cleared.
    void lockAxis(int axis)
    {
        router.session().axisLock = axis;
        router.session().moveAxisSnap = axis;
        readout.show(QStringLiteral("Axis lock"), QPointF(4, 4));
        acquire.points().append(AcquiredPoint3D{});
    }

    Log log;
    Document document;
    StandInView view;
    FilterObject filterObject;
    GestureSession session;
    Readout3D readout;
    AcquiredPoints3D acquire;
    RecordingGesture gizmo, reshape, face, drawing, text;
    InputRouter3D router;
};

// Each row sets up one or more things that Escape could end and expects only the first of them to
// answer. The exception is a drawing that is asked and declines: the key then moves on and the log
// holds both calls.
TEST(InputRouter3D, EscapeEndsTheFirstOfWhatRunsInTheViewsOrder)
{
    enum ToolKind { None, Face, Drawing };
    const struct
    {
        const char *what;
        bool gizmoLive;
        ToolKind tool;
        bool drawingTakes;
        bool editOpen;
        Log expected;
        bool taken;
    } cases[] = {
        {"a live gizmo before the face tool and the groups", true, Face, false, true, {"gizmo:cancel"}, true},
        {"the face tool before the groups", false, Face, false, true, {"face:cancel"}, true},
        {"a drawing that takes it keeps the groups", false, Drawing, true, true, {"drawing:key-cancel"}, true},
        {"a drawing that does not leaves a group", false, Drawing, false, true, {"drawing:key-cancel", "view:pop"},
         true},
        {"nothing running leaves a group", false, None, false, true, {"view:pop"}, true},
        {"nothing at all passes it on", false, None, false, false, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each row keeps the log, the lock and the live flags of one case out of
        // the next.
        Rig rig;
        PushPullTool pushPull;
        LineTool line;
        // The cast gives both branches a common type, since the two tools are different classes. A
        // row with neither tool ends up with null.
        rig.view.tool = c.tool == Face ? static_cast<Tool *>(&pushPull) : c.tool == Drawing ? &line : nullptr;
        rig.drawing.isShown = c.tool == Drawing;
        rig.drawing.takesKeys = c.drawingTakes;
        rig.gizmo.isLive = c.gizmoLive;
        rig.view.editOpen = c.editOpen;
        rig.lockAxis(1);
        EXPECT_EQ(rig.key(Qt::Key_Escape), c.taken);
        // In the last row the log is empty and the key is passed on, yet the lock set above must
        // still be cleared below: clearing it does not count as taking the key.
        EXPECT_EQ(rig.log, c.expected);
        // Whatever Escape ends, the lock, its readout and the acquired points go.
        EXPECT_EQ(rig.router.session().axisLock, -1);
        EXPECT_EQ(rig.router.session().moveAxisSnap, -1);
        EXPECT_TRUE(rig.readout.text().isEmpty());
        EXPECT_TRUE(rig.acquire.points().isEmpty());
    }
}

// Axes are numbered 0, 1 and 2 for X, Y and Z, with -1 for no lock. Pressing Right twice goes from
// -1 to 0 and back to -1, which also empties the readout; Right then Up goes to 0 and then
// straight to 2.
TEST(InputRouter3D, ArrowKeysLockAnAxisWhileTheGizmoADrawingOrAFaceToolStands)
{
    enum Stands { Nothing, Gizmo, Drawing, Face };
    const struct
    {
        const char *what;
        Stands stands;
        std::vector<Qt::Key> keys;
        int lock;
        QString readout;
    } cases[] = {
        {"right locks X", Gizmo, {Qt::Key_Right}, 0, QStringLiteral("Axis lock: X")},
        {"left locks Y", Gizmo, {Qt::Key_Left}, 1, QStringLiteral("Axis lock: Y")},
        {"up locks Z", Drawing, {Qt::Key_Up}, 2, QStringLiteral("Axis lock: Z")},
        {"the same key again frees", Face, {Qt::Key_Right, Qt::Key_Right}, -1, QString()},
        {"another key moves the lock", Gizmo, {Qt::Key_Right, Qt::Key_Up}, 2, QStringLiteral("Axis lock: Z")},
        {"down frees", Drawing, {Qt::Key_Left, Qt::Key_Down}, -1, QString()},
        {"nothing standing takes no lock", Nothing, {Qt::Key_Right}, -1, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        PushPullTool pushPull;
        LineTool line;
        // The gizmo is only shown here, not live: it need not be dragged for the arrows to lock an
        // axis.
        rig.gizmo.isShown = c.stands == Gizmo;
        rig.view.tool = c.stands == Face ? static_cast<Tool *>(&pushPull) : c.stands == Drawing ? &line : nullptr;
        rig.drawing.isShown = c.stands == Drawing;
        rig.router.session().lastScreenPos = QPointF(30, 40);
        // A key that frees the lock is taken just like one that sets it; only with nothing
        // standing does the arrow pass on.
        for (Qt::Key k : c.keys)
            EXPECT_EQ(rig.key(k), c.stands != Nothing);
        EXPECT_EQ(rig.router.session().axisLock, c.lock);
        EXPECT_EQ(rig.readout.text(), c.readout);
        if (!c.readout.isEmpty())
            EXPECT_EQ(rig.readout.pos(), QPointF(30, 40)) << "shown where the pointer last was";
        // The drawing's chrome follows every change of the lock.
        const Log refreshes(c.stands == Nothing ? 0 : c.keys.size(), "drawing:refresh");
        // One refresh is expected per key, so two keys give two entries. This holds in the gizmo
        // and face rows as well, where the drawing is not shown.
        EXPECT_EQ(rig.log, refreshes);
    }
}

// The steps build on one rig: the shortcut check, a typed value, a cancel by mouse and finally the
// release. The log is cleared between them so that each comparison covers one step.
TEST(InputRouter3D, ALiveGizmoHoldsEveryEventOfTheApplication)
{
    Rig rig;
    QObject panel; // another window with the focus
    rig.gizmo.isLive = true;
    // The events below are sent to the panel, which has no link to the router. They reach it only
    // because holding puts the filter on the application.
    rig.router.holdEvents();
    ASSERT_TRUE(rig.router.holdingEvents());
    rig.lockAxis(0);

    // No shortcut fires on Escape, wherever it is typed, before the press ends the drag.
    EXPECT_TRUE(rig.shortcutKept(Qt::Key_Escape, &panel));
    EXPECT_TRUE(rig.log.empty()) << "the shortcut check ends nothing";
    // A typed value goes to the gizmo, through the application's own delivery.
    rig.gizmo.takesHeld = true;
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    // The plain panel would not handle a key itself, so a true result shows that the filter took
    // it.
    EXPECT_TRUE(QCoreApplication::sendEvent(&panel, &digit));
    EXPECT_EQ(rig.log, Log{"gizmo:held"});
    rig.log.clear();
    // The right button is a cancel too: the lock and the drag end.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&panel, &right);
    // The gizmo still takes held events at this point, but no "gizmo:held" appears: a cancel is
    // recognised before the event is offered as input.
    EXPECT_EQ(rig.log, Log{"gizmo:cancel"});
    EXPECT_EQ(rig.router.session().axisLock, -1);
    EXPECT_TRUE(rig.acquire.points().isEmpty());

    // Released, a key in the panel is the panel's own.
    rig.log.clear();
    // The cancel above ended the gizmo. It is made live again so that the empty log at the end is
    // due to the release and not to an idle gizmo.
    rig.gizmo.isLive = true;
    rig.router.releaseEvents();
    EXPECT_FALSE(rig.router.holdingEvents());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &escape);
    EXPECT_TRUE(rig.log.empty());
}

// Unlike the gizmo, a held grip is not even offered the digit: "reshape:held" would show up in the
// final log, which contains the cancel alone.
TEST(InputRouter3D, AHeldGripEndsOnACancelAndLetsOtherEventsPass)
{
    Rig rig;
    QObject panel;
    rig.reshape.isLive = true;
    rig.router.holdEvents();
    EXPECT_TRUE(rig.shortcutKept(Qt::Key_Escape, &panel));
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.key(Qt::Key_5, &panel)) << "a grip takes no typed values";
    EXPECT_TRUE(rig.key(Qt::Key_Escape, &panel));
    EXPECT_EQ(rig.log, Log{"reshape:cancel"});
}

// The shortcut check and the press follow different rules. While flying, W is kept from shortcuts
// whichever object it is sent to, but the press moves the camera only when it is sent to the
// scene's window.
TEST(InputRouter3D, FlyKeysMoveTheCameraOnlyFromTheScenesWindow)
{
    Rig rig;
    QObject panel;
    rig.view.flying = true;
    EXPECT_TRUE(rig.shortcutKept(Qt::Key_W, &panel)) << "no shortcut fires on a fly key";
    EXPECT_FALSE(rig.key(Qt::Key_W, &panel)) << "typed elsewhere, it moves nothing";
    EXPECT_TRUE(rig.key(Qt::Key_W));
    // Qt reports a held key as repeated releases and presses. Such a release is taken but not
    // passed to the view, so the log below holds one release, from the next line, and the camera
    // is not told that the key was let go.
    EXPECT_TRUE(rig.key(Qt::Key_W, nullptr, QEvent::KeyRelease, Qt::NoModifier, true)) << "an auto-repeat";
    EXPECT_TRUE(rig.key(Qt::Key_W, nullptr, QEvent::KeyRelease));
    EXPECT_EQ(rig.log, (Log{"view:fly-press-" + std::to_string(Qt::Key_W),
                             "view:fly-release-" + std::to_string(Qt::Key_W)}));
    rig.log.clear();
    rig.view.flying = false;
    // The same key to the same window passes through once flying is off.
    EXPECT_FALSE(rig.key(Qt::Key_W));
    EXPECT_TRUE(rig.log.empty());
}

// A live gizmo and an open group both wait for Escape here, and neither hears of it: the log holds
// only the camera's entry.
TEST(InputRouter3D, TheCameraEditTakesEscapeBeforeAnyGesture)
{
    Rig rig;
    rig.view.cameraEdit = true;
    rig.gizmo.isLive = true;
    rig.view.editOpen = true;
    // The check goes to the container and the press below to the window, so both objects are
    // covered as part of the scene.
    EXPECT_TRUE(rig.shortcutKept(Qt::Key_Escape, &rig.view.container));
    EXPECT_TRUE(rig.log.empty()) << "the shortcut check asks nothing yet";
    EXPECT_TRUE(rig.key(Qt::Key_Escape));
    EXPECT_EQ(rig.log, Log{"view:camera-escape"});
    QObject panel;
    rig.log.clear();
    // The gizmo is still live, as nothing cancelled it, yet the key is passed on: during a camera
    // edit, Escape typed in another window does not fall through to the gestures.
    EXPECT_FALSE(rig.key(Qt::Key_Escape, &panel)) << "only over the scene";
}

// Both answers of the editor are tried because false is the risky one: if the router read it as
// "not handled", Delete would travel on to the view and show up as "view:delete".
TEST(InputRouter3D, TheTextEditorsEventsStayWithTheEditor)
{
    for (bool editorTakes : {false, true}) {
        SCOPED_TRACE(editorTakes ? "the editor takes it" : "the editor lets it be");
        Rig rig;
        QObject editor;
        rig.text.editor = &editor;
        rig.text.editorTakes = editorTakes;
        rig.view.selection = true;
        EXPECT_EQ(rig.key(Qt::Key_Delete, &editor), editorTakes);
        EXPECT_EQ(rig.log, Log{"text:editor"}) << "the selection is not deleted from the editor";
    }
}

// The selection flag stays false in every row, so the first one also shows that the router hands
// Delete to the view without checking for a selection itself.
TEST(InputRouter3D, DeleteAndApplyWaitForWhatRuns)
{
    enum Running { Idle, GizmoLive, TextLive, GripHovered, NoDocument };
    const struct
    {
        const char *what;
        Running running;
        Qt::Key key;
        bool editOpen;
        Log expected;
    } cases[] = {
        {"delete removes the source's selection", Idle, Qt::Key_Delete, false, {"view:delete"}},
        {"a hovered grip's vertex goes first", GripHovered, Qt::Key_Delete, false, {"reshape:remove"}},
        {"nothing is deleted under a live gizmo", GizmoLive, Qt::Key_Delete, false, {}},
        {"nor while a text is edited", TextLive, Qt::Key_Backspace, false, {}},
        {"nor without a document", NoDocument, Qt::Key_Delete, false, {}},
        {"return leaves the entered groups", Idle, Qt::Key_Return, true, {"view:exit-groups"}},
        {"but not while a text is edited", TextLive, Qt::Key_Enter, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.view.editOpen = c.editOpen;
        rig.gizmo.isLive = c.running == GizmoLive;
        rig.text.isLive = c.running == TextLive;
        // The grip is shown but not held, which is what hovering means to the router. In the idle
        // row it is not shown, and no "reshape:remove" is expected.
        rig.reshape.isShown = c.running == GripHovered;
        rig.reshape.removes = c.running == GripHovered;
        if (c.running == NoDocument)
            rig.view.doc = nullptr;
        // Whatever takes the key here also logs, so a row with an empty expectation must pass the
        // key on.
        EXPECT_EQ(rig.key(c.key), !c.expected.empty());
        EXPECT_EQ(rig.log, c.expected);
    }
}

// The keypad modifier is what separates a view key from a typed digit. With it, 1 gives pitch 0
// and yaw 0, Ctrl with 3 gives yaw -90, and 5 toggles the projection.
TEST(InputRouter3D, TheKeypadTurnsTheViewUnlessAShapeIsHalfDrawn)
{
    Rig rig;
    EXPECT_TRUE(rig.key(Qt::Key_1, nullptr, QEvent::KeyPress, Qt::KeypadModifier));
    EXPECT_TRUE(rig.key(Qt::Key_3, nullptr, QEvent::KeyPress, Qt::KeypadModifier | Qt::ControlModifier));
    EXPECT_TRUE(rig.key(Qt::Key_5, nullptr, QEvent::KeyPress, Qt::KeypadModifier));
    EXPECT_FALSE(rig.key(Qt::Key_1)) << "the row's 1 is no view key";
    EXPECT_EQ(rig.log, (Log{"view:set-view 0 0", "view:set-view 0 -90", "view:ortho"}));
    LineTool line;
    rig.view.tool = &line;
    EXPECT_TRUE(rig.key(Qt::Key_7, nullptr, QEvent::KeyPress, Qt::KeypadModifier)) << "an idle drawing tool";
    // Only the tool's state changes between the two presses of 7, so it alone decides whether the
    // digit turns the view.
    line.state = DrawingTool::Placing;
    rig.log.clear();
    EXPECT_FALSE(rig.key(Qt::Key_7, nullptr, QEvent::KeyPress, Qt::KeypadModifier));
    EXPECT_TRUE(rig.log.empty()) << "a shape half drawn keeps its digits";
}

// The face gesture is cancelled because it is live, while the gizmo is cancelled although it is
// idle, so its cancel has to cope with nothing running. Drawing and text are idle and get no call.
TEST(InputRouter3D, CancellingWhatRunsEndsOnlyWhatIsLive)
{
    Rig rig;
    rig.lockAxis(2);
    rig.face.isLive = true;
    rig.router.cancelLive();
    EXPECT_EQ(rig.log, (Log{"gizmo:cancel", "face:cancel"})) << "a grip not held is left alone";
    EXPECT_EQ(rig.router.session().axisLock, -1);
    EXPECT_TRUE(rig.readout.text().isEmpty());
    EXPECT_TRUE(rig.acquire.points().isEmpty());
}

TEST(InputRouter3D, TheHintStripFollowsWhatRuns)
{
    // The hub is a single instance for the whole process, so the hints are read by owner; the
    // router publishes under the filter object, not under the view.
    const auto labels = [](const QObject *owner) {
        QStringList out;
        for (const InputHint &hint : InputHintHub::instance().hintsOf(owner))
            out << hint.label;
        return out;
    };
    Rig rig;
    rig.view.selection = true;
    rig.router.publishHints();
    EXPECT_TRUE(labels(&rig.filterObject).contains(QStringLiteral("Select")));
    EXPECT_TRUE(labels(&rig.filterObject).contains(QStringLiteral("Delete")));
    EXPECT_FALSE(labels(&rig.filterObject).contains(QStringLiteral("Axis lock")));
    rig.gizmo.isLive = true;
    // Changing a flag publishes nothing by itself, so each new state needs its own call before the
    // labels are read.
    rig.router.publishHints();
    EXPECT_TRUE(labels(&rig.filterObject).contains(QStringLiteral("Cancel")));
    EXPECT_TRUE(labels(&rig.filterObject).contains(QStringLiteral("Axis lock")));
    EXPECT_FALSE(labels(&rig.filterObject).contains(QStringLiteral("Select")));
    rig.view.flying = true;
    rig.router.publishHints();
    // The gizmo is still live here, so this also shows that flying goes before a live gesture.
    EXPECT_EQ(labels(&rig.filterObject).first(), QStringLiteral("Move")) << "flying, only its own keys";

    // A key over the scene has the strip published again once it is delivered.
    rig.view.flying = false;
    rig.gizmo.isLive = false;
    rig.router.publishHints();
    // The strip has to show the idle hints first; otherwise an "Axis lock" left from before would
    // satisfy the wait below.
    ASSERT_TRUE(labels(&rig.filterObject).contains(QStringLiteral("Select")));
    rig.gizmo.isLive = true;
    // The strip is not updated inside this call but later, from the event loop, which is why the
    // test waits for the label instead of reading it at once.
    rig.key(Qt::Key_X);
    EXPECT_TRUE(
        test::waitUntil([&] { return labels(&rig.filterObject).contains(QStringLiteral("Axis lock")); }, 5000));

    // A view that is not shown leaves the strip to the one in use.
    InputHintHub::instance().withdraw(&rig.filterObject);
    // The old hints were withdrawn first, because a hidden view publishes nothing and would leave
    // them standing.
    rig.view.isShown = false;
    rig.router.publishHints();
    EXPECT_TRUE(labels(&rig.filterObject).isEmpty());
}

// The strip follows the hints of the tool the view holds, and of no tool
// before it.
TEST(InputRouter3D, TheHintStripHearsOnlyTheToolItFollows)
{
    Rig rig;
    // Both tools are of the same type, so a difference in the results can only come from which
    // object is being followed.
    MoveNudgeTool first;
    MoveNudgeTool second;
    // Empties the strip, then emits the tool's signal by hand. Hints found right afterwards can
    // only come from a router that is connected to this tool and publishes during the signal.
    const auto republished = [&](Tool &tool) {
        InputHintHub::instance().withdraw(&rig.filterObject);
        Q_EMIT tool.inputHintsChanged();
        return !InputHintHub::instance().hintsOf(&rig.filterObject).isEmpty();
    };
    rig.view.tool = &first;
    rig.router.followTool(&first);
    EXPECT_TRUE(republished(first));
    rig.view.tool = &second;
    rig.router.followTool(&second);
    EXPECT_FALSE(republished(first)) << "the tool before is heard no more";
    EXPECT_TRUE(republished(second));
    rig.view.tool = nullptr;
    // Following null drops the last connection, so the second tool goes unheard as well.
    rig.router.followTool(nullptr);
    EXPECT_FALSE(republished(second));
}

} // namespace
