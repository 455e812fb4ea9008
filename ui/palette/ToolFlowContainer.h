#pragma once

#include <QWidget>

class QMimeData;

namespace VRO {

// The palette's button area: a tool dropped here moves into the set named
// `setName` at the position of the drop.
class ToolFlowContainer : public QWidget
{
    Q_OBJECT

public:
    explicit ToolFlowContainer(QWidget *parent = nullptr);

    // Position among the shown buttons, in reading order, of a drop at `pos`.
    int dropIndexAt(const QPoint &pos) const;
    // Moves the dropped tool into the set; false, changing nothing, for a
    // payload that is not one tool key.
    bool dropTool(const QMimeData *mime, const QPoint &pos);

    QString setName;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace VRO
