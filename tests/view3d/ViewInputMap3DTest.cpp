// The 3D view's table of gestures and keys on its own: what a press, a key
// and a held modifier do, as the scene and the view's filter ask it.
#include "view3d/ViewInputMap3D.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>

using namespace VRO;
using namespace VRO::view3d_input;

namespace {

// Hand-made presses and key events are put to a default-built map, and its yes-or-no answers are
// compared with the expected ones, without a window or an event loop. The first test asks with an
// action, a button and modifiers as plain integers. The second hands over whole events, for which
// the helper here names one button both as the one that changed and as the one held. The map is
// const in both tests, so no question can affect the next.
QMouseEvent press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(), QPointF(), button, button, modifiers,
                       QPointingDevice::primaryPointingDevice());
}

TEST(ViewInputMap3D, PressesNavigateAsTheTableSays)
{
    const ViewInputMap3D input;
    // Orbit and pan share the middle button and Shift decides between them. Orbit has to refuse
    // Shift, or one press would match both actions. Further modifiers do no harm to a pan, as the
    // row with Control shows.
    const struct
    {
        const char *what;
        int action;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool matches;
    } cases[] = {
        {"middle orbits", OrbitAction, Qt::MiddleButton, Qt::NoModifier, true},
        {"middle with Shift does not orbit", OrbitAction, Qt::MiddleButton, Qt::ShiftModifier, false},
        {"Shift and middle pans", PanAction, Qt::MiddleButton, Qt::ShiftModifier, true},
        {"Shift, Control and middle still pans", PanAction, Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier,
         true},
        {"middle alone does not pan", PanAction, Qt::MiddleButton, Qt::NoModifier, false},
        {"right flies", FlyAction, Qt::RightButton, Qt::NoModifier, true},
        {"right with Alt flies too", FlyAction, Qt::RightButton, Qt::AltModifier, true},
        {"left does not fly", FlyAction, Qt::LeftButton, Qt::NoModifier, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(input.mouseMatches(c.action, int(c.button), int(c.modifiers)), c.matches);
    }
    EXPECT_FALSE(input.mouseMatches(999, int(Qt::MiddleButton), 0)) << "an action the table lacks";
}

TEST(ViewInputMap3D, CancelFlyKeysAndSelectionModifiers)
{
    const ViewInputMap3D input;
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    const QKeyEvent shiftEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    const QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
    const QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    const QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
    const QMouseEvent right = press(Qt::RightButton);
    const QMouseEvent left = press(Qt::LeftButton);
    EXPECT_TRUE(input.cancels(&escape));
    EXPECT_TRUE(input.cancels(&shiftEscape)) << "with any modifier";
    EXPECT_TRUE(input.cancels(&right));
    EXPECT_FALSE(input.cancels(&left));
    EXPECT_FALSE(input.cancels(&w));
    // The cast drops the static type, so only the event's own type can tell a mouse press from a
    // key press.
    EXPECT_TRUE(input.cancels(static_cast<const QEvent *>(&right))) << "told apart by its type";
    EXPECT_TRUE(input.cancels(static_cast<const QEvent *>(&escape)));
    EXPECT_TRUE(input.flyKey(&w));
    EXPECT_TRUE(input.flyKey(&space));
    EXPECT_FALSE(input.flyKey(&x));
    EXPECT_TRUE(input.selectAdds(Qt::ShiftModifier));
    // Alt beside Shift still adds: the Shift bit counts, not Shift alone.
    EXPECT_TRUE(input.selectAdds(Qt::ShiftModifier | Qt::AltModifier));
    EXPECT_FALSE(input.selectAdds(Qt::NoModifier));
    EXPECT_TRUE(input.selectRemoves(Qt::ControlModifier));
    EXPECT_FALSE(input.selectRemoves(Qt::ShiftModifier));
    // The sum is the number of actions while they are numbered from 0 without gaps and
    // StopFlyAction is the last.
    EXPECT_EQ(input.map().actions().size(), StopFlyAction + 1) << "every action has its row";
}

} // namespace
