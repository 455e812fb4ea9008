#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QKeyEvent;
class QMouseEvent;

namespace VRO {

enum class InputTrigger : int { Press = 0, Click = 1, DoubleClick = 2, Drag = 3, Held = 4, Wheel = 5 };

// One way of invoking an input action: a mouse button, a key or the wheel,
// with modifiers that must match exactly or, with anyModifiers, at least.
struct InputChord
{
    enum Device : int { Mouse = 0, Key = 1, Wheel = 2 };

    Device device = Mouse;
    Qt::MouseButton button = Qt::NoButton;
    int key = 0;
    InputTrigger trigger = InputTrigger::Press;
    Qt::KeyboardModifiers modifiers;
    bool anyModifiers = false;

    static InputChord mouse(Qt::MouseButton button, InputTrigger trigger, Qt::KeyboardModifiers modifiers = {});
    static InputChord mouseAny(Qt::MouseButton button, InputTrigger trigger, Qt::KeyboardModifiers modifiers = {});
    static InputChord keyAny(int key, Qt::KeyboardModifiers modifiers = {});
    static InputChord wheel(Qt::KeyboardModifiers modifiers = {});

    // Only Shift, Control, Alt and Meta take part in the comparison.
    bool modifiersMatch(Qt::KeyboardModifiers held) const;
};

// One hint of the status bar.
struct InputHint
{
    QList<InputChord> chords;
    QString label;
    bool active = false;
};

// The input actions of one surface, by id, in registration order.
class InputMap
{
public:
    struct Action
    {
        int id = 0;
        QString label;
        QList<InputChord> chords;
    };

    void add(int id, const QString &label, const QList<InputChord> &chords);
    bool matches(int id, const QMouseEvent *event) const;
    bool matches(int id, const QKeyEvent *event) const;
    bool held(int id, Qt::KeyboardModifiers modifiers) const;
    void append(QList<InputHint> &hints, int id, bool active, const QString &label = QString()) const;
    const Action *action(int id) const;
    const QList<Action> &actions() const { return m_actions; }

private:
    QList<Action> m_actions;
};

// The process-wide collection of hints that surfaces publish for the
// status bar, one list per owner.
class InputHintHub : public QObject
{
    Q_OBJECT

public:
    static InputHintHub &instance();

    void publish(const QObject *owner, const QList<InputHint> &hints);
    void withdraw(const QObject *owner);
    QList<InputHint> hintsOf(const QObject *owner) const { return m_hints.value(owner); }
    bool hasHints(const QObject *owner) const { return m_hints.contains(owner); }

Q_SIGNALS:
    void changed();

private:
    QHash<const QObject *, QList<InputHint>> m_hints;
};

} // namespace VRO
