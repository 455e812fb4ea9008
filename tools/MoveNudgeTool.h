/*
 * Keeps one move gesture in public fields: a state, an anchor, a current point and flags for how
 * the gesture came about. Mouse, key and typed input are all overridden here on top of
 * TransformTool, so each of them can act on that same state. Because the fields are public, a
 * change to their meaning also concerns code that reads them from outside.
 */
#pragma once

#include "tools/TransformTool.h"

#include <QElapsedTimer>
#include <QPoint>

namespace VRO {

// "Move": moves the selection by a drag, by two clicks or by typed X,Y
// distances, in one undo step "Move" (or "Move Copy").
class MoveNudgeTool : public TransformTool
{
    Q_OBJECT

public:
    // Idle is zero and is the state a new tool starts in. The state is kept as a plain int, to
    // which these unscoped enumerators convert without a cast.
    enum GestureState : int { Idle = 0, Pressed = 1, Dragging = 2, Placing = 3 };

    explicit MoveNudgeTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }
    int gizmoMode() const override { return int(GizmoMode::Translate); }
    bool needsMouseTracking() const override { return true; }
    int typedValueMaxFields() const override { return 3; }
    bool typedValueAllowsChar(QChar c) const override;
    QString snapLabel() const override;
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 1000.0; }

    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    bool keyReleaseEvent(QKeyEvent *event, Document *document) override;
    void commitTypedValue(Document *document) override;
    void cancelGesture(Document *document) override;
    QLineF previewLine() const override;
    using TransformTool::previewPath;
    // Declaring this overload alone would hide the other previewPath overloads of the base, so the
    // using line above brings them back into scope.
    QPainterPath previewPath(double zoom) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override;
    void reapplyLiveTransform(Document *document) override;

    // The canvas calls this instead of mousePressEvent after making the
    // pressed, unselected object the selection.
    virtual void beginSelectionSwapPress(QMouseEvent *event, const QPointF &world);
    void cancelOperation(Document *document);
    void applyTypedLive(Document *document);
    bool typedDelta(QPointF &delta) const { return typedAxisDelta(delta); }
    bool resolveMoveDelta(const QPointF &raw, QPointF &delta) const;
    static QString distanceUnitSuffix();

    int gestureState = Idle;
    QPointF anchor{0.0, 0.0};
    QPointF current{0.0, 0.0};
    QPoint pressPixel{0, 0};
    // A QElapsedTimer is invalid until it is started, so elapsed time means nothing before the
    // first start().
    QElapsedTimer pressTimer;
    bool swapPress = false;
    bool typedByKey = false;

private:
    QPointF moveDelta() const;
    void applyDelta(Document *document);
    void begin(Qt::KeyboardModifiers modifiers, Document *document);
    void reset();
};

} // namespace VRO
