/*
 * Declares the vertex and edge editing tool, a TransformTool that takes its reshape state from
 * Reshape::DragState. The gesture value decides how mouse, key and typed input are read, while
 * hover and marked-vertex fields feed the preview and the Delete key.
 */
#pragma once

#include "tools/ReshapeGeometry.h"
#include "tools/TransformTool.h"

#include <QLineF>

namespace VRO {

class SceneObject2D;

// Reshapes every selected 2D object by its vertices and edges: drag,
// slide an edge along its normal, insert, remove, typed displacements.
// It neither moves nor selects objects.
class VertexEditTool : public TransformTool, public Reshape::DragState
{
    Q_OBJECT

public:
    // A gesture goes from Idle to a pressed state, then to the matching drag state once the
    // pointer moves or a value is typed. A click without either returns straight to Idle.
    enum Gesture : int { Idle = 0, VertexPressed, EdgePressed, VertexDrag, EdgeDrag };
    enum HoverKind : int { HoverNone = 0, HoverVertex, HoverEdge };

    explicit VertexEditTool(QObject *parent = nullptr);
    ~VertexEditTool() override;

    bool needsMouseTracking() const override { return true; }
    int typedValueMaxFields() const override { return 3; }
    bool typedValueAllowsChar(QChar c) const override { return isFeetInchesChar(c); }
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override { return distanceSnapValues(); }
    QStringList snapValueLabels() const override { return distanceSnapLabels(); }
    double defaultSnapIncrement() const override { return 1000.0; }

    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    void setSelection(const QList<DocumentObject *> &objects) override;
    void deactivate() override;
    void cancelGesture(Document *document) override { cancelOperation(document); }
    void onObjectRemoved(const UniqueId &id) override;
    void commitTypedValue(Document *document) override;
    QPainterPath previewPath(double viewScale) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override { return readoutPos(pointerPoint); }

    bool hitTestVertex(const QPointF &world, SceneObject2D **object, int *handle, bool *removable = nullptr,
                       QPointF *at = nullptr) const;
    bool hitTestEdge(const QPointF &world, SceneObject2D **object, int *edge, QLineF *local) const;
    bool hitsCurrentTarget(const QPointF &world) const;
    DocumentObject *dragObject() const;
    void cancelOperation(Document *document);
    void resetTransientState();
    // True from the press onward, so a value can be typed before the pointer has moved.
    bool typedWindowOpen() const { return gesture != Idle; }
    void applyTypedLive(Document *document);

    int gesture = Idle;
    int hoverKind = HoverNone;
    // Not owned; onObjectRemoved clears it along with currentVertexObject.
    SceneObject2D *hoverObject = nullptr;
    // Read according to hoverKind: a handle's own index for a vertex, a position in
    // editEdgesLocal() for an edge.
    int hoverIndex = -1;
    // The last pressed vertex, which outlives its gesture so that Delete or Backspace can remove
    // it.
    SceneObject2D *currentVertexObject = nullptr;
    int currentVertexIndex = -1;
    bool currentVertexRemovable = false;
    QPointF pressPoint;
    QPointF pointerPoint;
    // Set when the button is released while a typed value is active; the next left click then
    // commits.
    bool awaitingTypedConfirm = false;

private:
    // Eight screen pixels in world units: 4 at a scale of 2. A scale of zero or less counts as 1,
    // giving 8 and avoiding a division by zero.
    double tolerance() const { return 8.0 / (viewScale > 0.0 ? viewScale : 1.0); }
    void beginDrag(Document *document);
    void drive(const QPointF &displacement, bool typed, bool lockToNormal);
    void finishDrag(Document *document);
};

} // namespace VRO
