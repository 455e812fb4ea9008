/*
 * Moves the targets by dragging, by two clicks or by typed distances. A press enters Pressed;
 * enough travel or time turns it into Dragging, committed on release, while an earlier release
 * turns it into Placing, committed by the next press. Typing while Idle goes straight to Placing.
 * The offset runs from anchor to current, or comes from the typed text, and is applied to the
 * captured snapshots, so successive updates replace each other. The flag transforming tells
 * whether a transform is open that must be committed or cancelled.
 */
#include "tools/MoveNudgeTool.h"

#include "scene/data/document/SceneUnits.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>

namespace VRO {

namespace {

// Measured in screen pixels, so the drag threshold does not depend on the zoom.
constexpr int kDragPixels = 6;
constexpr qint64 kDragMs = 199;


} // namespace

MoveNudgeTool::MoveNudgeTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Move"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/MoveNudge.svg"));
    buildTooltip();
}

bool MoveNudgeTool::typedValueAllowsChar(QChar c) const
{
    return isFeetInchesChar(c);
}

QString MoveNudgeTool::snapLabel() const
{
    return QStringLiteral("Snapping");
}

QList<double> MoveNudgeTool::snapValueList() const
{
    return distanceSnapValues();
}

QStringList MoveNudgeTool::snapValueLabels() const
{
    return distanceSnapLabels();
}

QPointF MoveNudgeTool::moveDelta() const
{
    QPointF delta;
    resolveMoveDelta(current - anchor, delta);
    return delta;
}

bool MoveNudgeTool::resolveMoveDelta(const QPointF &raw, QPointF &delta) const
{
    // Typed text outranks the cursor. While it does not yet yield a distance the offset is zero,
    // so the objects rest at their start instead of following the mouse.
    if (typedEntryActive()) {
        if (!typedAxisDelta(delta))
            delta = QPointF(0.0, 0.0);
        return true;
    }
    delta = QPointF(snapLinear(raw.x()), snapLinear(raw.y()));
    return true;
}

QString MoveNudgeTool::distanceUnitSuffix()
{
    return SceneUnits::unitSuffix(SceneUnits::instance()->unit());
}

void MoveNudgeTool::applyDelta(Document *doc)
{
    applyMoveFromCapture(snapshots, moveDelta(), doc, false);
}

void MoveNudgeTool::begin(Qt::KeyboardModifiers modifiers, Document *doc)
{
    // Adds the modifiers held at the press, so one released before the drag threshold still
    // counts.
    beginTransform(QStringLiteral("Move"), modifiers | pressModifiers, doc);
}

void MoveNudgeTool::reset()
{
    // Ends the gesture but leaves the transform alone; callers cancel or commit that first.
    gestureState = Idle;
    swapPress = false;
    typedByKey = false;
    clearTypedValue();
    emit previewChanged();
}

void MoveNudgeTool::cancelOperation(Document *doc)
{
    cancelTransform(doc);
    reset();
}

void MoveNudgeTool::cancelGesture(Document *doc)
{
    cancelOperation(doc);
}

void MoveNudgeTool::deactivate()
{
    // No document is passed in here, so the stored one is used. An unfinished move is undone
    // before the gesture state is dropped.
    cancelTransform(document);
    gestureState = Idle;
    swapPress = false;
    typedByKey = false;
    clearTypedValue();
    liveModifiers = {};
    TransformTool::deactivate();
}

bool MoveNudgeTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    updateLiveModifiers(event->modifiers());
    typedByKey = false;
    if (event->button() == Qt::RightButton) {
        cancelTransform(doc);
        reset();
        return true;
    }
    if (event->button() != Qt::LeftButton || targets.isEmpty())
        return false;
    if (gestureState == Placing) {
        current = world;
        // Read before clearTypedValue below, so a typed distance decides where this click places
        // the objects.
        const QPointF delta = moveDelta();
        if (!transforming)
            begin(event->modifiers(), doc);
        applyMoveFromCapture(snapshots, delta, doc, false);
        commitTransform(doc);
        gestureState = Idle;
    } else {
        anchor = world;
        current = world;
        pressPixel = event->position().toPoint();
        pressTimer.restart();
        swapPress = false;
        gestureState = Pressed;
        pressModifiers = event->modifiers();
    }
    clearTypedValue();
    emit previewChanged();
    return true;
}

// Starts a press like mousePressEvent does, but marks it with swapPress: a plain click then ends
// in Idle instead of going on to Placing. Dragging works the same. The event may be null.
void MoveNudgeTool::beginSelectionSwapPress(QMouseEvent *event, const QPointF &world)
{
    anchor = world;
    current = world;
    pressPixel = event ? event->position().toPoint() : QPoint();
    pressTimer.restart();
    swapPress = true;
    gestureState = Pressed;
    pressModifiers = event ? event->modifiers() : Qt::KeyboardModifiers();
    emit previewChanged();
}

bool MoveNudgeTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    current = world;
    updateLiveModifiers(event->modifiers());
    syncDuplicateDuringDrag(event->modifiers(), doc);
    if (gestureState == Placing) {
        // After a plain first click no transform is open, so the objects stay put and only the
        // preview follows. Once typing has opened one, they move live.
        if (transforming)
            applyDelta(doc);
        emit previewChanged();
        return true;
    }
    if (gestureState == Pressed) {
        const QPoint offset = event->position().toPoint() - pressPixel;
        const double travel = std::hypot(double(offset.x()), double(offset.y()));
        // Stays a click while travel is at most 6 pixels and the press is no older than 199 ms. An
        // offset of (3, 4) is 5 pixels: ignored after 50 ms, a drag after 250 ms.
        if (travel <= kDragPixels && !(pressTimer.isValid() && pressTimer.elapsed() > kDragMs))
            return true;
        // Falls through to the block below, so the move that crosses the threshold already shifts
        // the objects.
        gestureState = Dragging;
    }
    if (gestureState == Dragging) {
        if (!transforming)
            begin(event->modifiers(), doc);
        // beginTransform may not have opened a transform; without one there are no snapshots to
        // apply.
        if (!transforming) {
            emit previewChanged();
            return true;
        }
        applyDelta(doc);
        emit previewChanged();
        return true;
    }
    return false;
}

bool MoveNudgeTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    updateLiveModifiers(event->modifiers());
    syncDuplicateDuringDrag(event->modifiers(), doc);
    if (event->button() != Qt::LeftButton)
        return false;
    if (gestureState == Dragging) {
        // Letting go in the middle of typing keeps the move open, so the entry can be completed
        // and a later click commits it.
        if (typedEntryActive()) {
            gestureState = Placing;
            current = world;
            emit previewChanged();
            return true;
        }
        if (transforming) {
            current = world;
            applyDelta(doc);
            commitTransform(doc);
        }
        gestureState = Idle;
        swapPress = false;
        clearTypedValue();
        emit previewChanged();
        return true;
    }
    if (gestureState == Pressed) {
        // A swap press without a drag was only a selection click, so no placement follows.
        if (swapPress) {
            gestureState = Idle;
            swapPress = false;
        } else {
            gestureState = Placing;
        }
        emit previewChanged();
        return true;
    }
    return false;
}

bool MoveNudgeTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (targets.isEmpty())
        return false;
    if (handleDuplicateToggleKey(event, doc))
        return true;
    updateLiveModifiers(event->modifiers());
    if (event->key() == Qt::Key_Escape) {
        if (gestureState == Idle)
            return false;
        cancelOperation(doc);
        return true;
    }
    if (gestureState == Idle) {
        if (!isTypedEntryStartKey(event))
            return false;
        // Without a press there is no grab point. The selection centre serves as both ends, so the
        // offset starts at zero.
        anchor = selectionCenter();
        current = anchor;
        gestureState = Placing;
        typedByKey = true;
    } else if (gestureState == Pressed) {
        // Not yet known to be a click or a drag, so typing has to wait.
        return false;
    }
    if (!handleTypedValueKey(event, doc))
        return false;
    // Emptying the entry cancels a move that typing had started; one started with the mouse goes
    // on and follows the cursor again.
    if (!typedByKey || typedEntryActive()) {
        applyTypedLive(doc);
    } else {
        cancelOperation(doc);
    }
    return true;
}

bool MoveNudgeTool::keyReleaseEvent(QKeyEvent *event, Document *)
{
    const bool toggled = handleDuplicateModeKeyRelease(event);
    if (!toggled && event)
        updateLiveModifiers(event->modifiers());
    return toggled;
}

void MoveNudgeTool::applyTypedLive(Document *doc)
{
    if (gestureState != Dragging && gestureState != Placing)
        return;
    // The transform opens with the first typed field, so the objects start to move as soon as
    // there is a value.
    if (!transforming && typedFieldCount() >= 1)
        begin(liveModifiers, doc);
    if (!transforming) {
        emit previewChanged();
        return;
    }
    applyDelta(doc);
    emit previewChanged();
}

void MoveNudgeTool::commitTypedValue(Document *doc)
{
    if (!doc || (gestureState != Dragging && gestureState != Placing)) {
        clearTypedValue();
        return;
    }
    QPointF delta;
    // Text without a usable distance commits nothing while no transform is open: a move begun by
    // key returns to Idle, one begun by mouse stays open. With a transform open, moveDelta
    // supplies the offset instead.
    if (!typedAxisDelta(delta)) {
        if (!transforming) {
            if (typedByKey) {
                gestureState = Idle;
                typedByKey = false;
            }
            clearTypedValue();
            return;
        }
        delta = moveDelta();
    }
    if (!transforming)
        begin(liveModifiers, doc);
    // Without an open transform there is nothing to apply or commit, so the gesture and its text
    // are kept.
    if (!transforming)
        return;
    applyMoveFromCapture(snapshots, delta, doc, false);
    commitTransform(doc);
    reset();
}

void MoveNudgeTool::reapplyLiveTransform(Document *doc)
{
    if (transforming)
        applyDelta(doc);
}

QLineF MoveNudgeTool::previewLine() const
{
    return gestureState == Placing ? QLineF(anchor, current) : QLineF();
}

QString MoveNudgeTool::previewText() const
{
    if (gestureState != Dragging && gestureState != Placing)
        return {};
    if (typedEntryActive())
        return typedAxisEchoText();
    // Snapped per axis just as in resolveMoveDelta, so the text shows the distance actually
    // applied.
    return moveReadout(snapLinear(current.x() - anchor.x()), snapLinear(current.y() - anchor.y()));
}

QPointF MoveNudgeTool::previewTextPos() const
{
    return readoutPos(current);
}

QPainterPath MoveNudgeTool::previewPath(double zoom) const
{
    QPainterPath path;
    if (gestureState != Dragging && gestureState != Placing)
        return path;
    QPointF delta;
    // Only a typed distance gets this line and circle; a cursor move in Placing is shown by
    // previewLine.
    if (!typedAxisDelta(delta))
        return path;
    const QPointF target = anchor + delta;
    path.moveTo(anchor);
    path.lineTo(target);
    // Five pixels at any zoom: at 0.5 the radius is 10 units. A zoom of zero or less falls back to
    // 50.
    const double radius = zoom > 0.0 ? 5.0 / zoom : 50.0;
    path.addEllipse(target, radius, radius);
    return path;
}

} // namespace VRO
