/*
 * Holds the state of one rotation in public fields that the event handlers, the typed entry and
 * the preview share. `phase` says which of them count: the pivot from PivotSet on, baseAngle and
 * angle once Rotating.
 */
#pragma once

#include "tools/TransformTool.h"

namespace VRO {

// Turns the selection about a pivot in three clicks (pivot, reference,
// commit), or by a typed angle about the selection's centre. Angles shown
// and typed are counter-clockwise on screen; world angles are clockwise.
class RotateTool : public TransformTool
{
    Q_OBJECT

public:
    // A plain enum, so that its values go into the int `phase` without a cast.
    enum RotatePhase : int { Idle = 0, PivotSet = 1, Rotating = 2 };

    explicit RotateTool(QObject *parent = nullptr);
    ~RotateTool() override;

    int surface() const override { return SurfaceBoth; }
    int gizmoMode() const override { return int(GizmoMode::Rotate); }
    bool needsMouseTracking() const override { return true; }
    QString snapLabel() const override;
    // Values and labels are matched by position, so a change to one list needs the same change in
    // the other.
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 15.0; }

    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    bool keyReleaseEvent(QKeyEvent *event, Document *document) override;
    void deactivate() override;
    void cancelGesture(Document *document) override;
    void commitTypedValue(Document *document) override;
    void reapplyLiveTransform(Document *document) override;
    QPainterPath previewPath(double viewScale) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override;

    bool axisGuidePivot(QPointF *out) const;
    double computeAngleDeg(const QPointF &point) const;
    bool typedAngleDeg(double *angle) const;
    // Typed text comes first, then the pointer; *typed tells the caller to leave snapping off.
    double resolveAngleDeg(const QPointF &point, bool *typed) const;
    void cancelOperation(Document *document);

    int phase = Idle;
    // World position of the first click, or the selection's centre for a typed rotation.
    QPointF pivot;
    QPointF pointerPoint;
    // Radians, unlike `angle`.
    double baseAngle = 0.0;
    // Degrees from baseAngle, in world direction and before snapping.
    double angle = 0.0;
    // True while the rotation owes its start to a key; emptying the text then cancels it.
    bool typedStart = false;

private:
    void applyAngle(double degrees, const QPointF &about, Document *document, bool snap);
};

} // namespace VRO
