/*
 * Handles presses, drags, clicks and keys on the current selection: it moves it, reshapes vertices
 * and edges, and drags dimension text, soft goods ends, rig points and leader handles. A press
 * hit-tests the handles and records a pressed state; the first move opens a transform or
 * transaction and turns that state into a drag, and release commits it. The gesture and moveState
 * fields say what is running, while typed values can drive moves and reshapes in place of the
 * pointer. Cancelling, deselecting or removing objects goes through shared cleanup that closes
 * whatever is open before the state is cleared.
 */
#include "tools/SelectTool.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "tools/EventPixel.h"
#include "tools/ReshapeGeometry.h"
#include "tools/RigDrop.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace VRO {

using Reshape::addDiamond;
using Reshape::addSquare;
using Reshape::segmentDistance;

namespace {

// These limits are screen pixels. The first and third are divided by the view scale before they
// meet world coordinates, while kDragPixels is compared with event pixels directly, so a drag
// needs the same hand movement at any zoom.
constexpr double kTolerancePx = 8.0;
constexpr int kDragPixels = 6;
constexpr double kEdgeSlidePx = 10.0;


double dist(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Marks a scope in which object removals come from the tool itself, so onObjectRemoved doesn't
// drop the gesture. It counts rather than sets a flag because scopes nest: abandonAll raises the
// depth to 1, cancelSoftGoods inside it to 2, and leaving the inner one must still leave the guard
// up. The destructor lowers the count on early returns too.
struct OwnCall
{
    explicit OwnCall(int &depth)
        : depth(depth)
    {
        ++depth;
    }
    ~OwnCall() { --depth; }
    int &depth;
};

} // namespace

SelectTool::SelectTool(QObject *parent)
    : TransformTool(parent)
{
    using T = InputTrigger;
    snapEnabled = false;
    // The press, release and double-click handlers all test this one action. The Reshape and
    // Insert vertex entries below serve the hints instead; what a press or double-click does is
    // decided by the hit tests.
    selectInputs.add(SelectAction, tr("Select"), {InputChord::mouseAny(Qt::LeftButton, T::Click)});
    selectInputs.add(CancelSelectAction, tr("Cancel"),
                     {InputChord::mouseAny(Qt::RightButton, T::Press), InputChord::keyAny(Qt::Key_Escape)});
    selectInputs.add(RemoveVertexAction, tr("Remove vertex"),
                     {InputChord::keyAny(Qt::Key_Delete), InputChord::keyAny(Qt::Key_Backspace)});
    selectInputs.add(ReshapeAction, tr("Reshape"), {InputChord::mouse(Qt::LeftButton, T::Drag)});
    selectInputs.add(InsertVertexAction, tr("Insert vertex"), {InputChord::mouse(Qt::LeftButton, T::DoubleClick)});
    setText(QStringLiteral("Select"));
    setIconPath(QStringLiteral(":/icons/tools/design/Select.svg"));
    buildTooltip();
}

SelectTool::~SelectTool() = default;

bool SelectTool::typedValueAllowsChar(QChar c) const
{
    return isFeetInchesChar(c);
}

QString SelectTool::snapLabel() const
{
    return QStringLiteral("Snapping");
}

QList<double> SelectTool::snapValueList() const
{
    return distanceSnapValues();
}

QStringList SelectTool::snapValueLabels() const
{
    return distanceSnapLabels();
}

// Converts the pick radius to world units, so handles are equally easy to hit at any zoom. At a
// scale of 2 the 8 pixels become 4 units, at 0.5 they become 16. A zero or negative scale counts
// as 1, which avoids dividing by zero.
double SelectTool::tolerance() const
{
    return kTolerancePx / (viewScale > 0.0 ? viewScale : 1.0);
}

// Vertex and edge editing apply to exactly one selected 2D shape. With several targets, none, or
// another kind of object this gives null, and the vertex and edge hit tests then find nothing.
SceneObject2D *SelectTool::singleShape() const
{
    return targets.size() == 1 ? qobject_cast<SceneObject2D *>(targets.first()) : nullptr;
}

std::optional<SelectTool::VertexHit> SelectTool::hitTestVertex(const QPointF &world) const
{
    // Handles are stored in the shape's own frame, so each is mapped to the plan before its
    // distance to the pointer is measured. The hit carries the number of handles too, from which
    // pressVertex recognises a shape with two ends.
    SceneObject2D *shape = singleShape();
    if (!shape)
        return std::nullopt;
    std::optional<VertexHit> best;
    // Starting at the tolerance lets one comparison do both jobs: reject what is too far and keep
    // the nearest. A handle exactly at the limit still counts.
    double bestDistance = tolerance();
    const QList<SceneObject2D::EditHandle> handles = shape->editHandles();
    for (const SceneObject2D::EditHandle &h : handles) {
        const QPointF at = shape->localToWorldPlan(h.position);
        const double d = dist(world, at);
        // Of equally near handles the later one wins.
        if (d <= bestDistance) {
            bestDistance = d;
            best = VertexHit{shape, h.index, at, h.removable, int(handles.size())};
        }
    }
    return best;
}

// Looks through the whole selection, not just a single shape. Above kMaxHandleTargets it gives up,
// as previewPath does, so handles that aren't drawn can't be grabbed either.
DimensionObject *SelectTool::hitTestTextHandle(const QPointF &world) const
{
    if (targets.size() > kMaxHandleTargets)
        return nullptr;
    DimensionObject *best = nullptr;
    double bestDistance = tolerance();
    for (SceneObject *target : targets) {
        auto *dimension = qobject_cast<DimensionObject *>(target);
        if (!dimension)
            continue;
        const double d = dist(world, dimension->textHandleWorld());
        if (d <= bestDistance) {
            bestDistance = d;
            best = dimension;
        }
    }
    return best;
}

// Finds the nearest run end among the selected soft goods. The end's position in the list is kept
// as its index, and driveSoftGoods later uses the same number as the connection point index, so
// the two numberings must agree.
std::optional<SelectTool::SoftGoodsHit> SelectTool::hitTestSoftGoodsHandle(const QPointF &world) const
{
    if (targets.size() > kMaxHandleTargets)
        return std::nullopt;
    std::optional<SoftGoodsHit> best;
    double bestDistance = tolerance();
    for (SceneObject *target : targets) {
        auto *run = qobject_cast<SoftGoodsObject *>(target);
        if (!run)
            continue;
        const QList<QPointF> ends = run->planEndpointsWorld();
        for (int i = 0; i < ends.size(); ++i) {
            const double d = dist(world, ends[i]);
            if (d <= bestDistance) {
                bestDistance = d;
                best = SoftGoodsHit{run, i};
            }
        }
    }
    return best;
}

// Soft goods are skipped because their ends have their own hit test and their own resize gesture.
// Distance is measured in plan only, so two points above one another are equally near and the
// later one wins.
std::optional<SelectTool::RigPointHit> SelectTool::hitTestRigPoint(const QPointF &world) const
{
    if (targets.size() > kMaxHandleTargets)
        return std::nullopt;
    std::optional<RigPointHit> best;
    double bestDistance = tolerance();
    for (SceneObject *target : targets) {
        const RigConnectable *rigged = asRigConnectable(target);
        if (!rigged || qobject_cast<SoftGoodsObject *>(target))
            continue;
        const std::vector<RigConnectionPoint> points = rigged->rigConnectionPoints();
        for (const RigConnectionPoint &p : points) {
            const double d = dist(world, QPointF(p.position.x, p.position.y));
            if (d <= bestDistance) {
                bestDistance = d;
                best = RigPointHit{target, p, int(points.size())};
            }
        }
    }
    return best;
}

std::optional<SelectTool::LeaderHit> SelectTool::hitTestLeaderHandle(const QPointF &world) const
{
    if (targets.size() > kMaxHandleTargets)
        return std::nullopt;
    std::optional<LeaderHit> best;
    double bestDistance = tolerance();
    for (SceneObject *target : targets) {
        LeaderHost *host = asLeaderHost(target);
        if (!host || !host->leaderActive())
            continue;
        // Leader positions come from the cache, not from the object. A leader with no cached
        // geometry, or one marked hidden, therefore offers no handles.
        const std::optional<LeaderGeometry> geometry = LeaderGeometryCache::lookup(target->id());
        if (!geometry || geometry->hidden)
            continue;
        // The order fixes the handle numbers used everywhere else: 0 is the object end, 1 is the
        // bend. On a tie the bend wins, because it is tested later and the comparison accepts
        // equal distances.
        const QPointF handles[2] = {geometry->objectHandle, geometry->bendHandle};
        for (int h = 0; h < 2; ++h) {
            const double d = dist(world, handles[h]);
            if (d <= bestDistance) {
                bestDistance = d;
                best = LeaderHit{target, h};
            }
        }
    }
    return best;
}

std::optional<SelectTool::EdgeHit> SelectTool::hitTestEdge(const QPointF &world) const
{
    SceneObject2D *shape = singleShape();
    if (!shape)
        return std::nullopt;
    std::optional<EdgeHit> best;
    double bestDistance = tolerance();
    const QList<QLineF> edges = shape->editEdgesLocal();
    for (int i = 0; i < edges.size(); ++i) {
        // The edge is measured in plan coordinates, since the tolerance is in world units, but the
        // hit keeps the local line, which is what pressReshapeEdge takes.
        const QLineF w(shape->localToWorldPlan(edges[i].p1()), shape->localToWorldPlan(edges[i].p2()));
        const double d = segmentDistance(world, w);
        if (d <= bestDistance) {
            bestDistance = d;
            best = EdgeHit{shape, i, edges[i]};
        }
    }
    return best;
}

// Runs the same six tests as mousePressEvent, so a true result means a plain press here would take
// a handle. A handle kind added to one has to be added to the other.
bool SelectTool::hitsCurrentTarget(const QPointF &world) const
{
    return hitTestVertex(world) || hitTestTextHandle(world) || hitTestSoftGoodsHandle(world)
           || hitTestRigPoint(world) || hitTestLeaderHandle(world) || hitTestEdge(world);
}

// Typed values apply to moves and to vertex or edge reshapes. Text, soft goods, rig point and
// leader drags follow the pointer alone.
bool SelectTool::typedWindowOpen() const
{
    return moveState != MoveNone || inReshapeState();
}

// Keeps the moving flag in step with moveState. Assigning moveState directly would leave the flag
// stale; an armed press, for instance, does not count as moving.
void SelectTool::setMoveState(int state)
{
    moveState = state;
    moving = state == Moving;
}

// Both flags describe the same wait: the button is up, a typed value is on show, and the next
// click confirms it. They are set together so that neither can outlast the other.
void SelectTool::setAwaitingConfirm(bool on)
{
    awaitingTypedConfirm = on;
    typedAdjustOpen = on;
}

DocumentObject *SelectTool::dragObject() const
{
    return gesture != Idle ? reshapeObject : nullptr;
}

// Gives the step from the press point to the vertex, which a caller adds to the pointer to get the
// vertex position. A vertex at (10, 0) grabbed at (10.5, 0.25) gives (-0.5, -0.25). Outside a
// vertex gesture, or with a null out, nothing is written.
bool SelectTool::vertexDragGrabOffset(QPointF *out) const
{
    if (!out || !reshapeObject || (gesture != VertexPressed && gesture != VertexDrag))
        return false;
    *out = vertexStart - pressPoint;
    return true;
}

// Reports the fixed opposite end that a drag can be aligned with, and the offset from the pointer
// to the dragged handle. The outputs are filled only when this returns true.
bool SelectTool::reshapeAxisAnchor(QPointF *anchor, QPointF *vector) const
{
    if (!hasAxisAnchor || !anchor || !vector)
        return false;
    if (gesture == VertexPressed || gesture == VertexDrag)
        *vector = vertexStart - pressPoint;
    else if (gesture == SoftGoodsPressed || gesture == SoftGoodsDrag)
        *vector = softGoodsEndStart - pressPoint;
    else if (gesture == RigPointPressed || gesture == RigPointDrag)
        *vector = QPointF();
    else
        return false;
    *anchor = axisAnchor;
    return true;
}

// ---- Gestures ---------------------------------------------------------------

void SelectTool::pressVertex(const VertexHit &hit, const QPointF &world)
{
    // A new press discards a typed value that was still waiting to be confirmed, so it can't carry
    // over into this gesture.
    setAwaitingConfirm(false);
    clearTypedValue();
    gesture = VertexPressed;
    reshapeObject = hit.object;
    reshapeIndex = hit.index;
    // Kept apart from the reshape fields because it outlives the gesture: after a plain click on a
    // vertex the reshape fields are cleared, but this one stays so Delete or Backspace can remove
    // it.
    currentVertexObject = hit.object;
    currentVertexIndex = hit.index;
    currentVertexRemovable = hit.removable;
    vertexStart = hit.position;
    pressPoint = world;
    pointerPoint = world;
    hasAxisAnchor = false;
    // A two-handle shape (a line) guides the drag along the other end.
    if (hit.handleCount == 2) {
        for (const SceneObject2D::EditHandle &h : hit.object->editHandles()) {
            if (h.index != hit.index) {
                axisAnchor = hit.object->localToWorldPlan(h.position);
                hasAxisAnchor = true;
            }
        }
    }
    emit previewChanged();
}

void SelectTool::driveReshape(const QPointF &world, Document *document)
{
    // The transform opens on the first move, not on the press, so clicking a handle without
    // dragging it changes nothing and needs no commit.
    if (gesture == VertexPressed || gesture == EdgePressed) {
        const bool vertex = gesture == VertexPressed;
        // Reshapes set this before beginTransform and moves clear it, so neither kind inherits the
        // setting left by the other.
        liftBlocked = true;
        beginTransform(vertex ? QStringLiteral("Edit Vertex") : QStringLiteral("Offset Edge"), {}, document);
        gesture = vertex ? VertexDrag : EdgeDrag;
    }
    // beginTransform need not succeed. Without a running transform there is nothing to restore on
    // cancel, so the shape is left alone.
    if (!transforming || !reshapeObject)
        return;
    const QPointF d = world - pressPoint;
    QPointF typed;
    // A typed value replaces the pointer only when it yields a delta; text that doesn't parse yet
    // leaves the pointer in charge.
    const bool isTyped = typedEntryActive() && typedAxisDelta(typed);
    if (gesture == VertexDrag) {
        // The position is worked out from where the vertex started, not from its last place, so
        // rounding and snapping don't build up over many moves. With the vertex at (10, 0), a
        // press at (10.5, 0) and the pointer at (13.5, 0), the delta is (3, 0) and the vertex goes
        // to (13, 0) if snapping leaves the delta as it is.
        moveReshapeVertex(vertexStart + (isTyped ? typed : snapped(d)));
    } else {
        // Unlike the vertex case, the raw pointer delta goes in together with a snapping callback,
        // as the slide itself decides what to snap. The typed flag travels along to tell an exact
        // value from a pointer delta.
        slideReshapeEdge(isTyped ? typed : d, isTyped, kEdgeSlidePx / viewScale,
                         [this](double v) { return snapLinear(v); });
    }
    emit previewChanged();
}

void SelectTool::finishReshape(Document *document)
{
    // Normalising comes before the commit, so whatever it changes belongs to the same transform
    // and is undone with it.
    if (transforming && reshapeObject)
        reshapeObject->normalizeAfterEdit();
    commitTransform(document);
    gesture = Idle;
    releaseReshape();
}

// Brings the live result up to date after a key press. Typing can start the gesture without any
// pointer movement, so an armed move or a pressed handle is promoted here just as a first mouse
// move would do. With neither a move nor a reshape running it does nothing, not even a repaint.
void SelectTool::applyTypedLive(Document *document)
{
    if (moveState == Armed) {
        liftBlocked = false;
        beginTransform(QStringLiteral("Move"), {}, document);
        setMoveState(Moving);
    }
    if (moveState == Moving) {
        if (transforming)
            reapplyLiveTransform(document);
    } else if (inReshapeState()) {
        if (gesture == EdgePressed || gesture == EdgeDrag) {
            // Typed or not, a live edge follows the pointer freely.
            if (gesture == EdgePressed) {
                liftBlocked = true;
                beginTransform(QStringLiteral("Offset Edge"), {}, document);
                gesture = EdgeDrag;
            }
            if (transforming && reshapeObject) {
                QPointF typed;
                // This path sets a free offset instead of going through slideReshapeEdge, so the
                // perpendicular mode has to be switched off before the edge is moved.
                edgeOffsetPerpendicular = false;
                moveReshapeEdge(typedEntryActive() && typedAxisDelta(typed) ? typed : pointerPoint - pressPoint);
            }
        } else {
            driveReshape(pointerPoint, document);
        }
    } else {
        return;
    }
    emit previewChanged();
}

// Recomputes the move from the captured snapshots and the total delta, so it can be called
// repeatedly without the steps adding up. With the anchor at (5, 0) and the pointer at (8, 0),
// each call places the objects (3, 0) from their start.
void SelectTool::reapplyLiveTransform(Document *document)
{
    if (moveState != Moving || !transforming)
        return;
    QPointF delta;
    if (typedEntryActive()) {
        // Text that doesn't give a delta yet holds the objects at their start, so they don't jump
        // to the pointer between two key presses.
        if (!typedAxisDelta(delta))
            delta = QPointF();
        applyMoveFromCapture(snapshots, delta, document, false);
    } else {
        applyMoveFromCapture(snapshots, pointerPoint - moveAnchor, document, true);
    }
}

// Only arms the move; no transform is open yet. mouseMoveEvent starts it once the pointer has
// travelled far enough, or applyTypedLive does when a value is typed first. A release before
// either simply disarms it.
void SelectTool::beginMovePress(QMouseEvent *event, const QPointF &raw, const QPointF &snappedPoint)
{
    if (targets.isEmpty())
        return;
    setAwaitingConfirm(false);
    clearTypedValue();
    if (targets.size() == 1 && !qobject_cast<SoftGoodsObject *>(targets.first())) {
        if (const RigConnectable *rigged = asRigConnectable(targets.first())) {
            const std::vector<RigConnectionPoint> points = rigged->rigConnectionPoints();
            // A single object hanging from one point re-rigs rather than moves.
            if (points.size() == 1 && points.front().role == 1) {
                // pressRigPoint clears the grab offset and the armed flag, so both are set after
                // it. Setting them earlier would lose them.
                pressRigPoint(RigPointHit{targets.first(), points.front(), 1}, raw);
                // The object may be grabbed anywhere on its body, so the distance to its rig point
                // is remembered and added back while dragging. With the point at (4, 6) and a
                // press at (4, 1) the offset is (0, 5), and the point doesn't jump to the pointer.
                rigGrabOffset = QPointF(points.front().position.x, points.front().position.y) - raw;
                // Makes the first moves wait for the drag distance. A press directly on the rig
                // handle leaves this false and drags at once.
                rigPressArmed = true;
                pressPixel = event ? eventPixel(event) : QPoint();
                hasAxisAnchor = false;
                return;
            }
        }
    }
    setMoveState(Armed);
    moveAnchor = snappedPoint;
    // The anchor is the snapped point, so the gap to the real press position is stored separately.
    moveGrabOffset = raw - snappedPoint;
    moveGrab = moveGrabOffset;
    pointerPoint = snappedPoint;
    pressPixel = event ? eventPixel(event) : QPoint();
    // Remembered because the transform starts later: a modifier held at the press still counts
    // even if it is let go before the drag distance is reached.
    pressModifiers = event ? event->modifiers() : Qt::KeyboardModifiers();
}

// ---- Cancelling -------------------------------------------------------------

void SelectTool::cancelVertex(Document *document)
{
    // The transform is cancelled while the reshape fields still name the object; they are released
    // afterwards.
    cancelTransform(document);
    gesture = Idle;
    releaseReshape();
    setAwaitingConfirm(false);
    clearTypedValue();
    emit previewChanged();
}

void SelectTool::cancelMove(Document *document)
{
    // Cancelling can take back copies made during the drag. Without the guard, their removal would
    // reach onObjectRemoved and start abandonAll in the middle of this cancel.
    OwnCall own(m_ownCalls);
    cancelTransform(document);
    setAwaitingConfirm(false);
    setMoveState(MoveNone);
    clearTypedValue();
    emit previewChanged();
}

void SelectTool::cancelTextDrag(Document *document)
{
    if (textTransactionOpen) {
        // The caller may have no document to pass, as deactivate does. The one the transaction was
        // opened on is remembered for that case, so it can still be closed.
        if (Document *doc = document ? document : transactionDocument)
            doc->abortTransaction();
        textTransactionOpen = false;
        transactionDocument = nullptr;
    }
    gesture = Idle;
    textDimension = nullptr;
    emit previewChanged();
}

// Opens a transaction for a handle drag and records it in the caller's flag. With no document the
// flag stays false, and finishHandleTransaction then has nothing to close. Each successful open
// needs one finish, whether commit or abort.
bool SelectTool::openHandleTransaction(Document *document, const QString &label, bool &flag)
{
    if (!document)
        return false;
    document->openTransaction(label);
    flag = true;
    transactionDocument = document;
    return true;
}

// Closes the transaction named by the flag, once: a second call finds the flag false and returns.
// Cancel and release code can therefore call it without checking whether the drag ever got as far
// as opening one.
void SelectTool::finishHandleTransaction(Document *document, bool &flag, bool commit)
{
    if (!flag)
        return;
    if (Document *doc = document ? document : transactionDocument) {
        if (commit)
            doc->commitTransaction();
        else
            doc->abortTransaction();
    }
    flag = false;
    transactionDocument = nullptr;
}

// Works for a press that never moved as well as for a drag: in the first case the flag is false
// and only the state is cleared. Aborting comes first, while the run is still set.
void SelectTool::cancelSoftGoods(Document *document)
{
    OwnCall own(m_ownCalls);
    finishHandleTransaction(document, softGoodsTransactionOpen, false);
    gesture = Idle;
    softGoods = nullptr;
    softGoodsEnd = -1;
    chordSnap.reset();
    emit previewChanged();
}

void SelectTool::cancelRigPoint(Document *document)
{
    OwnCall own(m_ownCalls);
    finishHandleTransaction(document, rigPointTransactionOpen, false);
    gesture = Idle;
    // The rig point's owner is held by id, not by pointer, and looked up again on each move. A
    // null id therefore means that no rig point is being dragged.
    rigPointObject = UniqueId::createNull();
    rigPointIndex = -1;
    rigPressArmed = false;
    chordSnap.reset();
    emit previewChanged();
}

void SelectTool::cancelLeaderDrag(Document *document)
{
    OwnCall own(m_ownCalls);
    finishHandleTransaction(document, leaderTransactionOpen, false);
    gesture = Idle;
    leaderObject = UniqueId::createNull();
    leaderHandle = -1;
    emit previewChanged();
}

// Picks the cancel that matches the running gesture, since each kind closes a different
// transaction. Returns false when nothing was running, which lets Escape or the right button pass
// on to someone else.
bool SelectTool::cancelCurrent(Document *document)
{
    if (gesture == SoftGoodsPressed || gesture == SoftGoodsDrag)
        cancelSoftGoods(document);
    else if (gesture == RigPointPressed || gesture == RigPointDrag)
        cancelRigPoint(document);
    else if (gesture == LeaderPressed || gesture == LeaderDrag)
        cancelLeaderDrag(document);
    else if (gesture == TextPressed || gesture == TextDrag)
        cancelTextDrag(document);
    else if (inReshapeState())
        cancelVertex(document);
    else if (gesture == Idle && moveState != MoveNone)
        cancelMove(document);
    else
        return false;
    return true;
}

// Forgets the hovered handle and the current vertex together. Both hold raw object pointers, so
// they have to go whenever the object may have gone or its indices may have changed.
void SelectTool::clearHoverAndCurrent()
{
    hoverKind = HoverNone;
    hoverObject = nullptr;
    hoverIndex = -1;
    currentVertexObject = nullptr;
    currentVertexIndex = -1;
    currentVertexRemovable = false;
}

// Clears pointers, ids and indices, but neither closes transactions nor touches gesture and
// moveState. Callers must have finished or cancelled those first, as abandonAll does; otherwise an
// open drag would lose track of its object.
void SelectTool::resetTransientState()
{
    clearHoverAndCurrent();
    releaseReshape();
    textDimension = nullptr;
    softGoods = nullptr;
    softGoodsEnd = -1;
    hoverSoftGoods = nullptr;
    hoverSoftGoodsEnd = -1;
    hoverRigPointObject = UniqueId::createNull();
    hoverRigPointIndex = -1;
    hasAxisAnchor = false;
    rigPressArmed = false;
    rigGrabOffset = QPointF();
    leaderObject = UniqueId::createNull();
    hoverLeaderObject = UniqueId::createNull();
    leaderHandle = -1;
    hoverLeaderHandle = -1;
}

// Ends whatever is running, without committing, and returns the tool to idle. Open handle
// transactions are aborted before the shared fields are reset, and the pressed states are covered
// too. cancelOnlyWhileTransforming skips the base cancel when no transform is open; with false it
// is called regardless.
void SelectTool::abandonAll(Document *document, bool cancelOnlyWhileTransforming)
{
    OwnCall own(m_ownCalls);
    if (textTransactionOpen)
        cancelTextDrag(document);
    if (softGoodsTransactionOpen || gesture == SoftGoodsPressed)
        cancelSoftGoods(document);
    if (rigPointTransactionOpen || gesture == RigPointPressed)
        cancelRigPoint(document);
    if (leaderTransactionOpen || gesture == LeaderPressed)
        cancelLeaderDrag(document);
    if (!cancelOnlyWhileTransforming || transforming)
        cancelTransform(document);
    setAwaitingConfirm(false);
    gesture = Idle;
    setMoveState(MoveNone);
    clearTypedValue();
    resetTransientState();
}

void SelectTool::setSelection(const QList<DocumentObject *> &objects)
{
    // The base runs first because the check further down reads targetSet, which has to describe
    // the new selection.
    TransformTool::setSelection(objects);
    // A move in progress survives a selection change, including one that happens while the move is
    // being carried out.
    if (moveState != MoveNone)
        return;
    if (gesture != Idle) {
        // Finds the object the gesture works on: by pointer for reshape, text and soft goods, by
        // id for leader and rig point. If it is still selected the gesture goes on and only the
        // hover is dropped; if not, everything is abandoned.
        SceneObject *object = reshapeObject ? static_cast<SceneObject *>(reshapeObject)
                              : textDimension ? static_cast<SceneObject *>(textDimension)
                                              : static_cast<SceneObject *>(softGoods);
        if (!object && document && !leaderObject.isNull())
            object = qobject_cast<SceneObject *>(document->objectById(leaderObject));
        if (!object && document && !rigPointObject.isNull())
            object = qobject_cast<SceneObject *>(document->objectById(rigPointObject));
        if (object && targetSet.contains(object)) {
            hoverKind = HoverNone;
            hoverObject = nullptr;
            hoverIndex = -1;
            emit previewChanged();
            return;
        }
    }
    // The current vertex belongs to the selection it was pressed in: once
    // another object joins, Delete is the canvas's again.
    abandonAll(document, true);
    emit previewChanged();
}

void SelectTool::deactivate()
{
    // Runs before the base deactivates, with no document at hand; the handle cancels fall back to
    // the one they remembered. Passing false calls cancelTransform even when no transform is
    // marked as running.
    abandonAll(nullptr, false);
    TransformTool::deactivate();
}

void SelectTool::cancelGesture(Document *doc)
{
    abandonAll(doc, true);
    emit previewChanged();
}

void SelectTool::onObjectRemoved(const UniqueId &id)
{
    TransformTool::onObjectRemoved(id);
    // Copies that the Alt toggle takes back, or removals inside the tool's
    // own cancelling, are part of the gesture, not a reason to drop it.
    if (m_ownCalls > 0)
        return;
    // With nothing running there is nothing to cancel, but a hover or the current vertex may still
    // point at the removed object, so they are dropped. The repaint is limited to the case where
    // something was actually shown.
    if (gesture == Idle && moveState == MoveNone && !transforming && !textTransactionOpen
        && !softGoodsTransactionOpen && !rigPointTransactionOpen && !leaderTransactionOpen) {
        if (hoverKind != HoverNone || currentVertexObject) {
            resetTransientState();
            emit previewChanged();
        }
        return;
    }
    // An object vanished from under a live gesture, and its snapshots or handle may refer to it,
    // so the whole gesture is abandoned instead of continued with the rest.
    abandonAll(document ? document : gestureDocument, false);
    emit previewChanged();
}

void SelectTool::commitTypedValue(Document *doc)
{
    if (!doc) {
        clearTypedValue();
        return;
    }
    // Applying comes before committing because the gesture may still be armed or pressed: this
    // call opens the transform and puts the typed delta in place. If no transform results, neither
    // branch below runs and only the typed state is cleared.
    applyTypedLive(doc);
    if (moveState == Moving && transforming) {
        commitTransform(doc);
        setMoveState(MoveNone);
    } else if ((gesture == VertexDrag || gesture == EdgeDrag) && transforming) {
        finishReshape(doc);
    }
    setAwaitingConfirm(false);
    clearTypedValue();
    emit previewChanged();
}

void SelectTool::removeCurrentVertex(Document *doc)
{
    if (currentVertexObject && currentVertexRemovable && doc) {
        liftBlocked = true;
        beginTransform(QStringLiteral("Remove Vertex"), {}, doc);
        if (transforming) {
            // The shape may refuse the removal. Cancelling then closes the transform without
            // leaving an empty step in the history.
            if (currentVertexObject->removeEditVertex(currentVertexIndex))
                commitTransform(doc);
            else
                cancelTransform(doc);
        }
    }
    // Removing a vertex can renumber the others, so the stored hover and current indices no longer
    // hold and are cleared whatever the outcome.
    resetTransientState();
}

// Splits an edge at the pointer, given in world coordinates and converted to the shape's frame.
// Returns whether a vertex was really added; a refusal cancels the transform. Stored indices are
// cleared in either case, as an insertion shifts them.
bool SelectTool::insertVertex(const EdgeHit &hit, const QPointF &world, Document *doc)
{
    bool inserted = false;
    if (doc) {
        liftBlocked = true;
        beginTransform(QStringLiteral("Insert Vertex"), {}, doc);
        if (transforming) {
            inserted = hit.object->insertEditVertex(hit.index, hit.object->worldToLocal(world));
            if (inserted)
                commitTransform(doc);
            else
                cancelTransform(doc);
        }
    }
    resetTransientState();
    return inserted;
}

// ---- Events -----------------------------------------------------------------

bool SelectTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (selectInputs.matches(CancelSelectAction, event))
        return cancelCurrent(doc);
    const bool select = selectInputs.matches(SelectAction, event);
    // While a typed value waits, a click anywhere means confirm. This is checked before the hit
    // tests, so the click can't also grab a handle lying under it.
    if (select && awaitingTypedConfirm) {
        commitTypedValue(doc);
        return true;
    }
    if (!select || targets.isEmpty())
        return false;
    // The order of the tests is the order of priority. Vertices come first and edges last, because
    // a vertex lies on its edges and would be out of reach if the edge were tried before it.
    if (const auto vertex = hitTestVertex(world)) {
        pressVertex(*vertex, world);
        return true;
    }
    if (DimensionObject *dimension = hitTestTextHandle(world)) {
        textDimension = dimension;
        gesture = TextPressed;
        // The offset at the press is the base for the whole drag; each move adds its total
        // distance to this value, not to the current one.
        textStartOffset = QPointF(dimension->textOffset().x, dimension->textOffset().y);
        pressPoint = world;
        pointerPoint = world;
        emit previewChanged();
        return true;
    }
    if (const auto end = hitTestSoftGoodsHandle(world)) {
        gesture = SoftGoodsPressed;
        softGoods = end->run;
        softGoodsEnd = end->end;
        const QList<QPointF> ends = end->run->planEndpointsWorld();
        softGoodsEndStart = ends.value(end->end);
        // Only a run with exactly two ends has an opposite end to align with. For those, 1 minus
        // the index names the other one: 0 gives 1 and 1 gives 0.
        hasAxisAnchor = ends.size() == 2;
        if (hasAxisAnchor)
            axisAnchor = ends.at(1 - end->end);
        pressPoint = pointerPoint = world;
        emit previewChanged();
        return true;
    }
    if (const auto rig = hitTestRigPoint(world)) {
        pressRigPoint(*rig, world);
        return true;
    }
    if (const auto leader = hitTestLeaderHandle(world)) {
        gesture = LeaderPressed;
        leaderObject = leader->object->id();
        leaderHandle = leader->handle;
        // Both leader ends are frozen at the press, because driveLeader measures the bend against
        // them while the drag itself changes the geometry. A leader without points uses its object
        // end for both, which gives a zero length that driveLeader allows for.
        if (const auto geometry = LeaderGeometryCache::lookup(leaderObject)) {
            leaderObjectEnd = geometry->objectHandle;
            leaderTagEnd = geometry->points.isEmpty() ? geometry->objectHandle : geometry->points.last();
        }
        pressPoint = pointerPoint = world;
        emit previewChanged();
        return true;
    }
    if (const auto edge = hitTestEdge(world)) {
        setAwaitingConfirm(false);
        clearTypedValue();
        gesture = EdgePressed;
        pressReshapeEdge(edge->object, edge->index, edge->local,
                         QLineF(edge->object->localToWorldPlan(edge->local.p1()),
                                edge->object->localToWorldPlan(edge->local.p2())));
        pressPoint = world;
        pointerPoint = world;
        hasAxisAnchor = false;
        emit previewChanged();
        return true;
    }
    // The press missed all handles, so the current vertex is let go. Returning false leaves the
    // press itself to the canvas.
    if (currentVertexObject) {
        currentVertexObject = nullptr;
        currentVertexIndex = -1;
        currentVertexRemovable = false;
        emit previewChanged();
    }
    return false;
}

bool SelectTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    // Set before anything else, since the move, the typed-value code and the readouts all take the
    // pointer from here.
    pointerPoint = world;
    if (moveState == Armed) {
        const QPoint pixel = eventPixel(event);
        // Distinguishes a click from a drag by straight-line distance. An offset of 4 by 4 pixels
        // is about 5.7 and still a click; 5 by 4 is about 6.4 and starts the move. Smaller travel
        // is consumed, so the hover doesn't change under a held button.
        const double travel = std::hypot(double(pixel.x() - pressPixel.x()), double(pixel.y() - pressPixel.y()));
        if (travel < kDragPixels)
            return true;
        liftBlocked = false;
        beginTransform(QStringLiteral("Move"), pressModifiers | event->modifiers(), doc);
        setMoveState(Moving);
    }
    if (moveState == Moving) {
        {
            // Matching the duplicate state to the modifiers may remove copies, and that must not
            // look like an outside deletion. The move is applied afterwards, so it covers whatever
            // objects result.
            OwnCall own(m_ownCalls);
            syncDuplicateDuringDrag(event->modifiers(), doc);
        }
        reapplyLiveTransform(doc);
        emit previewChanged();
        return true;
    }
    if (inReshapeState()) {
        driveReshape(world, doc);
        return true;
    }
    // Applies to an object grabbed by its body, not by its rig handle: small movements are
    // swallowed until the pointer has gone far enough to mean a drag.
    if (gesture == RigPointPressed && rigPressArmed) {
        const QPoint pixel = eventPixel(event);
        if (std::hypot(double(pixel.x() - pressPixel.x()), double(pixel.y() - pressPixel.y())) < kDragPixels)
            return true;
    }
    if (gesture == TextPressed || gesture == TextDrag) {
        if (gesture == TextPressed) {
            if (doc) {
                doc->openTransaction(QStringLiteral("Move Dimension Text"));
                textTransactionOpen = true;
                transactionDocument = doc;
            }
            gesture = TextDrag;
        }
        if (textDimension) {
            // The offset is in the dimension's own frame, which may be turned or scaled.
            const QPointF d = textDimension->worldToLocal(pressPoint + snapped(world - pressPoint))
                              - textDimension->worldToLocal(pressPoint);
            // The drag is flat, so the depth part of the offset is read back and kept as it is.
            const glm::dvec3 current = textDimension->textOffset();
            textDimension->setTextOffset({textStartOffset.x() + d.x(), textStartOffset.y() + d.y(), current.z});
        }
        emit previewChanged();
        return true;
    }
    // A running gesture takes the move whatever the handler returns, so the hover code below runs
    // only when idle.
    if (gesture != Idle)
        return handleGestureMove(world, doc) || true;

    // Hover.
    int kind = HoverNone;
    SceneObject2D *object = nullptr;
    int index = -1;
    SoftGoodsObject *run = nullptr;
    int runEnd = -1;
    UniqueId rigOwner = UniqueId::createNull();
    int rigIndex = -1;
    UniqueId leaderOwner = UniqueId::createNull();
    int leaderIndex = -1;
    // Tests in the same order as mousePressEvent, so the highlighted handle is the one a press
    // would take.
    if (const auto vertex = hitTestVertex(world)) {
        kind = HoverVertex;
        object = vertex->object;
        index = vertex->index;
    } else if (hitTestTextHandle(world)) {
        kind = HoverDimensionText;
    } else if (const auto end = hitTestSoftGoodsHandle(world)) {
        kind = HoverSoftGoodsEnd;
        run = end->run;
        runEnd = end->end;
    } else if (const auto rig = hitTestRigPoint(world)) {
        kind = HoverRigPoint;
        rigOwner = rig->object->id();
        rigIndex = rig->point.index;
    } else if (const auto leader = hitTestLeaderHandle(world)) {
        kind = HoverLeaderHandle;
        leaderOwner = leader->object->id();
        leaderIndex = leader->handle;
    } else if (const auto edge = hitTestEdge(world)) {
        kind = HoverEdge;
        object = edge->object;
        index = edge->index;
    }
    // Repaints only when the hovered handle differs from the last one; pointer moves arrive far
    // more often than the hover changes.
    if (kind != hoverKind || object != hoverObject || index != hoverIndex || run != hoverSoftGoods
        || runEnd != hoverSoftGoodsEnd || rigOwner != hoverRigPointObject || rigIndex != hoverRigPointIndex
        || leaderOwner != hoverLeaderObject || leaderIndex != hoverLeaderHandle) {
        hoverKind = kind;
        hoverObject = object;
        hoverIndex = index;
        hoverSoftGoods = run;
        hoverSoftGoodsEnd = runEnd;
        hoverRigPointObject = rigOwner;
        hoverRigPointIndex = rigIndex;
        hoverLeaderObject = leaderOwner;
        hoverLeaderHandle = leaderIndex;
        emit previewChanged();
    }
    // Hovering doesn't claim the event, so other handling of a plain move can still take place.
    return false;
}

bool SelectTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    Q_UNUSED(world);
    // The release ends the gesture where the last move put it: the canvas
    // snaps a release point without the move's grab offset, so taking it
    // would shift what the preview showed.
    if (!selectInputs.matches(SelectAction, event))
        return false;
    if (moveState == Moving) {
        // With a typed value on show the release doesn't commit. The transform stays open until a
        // click confirms it or a cancel undoes it.
        if (typedEntryActive()) {
            setAwaitingConfirm(true);
        } else {
            {
                OwnCall own(m_ownCalls);
                // The modifiers may have changed since the last move, so the copies are matched to
                // them once more before the commit.
                syncDuplicateDuringDrag(event->modifiers(), doc);
            }
            commitTransform(doc);
            setMoveState(MoveNone);
        }
        emit previewChanged();
        return true;
    }
    if (moveState == Armed) {
        if (typedEntryActive()) {
            applyTypedLive(doc);
            setAwaitingConfirm(true);
            emit previewChanged();
        } else {
            // The pointer never travelled far enough and nothing was typed: this was a click, no
            // transform is open, and disarming is enough.
            setMoveState(MoveNone);
        }
        return true;
    }
    switch (gesture) {
    case VertexPressed:
    case EdgePressed:
        if (typedEntryActive()) {
            applyTypedLive(doc);
            setAwaitingConfirm(true);
        } else {
            // A click on a vertex or edge without a drag. Nothing was opened, so there is nothing
            // to commit, and the current vertex stays set for a later Delete.
            gesture = Idle;
            reshapeObject = nullptr;
            reshapeIndex = -1;
            emit previewChanged();
        }
        return true;
    case VertexDrag:
    case EdgeDrag:
        if (typedEntryActive()) {
            setAwaitingConfirm(true);
        } else {
            finishReshape(doc);
            emit previewChanged();
        }
        return true;
    case TextPressed:
    case TextDrag:
        // The transaction exists only if a move happened with a document present; a bare click on
        // the text handle just resets the state.
        if (gesture == TextDrag && textTransactionOpen) {
            if (Document *d = doc ? doc : transactionDocument)
                d->commitTransaction();
            textTransactionOpen = false;
            transactionDocument = nullptr;
        }
        gesture = Idle;
        textDimension = nullptr;
        emit previewChanged();
        return true;
    case Idle:
        return false;
    default:
        return handleGestureRelease(doc);
    }
}

// Records the point by owner id and index, to be looked up again on each move. It starts with no
// grab offset and no drag threshold; beginMovePress sets those afterwards when the object was
// grabbed by its body.
void SelectTool::pressRigPoint(const RigPointHit &hit, const QPointF &world)
{
    gesture = RigPointPressed;
    rigPointObject = hit.object->id();
    rigPointIndex = hit.point.index;
    rigPointRole = hit.point.role;
    chordSnap.reset();
    rigPressArmed = false;
    rigGrabOffset = QPointF();
    hasAxisAnchor = false;
    if (const RigConnectable *rigged = asRigConnectable(hit.object)) {
        const std::vector<RigConnectionPoint> points = rigged->rigConnectionPoints();
        // With exactly two points the other one serves as the fixed end for alignment. With more
        // there is no single opposite end, so no anchor is offered.
        if (points.size() == 2) {
            for (const RigConnectionPoint &p : points) {
                if (p.index != hit.point.index) {
                    axisAnchor = QPointF(p.position.x, p.position.y);
                    hasAxisAnchor = true;
                }
            }
        }
    }
    pressPoint = pointerPoint = world;
    emit previewChanged();
}

void SelectTool::driveSoftGoods(const QPointF &world, bool final, Document *doc)
{
    if (!softGoods)
        return;
    const QPointF plan = softGoodsEndStart + snapped(world - pressPoint);
    // The pointer has no height, so the end keeps its own. The run's origin height stands in if no
    // connection point matches the index.
    double z = softGoods->worldMatrix()[3].z;
    for (const RigConnectionPoint &p : softGoods->rigConnectionPoints()) {
        if (p.index == softGoodsEnd)
            z = p.position.z;
    }
    const RigDropTarget target = resolveRigDrop({plan.x(), plan.y(), z}, doc, rigMembers, 1, softGoods->id(), true);
    chordSnap = target.chord;
    // Kept for the release, which applies this result as final instead of resolving the drop
    // again. The stored copy carries no chord, while chordSnap and the live call below still get
    // it.
    pendingDrop = target;
    pendingDrop.chord.reset();
    softGoods->moveRigConnectionPoint(softGoodsEnd, target, final);
}

void SelectTool::driveRigPoint(Document *doc, const QPointF &point, bool final)
{
    if (!doc)
        return;
    // Looked up afresh by id on each call, so an object that is gone or can't be rigged ends the
    // call quietly instead of being reached through an old pointer.
    DocumentObject *object = doc->objectById(rigPointObject);
    RigConnectable *rigged = asRigConnectable(object);
    if (!rigged)
        return;
    double z = 0.0;
    for (const RigConnectionPoint &p : rigged->rigConnectionPoints()) {
        if (p.index == rigPointIndex)
            z = p.position.z;
    }
    // The offset is zero when the handle itself was pressed; for an object grabbed by its body it
    // carries the pointer position back to the rig point.
    const QPointF plan = point + rigGrabOffset;
    RigDropTarget target =
        resolveRigDrop({plan.x(), plan.y(), z}, doc, rigMembers, rigPointRole, rigPointObject, false);
    chordSnap = target.chord;
    pendingDrop = target;
    pendingDrop.chord.reset();
    rigged->moveRigConnectionPoint(rigPointIndex, target, final);
}

void SelectTool::driveLeader(const QPointF &point, bool final, Document *doc)
{
    LeaderHost *host = doc ? asLeaderHost(doc->objectById(leaderObject)) : nullptr;
    if (!host)
        return;
    if (leaderHandle == 0) {
        // An object to attach to is sought only on the final call, and only if a lookup function
        // has been set. During the drag the end just follows the pointer.
        DocumentObject *attach = final && taggableObjectAt ? taggableObjectAt(point) : nullptr;
        host->moveLeaderObjectEnd(point, attach, nullptr, final);
        return;
    }
    const QPointF p0 = leaderObjectEnd, p1 = leaderTagEnd;
    const double length = std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
    // With coincident ends there is no direction to divide out, so the x axis is used instead.
    const QPointF u = length > 1e-9 ? (p1 - p0) / length : QPointF(1.0, 0.0);
    const QPointF m = (p0 + p1) / 2.0;
    const QPointF toPoint = point - p1;
    const QPointF fromMid = point - m;
    // The pointer is split along and across the line between the ends. With ends (0, 0) and (10,
    // 0) and the pointer at (7, 3), the direction is (1, 0) and the midpoint (5, 0). The shoulder
    // is then 3, the distance along the line from the tag end, and the bend offset is (2, 3) from
    // the midpoint.
    const double shoulder = std::abs(toPoint.x() * u.x() + toPoint.y() * u.y());
    host->setLeaderBend(shoulder, QPointF(fromMid.x() * u.x() + fromMid.y() * u.y(),
                                          u.x() * fromMid.y() - u.y() * fromMid.x()));
}

bool SelectTool::handleGestureMove(const QPointF &world, Document *doc)
{
    switch (gesture) {
    case SoftGoodsPressed:
        // The first move opens the transaction and then falls through, so that same move already
        // drags the end and isn't lost. The rig point and leader cases work the same way.
        openHandleTransaction(doc, QStringLiteral("Resize Soft Goods"), softGoodsTransactionOpen);
        gesture = SoftGoodsDrag;
        [[fallthrough]];
    case SoftGoodsDrag:
        driveSoftGoods(world, false, doc);
        break;
    case RigPointPressed:
        openHandleTransaction(doc, QStringLiteral("Move Connection Point"), rigPointTransactionOpen);
        gesture = RigPointDrag;
        [[fallthrough]];
    case RigPointDrag:
        driveRigPoint(doc, world, false);
        break;
    case LeaderPressed:
        openHandleTransaction(doc, QStringLiteral("Move Leader"), leaderTransactionOpen);
        gesture = LeaderDrag;
        [[fallthrough]];
    case LeaderDrag:
        driveLeader(world, false, doc);
        break;
    default:
        return true;
    }
    emit previewChanged();
    return true;
}

bool SelectTool::handleGestureRelease(Document *doc)
{
    // The final calls may remove connections; those removals are ours.
    OwnCall own(m_ownCalls);
    switch (gesture) {
    case SoftGoodsDrag:
        // Repeats the last drop with the final flag set, before the commit so that its effects are
        // part of the same step. The fallthrough then clears the state shared with a press that
        // never moved.
        if (softGoods && softGoodsTransactionOpen)
            softGoods->moveRigConnectionPoint(softGoodsEnd, pendingDrop, true);
        finishHandleTransaction(doc, softGoodsTransactionOpen, true);
        [[fallthrough]];
    case SoftGoodsPressed:
        gesture = Idle;
        softGoods = nullptr;
        softGoodsEnd = -1;
        chordSnap.reset();
        break;
    case RigPointDrag:
        // Unlike soft goods, the drop is resolved again here, at the last pointer position and
        // with the final flag. It must precede the commit.
        driveRigPoint(doc, pointerPoint, true);
        finishHandleTransaction(doc, rigPointTransactionOpen, true);
        [[fallthrough]];
    case RigPointPressed:
        gesture = Idle;
        rigPointObject = UniqueId::createNull();
        rigPointIndex = -1;
        rigPressArmed = false;
        chordSnap.reset();
        break;
    case LeaderDrag:
        // The bend is where the last move left it; only the object end
        // attaches, to what lies under the pointer.
        if (leaderHandle == 0)
            driveLeader(pointerPoint, true, doc);
        finishHandleTransaction(doc, leaderTransactionOpen, true);
        [[fallthrough]];
    case LeaderPressed:
        gesture = Idle;
        leaderObject = UniqueId::createNull();
        leaderHandle = -1;
        break;
    default:
        return false;
    }
    emit previewChanged();
    return true;
}

bool SelectTool::mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (!selectInputs.matches(SelectAction, event) || targets.isEmpty())
        return false;
    if (const auto vertex = hitTestVertex(world)) {
        // Consumed even when nothing is started, so a double-click on a vertex never goes on to
        // insert another one on the edge beneath it.
        if (gesture == Idle && moveState == MoveNone)
            pressVertex(*vertex, world);
        return true;
    }
    if (const auto edge = hitTestEdge(world)) {
        const bool inserted = insertVertex(*edge, world, doc);
        if (inserted) {
            // The pointer sits on the new vertex: let the next drag move it.
            if (const auto vertex = hitTestVertex(world))
                pressVertex(*vertex, world);
        }
        emit previewChanged();
        return true;
    }
    return false;
}

bool SelectTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (selectInputs.matches(CancelSelectAction, event)) {
        // Escape works in layers: it first cancels a running gesture, then, on another press, lets
        // go of the current vertex, and after that reports itself unused.
        if (cancelCurrent(doc))
            return true;
        if (gesture == Idle && currentVertexObject) {
            currentVertexObject = nullptr;
            currentVertexIndex = -1;
            currentVertexRemovable = false;
            emit previewChanged();
            return true;
        }
        return false;
    }
    if (typedWindowOpen()) {
        // Typed entry sees the key before vertex removal does, since Backspace belongs to both:
        // while a value is being entered it must not delete a vertex.
        if (handleTypedValueKey(event, doc)) {
            applyTypedLive(doc);
            return true;
        }
    }
    if (selectInputs.matches(RemoveVertexAction, event) && currentVertexObject && gesture == Idle
        && moveState == MoveNone) {
        removeCurrentVertex(doc);
        emit previewChanged();
        return true;
    }
    return false;
}

// ---- Readouts and drawing -----------------------------------------------------

QList<InputHint> SelectTool::inputHints(Qt::KeyboardModifiers) const
{
    QList<InputHint> hints;
    // While something is running or waiting, only confirm, cancel and typing hints apply; the
    // hover hints below describe what could be started.
    if (gesture != Idle || moveState != MoveNone || awaitingTypedConfirm) {
        selectInputs.append(hints, SelectAction, false, tr("Confirm"));
        selectInputs.append(hints, CancelSelectAction, false);
        if (typedWindowOpen())
            appendTypedEntryHints(hints);
        return hints;
    }
    switch (hoverKind) {
    case HoverVertex:
        selectInputs.append(hints, ReshapeAction, false, tr("Move vertex"));
        // Removal acts on the vertex last pressed, not on the hovered one, so the hint depends on
        // that vertex and on whether it may be removed.
        if (currentVertexObject && currentVertexRemovable)
            selectInputs.append(hints, RemoveVertexAction, false);
        break;
    case HoverEdge:
        selectInputs.append(hints, ReshapeAction, false, tr("Move edge"));
        selectInputs.append(hints, InsertVertexAction, false);
        break;
    case HoverDimensionText:
        selectInputs.append(hints, ReshapeAction, false, tr("Move label"));
        break;
    case HoverSoftGoodsEnd:
        selectInputs.append(hints, ReshapeAction, false, tr("Resize"));
        break;
    case HoverRigPoint:
        selectInputs.append(hints, ReshapeAction, false, tr("Re-rig"));
        break;
    default:
        break;
    }
    return hints;
}

// Runs from the move's anchor to the pointer while objects are really moving. In other states,
// armed included, it is a null line.
QLineF SelectTool::previewLine() const
{
    return moveState == Moving ? QLineF(moveAnchor, pointerPoint) : QLineF();
}

QString SelectTool::previewText() const
{
    if (!typedWindowOpen())
        return QString();
    // The typed text takes precedence over measured distances, because it is what currently drives
    // the result.
    if (typedEntryActive())
        return typedAxisEchoText();
    if (gesture == VertexDrag) {
        // Snapped the same way as in driveReshape, so the figures match where the vertex actually
        // is.
        const QPointF d = snapped(pointerPoint - pressPoint);
        return moveReadout(d.x(), d.y());
    }
    if (gesture == EdgeDrag)
        return moveReadout(edgeOffset.x(), edgeOffset.y());
    if (moveState == Moving) {
        const QPointF d = pointerPoint - moveAnchor;
        return moveReadout(d.x(), d.y());
    }
    return QString();
}

QPointF SelectTool::previewTextPos() const
{
    return readoutPos(pointerPoint);
}

// Uses the same filter as hitTestRigPoint, so the points drawn are those that can be grabbed. Soft
// goods are left out because their ends are drawn separately.
std::vector<RigConnectionPoint> SelectTool::selectedRigPoints() const
{
    std::vector<RigConnectionPoint> points;
    for (SceneObject *target : targets) {
        const RigConnectable *rigged = asRigConnectable(target);
        if (!rigged || qobject_cast<SoftGoodsObject *>(target))
            continue;
        const std::vector<RigConnectionPoint> own = rigged->rigConnectionPoints();
        points.insert(points.end(), own.begin(), own.end());
    }
    return points;
}

QPainterPath SelectTool::previewPath(double scale) const
{
    QPainterPath path;
    // Handles disappear as soon as a move is armed, and above the same target limit at which most
    // hit tests stop. The scale check also guards the division below.
    if (targets.isEmpty() || scale <= 0.0 || moveState != MoveNone || targets.size() > kMaxHandleTargets)
        return path;
    // World length of one screen pixel; multiplying by it keeps handles the same size at any zoom.
    // At a scale of 4 it is 0.25, so a size of 4 pixels becomes 1 unit.
    const double px = 1.0 / scale;
    if (SceneObject2D *shape = singleShape()) {
        const QList<SceneObject2D::EditHandle> handles = shape->editHandles();
        for (const SceneObject2D::EditHandle &h : handles) {
            const bool hovered = hoverKind == HoverVertex && hoverObject == shape && hoverIndex == h.index;
            addSquare(path, shape->localToWorldPlan(h.position), (hovered ? 6 : 4) * px);
        }
        if (currentVertexObject == shape) {
            for (const SceneObject2D::EditHandle &h : handles) {
                if (h.index == currentVertexIndex)
                    path.addEllipse(shape->localToWorldPlan(h.position), 7 * px, 7 * px);
            }
        }
        const QList<QLineF> edges = shape->editEdgesLocal();
        for (int i = 0; i < edges.size(); ++i) {
            const QLineF w(shape->localToWorldPlan(edges[i].p1()), shape->localToWorldPlan(edges[i].p2()));
            const bool hovered = hoverKind == HoverEdge && hoverObject == shape && hoverIndex == i;
            addDiamond(path, w.center(), (hovered ? 6.5 : 4.55) * px);
            if (hovered) {
                path.moveTo(w.p1());
                path.lineTo(w.p2());
            }
        }
    }
    for (SceneObject *target : targets) {
        auto *dimension = qobject_cast<DimensionObject *>(target);
        if (!dimension)
            continue;
        // During a drag only the dragged dimension is enlarged. Hovering records the kind of
        // handle but not which dimension, so the larger size then applies to each selected one.
        const bool active = (gesture == TextPressed || gesture == TextDrag) ? dimension == textDimension
                                                                            : hoverKind == HoverDimensionText;
        path.addEllipse(dimension->textHandleWorld(), (active ? 7 : 5) * px, (active ? 7 : 5) * px);
    }
    const bool softGesture = gesture == SoftGoodsPressed || gesture == SoftGoodsDrag;
    for (SceneObject *target : targets) {
        auto *run = qobject_cast<SoftGoodsObject *>(target);
        if (!run)
            continue;
        const QList<QPointF> ends = run->planEndpointsWorld();
        for (int i = 0; i < ends.size(); ++i) {
            // During a gesture the pressed end is highlighted instead of the hovered one, because
            // the hover fields aren't updated until the gesture is over.
            const bool active = softGesture ? (run == softGoods && i == softGoodsEnd)
                                            : (run == hoverSoftGoods && i == hoverSoftGoodsEnd);
            addSquare(path, ends[i], (active ? 6 : 4) * px);
            if (active)
                path.addEllipse(ends[i], 7 * px, 7 * px);
        }
    }
    const bool rigGesture = gesture == RigPointPressed || gesture == RigPointDrag;
    for (const RigConnectionPoint &p : selectedRigPoints()) {
        const bool active = rigGesture ? (p.objectId == rigPointObject && p.index == rigPointIndex)
                                       : (p.objectId == hoverRigPointObject && p.index == hoverRigPointIndex);
        const QPointF at(p.position.x, p.position.y);
        addDiamond(path, at, 1.4 * (active ? 6 : 4) * px);
        path.addEllipse(at, (active ? 7 : 4) * px, (active ? 7 : 4) * px);
    }
    const bool leaderGesture = gesture == LeaderPressed || gesture == LeaderDrag;
    // Bend handles are gathered first and added after the loop, so they follow the object ends of
    // all leaders in the path.
    QList<std::pair<QPointF, int>> bends;
    for (SceneObject *target : targets) {
        LeaderHost *host = asLeaderHost(target);
        if (!host || !host->leaderActive())
            continue;
        const std::optional<LeaderGeometry> geometry = LeaderGeometryCache::lookup(target->id());
        if (!geometry || geometry->hidden)
            continue;
        const UniqueId owner = leaderGesture ? leaderObject : hoverLeaderObject;
        // -1 matches neither handle number, so leaders other than the active one are drawn at
        // normal size.
        const int activeHandle = owner == target->id() ? (leaderGesture ? leaderHandle : hoverLeaderHandle) : -1;
        addSquare(path, geometry->objectHandle, (activeHandle == 0 ? 6 : 4) * px);
        if (activeHandle == 0)
            path.addEllipse(geometry->objectHandle, 7 * px, 7 * px);
        bends.append({geometry->bendHandle, activeHandle});
    }
    for (const auto &[bend, activeHandle] : bends) {
        addDiamond(path, bend, 1.3 * (activeHandle == 1 ? 6 : 4) * px);
        if (activeHandle == 1)
            path.addEllipse(bend, 7 * px, 7 * px);
    }
    // The last argument is 10000 pixels in world units, so it stands for the same length on screen
    // at any zoom.
    if (gesture == EdgeDrag)
        Reshape::addEdgeGuide(path, edgeWorld, edgeOffset, 10000 * px);
    return path;
}

} // namespace VRO
