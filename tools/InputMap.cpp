#include "tools/InputMap.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO {

namespace {

constexpr Qt::KeyboardModifiers kCompared =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

InputChord InputChord::mouse(Qt::MouseButton button, InputTrigger trigger, Qt::KeyboardModifiers modifiers)
{
    InputChord c;
    c.device = Mouse;
    c.button = button;
    c.trigger = trigger;
    c.modifiers = modifiers;
    return c;
}

InputChord InputChord::mouseAny(Qt::MouseButton button, InputTrigger trigger, Qt::KeyboardModifiers modifiers)
{
    InputChord c = mouse(button, trigger, modifiers);
    c.anyModifiers = true;
    return c;
}

InputChord InputChord::keyAny(int key, Qt::KeyboardModifiers modifiers)
{
    InputChord c;
    c.device = Key;
    c.key = key;
    c.modifiers = modifiers;
    c.anyModifiers = true;
    return c;
}

InputChord InputChord::wheel(Qt::KeyboardModifiers modifiers)
{
    InputChord c;
    c.device = Wheel;
    c.trigger = InputTrigger::Wheel;
    c.modifiers = modifiers;
    return c;
}

bool InputChord::modifiersMatch(Qt::KeyboardModifiers held) const
{
    const Qt::KeyboardModifiers want = modifiers & kCompared;
    const Qt::KeyboardModifiers have = held & kCompared;
    return anyModifiers ? (have & want) == want : have == want;
}

void InputMap::add(int id, const QString &label, const QList<InputChord> &chords)
{
    m_actions.append(Action{id, label, chords});
}

const InputMap::Action *InputMap::action(int id) const
{
    for (const Action &a : m_actions)
        if (a.id == id)
            return &a;
    return nullptr;
}

bool InputMap::matches(int id, const QMouseEvent *event) const
{
    const Action *a = action(id);
    if (!a || !event)
        return false;
    for (const InputChord &c : a->chords)
        if (c.device == InputChord::Mouse && c.button == event->button() && c.modifiersMatch(event->modifiers()))
            return true;
    return false;
}

bool InputMap::matches(int id, const QKeyEvent *event) const
{
    const Action *a = action(id);
    if (!a || !event)
        return false;
    for (const InputChord &c : a->chords)
        if (c.device == InputChord::Key && c.key == event->key() && c.modifiersMatch(event->modifiers()))
            return true;
    return false;
}

bool InputMap::held(int id, Qt::KeyboardModifiers modifiers) const
{
    const Action *a = action(id);
    if (!a)
        return false;
    for (const InputChord &c : a->chords) {
        const bool modified = c.device == InputChord::Mouse && (c.modifiers & kCompared);
        if ((c.trigger == InputTrigger::Held || modified) && c.modifiersMatch(modifiers))
            return true;
    }
    return false;
}

void InputMap::append(QList<InputHint> &hints, int id, bool active, const QString &label) const
{
    const Action *a = action(id);
    if (!a)
        return;
    hints.append(InputHint{a->chords, label.isEmpty() ? a->label : label, active});
}

InputHintHub &InputHintHub::instance()
{
    static InputHintHub hub;
    return hub;
}

void InputHintHub::publish(const QObject *owner, const QList<InputHint> &hints)
{
    m_hints.insert(owner, hints);
    Q_EMIT changed();
}

void InputHintHub::withdraw(const QObject *owner)
{
    if (m_hints.remove(owner))
        Q_EMIT changed();
}

} // namespace VRO
