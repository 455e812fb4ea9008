/*
 * Checks the table that ties action ids to input chords and answers whether an event fits an
 * action. A sample map with one action for each sort of chord serves three of the tests: mouse
 * matching, key, wheel and held matching, and the hints made from the actions. The last test looks
 * at the chords themselves, field by field, as built by the factory functions. The matching rules
 * rest on those fields, above all on the flag that lets extra modifiers through.
 */
#include "tools/InputMap.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

using namespace VRO;

namespace {

// The button is passed twice, as the one that caused the event and as the set now down. The event
// is returned straight from its constructor call, so it is built in the caller's variable without
// a copy.
QMouseEvent press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), button, button, modifiers);
}

// Plain ints, so the values can be passed as ids without a cast. The tests use 99 as an id that is
// not in the map.
enum : int { Select = 1, Add = 2, Cancel = 3, Group = 4, Dup = 5, Zoom = 6, Empty = 7, Box = 8 };

// Select and Cancel accept any modifiers, while Add, Group, Zoom and Box need an exact set. Empty
// has a label but no chords.
InputMap sampleMap()
{
    InputMap map;
    map.add(Select, QStringLiteral("Select"), {InputChord::mouseAny(Qt::LeftButton, InputTrigger::Click)})
        .add(Add, QStringLiteral("Add to selection"), {InputChord::mouse(Qt::LeftButton, InputTrigger::Click, Qt::ShiftModifier)})
        .add(Cancel, QStringLiteral("Cancel"),
             {InputChord::mouseAny(Qt::RightButton, InputTrigger::Press), InputChord::keyAny(Qt::Key_Escape)})
        .add(Group, QStringLiteral("Group"), {InputChord::keyPress(Qt::Key_G, Qt::ControlModifier)})
        .add(Dup, QStringLiteral("Duplicate"), {InputChord::held(Qt::AltModifier)})
        .add(Zoom, QStringLiteral("Zoom"), {InputChord::wheel()})
        .add(Empty, QStringLiteral("Nothing"), {})
        .add(Box, QStringLiteral("Box select"), {InputChord::mouse(Qt::LeftButton, InputTrigger::Drag)})
        // A second action under an id already taken is never consulted.
        .add(Select, QStringLiteral("Shadow"), {InputChord::mouseAny(Qt::MiddleButton, InputTrigger::Click)});
    return map;
}

} // namespace

TEST(InputMapTest, MouseMatchesFollowButtonAndModifierRules)
{
    const InputMap map = sampleMap();
    struct Case
    {
        const char *name;
        int id;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool expected;
    };
    // An exact chord compares the full modifier set, so Shift+Control does not fit a Shift click,
    // while an any-modifier chord looks only at the button. The keypad flag is removed before
    // comparing, as it tells where a key sits and not what is held. Click, Drag and Press chords
    // all fit a press event, so callers must tell a click from a drag themselves.
    const Case cases[] = {
        {"any-modifier left with Shift+Control", Select, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, true},
        {"any-modifier chord wrong button", Select, Qt::RightButton, {}, false},
        {"shadowed second action's button", Select, Qt::MiddleButton, {}, false},
        {"exact Shift click with Shift", Add, Qt::LeftButton, Qt::ShiftModifier, true},
        {"exact Shift click with Shift+Control", Add, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, false},
        {"exact Shift click without modifier", Add, Qt::LeftButton, {}, false},
        {"keypad flag is masked away", Add, Qt::LeftButton, Qt::ShiftModifier | Qt::KeypadModifier, true},
        {"drag chord matches the press", Box, Qt::LeftButton, {}, true},
        {"right press cancels with Alt held", Cancel, Qt::RightButton, Qt::AltModifier, true},
        {"held chord is no mouse chord", Dup, Qt::LeftButton, Qt::AltModifier, false},
        {"unknown id", 99, Qt::LeftButton, {}, false},
    };
    for (const Case &c : cases) {
        QMouseEvent event = press(c.button, c.modifiers);
        EXPECT_EQ(map.matches(c.id, &event), c.expected) << c.name;
    }
    // matches() has a mouse and a key overload, and the cast picks one; a bare nullptr would be
    // ambiguous. Null is answered with false.
    EXPECT_FALSE(map.matches(Select, static_cast<const QMouseEvent *>(nullptr)));
    // The left button is down during the move but did not cause it, so matching must read the
    // event's button and not the set of buttons held.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::LeftButton, {});
    EXPECT_FALSE(map.matches(Select, &move)) << "a move carries no button";
}

TEST(InputMapTest, KeyWheelAndHeldMatches)
{
    const InputMap map = sampleMap();
    struct Case
    {
        const char *name;
        int id;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool expected;
    };
    // The rules for modifiers are those of the mouse chords. The held Alt chord is of the key kind
    // too, but its key is 0, so it does not fit a press of the Alt key itself.
    const Case cases[] = {
        {"Escape with any modifiers", Cancel, Qt::Key_Escape, Qt::ShiftModifier | Qt::MetaModifier, true},
        {"Control+G", Group, Qt::Key_G, Qt::ControlModifier, true},
        {"Control+Shift+G", Group, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"G alone", Group, Qt::Key_G, {}, false},
        {"Control+G on the keypad", Group, Qt::Key_G, Qt::ControlModifier | Qt::KeypadModifier, true},
        {"held Alt never matches the Alt key", Dup, Qt::Key_Alt, Qt::AltModifier, false},
    };
    for (const Case &c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(map.matches(c.id, &event), c.expected) << c.name;
    }
    EXPECT_FALSE(map.matches(Cancel, static_cast<const QKeyEvent *>(nullptr)));

    EXPECT_TRUE(map.matchesWheel(Zoom, {}));
    // wheel() without arguments asks for no modifiers at all, so Control makes it fail. Cancel has
    // no wheel chord and fails whatever the modifiers are.
    EXPECT_FALSE(map.matchesWheel(Zoom, Qt::ControlModifier));
    EXPECT_FALSE(map.matchesWheel(Cancel, {}));

    // A held chord only needs its modifier to be among those down, so Alt+Shift still counts for
    // Dup. A mouse chord such as Add's needs the exact set, so the same extra key makes it fail.
    EXPECT_TRUE(map.held(Dup, Qt::AltModifier));
    EXPECT_TRUE(map.held(Dup, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_FALSE(map.held(Dup, Qt::ShiftModifier));
    EXPECT_TRUE(map.held(Add, Qt::ShiftModifier)) << "a mouse chord with a modifier counts as held";
    EXPECT_FALSE(map.held(Add, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_FALSE(map.held(Select, Qt::ShiftModifier)) << "a mouse chord without modifiers takes no part";
}

TEST(InputMapTest, HintsCarryChordsLabelsAndOnlyExistingActions)
{
    const InputMap map = sampleMap();
    const InputHint own = map.hint(Cancel, false);
    EXPECT_EQ(own.label, QStringLiteral("Cancel"));
    ASSERT_EQ(own.chords.size(), 2);
    // Chords keep the order in which they were given to add().
    EXPECT_EQ(own.chords.at(1), InputChord::keyAny(Qt::Key_Escape));
    const InputHint renamed = map.hint(Cancel, true, QStringLiteral("Back"));
    EXPECT_EQ(renamed.label, QStringLiteral("Back"));
    EXPECT_TRUE(renamed.active);
    EXPECT_EQ(map.hint(Select, false).label, QStringLiteral("Select")) << "the first action with the id answers";
    // An unknown id gives a default hint, and the active flag passed in is not carried over.
    EXPECT_EQ(map.hint(99, true), InputHint{});

    QList<InputHint> hints;
    // Neither an action without chords nor an unknown id adds an entry, so the list holds only
    // hints that can be carried out.
    map.append(hints, Empty, true);
    map.append(hints, 99, true);
    EXPECT_TRUE(hints.isEmpty());
    map.append(hints, Dup, true);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first(), map.hint(Dup, true));
    EXPECT_NE(hints.first(), map.hint(Dup, false));
}

TEST(InputMapTest, FactoriesFillEveryField)
{
    struct Case
    {
        const char *name;
        InputChord chord;
        int kind, button, key, modifiers;
        InputTrigger trigger;
        bool any;
    };
    const int shift = int(Qt::ShiftModifier), alt = int(Qt::AltModifier), control = int(Qt::ControlModifier);
    // The modifiers are stored as an int, hence the casts above. held() leaves button and key at 0
    // and sets the any-modifier flag, which is why extra modifiers do not stop it from matching.
    // Key chords have the trigger Press; wheel() without that flag stays exact.
    const Case cases[] = {
        {"mouse", InputChord::mouse(Qt::LeftButton, InputTrigger::Click, Qt::ShiftModifier), InputChord::Mouse,
         int(Qt::LeftButton), 0, shift, InputTrigger::Click, false},
        {"mouseAny", InputChord::mouseAny(Qt::MiddleButton, InputTrigger::Drag), InputChord::Mouse,
         int(Qt::MiddleButton), 0, 0, InputTrigger::Drag, true},
        {"keyPress", InputChord::keyPress(Qt::Key_G, Qt::ControlModifier), InputChord::Key, 0, Qt::Key_G, control,
         InputTrigger::Press, false},
        {"keyAny", InputChord::keyAny(Qt::Key_Escape), InputChord::Key, 0, Qt::Key_Escape, 0, InputTrigger::Press, true},
        {"held", InputChord::held(Qt::AltModifier), InputChord::Key, 0, 0, alt, InputTrigger::Held, true},
        {"wheel", InputChord::wheel(Qt::ControlModifier), InputChord::Wheel, 0, 0, control, InputTrigger::Wheel, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.chord.kind, c.kind);
        EXPECT_EQ(c.chord.button, c.button);
        EXPECT_EQ(c.chord.key, c.key);
        EXPECT_EQ(c.chord.modifiers, c.modifiers);
        EXPECT_EQ(c.chord.trigger, c.trigger);
        EXPECT_EQ(c.chord.anyModifiers, c.any);
    }
    // Equality takes every field.
    InputChord other = InputChord::keyAny(Qt::Key_Escape);
    EXPECT_EQ(other, InputChord::keyAny(Qt::Key_Escape));
    // One field is changed on an otherwise equal chord, so the inequality can only come from that
    // field.
    other.anyModifiers = false;
    EXPECT_NE(other, InputChord::keyAny(Qt::Key_Escape));
    EXPECT_NE(InputChord::mouse(Qt::LeftButton, InputTrigger::Click), InputChord::mouse(Qt::LeftButton, InputTrigger::Drag));
    const QList<InputHint> a{InputHint{{InputChord::wheel()}, QStringLiteral("Zoom"), false}};
    QList<InputHint> b = a;
    EXPECT_EQ(a, b);
    // The two lists share their data after the copy. The non-const first() detaches b before the
    // write, so a keeps its inactive hint and the lists differ.
    b.first().active = true;
    EXPECT_NE(a, b);
}
