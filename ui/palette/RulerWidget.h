#pragma once

#include "scene/data/document/SceneUnits.h"

#include <QPointer>
#include <QWidget>


namespace VRO {

class Canvas2DView;

// Decimals of a ruler label for a major step of `stepInLabelUnit` read in
// `labelUnit`.
int rulerLabelDecimals(double stepInLabelUnit, SceneUnits::Unit labelUnit);
// The multiples of `step` from the last one at or before `start` up to and
// including `end`; empty for a step that is not positive or would give more
// than `limit` values.
QList<double> rulerTicks(double start, double end, double step, int limit = 10000);
// The label of a tick at world coordinate `value`: what the user reads is
// plan Y up, so the vertical ruler shows the world's y negated.
QString rulerLabel(double value, Qt::Orientation orientation, SceneUnits::Unit unit, int decimals);

// The 20-pixel ruler along the top or the left of a canvas, in the display
// unit. In paperwork mode a left drag pulls a new guide out of it.
class RulerWidget : public QWidget
{
    Q_OBJECT

public:
    RulerWidget(Qt::Orientation orientation, Canvas2DView *view, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return rulerOrientation; }
    bool isDragging() const { return dragging; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::Orientation rulerOrientation;
    QPointer<Canvas2DView> view;
    bool dragging = false;
};

} // namespace VRO
