/*
 * Checks CanvasInputActions on its own, without a canvas: which hints it offers for a given state,
 * and which mouse, key and wheel input it matches to which action. Both tests walk a table of
 * cases against one const object, so the answers come from the arguments alone and no case can
 * leave anything behind for the next. SCOPED_TRACE names the failing row.
 */
#include "canvas/CanvasInputActions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStringList>

#include <gtest/gtest.h>

using namespace VRO;
using Actions = CanvasInputActions;

namespace {

// Keeps the order of the hints, so callers can compare the order as well as the content. Labels of
// active hints are appended to the second list without clearing it, so it must come in empty.
QStringList labelsOf(const QList<InputHint> &hints, QStringList *active = nullptr)
{
    QStringList labels;
    for (const InputHint &hint : hints) {
        labels << hint.label;
        if (active && hint.active)
            *active << hint.label;
    }
    return labels;
}

// The button is passed twice: once as the one that changed, once as the buttons now held, which
// for a press includes the new one. The position is the same in each case, so only button and
// modifiers vary.
QMouseEvent press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, modifiers,
                       QPointingDevice::primaryPointingDevice());
}

} // namespace

// The hint row offers selecting only while selection idles, moving and the
// selection's own keys once something is selected, the held toggle as
// active, and pan and zoom always, after what a tool put first.
TEST(CanvasInputActions, TheHintRowFollowsWhatSelectionMayDoNow)
{
    struct Case
    {
        const char *what;
        bool idle;
        bool selected;
        Qt::KeyboardModifiers held;
        QStringList labels;
        QStringList active;
    };
    // These close each expected list, so a row below spells out only what comes before them.
    const QStringList always{QStringLiteral("Pan"), QStringLiteral("Zoom")};
    // The busy row has a selection and still expects nothing but pan and zoom: not being idle
    // outweighs what is selected. Between the two idle forms, "Box select" gives way to "Move" and
    // the keys for the selection.
    const Case cases[] = {
        {"busy", false, true, Qt::NoModifier, always, {}},
        {"idle, nothing selected", true, false, Qt::NoModifier,
         QStringList{QStringLiteral("Select"), QStringLiteral("Box select"), QStringLiteral("Add to selection"),
                     QStringLiteral("Remove from selection")}
             + always,
         {}},
        {"idle, something selected, Shift held", true, true, Qt::ShiftModifier,
         QStringList{QStringLiteral("Select"), QStringLiteral("Move"), QStringLiteral("Add to selection"),
                     QStringLiteral("Remove from selection"), QStringLiteral("Delete"), QStringLiteral("Deselect"),
                     QStringLiteral("Context menu")}
             + always,
         {QStringLiteral("Add to selection")}},
        {"idle, Control held", true, false, Qt::ControlModifier,
         QStringList{QStringLiteral("Select"), QStringLiteral("Box select"), QStringLiteral("Add to selection"),
                     QStringLiteral("Remove from selection")}
             + always,
         {QStringLiteral("Remove from selection")}},
    };
    const Actions actions;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting with a hint already in the list proves that appendHints adds behind it and
        // neither clears nor reorders the list.
        QList<InputHint> hints{InputHint{{}, QStringLiteral("Tool's own"), false}};
        actions.appendHints(hints, c.idle, c.selected, c.held);
        QStringList active;
        // This call also fills the active list, so it has to run before that list is compared.
        EXPECT_EQ(labelsOf(hints, &active), QStringList{QStringLiteral("Tool's own")} + c.labels);
        EXPECT_EQ(active, c.active);
    }
}

// Which chord performs which action: a left press selects with any
// modifiers, the toggles need theirs exactly, the middle button pans, and
// Escape and Delete are keys whatever else is held.
TEST(CanvasInputActions, ChordsPerformTheirActions)
{
    struct Case
    {
        const char *what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        Actions::Action action;
        bool matches;
    };
    // Matches do not exclude each other: Shift+left is both ActSelect and ActAddToSelection. Code
    // that asks for ActSelect first would therefore never learn that a toggle was meant.
    const Case cases[] = {
        {"left selects", Qt::LeftButton, Qt::NoModifier, Actions::ActSelect, true},
        {"Shift+left selects too", Qt::LeftButton, Qt::ShiftModifier, Actions::ActSelect, true},
        {"Shift+left adds", Qt::LeftButton, Qt::ShiftModifier, Actions::ActAddToSelection, true},
        {"plain left adds nothing", Qt::LeftButton, Qt::NoModifier, Actions::ActAddToSelection, false},
        {"Shift+Control+left is no plain removal", Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
         Actions::ActRemoveFromSelection, false},
        {"right opens the menu", Qt::RightButton, Qt::AltModifier, Actions::ActContextMenu, true},
        {"middle pans", Qt::MiddleButton, Qt::AltModifier, Actions::ActPan, true},
        {"right does not select", Qt::RightButton, Qt::NoModifier, Actions::ActSelect, false},
    };
    const Actions actions;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QMouseEvent event = press(c.button, c.modifiers);
        EXPECT_EQ(actions.matches(c.action, &event), c.matches);
    }
    // Shift is held here on purpose, to show that a modifier does not stop Escape from
    // deselecting.
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    const QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(actions.matches(Actions::ActDeselect, &escape));
    EXPECT_TRUE(actions.matches(Actions::ActDelete, &del));
    EXPECT_FALSE(actions.matches(Actions::ActDelete, &escape));
    // The wheel has no button or key event to match, so zoom is asked of the map directly.
    EXPECT_TRUE(actions.map().matchesWheel(Actions::ActZoom, Qt::NoModifier));
}
