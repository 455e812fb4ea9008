/*
 * Binds the 3D view's actions to mouse, wheel and key chords in one map and answers whether an
 * event or a set of modifiers fits an action. Several actions share a chord: a plain left drag
 * stands for box select, transform, push/pull and move vertex. The queries therefore name the
 * action they ask about, and which one applies at a given moment is for the caller to decide.
 */
#include "view3d/ViewInputMap3D.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>

namespace VRO {

using namespace view3d_input;

ViewInputMap3D::ViewInputMap3D()
{
    using C = InputChord;
    using T = InputTrigger;
    // Takes the chord by value and marks the copy, so a binding can be widened where it is listed.
    const auto orMore = [](C chord) {
        chord.anyModifiers = true;
        return chord;
    };
    // Orbit and pan share the middle-button drag; the Shift in the pan chord is what tells them
    // apart.
    m_map.add(OrbitAction, tr("Orbit"), {C::mouse(Qt::MiddleButton, T::Drag)});
    m_map.add(PanAction, tr("Pan"), {orMore(C::mouse(Qt::MiddleButton, T::Drag, Qt::ShiftModifier))});
    m_map.add(ZoomAction, tr("Zoom"), {C::wheel()});
    // The right button serves several actions by trigger: its press starts flying or cancels, its
    // click opens the context menu or ends the flight, and its drag looks around.
    m_map.add(FlyAction, tr("Hold + WASD to fly"), {C::mouseAny(Qt::RightButton, T::Press)});
    m_map.add(ContextMenuAction, tr("Context menu"), {C::mouseAny(Qt::RightButton, T::Click)});
    m_map.add(SelectAction, tr("Select"), {C::mouse(Qt::LeftButton, T::Click)});
    m_map.add(BoxSelectAction, tr("Box select"), {C::mouse(Qt::LeftButton, T::Drag)});
    m_map.add(AddSelectAction, tr("Add to selection"),
                   {orMore(C::mouse(Qt::LeftButton, T::Click, Qt::ShiftModifier))});
    m_map.add(RemoveSelectAction, tr("Remove from selection"),
                   {orMore(C::mouse(Qt::LeftButton, T::Click, Qt::ControlModifier))});
    m_map.add(TransformAction, tr("Move/Rotate/Scale"), {C::mouse(Qt::LeftButton, T::Drag)});
    // Two chords, one for Alt as a held modifier and one for Alt as a key event of its own.
    m_map.add(CopyAction, tr("Copy"), {C::held(Qt::AltModifier), C::keyAny(Qt::Key_Alt)});
    // Escape is also bound to leaving a group and the right press to flying, so the order in which
    // a caller asks decides which action wins.
    m_map.add(CancelAction, tr("Cancel"),
                   {C::keyAny(Qt::Key_Escape), C::mouseAny(Qt::RightButton, T::Press)});
    m_map.add(LockXAction, tr("Lock X"), {C::keyAny(Qt::Key_Right)});
    m_map.add(LockYAction, tr("Lock Y"), {C::keyAny(Qt::Key_Left)});
    m_map.add(LockZAction, tr("Lock Z"), {C::keyAny(Qt::Key_Up)});
    m_map.add(FreeAction, tr("Free"), {C::keyAny(Qt::Key_Down)});
    m_map.add(PushPullAction, tr("Push/Pull"), {C::mouse(Qt::LeftButton, T::Drag)});
    m_map.add(MoveVertexAction, tr("Move vertex"), {C::mouse(Qt::LeftButton, T::Drag)});
    m_map.add(DeleteAction, tr("Delete"), {C::keyAny(Qt::Key_Delete), C::keyAny(Qt::Key_Backspace)});
    m_map.add(ApplyAction, tr("Apply"), {C::keyAny(Qt::Key_Return), C::keyAny(Qt::Key_Enter)});
    m_map.add(ExitGroupAction, tr("Exit group"), {C::keyAny(Qt::Key_Escape)});
    // Flight keys are split over this action and the next one; flyKey() has to ask for both.
    m_map.add(MoveAction, tr("Move"),
                   {C::keyAny(Qt::Key_W), C::keyAny(Qt::Key_A), C::keyAny(Qt::Key_S), C::keyAny(Qt::Key_D)});
    m_map.add(UpDownAction, tr("Up/Down"),
                   {C::keyAny(Qt::Key_E), C::keyAny(Qt::Key_Q), C::keyAny(Qt::Key_Space), C::keyAny(Qt::Key_C)});
    m_map.add(FasterAction, tr("Faster"), {C::held(Qt::ShiftModifier)});
    m_map.add(SpeedAction, tr("Speed"), {C::wheel()});
    m_map.add(LookAction, tr("Look"), {C::mouse(Qt::RightButton, T::Drag)});
    m_map.add(StopFlyAction, tr("Release to stop"), {C::mouseAny(Qt::RightButton, T::Click)});
}

bool ViewInputMap3D::mouseMatches(int action, int button, int modifiers) const
{
    // Builds a press event from the plain integers so that they go through the same matching as
    // real events. The button is given both as the one that changed and as the only one down; the
    // positions are zero and carry no meaning.
    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::MouseButton(button),
                            Qt::MouseButtons(button), Qt::KeyboardModifiers(modifiers),
                            QPointingDevice::primaryPointingDevice());
    return m_map.matches(action, &press);
}

bool ViewInputMap3D::cancels(const QKeyEvent *event) const
{
    return m_map.matches(CancelAction, event);
}

bool ViewInputMap3D::cancels(const QMouseEvent *event) const
{
    return m_map.matches(CancelAction, event);
}

bool ViewInputMap3D::cancels(const QEvent *event) const
{
    // Any event that is not a button press is cast to a key event without a check, so callers may
    // pass only button presses and key events here.
    if (event->type() == QEvent::MouseButtonPress)
        return cancels(static_cast<const QMouseEvent *>(event));
    return cancels(static_cast<const QKeyEvent *>(event));
}

bool ViewInputMap3D::flyKey(const QKeyEvent *event) const
{
    return m_map.matches(MoveAction, event) || m_map.matches(UpDownAction, event);
}

bool ViewInputMap3D::selectAdds(int modifiers) const
{
    // Tests modifiers alone, without an event, so it can be asked while a selection is under way;
    // the same holds for selectRemoves().
    return m_map.held(AddSelectAction, Qt::KeyboardModifiers(modifiers));
}

bool ViewInputMap3D::selectRemoves(int modifiers) const
{
    return m_map.held(RemoveSelectAction, Qt::KeyboardModifiers(modifiers));
}

} // namespace VRO
