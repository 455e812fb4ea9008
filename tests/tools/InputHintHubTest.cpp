/*
 * Checks the shared hub that holds the input hints on show and signals when they change. An owner
 * publishes a list and later withdraws it, and between the two the hub updates the active flags as
 * modifier keys go down and up. Both tests use the same hub instance, so each must withdraw its
 * hints and release its keys before it ends. Steps run in sequence on that state, with a signal
 * spy cleared before each one to count its own signals.
 */
#include "tools/InputHintHub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>

#include <memory>

using namespace VRO;

namespace {

InputHint hint(const QString &label, QList<InputChord> chords, bool active = false)
{
    InputHint h;
    h.label = label;
    h.chords = std::move(chords);
    h.active = active;
    return h;
}

// The hub is never handed the event. sendEvent passes it through the application's event filters
// before the target gets it, so any QObject will do as receiver, but an application object must
// exist.
void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods)
{
    QObject target;
    QKeyEvent event(type, k, mods);
    QCoreApplication::sendEvent(&target, &event);
}

QList<bool> flags(const QList<InputHint> &hints)
{
    QList<bool> out;
    for (const InputHint &h : hints)
        out << h.active;
    return out;
}

} // namespace

TEST(InputHintHub, EmitsOnlyWhenOwnerListOrFlagChanges)
{
    InputHintHub &hub = InputHintHub::instance();
    QSignalSpy spy(&hub, &InputHintHub::hintsChanged);
    QObject first, second;
    const QList<InputHint> list = {hint("Select", {InputChord::mouse(Qt::LeftButton, InputTrigger::Click)})};
    const QList<InputHint> other = {hint("Pan", {InputChord::mouse(Qt::MiddleButton, InputTrigger::Drag)})};

    struct Step
    {
        const char *what;
        std::function<void()> act;
        int emits;
        int shownCount;
    };
    // The steps build on each other and cannot be reordered. The second owner's publish signals
    // although the list is the same, because the owner changed. From then on the first owner is a
    // stranger, and its withdraw changes nothing. In the last step no owner is left, so null
    // matches and the hub signals even though the list was already empty.
    const Step steps[] = {
        {"first publish", [&] { hub.publish(&first, list); }, 1, 1},
        {"same list again", [&] { hub.publish(&first, list); }, 0, 1},
        {"new list", [&] { hub.publish(&first, other); }, 1, 1},
        {"second owner, same list", [&] { hub.publish(&second, other); }, 1, 1},
        {"withdraw by a stranger", [&] { hub.withdraw(&first); }, 0, 1},
        {"withdraw by the owner", [&] { hub.withdraw(&second); }, 1, 0},
        {"withdraw again, empty", [&] { hub.withdraw(nullptr); }, 1, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        spy.clear();
        step.act();
        EXPECT_EQ(spy.count(), step.emits);
        EXPECT_EQ(hub.shownHints().size(), step.shownCount);
    }

    // A destroyed owner counts as null.
    auto gone = std::make_unique<QObject>();
    hub.publish(gone.get(), list);
    // Once the owner is destroyed, publishing the same list under null changes neither owner nor
    // list, hence no signal.
    gone.reset();
    spy.clear();
    hub.publish(nullptr, list);
    EXPECT_EQ(spy.count(), 0);
    hub.withdraw(nullptr);
    EXPECT_TRUE(hub.shownHints().isEmpty());
}

TEST(InputHintHub, ActiveFlagsFollowHeldModifiers)
{
    InputHintHub &hub = InputHintHub::instance();
    QObject view;
    // Only the first two hints depend on held modifiers. Cancel has chords without modifiers, and
    // Copy has a key chord; both are published as active and must keep that flag through every
    // step.
    const QList<InputHint> list = {
        hint("Snap off", {InputChord::held(Qt::AltModifier)}),
        hint("Add", {InputChord::mouse(Qt::LeftButton, InputTrigger::Click, Qt::ShiftModifier),
                     InputChord::mouse(Qt::LeftButton, InputTrigger::Click, Qt::ControlModifier)}),
        hint("Cancel", {InputChord::mouse(Qt::RightButton, InputTrigger::Click), InputChord::keyPress(Qt::Key_Escape)},
             true),
        hint("Copy", {InputChord::keyPress(Qt::Key_C, Qt::ControlModifier)}, true),
    };
    hub.publish(&view, list);
    QSignalSpy spy(&hub, &InputHintHub::hintsChanged);
    struct Step
    {
        QEvent::Type type;
        int key;
        // A modifier's own event carries the state from before it: pressing Alt comes with no
        // modifiers, and releasing it still comes with Alt. The hub has to add or remove the key
        // itself to know what is held.
        Qt::KeyboardModifiers mods; // as the event carries them
        QList<bool> want;
        int emits;
    };
    // Add names Shift in one chord and Control in the other, and its flag is expected only while
    // both are down. Shift alone leaves it false without a signal, Control on top of Shift sets
    // it, and letting go of Shift clears it. The last release changes no flag, so it sends
    // nothing.
    const Step steps[] = {
        {QEvent::KeyPress, Qt::Key_Alt, {}, {true, false, true, true}, 1},
        {QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, {true, false, true, true}, 0},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, {false, false, true, true}, 1},
        {QEvent::KeyPress, Qt::Key_Shift, {}, {false, false, true, true}, 0},
        {QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, {false, true, true, true}, 1},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, {false, false, true, true}, 1},
        {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, {false, false, true, true}, 0},
    };
    for (const Step &step : steps) {
        spy.clear();
        key(step.type, step.key, step.mods);
        EXPECT_EQ(flags(hub.shownHints()), step.want) << "key " << step.key;
        EXPECT_EQ(spy.count(), step.emits) << "key " << step.key;
    }
    // Without hints, modifiers are not followed.
    hub.withdraw(&view);
    spy.clear();
    key(QEvent::KeyPress, Qt::Key_Alt, {});
    EXPECT_EQ(spy.count(), 0);
    // Lets go of Alt again, so the shared hub is not left with a key that seems held.
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
}
