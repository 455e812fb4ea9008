#pragma once

#include "scene/data/paperwork/TitleBlockLayout.h"

#include <QHash>
#include <QPair>
#include <QUndoCommand>

namespace VRO {

class LayoutEditorDialog;

// Per part id, the stretch (across, down) a fill asked for and that Apply
// writes to the part.
using PendingStretch = QHash<QString, QPair<bool, bool>>;

// What one editor state holds: the working slots and the stretch changes
// not applied yet, which belong to the edits that asked for them.
struct SlotsSnapshot
{
    QList<tbl::Slot> layoutSlots;
    PendingStretch stretch;
};

// One edit of the editor's working state, kept as the states before and
// after. The edit is already applied when the command is pushed.
class SlotsSnapshotCommand : public QUndoCommand
{
public:
    SlotsSnapshotCommand(LayoutEditorDialog *editor, const SlotsSnapshot &before, const SlotsSnapshot &after,
                         const QString &text, int mergeId, const QString &mergeKey);

    void undo() override;
    void redo() override;
    int id() const override { return mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    LayoutEditorDialog *editor;
    SlotsSnapshot before;
    SlotsSnapshot after;
    int mergeId;
    QString mergeKey;
    bool firstRedo = true;
};

} // namespace VRO
