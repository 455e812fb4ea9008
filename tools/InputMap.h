#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <initializer_list>

class QKeyEvent;
class QMouseEvent;

namespace VRO {

enum class InputTrigger : int { Press = 0, Click = 1, DoubleClick = 2, Drag = 3, Held = 4, Wheel = 5 };

// One gesture that performs an action: a mouse button with a trigger, a key,
// the wheel or a held modifier, with its modifier rule. Made only through
// the factories so that the fields always agree with the kind.
struct InputChord
{
    enum Kind : int { Mouse = 0, Key = 1, Wheel = 2 };

    int kind = Mouse;
    int button = 0;
    int key = 0;
    int modifiers = 0;
    InputTrigger trigger = InputTrigger::Press;
    // False: the modifiers must equal the chord's; true: the chord's must be
    // held, others may be too.
    bool anyModifiers = false;

    static InputChord mouse(Qt::MouseButton button, InputTrigger trigger, Qt::KeyboardModifiers modifiers = {});
    static InputChord mouseAny(Qt::MouseButton button, InputTrigger trigger);
    static InputChord keyPress(int key, Qt::KeyboardModifiers modifiers = {});
    static InputChord keyAny(int key);
    static InputChord held(Qt::KeyboardModifier modifier);
    static InputChord wheel(Qt::KeyboardModifiers modifiers = {});

    // Only Shift, Control, Alt and Meta take part.
    bool modifiersPass(Qt::KeyboardModifiers given) const;

    friend bool operator==(const InputChord &a, const InputChord &b)
    {
        return a.kind == b.kind && a.button == b.button && a.key == b.key && a.modifiers == b.modifiers
               && a.trigger == b.trigger && a.anyModifiers == b.anyModifiers;
    }
};

struct InputAction
{
    int id = 0;
    QString label;
    QList<InputChord> chords;
};

// One entry of the status bar's hint row.
struct InputHint
{
    QList<InputChord> chords;
    QString label;
    bool active = false;

    friend bool operator==(const InputHint &a, const InputHint &b)
    {
        return a.chords == b.chords && a.label == b.label && a.active == b.active;
    }
};

// The bindings of one surface or tool, in insertion order. Every lookup
// answers from the first action with the id; the map dispatches nothing.
class InputMap
{
public:
    InputMap &add(int id, const QString &label, std::initializer_list<InputChord> chords);

    const InputAction *action(int id) const;
    bool matches(int id, const QMouseEvent *event) const;
    bool matches(int id, const QKeyEvent *event) const;
    bool matchesWheel(int id, Qt::KeyboardModifiers modifiers) const;
    bool held(int id, Qt::KeyboardModifiers modifiers) const;
    InputHint hint(int id, bool active, const QString &label = QString()) const;
    void append(QList<InputHint> &out, int id, bool active, const QString &label = QString()) const;

    const QList<InputAction> &actions() const { return m_actions; }

private:
    QList<InputAction> m_actions;
};

} // namespace VRO
