/*
 * Lets the user drag vertices, slide edges, insert vertices by double-click and remove them by key
 * on the selected 2D shapes. A press picks a handle or edge and records the start; the first move
 * or typed value turns that press into a drag and opens a transform, which release, a confirming
 * click or commitTypedValue commits. Both mouse and typed input go through drive, which works from
 * the total displacement since the press. Cancelling, a change of selection and object removal all
 * have to end the gesture and drop stored object pointers, since hover, marked vertex and reshape
 * state refer to live shapes.
 */
#include "tools/VertexEditTool.h"

#include "scene/data/drawing/SceneObject2D.h"
#include "tools/ReshapeGeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace VRO {

namespace {

// Screen distance; drive divides it by viewScale, so at a scale of 2 it becomes 5 world units.
constexpr double kEdgeSlidePx = 10.0;

} // namespace

VertexEditTool::VertexEditTool(QObject *parent)
    : TransformTool(parent)
{
    // Edits change shapes, not placements: nothing is ever lifted.
    liftBlocked = true;
    setText(QStringLiteral("Vertex Edit"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/VertexEdit.svg"));
    buildTooltip();
}

VertexEditTool::~VertexEditTool() = default;

// Finds the handle nearest to a world point across all targets, ignoring those that are not 2D
// objects. The outputs are written only on a hit, and *handle receives the handle's own index, not
// its position in the list.
bool VertexEditTool::hitTestVertex(const QPointF &world, SceneObject2D **object, int *handle, bool *removable,
                                   QPointF *at) const
{
    double best = tolerance();
    bool hit = false;
    for (SceneObject *target : targets) {
        auto *shape = qobject_cast<SceneObject2D *>(target);
        if (!shape)
            continue;
        for (const SceneObject2D::EditHandle &h : shape->editHandles()) {
            const QPointF p = shape->localToWorld(h.position);
            const double d = std::hypot(world.x() - p.x(), world.y() - p.y());
            // The limit shrinks with each hit, so the nearest handle wins: with a tolerance of 8,
            // a handle 5 units away is taken, then replaced by one at 3. On an exact tie the later
            // one wins.
            if (d <= best) {
                best = d;
                hit = true;
                *object = shape;
                *handle = h.index;
                if (removable)
                    *removable = h.removable;
                if (at)
                    *at = p;
            }
        }
    }
    return hit;
}

// Works like hitTestVertex, but *edge is the position in editEdgesLocal() and *local is that edge
// in object coordinates.
bool VertexEditTool::hitTestEdge(const QPointF &world, SceneObject2D **object, int *edge, QLineF *local) const
{
    double best = tolerance();
    bool hit = false;
    for (SceneObject *target : targets) {
        auto *shape = qobject_cast<SceneObject2D *>(target);
        if (!shape)
            continue;
        const QList<QLineF> edges = shape->editEdgesLocal();
        for (int i = 0; i < edges.size(); ++i) {
            // Both ends are mapped to world space before measuring, because the tolerance is a
            // world distance.
            const QLineF w(shape->localToWorld(edges[i].p1()), shape->localToWorld(edges[i].p2()));
            const double d = Reshape::segmentDistance(world, w);
            if (d <= best) {
                best = d;
                hit = true;
                *object = shape;
                *edge = i;
                *local = edges[i];
            }
        }
    }
    return hit;
}

bool VertexEditTool::hitsCurrentTarget(const QPointF &world) const
{
    SceneObject2D *object = nullptr;
    int index = -1;
    QLineF local;
    return hitTestVertex(world, &object, &index) || hitTestEdge(world, &object, &index, &local);
}

// Null while idle; from the press onward it is the object being reshaped, even before a transform
// has been opened.
DocumentObject *VertexEditTool::dragObject() const
{
    return gesture != Idle ? reshapeObject : nullptr;
}

// Leaves gesture and awaitingTypedConfirm untouched, so a caller that aborts a gesture must reset
// those itself.
void VertexEditTool::resetTransientState()
{
    hoverKind = HoverNone;
    hoverObject = nullptr;
    hoverIndex = -1;
    currentVertexObject = nullptr;
    currentVertexIndex = -1;
    currentVertexRemovable = false;
    releaseReshape();
}

// Works from a mere press as well as from an open drag. The marked vertex survives, so a later
// Delete can still act on it.
void VertexEditTool::cancelOperation(Document *doc)
{
    cancelTransform(doc);
    gesture = Idle;
    releaseReshape();
    awaitingTypedConfirm = false;
    clearTypedValue();
    emit previewChanged();
}

// Called on every move and every typed change, yet opens at most one transform per gesture: once
// the state is VertexDrag or EdgeDrag neither branch matches. A press that never gets here leaves
// no edit behind.
void VertexEditTool::beginDrag(Document *doc)
{
    if (gesture == VertexPressed) {
        beginTransform(QStringLiteral("Edit Vertex"), {}, doc);
        gesture = VertexDrag;
    } else if (gesture == EdgePressed) {
        beginTransform(QStringLiteral("Offset Edge"), {}, doc);
        gesture = EdgeDrag;
    }
}

// Takes the whole displacement from the press point, not a step since the last call, so snapping
// errors do not build up. Typed values for a vertex are applied exactly, without snapping. It does
// nothing unless beginDrag really got a transform open.
void VertexEditTool::drive(const QPointF &d, bool typed, bool lockToNormal)
{
    if (!transforming || !reshapeObject)
        return;
    const auto snap = [this](double v) { return snapLinear(v); };
    if (gesture == VertexDrag) {
        moveReshapeVertex(vertexStart + (typed ? d : QPointF(snap(d.x()), snap(d.y()))));
    } else if (gesture == EdgeDrag) {
        // Only pointer moves lock to the normal; typed values and calls from applyTypedLive pass
        // true here. The snap function is handed over so that the slide can round its own result.
        slideReshapeEdge(d, typed || !lockToNormal, kEdgeSlidePx / viewScale, snap);
    }
    emit previewChanged();
}

void VertexEditTool::finishDrag(Document *doc)
{
    // Normalizing has to happen while the transform is still open, so that its changes belong to
    // the same committed edit.
    if (transforming && reshapeObject)
        reshapeObject->normalizeAfterEdit();
    commitTransform(doc);
    gesture = Idle;
    releaseReshape();
}

// Reapplies the gesture after the typed text changed. beginDrag comes first so that typing
// straight after a press, without moving the mouse, also starts the edit. If the text gives no
// displacement, the pointer's is used: a press at (100, 0) and pointer at (150, 40) give (50, 40).
void VertexEditTool::applyTypedLive(Document *doc)
{
    if (gesture == Idle)
        return;
    beginDrag(doc);
    QPointF typed;
    const bool isTyped = typedEntryActive() && typedAxisDelta(typed);
    drive(isTyped ? typed : pointerPoint - pressPoint, isTyped, false);
    emit previewChanged();
}

bool VertexEditTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (event->button() == Qt::RightButton) {
        if (gesture == Idle)
            return false;
        cancelOperation(doc);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // With a typed edit left open by the release, the next left click only confirms it and does
    // not start another gesture, whatever lies under the pointer.
    if (awaitingTypedConfirm) {
        commitTypedValue(doc);
        return true;
    }
    if (targets.isEmpty())
        return false;
    SceneObject2D *object = nullptr;
    int index = -1;
    bool removable = false;
    QPointF at;
    QLineF local;
    // Vertices are tested before edges, so a point within reach of both starts a vertex gesture.
    if (hitTestVertex(world, &object, &index, &removable, &at)) {
        awaitingTypedConfirm = false;
        clearTypedValue();
        gesture = VertexPressed;
        pressPoint = pointerPoint = world;
        reshapeObject = object;
        reshapeIndex = index;
        // This is the handle's world position, not the click. With a handle at (100, 0) pressed at
        // (103, 0), the vertex does not jump by 3 units when the drag starts.
        vertexStart = at;
        currentVertexObject = object;
        currentVertexIndex = index;
        currentVertexRemovable = removable;
        emit previewChanged();
        return true;
    }
    if (hitTestEdge(world, &object, &index, &local)) {
        awaitingTypedConfirm = false;
        clearTypedValue();
        gesture = EdgePressed;
        pressPoint = pointerPoint = world;
        pressReshapeEdge(object, index, local,
                         QLineF(object->localToWorld(local.p1()), object->localToWorld(local.p2())));
        emit previewChanged();
        return true;
    }
    // A click on empty space unmarks the vertex but is still reported as unhandled.
    if (currentVertexObject) {
        currentVertexObject = nullptr;
        currentVertexIndex = -1;
        currentVertexRemovable = false;
        emit previewChanged();
    }
    return false;
}

bool VertexEditTool::mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *doc)
{
    pointerPoint = world;
    if (gesture == Idle) {
        SceneObject2D *object = nullptr;
        int index = -1;
        QLineF local;
        int kind = HoverNone;
        if (hitTestVertex(world, &object, &index))
            kind = HoverVertex;
        else if (hitTestEdge(world, &object, &index, &local))
            kind = HoverEdge;
        else
            object = nullptr, index = -1;
        // Repaint requests are sent only when the hovered item changes, not on each mouse move.
        if (kind != hoverKind || object != hoverObject || index != hoverIndex) {
            hoverKind = kind;
            hoverObject = object;
            hoverIndex = index;
            emit previewChanged();
        }
        return false;
    }
    beginDrag(doc);
    QPointF typed;
    const bool isTyped = typedEntryActive() && typedAxisDelta(typed);
    drive(isTyped ? typed : world - pressPoint, isTyped, true);
    return true;
}

bool VertexEditTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &, Document *doc)
{
    // Only moves update the pointer: a typed edit left open by the release
    // keeps its readout where the pointer last moved.
    if (event->button() != Qt::LeftButton || gesture == Idle)
        return false;
    // A typed edit stays open after the button is released, until a click or commitTypedValue
    // confirms it or it is cancelled.
    if (typedEntryActive()) {
        if (gesture == VertexPressed || gesture == EdgePressed)
            applyTypedLive(doc);
        awaitingTypedConfirm = true;
    } else if (gesture == VertexPressed || gesture == EdgePressed) {
        gesture = Idle;
        reshapeObject = nullptr;
        reshapeIndex = -1;
    } else {
        finishDrag(doc);
    }
    emit previewChanged();
    return true;
}

// Inserts a vertex on the edge under the pointer. A double-click on an existing vertex is consumed
// without adding a second one there.
bool VertexEditTool::mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (event->button() != Qt::LeftButton || targets.isEmpty())
        return false;
    SceneObject2D *object = nullptr;
    int index = -1;
    QLineF local;
    if (hitTestVertex(world, &object, &index))
        return true;
    if (!hitTestEdge(world, &object, &index, &local))
        return false;
    beginTransform(QStringLiteral("Insert Vertex"), {}, doc);
    if (transforming) {
        // The insertion takes object coordinates, and a refusal rolls the transform back instead
        // of committing an empty edit.
        if (object->insertEditVertex(index, object->worldToLocal(world)))
            commitTransform(doc);
        else
            cancelTransform(doc);
    }
    // The stored indices were taken before the insertion and may no longer name the same handles
    // or edges.
    resetTransientState();
    emit previewChanged();
    return true;
}

bool VertexEditTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    // Escape works in stages: it first cancels a running gesture, then unmarks the vertex, and
    // with neither present is left for others to handle.
    if (event->key() == Qt::Key_Escape) {
        if (gesture != Idle) {
            cancelOperation(doc);
            return true;
        }
        if (!currentVertexObject)
            return false;
        currentVertexObject = nullptr;
        currentVertexIndex = -1;
        currentVertexRemovable = false;
        emit previewChanged();
        return true;
    }
    // During a gesture all other keys go to the typed value, so Backspace edits the text there and
    // cannot remove the marked vertex.
    if (gesture != Idle) {
        if (!handleTypedValueKey(event, doc))
            return false;
        applyTypedLive(doc);
        return true;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentVertexObject) {
        // For a vertex that may not be removed, no transform is opened, but the key is still
        // consumed and the mark cleared.
        if (currentVertexRemovable) {
            beginTransform(QStringLiteral("Remove Vertex"), {}, doc);
            if (transforming) {
                if (currentVertexObject->removeEditVertex(currentVertexIndex))
                    commitTransform(doc);
                else
                    cancelTransform(doc);
            }
        }
        resetTransientState();
        emit previewChanged();
        return true;
    }
    return false;
}

// Applies the text one last time before finishing the drag; the text is cleared only afterwards
// because applyTypedLive reads it. Without a document only the text is cleared and the gesture
// stays as it is.
void VertexEditTool::commitTypedValue(Document *doc)
{
    if (!doc) {
        clearTypedValue();
        return;
    }
    if (gesture != Idle) {
        applyTypedLive(doc);
        if ((gesture == VertexDrag || gesture == EdgeDrag) && transforming)
            finishDrag(doc);
    }
    awaitingTypedConfirm = false;
    clearTypedValue();
    emit previewChanged();
}

void VertexEditTool::setSelection(const QList<DocumentObject *> &objects)
{
    TransformTool::setSelection(objects);
    // The base class must run first, since targetSet is consulted here. If the reshaped object is
    // still selected the gesture carries on and only the hover is dropped; otherwise the edit is
    // cancelled.
    if (gesture != Idle && reshapeObject && targetSet.contains(reshapeObject)) {
        hoverKind = HoverNone;
        hoverObject = nullptr;
        hoverIndex = -1;
        emit previewChanged();
        return;
    }
    if (transforming)
        cancelTransform(document);
    gesture = Idle;
    awaitingTypedConfirm = false;
    resetTransientState();
    emit previewChanged();
}

void VertexEditTool::deactivate()
{
    cancelTransform(document);
    awaitingTypedConfirm = false;
    gesture = Idle;
    clearTypedValue();
    resetTransientState();
    TransformTool::deactivate();
}

void VertexEditTool::onObjectRemoved(const UniqueId &id)
{
    TransformTool::onObjectRemoved(id);
    // Removal of any object ends the gesture, whatever the id, and the reset below drops the raw
    // pointers to shapes. gestureDocument serves when no current document is set.
    if (gesture != Idle)
        cancelOperation(document ? document : gestureDocument);
    resetTransientState();
    emit previewChanged();
}

QString VertexEditTool::previewText() const
{
    if (gesture == Idle)
        return QString();
    if (typedEntryActive())
        return typedAxisEchoText();
    if (gesture == VertexDrag) {
        const QPointF d = pointerPoint - pressPoint;
        // Uses the same snapping as drive, so the readout matches the distance the vertex was
        // moved.
        return moveReadout(snapLinear(d.x()), snapLinear(d.y()));
    }
    if (gesture == EdgeDrag)
        return moveReadout(edgeOffset.x(), edgeOffset.y());
    return QString();
}

// Builds the overlay in world coordinates: squares on handles, diamonds on edge centres and a ring
// around the marked vertex.
QPainterPath VertexEditTool::previewPath(double scale) const
{
    QPainterPath path;
    if (targets.isEmpty() || scale <= 0.0)
        return path;
    // One screen pixel in world units, which keeps markers the same size at any zoom. At a scale
    // of 2 it is 0.5, so a hovered square gets size 3.
    const double px = 1.0 / scale;
    for (SceneObject *target : targets) {
        auto *shape = qobject_cast<SceneObject2D *>(target);
        if (!shape)
            continue;
        for (const SceneObject2D::EditHandle &h : shape->editHandles()) {
            const QPointF at = shape->localToWorld(h.position);
            // Vertex hover compares the handle's own index, while edge hover below compares the
            // list position, matching what the two hit tests return.
            const bool hovered = hoverKind == HoverVertex && hoverObject == shape && hoverIndex == h.index;
            Reshape::addSquare(path, at, (hovered ? 6 : 4) * px);
            if (currentVertexObject == shape && currentVertexIndex == h.index)
                path.addEllipse(at, 7 * px, 7 * px);
        }
        const QList<QLineF> edges = shape->editEdgesLocal();
        for (int i = 0; i < edges.size(); ++i) {
            const QLineF w(shape->localToWorld(edges[i].p1()), shape->localToWorld(edges[i].p2()));
            const bool hovered = hoverKind == HoverEdge && hoverObject == shape && hoverIndex == i;
            Reshape::addDiamond(path, w.center(), (hovered ? 5 : 3.5) * px);
            if (hovered) {
                path.moveTo(w.p1());
                path.lineTo(w.p2());
            }
        }
    }
    if (gesture == EdgeDrag)
        Reshape::addEdgeGuide(path, edgeWorld, edgeOffset, 10000 * px);
    return path;
}

} // namespace VRO
