/*
 * Describes gestures as chords and answers whether an event or a modifier state fits one of an
 * action's chords. A map is filled through add; the queries then find the action by id, filter its
 * chords by kind and leave the modifier rule to modifiersPass. An unknown id never matches. The
 * hint functions hand the same chords to the display, so the shown gestures can't drift from the
 * bound ones.
 */
#include "tools/InputMap.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO {

namespace {

// Other flags, such as the keypad modifier, are masked out and can't spoil an exact match.
constexpr int kModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

InputChord InputChord::mouse(Qt::MouseButton button, InputTrigger trigger, Qt::KeyboardModifiers modifiers)
{
    InputChord chord;
    chord.kind = Mouse;
    chord.button = int(button);
    chord.modifiers = int(modifiers.toInt());
    chord.trigger = trigger;
    return chord;
}

InputChord InputChord::mouseAny(Qt::MouseButton button, InputTrigger trigger)
{
    InputChord chord = mouse(button, trigger);
    chord.anyModifiers = true;
    return chord;
}

InputChord InputChord::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    InputChord chord;
    chord.kind = Key;
    chord.key = key;
    chord.modifiers = int(modifiers.toInt());
    chord.trigger = InputTrigger::Press;
    return chord;
}

InputChord InputChord::keyAny(int key)
{
    InputChord chord = keyPress(key);
    chord.anyModifiers = true;
    return chord;
}

// Leaves key at 0, since the modifier itself is the gesture, and lets further modifiers be down as
// well.
InputChord InputChord::held(Qt::KeyboardModifier modifier)
{
    InputChord chord;
    chord.kind = Key;
    chord.modifiers = int(modifier);
    chord.trigger = InputTrigger::Held;
    chord.anyModifiers = true;
    return chord;
}

InputChord InputChord::wheel(Qt::KeyboardModifiers modifiers)
{
    InputChord chord;
    chord.kind = Wheel;
    chord.modifiers = int(modifiers.toInt());
    chord.trigger = InputTrigger::Wheel;
    return chord;
}

// With Shift wanted and Shift+Ctrl given, the exact rule fails and the anyModifiers rule passes.
// With nothing wanted, the exact rule demands that none of the four is down, while the other
// passes for any state.
bool InputChord::modifiersPass(Qt::KeyboardModifiers given) const
{
    const int held = int(given.toInt()) & kModifierMask;
    const int wanted = modifiers & kModifierMask;
    return anyModifiers ? (held & wanted) == wanted : held == wanted;
}

// Returns the map so that calls can be chained.
InputMap &InputMap::add(int id, const QString &label, std::initializer_list<InputChord> chords)
{
    m_actions.append(InputAction{id, label, QList<InputChord>(chords)});
    return *this;
}

// The pointer leads into the list, so a later add may invalidate it; use it at once.
const InputAction *InputMap::action(int id) const
{
    for (const InputAction &candidate : m_actions) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

bool InputMap::matches(int id, const QMouseEvent *event) const
{
    if (!event)
        return false;
    const InputAction *found = action(id);
    if (!found)
        return false;
    for (const InputChord &chord : found->chords) {
        // The trigger is not compared: a click chord and a drag chord of the same button both
        // match here, and the caller must know which gesture is under way.
        if (chord.kind != InputChord::Mouse || chord.button != int(event->button()))
            continue;
        if (chord.modifiersPass(event->modifiers()))
            return true;
    }
    return false;
}

bool InputMap::matches(int id, const QKeyEvent *event) const
{
    if (!event)
        return false;
    const InputAction *found = action(id);
    if (!found)
        return false;
    for (const InputChord &chord : found->chords) {
        // Held chords carry no key and are answered by held() instead.
        if (chord.kind != InputChord::Key || chord.trigger == InputTrigger::Held || chord.key != event->key())
            continue;
        if (chord.modifiersPass(event->modifiers()))
            return true;
    }
    return false;
}

bool InputMap::matchesWheel(int id, Qt::KeyboardModifiers modifiers) const
{
    const InputAction *found = action(id);
    if (!found)
        return false;
    for (const InputChord &chord : found->chords) {
        if (chord.kind == InputChord::Wheel && chord.modifiersPass(modifiers))
            return true;
    }
    return false;
}

bool InputMap::held(int id, Qt::KeyboardModifiers modifiers) const
{
    const InputAction *found = action(id);
    if (!found)
        return false;
    for (const InputChord &chord : found->chords) {
        // Mouse chords take part only if they need a modifier; a plain one would count as held
        // with no key down. Shift+drag made by mouse() is held with Shift alone, but not with
        // Shift+Ctrl, because its rule is exact.
        const bool takesPart = chord.trigger == InputTrigger::Held
                               || (chord.kind == InputChord::Mouse && (chord.modifiers & kModifierMask) != 0);
        if (takesPart && chord.modifiersPass(modifiers))
            return true;
    }
    return false;
}

InputHint InputMap::hint(int id, bool active, const QString &label) const
{
    const InputAction *found = action(id);
    if (!found)
        return {};
    return InputHint{found->chords, label.isEmpty() ? found->label : label, active};
}

void InputMap::append(QList<InputHint> &out, int id, bool active, const QString &label) const
{
    const InputAction *found = action(id);
    // Skips unknown actions and those without chords, so the row gets no entry lacking a gesture.
    if (!found || found->chords.isEmpty())
        return;
    out.append(hint(id, active, label));
}

} // namespace VRO
