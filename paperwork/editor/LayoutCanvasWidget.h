#pragma once

#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace VRO {

class LayoutEditorDialog;

// The preview sheet of the layout editor: the sheet, its layout zone and
// every placed slot. Parts dropped from the tray become slots; slots are
// moved by dragging (snapping to the zone and the other slots) or nudged
// with the arrow keys. Every change goes through the editor.
class LayoutCanvasWidget : public QWidget
{
public:
    enum DragMode { Idle = 0, Pressed = 1, MovingSlot = 2, Filling = 3, MovingAnchor = 4 };
    enum Handle { None = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };
    // An edge of the zone or of a slot that a fill can run to.
    struct EdgeTarget
    {
        tbl::Ref ref;
        int edge = 0;
        double pos = 0.0;
    };
    // A rectangle a slot can be anchored to.
    struct AnchorTarget
    {
        tbl::Ref ref;
        QRectF rect;
    };

    explicit LayoutCanvasWidget(LayoutEditorDialog *editor, QWidget *parent = nullptr);

    void updateMapping();
    QPointF toWidget(const QPointF &mm) const;
    QRectF toWidget(const QRectF &mm) const;
    QPointF toSheet(const QPointF &pixel) const;
    double pixelsPerMm() const { return scale; }
    // The placed slot under a widget point, -1 when none.
    int hitSlot(const QPointF &pixel) const;
    // The shift in mm that aligns `rect` with the zone or a placed slot;
    // rewrites the guides.
    QPointF snapRect(const QRectF &rect, bool snapX, bool snapY, const QList<bool> &excluded,
                     const tbl::Result &result, bool *snappedX = nullptr, bool *snappedY = nullptr);
    // After a move, a zone-anchored rule takes the nearest third of the zone
    // without moving the slot.
    void anchorToZone(tbl::SlotRule &rule, const QRectF &rect, const tbl::PartMetrics &metrics) const;
    QList<Handle> handlesFor(int slot) const;
    Handle hitHandle(const QPointF &pixel) const;
    QPointF handlePoint(int slot, Handle handle) const;
    bool anchorPointMm(int slot, QPointF *point) const;
    bool hitAnchor(const QPointF &pixel) const;
    QList<EdgeTarget> edgeTargets(int slot, bool horizontal) const;
    // A fill rule goes back to being anchored to the zone, in place.
    void stopFilling(int slot);
    DragMode dragMode() const { return mode; }
    const QList<QLineF> &guideLines() const { return guides; }
    QRectF dropPreview() const { return dropActive ? dropRect : QRectF(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void drawSlot(QPainter &painter, int slot, bool selected, bool hovered);
    void moveActiveSlot(const QPointF &pixel, Qt::KeyboardModifiers modifiers);
    void beginResize(int slot, Handle handle);
    void updateFill(const QPointF &pixel);
    void beginAnchorDrag(int slot);
    void updateAnchor(const QPointF &pixel, Qt::KeyboardModifiers modifiers);
    void drawAnchor(QPainter &painter);
    void updateDrop(const QPointF &pixel, Qt::KeyboardModifiers modifiers);
    bool drawable(int slot) const;
    void reset();

    LayoutEditorDialog *editor;
    double scale = 1.0;
    QPointF offset;
    DragMode mode = Idle;
    int activeSlot = -1;
    QPointF pressPos;
    QRectF startRect;
    QList<tbl::Slot> slotsBefore;
    tbl::Result resultBefore;
    QList<bool> excluded;
    QList<QLineF> guides;
    Handle handle = None;
    QList<EdgeTarget> fillTargets;
    EdgeTarget fillFrom;
    bool fillSnapped = false;
    QRectF fillPreview;
    QList<AnchorTarget> anchorTargets;
    int anchorTargetIndex = -1;
    int hoverSlot = -1;
    Handle hoverHandle = None;
    bool hoverAnchor = false;
    bool dropActive = false;
    QString dropPartId;
    QSizeF dropSize{-1.0, -1.0};
    QRectF dropRect;
};

} // namespace VRO
