/*
 * Drives the layout canvas with synthetic mouse, key and drag events and checks what becomes of
 * the slots, the local undo stack and the painted pixels. CanvasRig opens a real editor on the
 * rig's layout; a test puts slots in, turns sheet millimetres into canvas pixels, sends events and
 * reads the outcome from the editor's working slots and last layout result. Slots put in by the
 * rig leave no undo step, so a count on the stack comes from the gesture under test. Expected
 * numbers rest on a zone of (10, 10, 400, 277) mm: a 40 x 20 mm slot at offsets 100, 100 covers
 * (110, 110, 40, 20).
 */
#include "EditorRig.h"

#include "paperwork/editor/LayoutCanvasWidget.h"
#include "paperwork/editor/PartTrayWidget.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <memory>

using namespace VRO;
using VRO::test::EditorRig;

namespace {

// The editor is a member of this struct and not of the base, so it is destroyed before the members
// of EditorRig, such as the document it was opened on.
struct CanvasRig : EditorRig
{
    CanvasRig()
    {
        editor = open(layout);
        editor->resize(1180, 660);
        editor->show();
        // Showing the dialog only queues part of the layout work. The events must run first so
        // that the canvas has its final size when updateMapping() derives the scale from it;
        // otherwise pixel() would answer for another size.
        QApplication::processEvents();
        canvas = static_cast<LayoutCanvasWidget *>(editor->findChild<QWidget *>(QStringLiteral("vro-layout-canvas")));
        canvas->updateMapping();
    }

    // A Logo slot (40 x 20 mm) pinned by its top-left to the zone's
    // top-left, moved by the offsets.
    void addSlot(double offX, double offY, int mode = 0, bool fillV = false)
    {
        // The list is copied, extended and handed back whole. nextSlotId() is asked before the new
        // slot is in the list, so ids come out as A, B and so on. setSlotsLive() lays the slots
        // out at once without an undo step.
        QList<tbl::Slot> slotList = editor->workingSlots();
        tbl::Slot slot;
        slot.id = editor->nextSlotId();
        slot.part = part->id().toString();
        slot.rule.mode = mode;
        slot.rule.fillV = fillV;
        slot.rule.offX = offX;
        slot.rule.offY = offY;
        slotList << slot;
        editor->setSlotsLive(slotList);
    }

    // One stretching-across slot, 100 mm off the zone's top-left, selected.
    void addSelectedStretchingSlot()
    {
        // The part is set to stretch before the slot is made, and its cached facts are dropped
        // before the slot is selected, so that handlesFor() sees a part that stretches across.
        // Axis 0 is across, which gives a left and a right handle.
        part->setStretchEnabled(true);
        part->setStretchAxis(0);
        addSlot(100, 100);
        editor->onPartOriginChanged(); // forget the cached part facts
        editor->selectRow(0);
    }

    // Rounds to a whole pixel, so a point that goes through here and back to millimetres can be
    // off by up to half a pixel each way. Tests either allow for that or recompute the distance
    // from the rounded pixels.
    QPoint pixel(const QPointF &mm) const { return canvas->toWidget(mm).toPoint(); }
    QRectF placed(int row) const { return editor->lastResult().placements.at(row).rect; }

    // Follows Qt's convention for mouse events: a move names no button but reports the held ones,
    // and a release names the left button but reports none held. Moves sent here report the left
    // button as held even when a test only hovers. sendEvent() delivers before it returns, so the
    // outcome can be read on the next line.
    void mouse(QEvent::Type type, const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QApplication::sendEvent(canvas, &event);
    }

    // Goes through the midpoint before the target, so the canvas gets more than one move per drag:
    // from (100, 100) to (140, 120) it passes (120, 110). The modifiers stay the same from press
    // to release.
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, modifiers);
        mouse(QEvent::MouseMove, (from + to) / 2, modifiers);
        mouse(QEvent::MouseMove, to, modifiers);
        mouse(QEvent::MouseButtonRelease, to, modifiers);
    }

    // Sent straight to the canvas, so the test does not depend on which widget has the keyboard
    // focus. One call is one key press without a release.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(canvas, &event);
    }

    std::unique_ptr<LayoutEditorDialog> editor;
    // Owned by the editor through Qt's parent and child tree, so it is valid only as long as the
    // editor lives.
    LayoutCanvasWidget *canvas = nullptr;
};

} // namespace

TEST(LayoutCanvas, PressesWithoutMovementChangeNothing)
{
    CanvasRig rig;
    // The sheet holds no slot yet, so this click lands on empty zone and has nothing to select or
    // move.
    rig.mouse(QEvent::MouseButtonPress, rig.pixel(QPointF(200, 150)));
    rig.mouse(QEvent::MouseButtonRelease, rig.pixel(QPointF(200, 150)));
    EXPECT_EQ(rig.editor->localUndoStack()->count(), 0);

    rig.addSlot(100, 100);
    // Clears the selection first, so that row 0 being current afterwards can only come from the
    // press.
    rig.editor->selectRow(-1);
    const QPoint inside = rig.pixel(rig.placed(0).center());
    rig.mouse(QEvent::MouseButtonPress, inside);
    // One pixel each way is below the distance at which a press turns into a drag. The slot is
    // selected but stays put, and no empty "Move Slot" step reaches the stack.
    rig.mouse(QEvent::MouseMove, inside + QPoint(1, 1));
    rig.mouse(QEvent::MouseButtonRelease, inside + QPoint(1, 1));
    EXPECT_EQ(rig.editor->currentRow(), 0);
    EXPECT_EQ(rig.editor->localUndoStack()->count(), 0);
    EXPECT_EQ(rig.canvas->dragMode(), LayoutCanvasWidget::Idle);
}

TEST(LayoutCanvas, DraggingMovesOneStep)
{
    struct Case
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        QPointF moveMm;
        bool xMoves;
        bool yMoves;
    };
    // Alt is held throughout to switch snapping off, so the slot follows the pointer. With Shift
    // the axis with the larger travel wins: 20 across against 10 down keeps x, 5 across against 30
    // down keeps y.
    const QList<Case> cases = {
        {"free, no snapping", Qt::AltModifier, QPointF(20, 10), true, true},
        {"shift keeps the larger axis", Qt::AltModifier | Qt::ShiftModifier, QPointF(20, 10), true, false},
        {"shift, mostly down", Qt::AltModifier | Qt::ShiftModifier, QPointF(5, 30), false, true},
    };
    for (const Case &c : cases) {
        CanvasRig rig;
        rig.addSlot(100, 100);
        const QRectF before = rig.placed(0);
        const QPoint from = rig.pixel(before.center());
        const QPoint to = rig.pixel(before.center() + c.moveMm);
        rig.drag(from, to, c.modifiers);
        const QRectF after = rig.placed(0);
        const double scale = rig.canvas->pixelsPerMm();
        // The distance is taken from the rounded pixels and not from moveMm, because the pointer
        // really travelled between those. The tolerance of 0.5 mm leaves room for the
        // half-millimetre steps. Placed rectangles are compared rather than offsets, since a drag
        // may also move the zone anchor and so change what the offsets are measured from.
        const double dx = (to.x() - from.x()) / scale;
        const double dy = (to.y() - from.y()) / scale;
        EXPECT_NEAR(after.left() - before.left(), c.xMoves ? dx : 0.0, 0.5) << c.name;
        EXPECT_NEAR(after.top() - before.top(), c.yMoves ? dy : 0.0, 0.5) << c.name;
        // Alt moves in half millimetres.
        const tbl::SlotRule &rule = rig.editor->workingSlots().at(0).rule;
        // Twice a multiple of 0.5 is whole, so the remainder by 1 is 0: 120.5 gives 241 and
        // passes, 120.3 gives 240.6 and leaves 0.6.
        EXPECT_DOUBLE_EQ(std::fmod(rule.offX * 2.0, 1.0), 0.0) << c.name;
        EXPECT_DOUBLE_EQ(std::fmod(rule.offY * 2.0, 1.0), 0.0) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->count(), 1) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->undoText(), QStringLiteral("Move Slot")) << c.name;
        // Guide lines belong to snapping, so a drag with Alt must leave none behind.
        EXPECT_TRUE(rig.canvas->guideLines().isEmpty()) << c.name;
        // The several moves of one drag make up a single step, so one undo must bring back the
        // exact starting rectangle.
        rig.editor->localUndoStack()->undo();
        EXPECT_EQ(rig.placed(0), before) << c.name;
    }
}

TEST(LayoutCanvas, MovesSnapToOtherSlotsAndEscapeCancels)
{
    CanvasRig rig;
    rig.addSlot(100, 100);
    rig.addSlot(100, 200); // B, straight below A
    const QRectF a = rig.placed(0);
    const QRectF b = rig.placed(1);
    // Drag B so its left edge lands 2 px off A's centre: it snaps exactly.
    const double scale = rig.canvas->pixelsPerMm();
    // A covers (110, 110, 40, 20), so its centre is at x = 130, and B's left edge starts at 110.
    // The drag is therefore 20 mm plus 2 px across and 0 down, which stops just short of a match
    // and leaves the rest to the snap.
    const QPointF target(a.center().x() + 2.0 / scale - b.left(), 0.0);
    const QPoint from = rig.pixel(b.center());
    const QPoint to = rig.pixel(b.center() + target);
    rig.mouse(QEvent::MouseButtonPress, from);
    rig.mouse(QEvent::MouseMove, (from + to) / 2);
    rig.mouse(QEvent::MouseMove, to);
    // Checked with the button still down: the snap already applies to the live slots during the
    // drag, and the guide line shows what was matched.
    EXPECT_NEAR(rig.placed(1).left(), a.center().x(), 1e-6);
    EXPECT_FALSE(rig.canvas->guideLines().isEmpty());
    // Escape in the middle of the drag puts the slots back as they were at the press and ends the
    // drag, so no release follows and nothing is pushed on the stack.
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(rig.placed(1), b);
    EXPECT_EQ(rig.editor->localUndoStack()->count(), 0);
    EXPECT_EQ(rig.canvas->dragMode(), LayoutCanvasWidget::Idle);
}

TEST(LayoutCanvas, AZoneAnchorMovesToTheNearestThirdWithoutAJump)
{
    CanvasRig rig;
    rig.addSlot(10, 10);
    QList<tbl::Slot> odd = rig.editor->workingSlots();
    struct Case
    {
        const char *name;
        double fx;
        QPointF moveTo; // slot centre, sheet mm
        double expectedFx;
    };
    // The right third of the zone starts at about 276.7 mm, so a centre at 350 lies in it and the
    // anchor goes from fraction 0 to 1. The offset has to change along with it, or the slot would
    // jump by the zone's width of 400 mm. A fraction such as 0.37, which is not one of the thirds'
    // anchors 0, 0.5 or 1, is left as it is.
    const QList<Case> cases = {
        {"on the left edge, dropped in the right third", 0.0, QPointF(350, 60), 1.0},
        {"an odd fraction stays", 0.37, QPointF(350, 60), 0.37},
    };
    for (const Case &c : cases) {
        // Both cases share one rig. The drag changes the editor's slots but not this local list,
        // so setting fx and offX here is enough to start each case from a known place.
        odd[0].rule.fx = c.fx;
        odd[0].rule.offX = 0;
        rig.editor->setSlotsLive(odd);
        const QRectF before = rig.placed(0);
        rig.drag(rig.pixel(before.center()), rig.pixel(c.moveTo), Qt::AltModifier);
        const QRectF landed = rig.placed(0);
        EXPECT_DOUBLE_EQ(rig.editor->workingSlots().at(0).rule.fx, c.expectedFx) << c.name;
        EXPECT_NEAR(landed.center().x(), c.moveTo.x(), 1.0) << c.name;
    }
}

TEST(LayoutCanvas, ArrowKeysNudge)
{
    struct Case
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        int key;
        int presses;
        QPointF expected;
        int steps;
    };
    // A press moves by 1 mm, by 10 with Shift and by 0.1 with Alt. Repeated presses merge: three
    // presses to the right move by 3 mm but make one undo step.
    const QList<Case> cases = {
        {"three right presses", Qt::NoModifier, Qt::Key_Right, 3, QPointF(3, 0), 1},
        {"shift steps ten", Qt::ShiftModifier, Qt::Key_Down, 2, QPointF(0, 20), 1},
        {"alt steps a tenth", Qt::AltModifier, Qt::Key_Left, 1, QPointF(-0.1, 0), 1},
    };
    for (const Case &c : cases) {
        CanvasRig rig;
        rig.addSlot(100, 100);
        rig.editor->selectRow(0);
        for (int i = 0; i < c.presses; ++i)
            rig.key(c.key, c.modifiers);
        const tbl::SlotRule &rule = rig.editor->workingSlots().at(0).rule;
        EXPECT_NEAR(rule.offX - 100, c.expected.x(), 1e-9) << c.name;
        EXPECT_NEAR(rule.offY - 100, c.expected.y(), 1e-9) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->count(), c.steps) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->undoText(), QStringLiteral("Nudge Slot")) << c.name;
    }
    // A slot that fills down ignores up and down; Delete removes it.
    CanvasRig rig;
    // Mode 2 with fillV set takes the slot's height and vertical place from the edges it fills
    // between. An offset down would have no meaning, so the key must neither change offY nor add a
    // step.
    rig.addSlot(100, 100, 2, true);
    rig.editor->selectRow(0);
    rig.key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(rig.editor->workingSlots().at(0).rule.offY, 100.0);
    EXPECT_EQ(rig.editor->localUndoStack()->count(), 0);
    rig.key(Qt::Key_Delete);
    EXPECT_TRUE(rig.editor->workingSlots().isEmpty());
}

TEST(LayoutCanvas, TrayPayloadIsThePartIdAlone)
{
    PartTrayWidget tray;
    auto *item = new QListWidgetItem(QStringLiteral("Logo"), &tray);
    // The part id sits in the first custom role after Qt::UserRole. The payload is built from this
    // role and not from the visible text "Logo".
    item->setData(Qt::UserRole + 1, QStringLiteral("abc-123"));
    EXPECT_EQ(tray.mimeTypes(), QStringList{QStringLiteral("application/x-vro-title-block-part")});
    // mimeData() hands a new object to the caller, so the test has to own it.
    std::unique_ptr<QMimeData> data(tray.mimeData({item}));
    ASSERT_NE(data, nullptr);
    // The exact list matters: a plain QListWidget would offer Qt's own item-list format, and other
    // item views could then accept the drag.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("application/x-vro-title-block-part")});
    EXPECT_EQ(data->data(PartTrayWidget::k_mimeType), QByteArray("abc-123"));
    // With no items there is no payload object at all, not an empty one.
    EXPECT_EQ(tray.mimeData({}), nullptr);
}

TEST(LayoutCanvas, DroppedPayloads)
{
    struct Case
    {
        const char *name;
        std::function<QByteArray(const EditorRig &)> payload;
        bool adds;
        bool knownPart;
        QSizeF previewSize;
    };
    // A drag is accepted by its format, before the payload is judged. An empty payload adds no
    // slot, while an id that names no part still adds one, whose part is reported as not existing.
    // The preview takes the size of the part, 60 x 10 mm for the other one, and falls back to 40 x
    // 20 mm when the part is not found. The byte array is given its length because it holds a zero
    // byte, where a C string would end.
    const QList<Case> cases = {
        {"a tray part", [](const EditorRig &r) { return r.part->id().toString().toUtf8(); }, true, true,
         QSizeF(40, 20)},
        {"an unknown id", [](const EditorRig &) { return QByteArray("not-a-part"); }, true, false, QSizeF(40, 20)},
        {"empty", [](const EditorRig &) { return QByteArray(); }, false, false, QSizeF(40, 20)},
        {"not UTF-8", [](const EditorRig &) { return QByteArray("\xff\xfe\x00\x80", 4); }, true, false,
         QSizeF(40, 20)},
        {"a megabyte", [](const EditorRig &) { return QByteArray(1 << 20, 'x'); }, true, false, QSizeF(40, 20)},
        {"another part's size", [](const EditorRig &r) { return r.otherPart->id().toString().toUtf8(); }, true, true,
         QSizeF(60, 10)},
    };
    for (const Case &c : cases) {
        CanvasRig rig;
        QMimeData data;
        data.setData(PartTrayWidget::k_mimeType, c.payload(rig));
        const QPoint at = rig.pixel(QPointF(150, 120));
        // Alt keeps snapping out of the drop, so the slot's centre can be compared with the
        // pointer's place to 1e-6 mm.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::AltModifier);
        QApplication::sendEvent(rig.canvas, &enter);
        EXPECT_TRUE(enter.isAccepted()) << c.name;
        EXPECT_NEAR(rig.canvas->dropPreview().width(), c.previewSize.width(), 1e-9) << c.name;
        EXPECT_NEAR(rig.canvas->dropPreview().height(), c.previewSize.height(), 1e-9) << c.name;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::AltModifier);
        QApplication::sendEvent(rig.canvas, &drop);
        ASSERT_EQ(rig.editor->workingSlots().size(), c.adds ? 1 : 0) << c.name;
        // Without a new slot there is no first element to look at below.
        if (!c.adds)
            continue;
        EXPECT_EQ(rig.editor->partInfo(rig.editor->workingSlots().first().part).exists, c.knownPart) << c.name;
        if (c.knownPart) {
            const QRectF landed = rig.placed(0);
            // Compared with the pixel mapped back to the sheet and not with (150, 120), because
            // the pixel was rounded.
            EXPECT_NEAR(landed.center().x(), rig.canvas->toSheet(QPointF(at)).x(), 1e-6) << c.name;
            EXPECT_NEAR(landed.center().y(), rig.canvas->toSheet(QPointF(at)).y(), 1e-6) << c.name;
        }
    }
    // Other drags are not taken.
    CanvasRig rig;
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.canvas, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(LayoutCanvas, EdgeHandlesMakeFills)
{
    struct Case
    {
        const char *name;
        QPointF releaseMm; // where the right handle is let go
        bool fills;
        int endEdge;
    };
    // Zone (10, 10, 400, 277): the slot's left side at 110 mm lies as far
    // from the zone's left as from its centre; the first (left) wins.
    const QList<Case> cases = {
        {"onto the zone's right edge", QPointF(409, 150), true, 2},
        {"onto the zone's centre", QPointF(211, 150), true, 1},
        {"onto open space", QPointF(330, 150), false, 0},
    };
    for (const Case &c : cases) {
        CanvasRig rig;
        rig.addSelectedStretchingSlot();
        // The part stretches across only, so the top, bottom and corner handles must not be
        // offered.
        const QList<LayoutCanvasWidget::Handle> handles = rig.canvas->handlesFor(0);
        ASSERT_EQ(handles, (QList<LayoutCanvasWidget::Handle>{LayoutCanvasWidget::Left, LayoutCanvasWidget::Right}));
        const QPoint from = rig.canvas->handlePoint(0, LayoutCanvasWidget::Right).toPoint();
        rig.mouse(QEvent::MouseButtonPress, from);
        EXPECT_EQ(rig.canvas->dragMode(), LayoutCanvasWidget::Filling) << c.name;
        rig.mouse(QEvent::MouseMove, rig.pixel(c.releaseMm));
        // Copies, not references: the first is the rule while the button is still down, the second
        // the rule after the release, and the release may replace the working slots in between.
        const tbl::SlotRule rule = rig.editor->workingSlots().at(0).rule;
        rig.mouse(QEvent::MouseButtonRelease, rig.pixel(c.releaseMm));
        const tbl::SlotRule kept = rig.editor->workingSlots().at(0).rule;
        const bool fills = c.fills;
        EXPECT_EQ(kept.mode == 2 && kept.fillH, fills) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->count(), fills ? 1 : 0) << c.name;
        // A handle let go in open space finds no edge to fill to. The slot returns to its old rule
        // with its offset of 100 mm, and there is no fill to stop.
        if (!fills) {
            EXPECT_DOUBLE_EQ(kept.offX, 100.0) << c.name;
            continue;
        }
        // A default Ref means the zone. The edges are counted 0, 1, 2 for left, centre and right,
        // so letting go at 409 mm gives edge 2 at 410, and at 211 mm gives edge 1 at 210. The
        // offset is cleared because the edges now decide the place.
        EXPECT_EQ(rule.hStart, tbl::Ref()) << c.name;
        EXPECT_EQ(kept.hStartE, 0) << c.name;
        EXPECT_EQ(kept.hEndE, c.endEdge) << c.name;
        EXPECT_DOUBLE_EQ(kept.offX, 0.0) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->undoText(), QStringLiteral("Fill Slot")) << c.name;
        // Stop Filling anchors it to the zone again without moving it.
        const QRectF filled = rig.placed(0);
        rig.canvas->stopFilling(0);
        const tbl::SlotRule stopped = rig.editor->workingSlots().at(0).rule;
        EXPECT_EQ(stopped.mode, 0) << c.name;
        EXPECT_FALSE(stopped.fillH) << c.name;
        EXPECT_NEAR(rig.placed(0).left(), filled.left(), 1e-6) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->undoText(), QStringLiteral("Stop Filling")) << c.name;
    }
}

TEST(LayoutCanvas, AnchorDragsReattachWithoutMoving)
{
    struct Case
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        std::function<QPointF(const QRectF &a)> dropAt;
        int mode;
        double fx;
        double fy;
        int steps;
    };
    // A's top-right corner is (150, 110), so a drop half a millimetre off snaps to fractions 1 and
    // 0. With Alt the fraction is free and kept to two places: (300, 200) gives (300 - 10) / 400 =
    // 0.725, so 0.73, and (200 - 10) / 277 = 0.686, so 0.69. Over a slot the anchor goes to that
    // slot, elsewhere to the zone.
    const QList<Case> cases = {
        {"near slot A's top-right", Qt::NoModifier, [](const QRectF &a) { return a.topRight() + QPointF(0.5, 0.5); },
         1, 1.0, 0.0, 1},
        {"free over slot A", Qt::AltModifier,
         [](const QRectF &a) { return QPointF(a.left() + 0.333 * a.width(), a.top() + 0.5 * a.height()); }, 1, 0.33,
         0.5, 1},
        {"over nothing: the zone", Qt::AltModifier, [](const QRectF &) { return QPointF(300, 200); }, 0, 0.73, 0.69,
         1},
        {"back where it started", Qt::NoModifier, [](const QRectF &) { return QPointF(10, 10); }, 0, 0.0, 0.0, 0},
    };
    for (const Case &c : cases) {
        CanvasRig rig;
        rig.addSlot(100, 100);
        rig.addSlot(100, 200);
        // Both slots are anchored at the zone's top-left, (10, 10), so their anchors coincide. The
        // selection decides that the press takes hold of the second slot's anchor.
        rig.editor->selectRow(1);
        const QRectF a = rig.placed(0);
        const QRectF b = rig.placed(1);
        const QPoint anchor = rig.pixel(QPointF(10, 10));
        rig.mouse(QEvent::MouseButtonPress, anchor, c.modifiers);
        EXPECT_EQ(rig.canvas->dragMode(), LayoutCanvasWidget::MovingAnchor) << c.name;
        const QPointF target = c.dropAt(a);
        // The pointer leaves the anchor first, so the case that ends where it began is a real drag
        // whose result is unchanged, and not a click.
        rig.mouse(QEvent::MouseMove, anchor + QPoint(20, 20), c.modifiers);
        // Built by hand because mouse() takes whole pixels. The tolerance of 0.011 is only 0.44 mm
        // of slot A's 40 mm width, too little to leave room for rounding.
        QMouseEvent move(QEvent::MouseMove, rig.canvas->toWidget(target), rig.canvas->mapToGlobal(rig.canvas->toWidget(target)),
                         Qt::NoButton, Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(rig.canvas, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, rig.canvas->toWidget(target),
                            rig.canvas->mapToGlobal(rig.canvas->toWidget(target)), Qt::LeftButton, Qt::NoButton,
                            c.modifiers);
        QApplication::sendEvent(rig.canvas, &release);
        const tbl::SlotRule &rule = rig.editor->workingSlots().at(1).rule;
        EXPECT_EQ(rule.mode, c.mode) << c.name;
        EXPECT_NEAR(rule.fx, c.fx, 0.011) << c.name;
        EXPECT_NEAR(rule.fy, c.fy, 0.011) << c.name;
        // The mode and the kind of reference go together: 0 for the zone, 1 for another slot. The
        // offsets are worked out anew against the new anchor, which is why the slot's rectangle
        // must stay the same below.
        EXPECT_EQ(rule.anchorRef.kind, c.mode) << c.name;
        EXPECT_NEAR(rig.placed(1).left(), b.left(), 1e-6) << c.name;
        EXPECT_NEAR(rig.placed(1).top(), b.top(), 1e-6) << c.name;
        EXPECT_EQ(rig.editor->localUndoStack()->count(), c.steps) << c.name;
        EXPECT_EQ(rig.canvas->dragMode(), LayoutCanvasWidget::Idle) << c.name;
    }
}

// Slot ids need not be unique ("DC" in Standard): an anchor on an id is on
// the first slot of that id, as the layout resolves it.
TEST(LayoutCanvas, AnAnchorOnARepeatedIdIsOnTheFirstSlotOfIt)
{
    CanvasRig rig;
    rig.addSlot(100, 100);
    rig.addSlot(100, 200);
    QList<tbl::Slot> slotList = rig.editor->workingSlots();
    slotList[0].id = QStringLiteral("DC");
    slotList[1].id = QStringLiteral("DC");
    // Copied from the first slot to get the same part, then anchored at the top-right corner of
    // "DC" without offset, so its own top-left must come out on that corner.
    tbl::Slot anchored = slotList[0];
    anchored.id = QStringLiteral("S3");
    anchored.rule.mode = 1;
    anchored.rule.anchorRef.kind = 1;
    anchored.rule.anchorRef.slot = QStringLiteral("DC");
    anchored.rule.fx = 1.0;
    anchored.rule.fy = 0.0;
    anchored.rule.offX = 0.0;
    anchored.rule.offY = 0.0;
    slotList << anchored;
    rig.editor->setSlotsLive(slotList);
    ASSERT_TRUE(rig.editor->lastResult().placements.at(2).placed);
    const QRectF first = rig.placed(0);
    // If both "DC" slots lay in the same place, the test could not tell which of them the anchor
    // had picked. Here they are 100 mm apart.
    ASSERT_NE(first, rig.placed(1));
    QPointF anchor;
    ASSERT_TRUE(rig.canvas->anchorPointMm(2, &anchor));
    EXPECT_EQ(anchor, first.topRight());
    EXPECT_EQ(rig.placed(2).topLeft(), first.topRight()) << "the drawn anchor is where the slot sits";
}

// Hover is the canvas's own state, fed by pointer moves rather than the
// system cursor: the slot, the handle or the anchor under the pointer is
// drawn strong, and leaving the canvas puts every one back.
TEST(LayoutCanvas, HoverFollowsThePointerAndLeavingClearsIt)
{
    CanvasRig rig;
    rig.part->setStretchEnabled(true);
    rig.part->setStretchAxis(0);
    rig.addSlot(100, 100);
    rig.addSlot(100, 200);
    rig.editor->onPartOriginChanged(); // forget the cached part facts
    rig.editor->selectRow(0);
    const QColor accent = ThemeManager::instance().palette().accent;
    // grab() renders the canvas at the moment of the call, so hover changes are seen without
    // waiting for a paint event.
    const auto shot = [&] { return rig.canvas->grab().toImage(); };
    const auto colourAt = [&](const QPointF &px) { return shot().pixelColor(px.toPoint()).rgb(); };
    QPointF anchorMm;
    ASSERT_TRUE(rig.canvas->anchorPointMm(0, &anchorMm));
    struct Case
    {
        const char *name;
        QPointF at;    // where the pointer rests
        QPointF probe; // a pixel that turns to the accent colour
    };
    const QPointF handle = rig.canvas->handlePoint(0, LayoutCanvasWidget::Right);
    const QPointF anchor = rig.canvas->toWidget(anchorMm);
    const Case cases[] = {
        {"an edge handle of the selected slot", handle, handle},
        {"the selected slot's anchor", anchor, anchor},
    };
    // A place inside the zone but far from the slots, the handles and the anchor at (10, 10). The
    // resting image is taken with the pointer here, so it can be compared whole with later images.
    const QPoint away = rig.pixel(QPointF(400, 20));
    rig.mouse(QEvent::MouseMove, away);
    const QImage rest = shot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the check that follows: a pixel that had the accent colour from the start would
        // prove nothing.
        EXPECT_NE(rest.pixelColor(c.probe.toPoint()).rgb(), accent.rgb());
        rig.mouse(QEvent::MouseMove, c.at.toPoint());
        EXPECT_EQ(colourAt(c.probe), accent.rgb());
        rig.mouse(QEvent::MouseMove, away);
        EXPECT_EQ(shot(), rest);
    }

    // The frame of an unselected slot under the pointer is tinted until the
    // pointer leaves the canvas.
    rig.mouse(QEvent::MouseMove, rig.canvas->toWidget(rig.placed(1).center()).toPoint());
    const QImage hovered = shot();
    EXPECT_NE(hovered, rest);
    // The last move left the pointer over the second slot, so only the leave event can clear the
    // tint.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rig.canvas, &leave);
    EXPECT_EQ(shot(), rest);
}

// The paper, the selected slot's idle handles and its anchor ring take the
// input-base colour of the theme, not the panel-control one.
TEST(LayoutCanvas, PaperHandlesAndAnchorRingUseTheInputBase)
{
    // A copy, because the loop changes the current palette. The theme manager is shared by the
    // whole process, so the theme is put back at the end for the tests that run later.
    const std::string original(ThemeManager::instance().palette().name);
    for (const char *theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::instance().setTheme(theme);
        CanvasRig rig;
        rig.addSelectedStretchingSlot();
        // Moves the pointer away from the handle and the anchor, which would otherwise be drawn in
        // their hover colour.
        rig.mouse(QEvent::MouseMove, rig.pixel(QPointF(400, 20)));
        QPointF anchorMm;
        ASSERT_TRUE(rig.canvas->anchorPointMm(0, &anchorMm));
        const QImage shot = rig.canvas->grab().toImage();
        const UiTheme::Palette &palette = ThemeManager::instance().palette();
        // If a theme used one colour for both roles, the probes would pass whichever of them was
        // painted.
        ASSERT_NE(palette.base.rgb(), palette.surface.rgb());
        const struct
        {
            const char *name;
            QPointF at;
        } probes[] = {
            {"paper outside the zone", rig.canvas->toWidget(QPointF(5, 5))},
            {"idle edge handle", rig.canvas->handlePoint(0, LayoutCanvasWidget::Right)},
            {"idle anchor ring", rig.canvas->toWidget(anchorMm)},
        };
        for (const auto &probe : probes) {
            SCOPED_TRACE(probe.name);
            // Compared as colour names so that a failure prints two readable values. The point (5,
            // 5) is on the sheet but outside the zone, which starts at 10 mm.
            EXPECT_EQ(QColor(shot.pixel(probe.at.toPoint())).name().toStdString(), palette.base.name().toStdString());
        }
    }
    ThemeManager::instance().setTheme(original);
}

// A pointer move after a resize finds the slots where the new size puts
// them, even before the canvas has repainted.
TEST(LayoutCanvas, PointerMovesMapWithTheCurrentSize)
{
    CanvasRig rig;
    rig.addSlot(100, 100);
    const QSize wide = rig.canvas->size();
    const QSize narrow(wide.width() / 2, wide.height());
    rig.canvas->resize(narrow);
    rig.canvas->updateMapping();
    // Taken while the mapping is that of the narrow canvas. The slot's millimetres do not depend
    // on the size, only its pixels do.
    const QPoint overSlot = rig.pixel(rig.placed(0).center());
    rig.canvas->resize(wide);
    rig.canvas->updateMapping();
    ASSERT_EQ(rig.canvas->cursor().shape(), Qt::ArrowCursor);
    // Makes sure the test can fail: with the wide mapping the same pixel misses the slot, even
    // with 2 px of slack, so a stale mapping could not give the move cursor.
    ASSERT_FALSE(rig.canvas->toWidget(rig.placed(0)).adjusted(-2, -2, 2, 2).contains(overSlot));
    // updateMapping() is left out on purpose this time. The pointer move itself has to bring the
    // mapping up to date.
    rig.canvas->resize(narrow);
    rig.mouse(QEvent::MouseMove, overSlot);
    EXPECT_EQ(rig.canvas->cursor().shape(), Qt::SizeAllCursor);
}
