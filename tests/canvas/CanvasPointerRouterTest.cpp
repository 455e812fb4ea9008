/*
 * Sends hand-built Qt events into a CanvasPointerRouter and compares the calls it makes with an
 * expected list of strings. RecordingPort stands on the far side of the router: it answers
 * questions from plain fields a test can set, and appends a line to its log for the calls worth
 * checking. The recording tools write into that same list through a pointer, so the order of calls
 * across port and tool is visible in one sequence. The flow is to set up port and tool, build the
 * router over the port, send events, then compare the log and the state of the gesture owners. A
 * tool's log pointer has to be set before an event reaches it.
 */
#include "canvas/CanvasPointerRouter.h"

#include "canvas/BandSelection.h"
#include "canvas/CanvasCursor.h"
#include "canvas/CanvasGuides.h"
#include "canvas/CanvasInputActions.h"
#include "canvas/CanvasNavigator.h"
#include "canvas/CanvasPan.h"
#include "canvas/GradientHandles.h"
#include "canvas/SnapMarker.h"
#include "canvas/ViewportViewEdit.h"
#include "render2d/CanvasCamera.h"
#include "scene/data/document/Document.h"
#include "tools/DrawingTool.h"
#include "tools/TransformTool.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStringList>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Formats a point for the log. Whole numbers come out without decimals, so the point (10, 20)
// reads "10,20" and the expected strings can be written by hand.
QString pt(const QPointF &p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// Records what reaches it; `takes` says whether it takes each event.
struct RecordingTool : DrawingTool
{
    // Borrowed from the port and dereferenced without a check in the handlers below. apply() sets
    // it, and a test that skips apply() has to set it itself.
    QStringList *log = nullptr;
    // The handlers log first and return this afterwards, so a refusing tool still leaves its line.
    // That is how the log can show "tool.press 11,21" followed by the base widget's entry.
    bool takes = true;
    bool mousePressEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        log->append(QStringLiteral("tool.press ") + pt(world));
        return takes;
    }
    bool mouseDoubleClickEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        log->append(QStringLiteral("tool.double ") + pt(world));
        return takes;
    }
    bool mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        log->append(QStringLiteral("tool.move ") + pt(world));
        return takes;
    }
    bool mouseReleaseEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        log->append(QStringLiteral("tool.release ") + pt(world));
        return takes;
    }
    bool keyPressEvent(QKeyEvent *, Document *) override
    {
        log->append(QStringLiteral("tool.key"));
        return takes;
    }
    bool keyReleaseEvent(QKeyEvent *, Document *) override
    {
        log->append(QStringLiteral("tool.keyup"));
        return takes;
    }
    // The amount arrives already converted to steps: a wheel angle of 240 is logged as "tool.wheel
    // 2", one of 120 as "tool.wheel 1".
    bool toolWheelEvent(double steps, Qt::KeyboardModifiers, Document *) override
    {
        log->append(QStringLiteral("tool.wheel %1").arg(steps));
        return takes;
    }
};

// Notes the keys that reach it.
struct RecordingTransform : TransformTool
{
    // Has to point at the port's log before a key arrives, as the two key handlers write through
    // it unconditionally.
    QStringList *log = nullptr;
    QString snapLabel() const override { return {}; }
    QList<double> snapValueList() const override { return {}; }
    QStringList snapValueLabels() const override { return {}; }
    double defaultSnapIncrement() const override { return 1.0; }
    bool keyPressEvent(QKeyEvent *, Document *) override
    {
        log->append(QStringLiteral("transform.key"));
        // The key is taken unconditionally, so foreignKey() is expected to return true exactly in
        // the cases where this tool wrote a line.
        return true;
    }
    bool keyReleaseEvent(QKeyEvent *, Document *) override
    {
        log->append(QStringLiteral("transform.keyup"));
        return true;
    }
};

// The canvas with the identity camera, gestures' owners of its own, and
// every call of the routing written down. Snapping moves a point by (1, 0),
// the axis lock by (0, 1), so the log shows which of them a point went
// through.
struct RecordingPort : CanvasPointerRouter::Port
{
    // One list for the port and the tools. Because they share it, comparing it as a whole checks
    // the order of calls between them, not just that the calls happened.
    QStringList log;
    Document doc;
    // When false, document() answers null although doc still exists, which is how a test plays a
    // canvas with no document bound.
    bool hasDocument = true;
    // Borrowed, never deleted here. Null stands for select mode, in which presses and keys go to
    // the canvas's own gestures.
    Tool *activeTool = nullptr;
    bool paperworkOn = false;
    CanvasCamera cam;
    CanvasInputActions actions;
    BandSelection bandSelection;
    CanvasPan panning;
    CanvasGuides guideLines;
    GradientHandles handles;
    ViewportViewEdit viewEditing;
    CanvasCursor cursorTrack;
    // Built from cam, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    CanvasNavigator nav{cam};
    SnapEngine engine;
    SnapMarker marker;
    // The axis a placing drawing is held to: -1 for none, 0 for horizontal, 1 for vertical, as the
    // key cases below spell out.
    int lock = -1;
    bool duplicate = false;
    bool repair = false;
    // The handle that gradientHandleAt() reports for whatever point it is asked about; -1 means
    // there is none under the pointer.
    int gradientHandle = -1;
    // How many container edits are open. popEditContext() counts it down, and containerEditOpen()
    // turns false at 0, which lets a caller that pops until nothing is open come to an end.
    int editContexts = 0;

    // A widget point is the world point.
    RecordingPort() { cam.center = QPointF(0.5, 0.5); }

    // The method is const but has to hand out a mutable document. The cast is well defined because
    // doc is not const itself and the tests create their ports as non-const objects.
    Document *document() const override { return hasDocument ? const_cast<Document *>(&doc) : nullptr; }
    Tool *tool() const override { return activeTool; }
    bool paperwork() const override { return paperworkOn; }
    bool hasPaper() const override { return false; }
    const CanvasCamera &camera() const override { return cam; }
    // There is no limit to the right or below; a point is off the canvas just when a coordinate is
    // negative. The guide test relies on this with (-5, 10).
    bool onCanvas(const QPoint &pixel) const override { return pixel.x() >= 0 && pixel.y() >= 0; }
    bool engagedNow = true;
    bool engaged() const override { return engagedNow; }

    const CanvasInputActions &inputs() const override { return actions; }
    BandSelection &band() override { return bandSelection; }
    CanvasPan &pan() override { return panning; }
    CanvasGuides &guides() override { return guideLines; }
    GradientHandles &gradientHandles() override { return handles; }
    const ViewportViewEdit &viewEdit() const override { return viewEditing; }
    CanvasCursor &cursor() override { return cursorTrack; }
    CanvasNavigator &navigator() override { return nav; }
    SnapEngine &snapEngine() override { return engine; }
    SnapMarker &snapMarker() override { return marker; }
    // Handed out by reference, so the router changes lock in place and the key test can read the
    // result from the port afterwards.
    int &axisLock() override { return lock; }

    // Writes down which base handler was asked for, as its enum number, and calls nothing. base()
    // builds the same text for the expected lists, so the two formats have to stay alike.
    void passOn(QEvent *, Handler handler) override { log.append(QStringLiteral("base %1").arg(int(handler))); }
    void repaint() override { log.append(QStringLiteral("repaint")); }
    // The empty overrides in this class leave no trace, so the log comparisons say nothing about
    // whether or how often they are called.
    void takeFocus() override {}
    Viewport *prepareToolContext(const QPointF &) override { return nullptr; }
    void refreshToolWarning() override {}
    void withdrawHints() override { log.append(QStringLiteral("withdrawHints")); }

    // Logs the incoming point and the commit flag as 1 or 0, then shifts x by one. The entry "snap
    // 10,20 1" therefore means the raw point was (10, 20) and the snap was a committing one.
    QPointF snap(const QPointF &world, bool commit, const QSet<UniqueId> *, std::optional<Viewport *>) override
    {
        log.append(QStringLiteral("snap %1 %2").arg(pt(world)).arg(commit));
        return world + QPointF(1, 0);
    }
    // Returns the point unchanged and unlogged, so the shifts seen in the log come from snap() and
    // axisLocked() alone.
    QPointF axisSnap(const QPointF &world, bool) override { return world; }
    // Logs the flag but not the point; the result shows in the tool's own entry. A press at (10,
    // 20) becomes (11, 20) in snap() and (11, 21) here, which is what "tool.press 11,21" proves.
    QPointF axisLocked(const QPointF &world, bool commit) override
    {
        log.append(QStringLiteral("lock %1").arg(commit));
        return world + QPointF(0, 1);
    }
    void hideSnap() override {}
    void armAcquire(const QPoint &, const SnapEngine::SnapResult &) override {}
    void cancelAcquire() override {}
    void clearAcquired() override { log.append(QStringLiteral("clearAcquired")); }
    void refreshSnapPreview() override { log.append(QStringLiteral("refreshSnapPreview")); }

    // Finds no object at any point, so a select mode press lands on empty canvas and can start a
    // band rather than select or drag something.
    UniqueId hitTest(const QPointF &, UniqueId *) override { return UniqueId::createNull(); }
    void reportBlocked(const UniqueId &) override {}
    DocumentObject *selectionTargetFor(DocumentObject *object) const override { return object; }
    bool outsideEditScope(const UniqueId &) const override { return false; }
    bool isSelected(const UniqueId &) const override { return false; }
    bool hasSelection() const override { return false; }
    QList<DocumentObject *> selectedObjects() const override { return {}; }
    // Logs the number of objects and not which ones. "select 0" is thus the entry for clearing the
    // selection.
    void select(const QList<DocumentObject *> &objects) override
    {
        log.append(QStringLiteral("select %1").arg(objects.size()));
    }
    void resolveBand() override { log.append(QStringLiteral("resolveBand")); }
    // Returning true counts as the key being handled, which is why the Delete case expects no base
    // entry after "delete".
    bool deleteSelection() override
    {
        log.append(QStringLiteral("delete"));
        return true;
    }
    void runCommand(CanvasPointerRouter::KeyCommand command) override
    {
        log.append(QStringLiteral("command %1").arg(int(command)));
    }

    // No viewport is ever found, neither by position nor as the selected one, which keeps camera
    // and crop editing out of these routes.
    Viewport *viewportAt(const QPointF &) const override { return nullptr; }
    Viewport *selectedViewportAt(const QPointF &) const override { return nullptr; }
    void ensureViewportEditSelection() override {}
    bool beginCameraEdit(Viewport *) override { return false; }
    void finishCameraEdit(bool) override {}
    void finishCropEdit(bool) override {}
    void cancelViewEdit() override {}
    void updateViewEditHint() override {}

    // Reads a flag that the drop and cancel calls below leave alone. The tests judge the end of a
    // duplicate by the logged call, not by this answer changing.
    bool duplicating() const override { return duplicate; }
    void duplicateFollow(const QPointF &world) override { log.append(QStringLiteral("duplicateFollow ") + pt(world)); }
    void duplicateDrop() override { log.append(QStringLiteral("duplicateDrop")); }
    void duplicateCancel() override { log.append(QStringLiteral("duplicateCancel")); }
    bool repairArmed() const override { return repair; }
    void repairAt(const QPointF &paper) override { log.append(QStringLiteral("repairAt ") + pt(paper)); }
    bool pressTextEditing(QMouseEvent *, const QPointF &) override { return false; }
    bool editTextOf(const UniqueId &, const QPointF &) override { return false; }
    bool enterContainerOf(const UniqueId &) override { return false; }
    // Ignores the point, so a test can put a handle under the pointer wherever it presses.
    int gradientHandleAt(const QPointF &) const override { return gradientHandle; }
    void dragGradientHandle(int handle, const QPointF &world) override
    {
        log.append(QStringLiteral("dragHandle %1 ").arg(handle) + pt(world));
    }
    bool containerEditOpen() const override { return editContexts > 0; }
    // Counts down before logging, so two open edits give two "popEdit" lines and then
    // containerEditOpen() is false.
    void popEditContext() override
    {
        --editContexts;
        log.append(QStringLiteral("popEdit"));
    }

    void selectToolRequested() override { log.append(QStringLiteral("selectToolRequested")); }
    void editDone() override { log.append(QStringLiteral("editDone")); }
    void viewMoved() override { log.append(QStringLiteral("viewMoved")); }
    void overlayChanged() override { log.append(QStringLiteral("overlayChanged")); }
};

// The log line that passOn() writes for this handler. Expected lists go through it so that they
// don't depend on the numeric values of the enum.
QString base(CanvasPointerRouter::Port::Handler handler)
{
    return QStringLiteral("base %1").arg(int(handler));
}

using Handler = CanvasPointerRouter::Port::Handler;

// Uses one point for both the local and the global position. `button` is the button that changed
// and `buttons` those held once the event has happened, so a drag passes NoButton with the held
// button, and a release passes its button with NoButton.
QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QMouseEvent(type, at, at, button, buttons, modifiers, QPointingDevice::primaryPointingDevice());
}

enum class Given { Plain, Duplicating, RepairArmed, BandActive, DrawingTool, DrawingToolRefuses, GradientHandle };

// Brings port and tool into the named starting state before the event is sent. The port keeps the
// address of the tool, so the tool has to live as long as the port is in use.
void apply(Given setup, RecordingPort &port, RecordingTool &tool)
{
    // Done for every state, including those that leave the tool inactive, so a tool can't be
    // reached without a log.
    tool.log = &port.log;
    switch (setup) {
    case Given::Plain:
        break;
    // The tool is made active here as well, and likewise for the armed repair. If the router let
    // the event through to it, a "tool." line would appear and the comparison would fail.
    case Given::Duplicating:
        port.duplicate = true;
        port.activeTool = &tool;
        break;
    case Given::RepairArmed:
        port.repair = true;
        port.activeTool = &tool;
        break;
    case Given::BandActive:
        // Starts the band directly on its owner, as if an earlier press at the origin had done it,
        // so the log is still empty when the tested event arrives.
        port.bandSelection.begin(QPointF(0, 0), BandSelection::Replace);
        break;
    case Given::DrawingTool:
        port.activeTool = &tool;
        break;
    case Given::DrawingToolRefuses:
        port.activeTool = &tool;
        tool.takes = false;
        break;
    case Given::GradientHandle:
        // A value other than -1 is enough to report a hit. The press test later expects the same 2
        // from holding(), which shows that the reported handle is the one grabbed.
        port.gradientHandle = 2;
        break;
    }
}

} // namespace

// Each press reaches one handler, in the routing's order: a running quick
// duplicate, an armed repair, the right button, pan, the active tool (at
// the snapped and axis-locked point), then select mode's own gestures; what
// nothing takes goes to the base widget's press handler.
TEST(CanvasPointerRouter, EachPressReachesItsHandler)
{
    struct Case
    {
        const char *what;
        Given setup;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        // The complete sequence expected. An entry too many, one missing or two swapped fails the
        // case.
        QStringList log;
    };
    // The rows follow the order of precedence. An empty list is a claim too: the middle press may
    // not reach the active tool. The gradient handle row has neither "select 0" nor "repaint",
    // since grabbing a handle ends the routing before a band would start.
    const Case cases[] = {
        {"a left press drops the quick duplicate where it is", Given::Duplicating, Qt::LeftButton, Qt::NoModifier,
         {"duplicateFollow 10,20", "duplicateDrop", "repaint"}},
        {"a right press cancels it", Given::Duplicating, Qt::RightButton, Qt::NoModifier, {"duplicateCancel"}},
        {"an armed repair takes a left press before the tool", Given::RepairArmed, Qt::LeftButton, Qt::NoModifier,
         {"repairAt 10,20"}},
        {"a right press in select mode ends a band", Given::BandActive, Qt::RightButton, Qt::NoModifier, {"repaint"}},
        {"the tool gets a right press at the raw point", Given::DrawingTool, Qt::RightButton, Qt::NoModifier,
         {"tool.press 10,20", "repaint"}},
        {"a middle press starts a pan and nothing else", Given::DrawingTool, Qt::MiddleButton, Qt::NoModifier, {}},
        {"the tool gets a left press snapped and locked", Given::DrawingTool, Qt::LeftButton, Qt::NoModifier,
         {"snap 10,20 1", "lock 1", "tool.press 11,21", "repaint"}},
        {"a press the tool refuses goes to the base widget", Given::DrawingToolRefuses, Qt::LeftButton,
         Qt::NoModifier, {"snap 10,20 1", "lock 1", "tool.press 11,21", base(Handler::Press)}},
        {"with no tool a press asks for the select tool and starts a band", Given::Plain, Qt::LeftButton,
         Qt::NoModifier, {"selectToolRequested", "select 0", "repaint"}},
        {"Shift adds without clearing", Given::Plain, Qt::LeftButton, Qt::ShiftModifier,
         {"selectToolRequested", "repaint"}},
        {"a gradient handle under the press is grabbed", Given::GradientHandle, Qt::LeftButton, Qt::NoModifier,
         {"selectToolRequested"}},
    };
    for (const Case &c : cases) {
        // A new port, tool and router for each row, so neither the log nor a gesture carries over
        // to the next one.
        RecordingPort port;
        RecordingTool tool;
        apply(c.setup, port, tool);
        CanvasPointerRouter router(port);
        // The pressed button is passed twice, because Qt counts it among the held buttons during
        // its own press.
        QMouseEvent event = mouse(QEvent::MouseButtonPress, QPointF(10, 20), c.button, c.button, c.modifiers);
        router.press(&event);
        EXPECT_EQ(port.log, c.log) << c.what;
        if (c.setup == Given::BandActive)
            EXPECT_FALSE(port.bandSelection.active()) << c.what;
        // The middle press logs nothing, so the state of the pan is the only evidence that it was
        // handled.
        if (c.button == Qt::MiddleButton)
            EXPECT_TRUE(port.panning.viewActive()) << c.what;
        if (c.setup == Given::Plain) {
            // The mode is compared just below and means something only for a running band, so this
            // check stops the test where the others let the remaining rows go on.
            ASSERT_TRUE(port.bandSelection.active()) << c.what;
            EXPECT_EQ(port.bandSelection.mode(),
                      c.modifiers == Qt::ShiftModifier ? BandSelection::Add : BandSelection::Replace)
                << c.what;
        }
        if (c.setup == Given::GradientHandle) {
            EXPECT_EQ(port.handles.holding(), 2) << c.what;
            // Grabbing a handle opens a transaction that stays open for the drag. No release
            // follows here, so the test commits it itself before the port and its document are
            // destroyed.
            EXPECT_TRUE(port.doc.hasActiveTransaction()) << c.what;
            port.doc.commitTransaction();
        }
    }
}

// A double click that the press handler gets (the base widget's double
// click handler passes it there) goes back to the base press handler, never
// to the double click one, which would hand it to the press handler again.
TEST(CanvasPointerRouter, APassedOnEventGoesToTheHandlerItCameThrough)
{
    RecordingPort port;
    // With no document the router has nothing to route to, so each event falls straight through
    // and its base handler can be read from the log.
    port.hasDocument = false;
    CanvasPointerRouter router(port);
    QMouseEvent doubleClick = mouse(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The same double click event goes in through press() and then through doubleClick(). The log
    // has to show Press and then DoubleClick: the way in decides, not the type of the event.
    router.press(&doubleClick);
    router.doubleClick(&doubleClick);
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton);
    router.release(&release);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    router.keyPress(&key);
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    router.keyRelease(&keyUp);
    QEvent leave(QEvent::Leave);
    router.leave(&leave);
    // Leaving the canvas withdraws the hints before the event is passed on, and does so without a
    // document too. The other entries are one per event, in the order sent.
    EXPECT_EQ(port.log, (QStringList{base(Handler::Press), base(Handler::DoubleClick), base(Handler::Release),
                                     base(Handler::KeyPress), base(Handler::KeyRelease), "withdrawHints",
                                     base(Handler::Leave)}));
}

// Moves: a middle drag pans the view, a held guide or band follows, the
// tool gets the snapped and locked point; a release ends the band through
// the selection or hands the tool the point snapped without committing.
TEST(CanvasPointerRouter, MovesAndReleasesReachTheRunningGesture)
{
    {
        RecordingPort port;
        CanvasPointerRouter router(port);
        // The pan is started on its owner at pixel (10, 10), so the move to (30, 10) is a drag of
        // 20 pixels to the right.
        port.panning.beginView(QPoint(10, 10));
        // A copy taken before the move, as the router changes the camera in place.
        const QPointF centre = port.cam.center;
        QMouseEvent drag = mouse(QEvent::MouseMove, QPointF(30, 10), Qt::NoButton, Qt::MiddleButton);
        router.move(&drag);
        EXPECT_EQ(port.log, (QStringList{"viewMoved", "repaint"}));
        EXPECT_NE(port.cam.center, centre) << "the view moved";
        // The cursor position is recorded even though the pan takes the move; the wheel relies on
        // it later.
        EXPECT_TRUE(port.cursorTrack.known());
    }
    {
        RecordingPort port;
        CanvasPointerRouter router(port);
        port.guideLines.add({Qt::Vertical, 40.0});
        // Grabs exactly on the guide at x 40. Everything after this depends on the guide being
        // held, so a failed grab ends the test.
        ASSERT_TRUE(port.guideLines.grab(QPointF(40, 0), 1.0));
        QMouseEvent drag = mouse(QEvent::MouseMove, QPointF(70, 10), Qt::NoButton, Qt::LeftButton);
        router.move(&drag);
        EXPECT_EQ(port.log, QStringList{"repaint"});
        // A vertical guide takes the x of the pointer and ignores its y: moving to (70, 10) puts
        // it at 70.
        EXPECT_DOUBLE_EQ(port.guideLines.all()[0].position, 70.0);
        // The negative x is what makes onCanvas() answer false, and so turns letting go into
        // removing the guide.
        QMouseEvent offCanvas = mouse(QEvent::MouseButtonRelease, QPointF(-5, 10), Qt::LeftButton, Qt::NoButton);
        router.release(&offCanvas);
        // The log was not emptied in between: the first "repaint" belongs to the move, the other
        // two entries to the release.
        EXPECT_EQ(port.log, (QStringList{"repaint", "repaint", "overlayChanged"}));
        EXPECT_TRUE(port.guideLines.all().isEmpty()) << "a guide let go off the canvas goes";
    }
    {
        RecordingPort port;
        CanvasPointerRouter router(port);
        port.bandSelection.begin(QPointF(0, 0), BandSelection::Replace);
        QMouseEvent drag = mouse(QEvent::MouseMove, QPointF(30, 40), Qt::NoButton, Qt::LeftButton);
        router.move(&drag);
        // Let go at another point than the last move. The rectangle reaching (50, 60) instead of
        // (30, 40) shows that the release point is still taken into the band, and it can be read
        // after the band was resolved.
        QMouseEvent up = mouse(QEvent::MouseButtonRelease, QPointF(50, 60), Qt::LeftButton, Qt::NoButton);
        router.release(&up);
        EXPECT_EQ(port.log, (QStringList{"repaint", "resolveBand", "repaint"}));
        EXPECT_EQ(port.bandSelection.rect(), QRectF(0, 0, 50, 60));
    }
    {
        RecordingPort port;
        RecordingTool tool;
        apply(Given::DrawingTool, port, tool);
        CanvasPointerRouter router(port);
        QMouseEvent hover = mouse(QEvent::MouseMove, QPointF(3, 4), Qt::NoButton, Qt::NoButton);
        router.move(&hover);
        QMouseEvent up = mouse(QEvent::MouseButtonRelease, QPointF(5, 6), Qt::LeftButton, Qt::NoButton);
        router.release(&up);
        // The move snaps with commit 1 and the release with commit 0. The points show both shifts:
        // (3, 4) reaches the tool as (4, 5), and (5, 6) as (6, 7).
        EXPECT_EQ(port.log, (QStringList{"snap 3,4 1", "lock 1", "tool.move 4,5", "repaint", "snap 5,6 0", "lock 0",
                                         "tool.release 6,7", "repaint"}));
    }
    {
        RecordingPort port;
        RecordingTool tool;
        apply(Given::GradientHandle, port, tool);
        // Holds handle 1 while the port reports handle 2 under the pointer. The log naming handle
        // 1 shows that a drag stays with the held handle and doesn't look for one again.
        port.handles.grab(1);
        // Stands in for the transaction a press would have opened, so that the release has one to
        // commit.
        port.doc.openTransaction(QStringLiteral("Edit Gradient Fill"));
        CanvasPointerRouter router(port);
        QMouseEvent drag = mouse(QEvent::MouseMove, QPointF(3, 4), Qt::NoButton, Qt::LeftButton);
        router.move(&drag);
        QMouseEvent up = mouse(QEvent::MouseButtonRelease, QPointF(5, 6), Qt::LeftButton, Qt::NoButton);
        router.release(&up);
        // Handle drags get the raw points. There is no "snap" or "lock" entry, and (3, 4) arrives
        // unshifted.
        EXPECT_EQ(port.log, (QStringList{"dragHandle 1 3,4", "repaint", "dragHandle 1 5,6", "repaint"}));
        EXPECT_EQ(port.handles.holding(), -1);
        EXPECT_FALSE(port.doc.hasActiveTransaction()) << "the handle's drag is one committed step";
    }
}

// Keys: the arrow keys set and clear a placing drawing's axis lock, Escape
// clears it and still reaches the tool; Return ends every open container
// edit; Delete deletes; Escape without a tool's taking walks back one step
// (band, container edit, tool, selection); bound shortcuts run commands.
TEST(CanvasPointerRouter, EachKeyReachesItsHandler)
{
    struct Case
    {
        const char *what;
        Given setup;
        int editContexts;
        // The lock before and after the key, in the port's coding of -1, 0 and 1. Rows that have
        // nothing to do with locking keep -1 on both sides, so a stray change shows up.
        int lockBefore;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int lockAfter;
        QStringList log;
    };
    // An arrow key for the axis already locked releases it (Right: 0 to -1), one for the other
    // axis switches over (Left: 0 to 1). The band row also has a container edit open, yet expects
    // no "popEdit": one Escape takes back one step.
    const Case cases[] = {
        {"Right locks to the horizontal", Given::DrawingTool, 0, -1, Qt::Key_Right, Qt::NoModifier, 0,
         {"refreshSnapPreview", "repaint"}},
        {"Right again unlocks", Given::DrawingTool, 0, 0, Qt::Key_Right, Qt::NoModifier, -1,
         {"refreshSnapPreview", "repaint"}},
        {"Left locks to the vertical", Given::DrawingTool, 0, 0, Qt::Key_Left, Qt::NoModifier, 1,
         {"refreshSnapPreview", "repaint"}},
        {"Down unlocks", Given::DrawingTool, 0, 1, Qt::Key_Down, Qt::NoModifier, -1,
         {"refreshSnapPreview", "repaint"}},
        {"Escape clears the lock and reaches the tool", Given::DrawingTool, 0, 1, Qt::Key_Escape, Qt::NoModifier,
         -1, {"repaint", "tool.key"}},
        {"Return ends every container edit", Given::Plain, 2, -1, Qt::Key_Return, Qt::NoModifier, -1,
         {"popEdit", "popEdit", "editDone"}},
        {"Delete deletes the selection", Given::Plain, 0, -1, Qt::Key_Delete, Qt::NoModifier, -1, {"delete"}},
        {"Escape ends a band first", Given::BandActive, 1, -1, Qt::Key_Escape, Qt::NoModifier, -1,
         {"clearAcquired", "repaint"}},
        {"then a container edit", Given::Plain, 1, -1, Qt::Key_Escape, Qt::NoModifier, -1,
         {"clearAcquired", "popEdit"}},
        {"then asks for the select tool", Given::DrawingToolRefuses, 0, -1, Qt::Key_Escape, Qt::NoModifier, -1,
         {"tool.key", "clearAcquired", "selectToolRequested"}},
        {"then clears the selection", Given::Plain, 0, -1, Qt::Key_Escape, Qt::NoModifier, -1,
         {"clearAcquired", "select 0"}},
        {"a bound shortcut runs its command", Given::Plain, 0, -1, Qt::Key_G, Qt::ControlModifier, -1,
         {QStringLiteral("command %1").arg(int(CanvasPointerRouter::KeyCommand::Group))}},
        {"an unbound key goes to the base widget", Given::Plain, 0, -1, Qt::Key_Q, Qt::NoModifier, -1,
         {base(Handler::KeyPress)}},
    };
    for (const Case &c : cases) {
        RecordingPort port;
        RecordingTool tool;
        apply(c.setup, port, tool);
        // The arrow keys act on the lock while a drawing is being placed. Setting this in all rows
        // does no harm, as the tool is active just in the rows whose setup says so.
        tool.state = DrawingTool::Placing;
        port.editContexts = c.editContexts;
        port.lock = c.lockBefore;
        CanvasPointerRouter router(port);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        router.keyPress(&event);
        EXPECT_EQ(port.log, c.log) << c.what;
        EXPECT_EQ(port.lock, c.lockAfter) << c.what;
        if (c.setup == Given::BandActive)
            EXPECT_FALSE(port.bandSelection.active()) << c.what;
    }
}

// The wheel: a tool that takes a step gets a move at the last cursor point,
// snapped and locked; otherwise the view zooms about the cursor; a wheel
// without a vertical step is left to others.
TEST(CanvasPointerRouter, TheWheelGoesToTheToolOrZoomsTheView)
{
    // Builds a wheel event at (10, 10) with an empty pixel delta, so the angle is all there is to
    // go by. Qt measures it in eighths of a degree, and 120 make one step of a common wheel.
    const auto wheel = [](QPoint angle) {
        return QWheelEvent(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    };
    {
        RecordingPort port;
        RecordingTool tool;
        apply(Given::DrawingTool, port, tool);
        // Deliberately not the position of the wheel event. The entry "snap 7,8 1" then proves
        // that the follow-up move uses the tracked cursor and not the event's (10, 10).
        port.cursorTrack.place(QPoint(7, 8));
        CanvasPointerRouter router(port);
        QWheelEvent step = wheel(QPoint(0, 240));
        router.wheel(&step);
        EXPECT_EQ(port.log, (QStringList{"tool.wheel 2", "snap 7,8 1", "lock 1", "tool.move 8,9", "repaint"}));
        EXPECT_DOUBLE_EQ(port.cam.zoom, 1.0) << "the tool took it, the view stays";
    }
    {
        RecordingPort port;
        RecordingTool tool;
        // The refused step is still logged by the tool, then the same step zooms the view. A
        // positive one zooms in, hence a zoom above 1.
        apply(Given::DrawingToolRefuses, port, tool);
        CanvasPointerRouter router(port);
        QWheelEvent step = wheel(QPoint(0, 120));
        router.wheel(&step);
        EXPECT_EQ(port.log, (QStringList{"tool.wheel 1", "viewMoved", "repaint"}));
        EXPECT_GT(port.cam.zoom, 1.0);
    }
    {
        RecordingPort port;
        CanvasPointerRouter router(port);
        QWheelEvent sideways = wheel(QPoint(120, 0));
        router.wheel(&sideways);
        EXPECT_TRUE(port.log.isEmpty());
        // Qt events start out accepted, so a false here means that the router gave the event back
        // explicitly.
        EXPECT_FALSE(sideways.isAccepted());
    }
}

// A key meant for another widget reaches the active tool only when it is
// Alt, the tool a transform tool, a document bound and the canvas engaged.
TEST(CanvasPointerRouter, AltForAnotherWidgetReachesOnlyAnEngagedTransformTool)
{
    struct Case
    {
        const char *what;
        Qt::Key key;
        bool transform;
        bool document;
        bool engaged;
        QEvent::Type type;
        QStringList log;
    };
    // The first two rows meet all conditions. The rest each change a single one of them, so a
    // failing row names the condition that is not honoured.
    const Case cases[] = {
        {"Alt pressed", Qt::Key_Alt, true, true, true, QEvent::KeyPress, {"transform.key"}},
        {"Alt released", Qt::Key_Alt, true, true, true, QEvent::KeyRelease, {"transform.keyup"}},
        {"another key", Qt::Key_Shift, true, true, true, QEvent::KeyPress, {}},
        {"a drawing tool", Qt::Key_Alt, false, true, true, QEvent::KeyPress, {}},
        {"no document", Qt::Key_Alt, true, false, true, QEvent::KeyPress, {}},
        {"the canvas not engaged", Qt::Key_Alt, true, true, false, QEvent::KeyPress, {}},
    };
    for (const Case &c : cases) {
        RecordingPort port;
        RecordingTool drawing;
        drawing.log = &port.log;
        RecordingTransform transform;
        transform.log = &port.log;
        // The two tools have different types, so one branch needs the cast to the common base
        // before the conditional expression has a type.
        port.activeTool = c.transform ? static_cast<Tool *>(&transform) : &drawing;
        port.hasDocument = c.document;
        port.engagedNow = c.engaged;
        CanvasPointerRouter router(port);
        QKeyEvent event(c.type, c.key, Qt::NoModifier);
        // The return value tells whether the key was used up. It has to agree with the log: true
        // with a line from the tool, false with an empty log.
        EXPECT_EQ(router.foreignKey(&event), !c.log.isEmpty()) << c.what;
        EXPECT_EQ(port.log, c.log) << c.what;
    }
}
