#pragma once

#include <QWidget>

class QMimeData;

namespace VRO {

// The palette's button area: a tool dropped here moves into the set named
// `setName` at the position of the drop. While a tool is dragged over it a
// thin marker shows where it would land.
class ToolFlowContainer : public QWidget
{
    Q_OBJECT

public:
    explicit ToolFlowContainer(QWidget *parent = nullptr);

    // Position among the shown buttons, in reading order, of a drop at `pos`.
    int insertIndexAt(const QPoint &pos) const;
    // Moves the dropped tool into the set, at the marked position or else
    // at `pos`; false, changing nothing, for a payload that is not one tool
    // key or a container that shows no set. Clears the marker either way.
    bool dropTool(const QMimeData *mime, const QPoint &pos);
    // Where the marker stands, in container coordinates; empty without one.
    QRect markerRect() const;

    QString setName;
    // Layout position the marker shows; -1 while no tool drag is over us.
    int dropIndex = -1;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool takesDrag(const QMimeData *mime) const;
};

} // namespace VRO
