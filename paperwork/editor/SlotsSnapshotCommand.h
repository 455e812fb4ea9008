#pragma once

#include "scene/data/paperwork/TitleBlockLayout.h"

#include <QUndoCommand>

namespace VRO {

class LayoutEditorDialog;

// One edit of the editor's working slot list, kept as the lists before and
// after. The edit is already applied when the command is pushed.
class SlotsSnapshotCommand : public QUndoCommand
{
public:
    SlotsSnapshotCommand(LayoutEditorDialog *editor, const QList<tbl::Slot> &before, const QList<tbl::Slot> &after,
                         const QString &text, int mergeId, const QString &mergeKey);

    void undo() override;
    void redo() override;
    int id() const override { return mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    LayoutEditorDialog *editor;
    QList<tbl::Slot> before;
    QList<tbl::Slot> after;
    int mergeId;
    QString mergeKey;
    bool firstRedo = true;
};

} // namespace VRO
