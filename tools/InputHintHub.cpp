/*
 * Keeps the input hints of one publisher at a time and marks those whose modifiers are held.
 * publish replaces the stored hints, refresh derives the shown copy from them and emits it, and an
 * application-wide event filter calls refresh when a modifier changes in between.
 */
#include "tools/InputHintHub.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace VRO {

namespace {

constexpr Qt::KeyboardModifiers kTracked = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    default:
        return {};
    }
}

} // namespace

InputHintHub::InputHintHub()
{
    // The filter is installed only here, so the application object must exist before the first
    // instance() call.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

InputHintHub &InputHintHub::instance()
{
    static InputHintHub *hub = new InputHintHub; // lives to the end of the process
    return *hub;
}

void InputHintHub::publish(const QObject *who, const QList<InputHint> &hints)
{
    // The system's state, not the last event's: a modifier may have been
    // pressed while another window had the focus.
    heldModifiers = QGuiApplication::queryKeyboardModifiers() & kTracked;
    // A new owner forces the signal even if its hints equal the old ones.
    const bool change = who != owner.data() || hints != published;
    owner = who;
    published = hints;
    refresh(change);
}

void InputHintHub::withdraw(const QObject *who)
{
    // A view that was already replaced can't clear its successor's hints.
    if (who != owner.data())
        return;
    owner = nullptr;
    published.clear();
    shown.clear();
    emit hintsChanged(shown);
}

// Works on a copy so the published flags survive: hints that need no modifier keep the publisher's
// active value. The needs of all chords are joined, so one chord with Shift and one with Ctrl
// light up only with both held. Key press chords don't count.
void InputHintHub::refresh(bool force)
{
    QList<InputHint> copy = published;
    for (InputHint &hint : copy) {
        Qt::KeyboardModifiers needed;
        for (const InputChord &chord : std::as_const(hint.chords)) {
            const bool plainKey = chord.kind == InputChord::Key && chord.trigger == InputTrigger::Press;
            if (!plainKey)
                needed |= Qt::KeyboardModifiers(chord.modifiers) & kTracked;
        }
        if (needed != Qt::NoModifier)
            hint.active = (heldModifiers & needed) == needed;
    }
    if (!force && copy == shown)
        return;
    shown = copy;
    emit hintsChanged(shown);
}

bool InputHintHub::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && !published.isEmpty()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifier = modifierOfKey(key->key());
        if (modifier != Qt::NoModifier) {
            Qt::KeyboardModifiers next = key->modifiers() & kTracked;
            // The event's modifiers may not reflect the key itself yet, so its bit is set or
            // cleared by hand: releasing Shift while Ctrl is down leaves Ctrl.
            next = press ? (next | modifier) : (next & ~modifier);
            if (next != heldModifiers) {
                heldModifiers = next;
                refresh(false);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace VRO
