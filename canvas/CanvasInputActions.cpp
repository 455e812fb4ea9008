/*
 * Fills one input map with the canvas's chords at construction, then reads it both to match events
 * and to write the hints, so the two cannot drift apart. Several actions share a chord, so a match
 * says only that the input fits; the caller has to choose by the canvas's state.
 */
#include "canvas/CanvasInputActions.h"

#include <QCoreApplication>

namespace VRO {

namespace {

QString tr(const char *text)
{
    // The translation context is fixed here, so the texts are looked up under this name and not
    // under this class's own.
    return QCoreApplication::translate("VRO::Canvas2DView", text);
}

} // namespace

CanvasInputActions::CanvasInputActions()
{
    using T = InputTrigger;
    actions.add(ActSelect, tr("Select"), {InputChord::mouseAny(Qt::LeftButton, T::Click)});
    // The same left drag as ActMove. appendHints tells them apart by the selection: move when
    // there is one, box select otherwise.
    actions.add(ActBoxSelect, tr("Box select"), {InputChord::mouse(Qt::LeftButton, T::Drag)});
    actions.add(ActMove, tr("Move"), {InputChord::mouse(Qt::LeftButton, T::Drag)});
    actions.add(ActAddToSelection, tr("Add to selection"),
                {InputChord::mouse(Qt::LeftButton, T::Click, Qt::ShiftModifier)});
    actions.add(ActRemoveFromSelection, tr("Remove from selection"),
                {InputChord::mouse(Qt::LeftButton, T::Click, Qt::ControlModifier)});
    actions.add(ActContextMenu, tr("Context menu"), {InputChord::mouseAny(Qt::RightButton, T::Press)});
    actions.add(ActDeselect, tr("Deselect"), {InputChord::keyAny(Qt::Key_Escape)});
    actions.add(ActDelete, tr("Delete"), {InputChord::keyAny(Qt::Key_Delete)});
    actions.add(ActPan, tr("Pan"), {InputChord::mouseAny(Qt::MiddleButton, T::Drag)});
    actions.add(ActZoom, tr("Zoom"), {InputChord::wheel()});
    actions.add(ActPlaceCopy, tr("Place copy"), {InputChord::mouseAny(Qt::LeftButton, T::Click)});
    // Right press and Escape also belong to ActContextMenu and ActDeselect, so during a duplicate
    // this action has to be asked first.
    actions.add(ActCancelCopy, tr("Cancel"),
                {InputChord::mouseAny(Qt::RightButton, T::Press), InputChord::keyAny(Qt::Key_Escape)});
}

void CanvasInputActions::appendHints(QList<InputHint> &hints, bool idleSelect, bool hasSelection,
                                     Qt::KeyboardModifiers modifiers) const
{
    if (idleSelect) {
        actions.append(hints, ActSelect, false);
        actions.append(hints, hasSelection ? ActMove : ActBoxSelect, false);
        // The held modifiers are passed on so that the hint can reflect whether its chord's
        // modifier is down.
        actions.append(hints, ActAddToSelection, actions.held(ActAddToSelection, modifiers));
        actions.append(hints, ActRemoveFromSelection, actions.held(ActRemoveFromSelection, modifiers));
        if (hasSelection) {
            actions.append(hints, ActDelete, false);
            actions.append(hints, ActDeselect, false);
            actions.append(hints, ActContextMenu, false);
        }
    }
    actions.append(hints, ActPan, false);
    actions.append(hints, ActZoom, false);
}

void CanvasInputActions::appendDuplicateHints(QList<InputHint> &hints) const
{
    actions.append(hints, ActPlaceCopy, false);
    actions.append(hints, ActCancelCopy, false);
    actions.append(hints, ActPan, false);
    actions.append(hints, ActZoom, false);
}

} // namespace VRO
