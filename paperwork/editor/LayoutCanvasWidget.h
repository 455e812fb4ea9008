#pragma once

#include <QRectF>
#include <QWidget>

namespace VRO {

class LayoutEditorDialog;

// The preview sheet of the layout editor: the sheet, its layout zone and
// every placed slot; a click selects the slot under the pointer.
class LayoutCanvasWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LayoutCanvasWidget(LayoutEditorDialog *editor, QWidget *parent = nullptr);

    // Sheet millimetres to widget pixels and back, for the current size.
    QPointF toWidget(const QPointF &mm) const;
    QPointF toSheet(const QPointF &pixel) const;
    // The row of the topmost placed slot at the pixel, -1 when none.
    int rowAt(const QPointF &pixel) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    double scale() const;
    QPointF origin() const;

    LayoutEditorDialog *editor;
};

} // namespace VRO
