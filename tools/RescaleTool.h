#pragma once

#include "tools/TransformTool.h"

#include <QPointF>

namespace VRO {

class DimensionObject;

// Rescales the drawing to a picked reference distance; no snap increments.
class RescaleTool : public TransformTool
{
    Q_OBJECT

public:
    enum class Scope : int { Selection = 0, WholeDocument = 1 };

    explicit RescaleTool(QObject *parent = nullptr);

    // Scales the targets (Selection, set with setSelection) or the design
    // space's top-level objects about `centre`, as one undo step. A factor
    // that is 1, not above 0 or not finite changes nothing; texts keep their
    // size and dimensions their text and arrows unless scaleTextSizes.
    void applyRescale(double factor, Scope scope, bool scaleTextSizes, Document *document, const QPointF &centre);
    static void rescaleDimension(DimensionObject *dimension, double factor, double centreX, double centreY,
                                 bool scaleTextSizes);

    // The distance between the two picked points once both are placed, else 0.
    double referenceDistance() const;
    void resetPick();

    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QPainterPath previewPath(double viewScale) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override;

    bool needsMouseTracking() const override { return true; }
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override { return {}; }
    QStringList snapValueLabels() const override { return {}; }
    double defaultSnapIncrement() const override { return 0.0; }

    // 0 idle, 1 first point placed, 2 both placed.
    int pickState = 0;
    QPointF firstPoint;
    QPointF secondPoint;
    QPointF hoverPoint;
    bool hasHover = false;

signals:
    void referenceDistancePicked(double oldDistanceSu);

private:
    QPointF pickEnd() const;
};

} // namespace VRO
