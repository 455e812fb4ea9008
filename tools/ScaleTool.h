/*
 * Declares a drag tool whose mouse, key and typed-value handlers share one set of public fields,
 * which describe the gesture from its pivot to the current factor. The preview text is placed by
 * cursor, so that field has to follow the pointer for the readout to move with it.
 */
#pragma once

#include "tools/PushPullTool.h"
#include "tools/TransformTool.h"

namespace VRO {

// Scales the selection uniformly about the centre of its bounds by drag,
// click-click or a typed factor; one "Scale" step per gesture.
class ScaleTool : public TransformTool
{
    Q_OBJECT

public:
    explicit ScaleTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }
    int gizmoMode() const override { return int(GizmoMode::Scale); }
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    bool keyReleaseEvent(QKeyEvent *event, Document *document) override;
    using TransformTool::previewPath;
    // The using line above keeps the base's other previewPath overloads visible; this override
    // alone would hide them.
    QPainterPath previewPath(double viewScale) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override { return readoutPos(cursor); }
    bool needsMouseTracking() const override { return true; }
    // The general cancel hook forwards here, so outside callers and the tool itself leave a
    // gesture by the same path.
    void cancelGesture(Document *document) override { cancelOperation(document); }
    void commitTypedValue(Document *document) override;
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 0.25; }
    void reapplyLiveTransform(Document *document) override;

    // typed is an output: it tells the caller whether the returned factor came from typed entry.
    double resolveFactor(const QPointF &point, bool &typed) const;
    void cancelOperation(Document *document);

    int state = 0;
    QPointF pivot{0.0, 0.0};
    QPointF cursor{0.0, 0.0};
    // Starts at 1.0, not zero, so dividing by it is defined before a gesture sets it.
    double referenceDistance = 1.0;
    double factor = 1.0;
    QPoint pressPos{0, 0};
    bool dragged = false;
    bool awaitingSecondClick = false;
    bool startedByTyping = false;

private:
    void applyFactor(double f, Document *document, bool snap);
    void updateFromCursor(Document *document);
    void finish(Document *document);
    void endGesture();
};

} // namespace VRO
