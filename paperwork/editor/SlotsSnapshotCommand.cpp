/*
 * Swaps the editor between two stored states: undo hands it the earlier one, redo the later one.
 * QUndoStack calls redo on push, when the edit is already in place, so that first call is skipped.
 */
#include "paperwork/editor/SlotsSnapshotCommand.h"

#include "paperwork/editor/LayoutEditorDialog.h"

namespace VRO {

SlotsSnapshotCommand::SlotsSnapshotCommand(LayoutEditorDialog *owner, const SlotsSnapshot &beforeState,
                                           const SlotsSnapshot &afterState, const QString &text, int id,
                                           const QString &key)
    : editor(owner)
    , before(beforeState)
    , after(afterState)
    , mergeId(id)
    , mergeKey(key)
{
    setText(text);
}

void SlotsSnapshotCommand::undo()
{
    editor->applySnapshot(before);
}

void SlotsSnapshotCommand::redo()
{
    if (std::exchange(firstRedo, false))
        return;
    editor->applySnapshot(after);
}

bool SlotsSnapshotCommand::mergeWith(const QUndoCommand *other)
{
    const auto *newer = static_cast<const SlotsSnapshotCommand *>(other);
    if (mergeId == -1 || newer->mergeId != mergeId || newer->mergeKey != mergeKey)
        return false;
    // Only the later state moves on; the earlier one stays, so one undo takes back the whole
    // merged run.
    after = newer->after;
    return true;
}

} // namespace VRO
