/*
 * Places straight rig members with two clicks, or docks an existing payload member with one. Mouse
 * moves look for a connection face and a chord near the cursor and keep the nearer as snapFace or
 * chordSnap, which the presses, the preview and the commit then read. onPointPlaced takes the
 * first click as start and the second as end, and commitMember builds and joins the member in one
 * transaction. A payload already exists in the document, so moves shift it directly and its
 * creation is recorded when it is placed. Placing, discarding or losing it clears the payload
 * state before payloadFinished is emitted.
 */
#include "tools/DrawingTool.h"

#include "ops/RiggingOps.h"
#include "ops/TrussOverlapConnections.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QMouseEvent>

#include <cmath>

namespace VRO {

namespace {

const QString k_elevationKey = QStringLiteral("elevation");
const QString k_insertConnectionsKey = QStringLiteral("insertConnections");

double planDistance(const QPointF &a, double x, double y)
{
    return std::hypot(a.x() - x, a.y() - y);
}

} // namespace

void appendConnectionMarker(QPainterPath &path, const ConnectionFace &face, double viewScale, double halfLength)
{
    // Dividing by the scale keeps the diamond the same size on screen: at a viewScale of 0.1 it
    // reaches 80 units from the centre. A scale at or near zero gets a fixed 800 instead of a
    // division by it.
    const double r = viewScale > 1e-9 ? 8.0 / viewScale : 800.0;
    const QPointF p(face.centre.x, face.centre.y);
    path.moveTo(p.x(), p.y() - r);
    path.lineTo(p.x() + r, p.y());
    path.lineTo(p.x(), p.y() + r);
    path.lineTo(p.x() - r, p.y());
    path.closeSubpath();
    // The normal turned a quarter, so the bar lies along the face. A normal of (1, 0) with
    // halfLength 200 gives (0, 200), a bar from 200 below to 200 above the centre.
    const QPointF m(-face.normal.y * halfLength, face.normal.x * halfLength);
    path.moveTo(p + m);
    path.lineTo(p - m);
}

LinearMemberPlacementTool::LinearMemberPlacementTool(const QString &equipmentTypeName, QObject *parent)
    : EquipmentPlacementTool(equipmentTypeName, parent)
{
}

QList<Tool::NumericOption> LinearMemberPlacementTool::numericOptions() const
{
    return {{k_elevationKey, QStringLiteral("Elevation"), 0.0, true,
             QStringLiteral("Height above the origin that the member is placed at. In the 3D viewport this is "
                            "applied as an offset from the active work plane.")}};
}

QList<Tool::BoolOption> LinearMemberPlacementTool::boolOptions() const
{
    return {{k_insertConnectionsKey, QStringLiteral("Insert Connections"), false,
             QStringLiteral("When enabled, automatically create connections between this truss and any existing "
                            "truss it is placed above or below (overlapping in 2D plan view).")}};
}

// Adds nothing at this level. commitMember calls it after length and isGeneric are set and before
// applyDefaults.
void LinearMemberPlacementTool::seedGeneratedGeometry(EquipmentObject *) const {}

std::optional<ConnectionFace> LinearMemberPlacementTool::findSnapFace(const QPointF &point, Document *doc) const
{
    // Pipes offer no faces; the payload never docks onto itself.
    return Ops::findTrussSnapFace(doc, point, memberCache, payloadId);
}

QPointF LinearMemberPlacementTool::snappedPlacementPoint(const QPointF &point) const
{
    // mouseMoveEvent leaves at most one of the two snaps set, so this order does not override a
    // nearer chord.
    if (snapFace)
        return {snapFace->centre.x, snapFace->centre.y};
    if (chordSnap)
        return {chordSnap->point.x, chordSnap->point.y};
    return point;
}

void LinearMemberPlacementTool::resetChordSnap()
{
    if (!chordSnap)
        return;
    chordSnap.reset();
    emit previewChanged();
}

bool LinearMemberPlacementTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (payloadMode) {
        trackPayload(world, doc);
        return true;
    }
    snapFace = findSnapFace(world, doc);
    chordSnap = findChordSnap(world, doc, memberCache, RigMemberObject::Bottom);
    if (snapFace && chordSnap) {
        // The nearer snap wins and a tie keeps the face. With the face 120 away and the chord 90,
        // the face is dropped; at 90 each, the chord is.
        if (planDistance(world, snapFace->centre.x, snapFace->centre.y)
            > planDistance(world, chordSnap->point.x, chordSnap->point.y))
            snapFace.reset();
        else
            chordSnap.reset();
    }
    // Idle, the snap may have moved while the cursor did not.
    const bool announced = moveAnnouncesPreview(world);
    if (!DrawingTool::mouseMoveEvent(event, world, doc) && !announced)
        emit previewChanged();
    return true;
}

bool LinearMemberPlacementTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (payloadMode) {
        if (event->button() == Qt::RightButton) {
            discardPayload();
            return true;
        }
        if (event->button() == Qt::LeftButton) {
            // A left click is consumed even when the payload member can no longer be found, so it
            // does not start a drawing.
            if (payloadMember())
                placePayload(world, doc);
            return true;
        }
        return false;
    }
    QPointF at = world;
    // A face moves only the first click here. For the second, the raw point goes through and
    // onPointPlaced applies the face with snappedPlacementPoint.
    if (snapFace && !hasStart)
        at = QPointF(snapFace->centre.x, snapFace->centre.y);
    else if (chordSnap)
        at = QPointF(chordSnap->point.x, chordSnap->point.y);
    return DrawingTool::mousePressEvent(event, at, doc);
}

void LinearMemberPlacementTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!doc || displayName().isEmpty()) {
        hasStart = false;
        startConnection.reset();
        finishDrawing();
        return;
    }
    // The first click only records the start and the face it hit. finishDrawing is not called, so
    // the next click arrives as the end.
    if (!hasStart) {
        hasStart = true;
        if (snapFace)
            startConnection = {snapFace->memberId, snapFace->face};
        else
            startConnection.reset();
        return;
    }
    // Cleared before the checks below, so that each exit leaves the tool ready for a new start.
    hasStart = false;
    const QPointF end = snappedPlacementPoint(point);
    const QPointF start = anchor;
    // Shorter members are dropped together with the start. From (0, 0), an end at (300, 400) is
    // exactly 500 away and accepted, while (300, 399) is about 499.2 and rejected.
    if (std::hypot(end.x() - start.x(), end.y() - start.y()) < 500.0) {
        startConnection.reset();
        finishDrawing();
        return;
    }
    PendingConnection endConnection;
    if (snapFace)
        endConnection = {snapFace->memberId, snapFace->face};
    if (RigMemberObject *member = commitMember(start, end, doc, startConnection, endConnection))
        emit objectInserted(member);
    startConnection.reset();
    finishDrawing();
}

RigMemberObject *LinearMemberPlacementTool::commitMember(const QPointF &start, const QPointF &end, Document *doc)
{
    return commitMember(start, end, doc, PendingConnection{}, PendingConnection{});
}

// Builds the equipment, wraps it in a member and joins both ends as a single undo step. Returns
// null without a document, or after a rollback when the type or the wrapping fails, so callers
// must test the result.
RigMemberObject *LinearMemberPlacementTool::commitMember(const QPointF &start, const QPointF &end, Document *doc,
                                                        const PendingConnection &startConn,
                                                        const PendingConnection &endConn)
{
    if (!doc)
        return nullptr;
    doc->openTransaction(QStringLiteral("Place %1").arg(displayName()));
    ObjectType *type = ensureEquipmentObjectType(doc, displayName());
    if (!type) {
        // Nothing of the attempt may stay, created objects included.
        doc->rollbackTransaction();
        return nullptr;
    }
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    // The angle is in radians, counted from the X axis. From (0, 0) to (3000, 4000) the length is
    // 5000, the angle about 0.927 and the middle (1500, 2000).
    const double angle = std::atan2(end.y() - start.y(), end.x() - start.x());
    double elevation = numericOption(k_elevationKey);
    // An infinite or NaN option value must not reach the member's position, so it counts as zero.
    if (!std::isfinite(elevation))
        elevation = 0.0;

    auto *equipment = doc->addObject<EquipmentObject>(nullptr, type);
    equipment->setLabel(displayName());
    equipment->applySchemaFromType(type);
    // The length travels in this schema value; wrapGeneric below receives just the middle and the
    // angle.
    equipment->setSchemaFloat(QStringLiteral("length"), length);
    equipment->setSchemaBool(QStringLiteral("isGeneric"), true);
    seedGeneratedGeometry(equipment);
    applyDefaults(equipment, false);

    const glm::dvec3 middle((start.x() + end.x()) / 2.0, (start.y() + end.y()) / 2.0, elevation);
    RigMemberObject *member = RigMemberObject::wrapGeneric(doc, equipment, middle, angle);
    if (!member) {
        // Takes back the equipment object added above as well.
        doc->rollbackTransaction();
        return nullptr;
    }
    // Joins one end of the new member, 0 for the first click and 1 for the second. A face whose
    // owner has since left the document is skipped, and the member stays unconnected there.
    const auto join = [&](const PendingConnection &connection, int end) {
        if (connection.isNone() || connection.memberId.isNull())
            return;
        if (auto *other = qobject_cast<RigMemberObject *>(doc->objectById(connection.memberId)))
            RigMemberObject::connect(member, end, other, connection.faceIndex);
    };
    join(startConn, 0);
    join(endConn, 1);
    // Runs before the commit, so one undo removes these connections together with the member.
    if (boolOption(k_insertConnectionsKey))
        createTrussOverlapConnections(member, doc);
    doc->commitTransaction();
    return member;
}

QPainterPath LinearMemberPlacementTool::previewPath() const
{
    QPainterPath path;
    if (payloadMode) {
        // The payload itself is visible in the scene, so only the docking marker is drawn.
        if (payloadFace) {
            RigMemberObject *member = payloadMember();
            appendConnectionMarker(path, *payloadFace, viewScale,
                                   member ? member->memberWidth() : 2.0 * previewHalfWidth());
        }
        return path;
    }
    if (hasStart && state == Placing) {
        const QPointF a = anchor;
        const QPointF b = snappedPlacementPoint(current);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Guards the division by length below: with both points together there is no direction to
        // draw along.
        if (length < 1e-6)
            return placementMarker(current);
        const double h = previewHalfWidth();
        // Half the width, square to the axis. From (0, 0) to (1000, 0) with h at 150, n is (0,
        // 150) and the corners lie at Y 150 and -150.
        const QPointF n(-(b.y() - a.y()) / length * h, (b.x() - a.x()) / length * h);
        path.moveTo(a + n);
        path.lineTo(b + n);
        path.lineTo(b - n);
        path.lineTo(a - n);
        path.closeSubpath();
        if (snapFace)
            appendConnectionMarker(path, *snapFace, viewScale, 2.0 * h);
        return path;
    }
    path = placementMarker(current);
    if (snapFace)
        appendConnectionMarker(path, *snapFace, viewScale, 2.0 * previewHalfWidth());
    return path;
}

RigMemberObject *LinearMemberPlacementTool::payloadMember() const
{
    // Looked up by id on each call, because the object may be removed or recreated between events.
    // Null when no payload is set or its document is gone.
    if (payloadId.isNull() || !payloadDocument)
        return nullptr;
    return qobject_cast<RigMemberObject *>(payloadDocument->objectById(payloadId));
}

void LinearMemberPlacementTool::setPayload(RigMemberObject *member, const QList<UniqueId> &objectIds, Document *doc)
{
    payloadId = member ? member->id() : UniqueId::createNull();
    payloadObjectIds = objectIds;
    payloadDocument = doc;
    // trackPayload returns to this height and rotation whenever the payload is not docked.
    payloadStartTransform = member ? member->captureTransformState() : Transform3D{};
    payloadFace.reset();
    snapFace.reset();
    chordSnap.reset();
    emit previewChanged();
}

void LinearMemberPlacementTool::trackPayload(const QPointF &point, Document *doc)
{
    RigMemberObject *member = payloadMember();
    if (!member)
        return;
    payloadFace = findSnapFace(point, doc);
    if (payloadFace) {
        // The location is the member's middle, so it sits half a length out along the normal and
        // end 0 touches the face. A face at (1000, 0) with normal (1, 0) and a length of 3000 put
        // the middle at (2500, 0).
        const double half = member->memberLength() / 2.0;
        const ConnectionFace &f = *payloadFace;
        member->setLocation({f.centre.x + f.normal.x * half, f.centre.y + f.normal.y * half, f.centre.z});
        member->setRotation({0.0, 0.0, std::atan2(f.normal.y, f.normal.x)});
    } else {
        // Taking Z and rotation from the start state undoes what docking on a face had set.
        member->setLocation({point.x(), point.y(), payloadStartTransform.location.z});
        member->setRotation(payloadStartTransform.rotation);
    }
    emit previewChanged();
}

void LinearMemberPlacementTool::placePayload(const QPointF &point, Document *doc)
{
    // Tracked once more, so that position and face belong to the click and not to the last move.
    trackPayload(point, doc);
    RigMemberObject *member = payloadMember();
    // Copied because clearPayloadState wipes them. Clearing comes before the signals, so that a
    // deactivation they trigger finds nothing left to discard and keeps the placed objects.
    const QList<UniqueId> ids = payloadObjectIds;
    const std::optional<ConnectionFace> face = payloadFace;
    clearPayloadState();
    if (member && doc) {
        // Opens its own step only if none is active; otherwise the records join the running
        // transaction, which is left open for its owner to close.
        const bool opened = !doc->hasActiveTransaction();
        if (opened)
            doc->openTransaction(QStringLiteral("Duplicate"));
        for (const UniqueId &id : ids)
            doc->recordExistingCreation(id);
        if (face) {
            // End 0 is the one trackPayload laid against the face.
            if (auto *other = qobject_cast<RigMemberObject *>(doc->objectById(face->memberId)))
                RigMemberObject::connect(member, 0, other, face->face);
        }
        if (boolOption(k_insertConnectionsKey))
            createTrussOverlapConnections(member, doc);
        if (opened)
            doc->commitTransaction();
        emit objectInserted(member);
    }
    emit previewChanged();
    emit payloadFinished();
}

void LinearMemberPlacementTool::discardPayload()
{
    // With nothing held no signal is sent, so deactivate can call this unconditionally.
    if (payloadObjectIds.isEmpty() && payloadId.isNull())
        return;
    const QList<UniqueId> ids = payloadObjectIds;
    const QPointer<Document> doc = payloadDocument;
    // Cleared before the removal: if that reports back through onObjectRemoved, the payload id no
    // longer matches and payloadFinished is not emitted twice.
    clearPayloadState();
    if (doc && !ids.isEmpty()) {
        // Inside a transaction someone else holds, the removal alone would be
        // recorded and undoing it would bring the unplaced copy back; a
        // recorded creation cancels against it.
        if (doc->hasActiveTransaction())
            for (const UniqueId &id : ids)
                doc->recordExistingCreation(id);
        doc->removeObjects(ids);
    }
    emit previewChanged();
    emit payloadFinished();
}

void LinearMemberPlacementTool::clearPayloadState()
{
    payloadId = UniqueId::createNull();
    payloadObjectIds.clear();
    payloadDocument = nullptr;
    payloadFace.reset();
}

void LinearMemberPlacementTool::onObjectRemoved(const UniqueId &id)
{
    EquipmentPlacementTool::onObjectRemoved(id);
    if (!payloadId.isNull() && payloadId == id) {
        clearPayloadState();
        emit payloadFinished();
    }
    if (snapFace && snapFace->memberId == id) {
        snapFace.reset();
        emit previewChanged();
    }
    if (chordSnap && chordSnap->memberId == id) {
        chordSnap.reset();
        emit previewChanged();
    }
    // Only the join is forgotten. hasStart stays, so the drawing goes on with an unconnected
    // start.
    if (startConnection.memberId == id)
        startConnection.reset();
}

void LinearMemberPlacementTool::onDrawingCancelled()
{
    hasStart = false;
    snapFace.reset();
    chordSnap.reset();
    startConnection.reset();
}

void LinearMemberPlacementTool::deactivate()
{
    // Removes an unplaced payload from the document, so it must run before the tool lets go of its
    // state.
    discardPayload();
    payloadMode = false;
    EquipmentPlacementTool::deactivate();
}

} // namespace VRO
