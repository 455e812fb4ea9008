/*
 * Hangs objects on rig members, takes them down, places hoists and trusses, and answers where
 * things hang along a member or a run of joined members. Queries follow the document's
 * connections, in which the hung object is the from side and the member the to side. Operations
 * check their arguments before they open a transaction, so refused arguments add no undo step.
 * orderedSpan lays joined members end to end and spanLocate looks up a distance in such a list;
 * findTrussSnapFace finds a free end face of the kind placeTruss can build on.
 */
#include "ops/RiggingOps.h"

#include "ops/OperationTransaction.h"
#include "ops/TrussOverlapConnections.h"
#include "ops/defaults/HoistBuilder.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/RigMemberObject.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace VRO::Ops {

namespace {

std::optional<HangInfo> hangInfoFor(Document *document, const Connection *connection)
{
    if (connection->connectionType() != QLatin1String("hanging"))
        return std::nullopt;
    auto *object = qobject_cast<SceneObject *>(document->objectById(connection->fromObject().linkedId()));
    auto *member = qobject_cast<RigMemberObject *>(document->objectById(connection->toObject().linkedId()));
    if (!object || !member)
        return std::nullopt;
    const glm::dvec3 &to = connection->toPoint();
    HangInfo info;
    info.object = object;
    info.member = member;
    // The connection point is measured from the member's middle, the offset from its start: on a
    // length of 3000, x = -500 becomes offset 1000.
    info.offset = to.x + 0.5 * member->memberLength();
    info.point = glm::dvec3(member->worldMatrix() * glm::dvec4(to, 1.0));
    return info;
}

// The rig member a snap names, unless it hangs from the object itself.
RigMemberObject *snapHost(Document *document, const SceneObject *object, const ChordSnap &snap)
{
    auto *member = qobject_cast<RigMemberObject *>(document->objectById(snap.memberId));
    // Hanging an object from a member that is itself placed through it would make each depend on
    // the other.
    if (!member || placesThrough(member, object))
        return nullptr;
    return member;
}

bool finiteSnap(const ChordSnap &snap)
{
    return allFinite(snap.point) && allFinite(snap.localPoint);
}

// The first point that can hang (not a member end face); with `hanging`
// only one that hangs now.
std::optional<RigConnectionPoint> hangingPoint(const RigConnectable *rig, bool hanging)
{
    if (!rig)
        return std::nullopt;
    for (const RigConnectionPoint &point : rig->rigConnectionPoints()) {
        if (point.role != 0 && (!hanging || !point.connectionId.isNull()))
            return point;
    }
    return std::nullopt;
}

double planSegmentDistance(const QPointF &p, const glm::dvec3 &a, const glm::dvec3 &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // A vertical or zero-length member is a single point in plan, and dividing by its squared
    // length would give no usable t.
    if (lengthSquared < 1e-18)
        return std::hypot(p.x() - a.x, p.y() - a.y);
    const double t = std::clamp(((p.x() - a.x) * dx + (p.y() - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x() - (a.x + t * dx), p.y() - (a.y + t * dy));
}

} // namespace

// Works in two stages: the nearest truss whose centre line is within reach selects the span, then
// the free face of that span nearest to the point is returned. The reach applies to the truss
// alone, so the face may lie well away from the point.
std::optional<ConnectionFace> findTrussSnapFace(Document *document, const QPointF &point, RigMemberCache &cache,
                                                const UniqueId &excluded)
{
    if (!document || !allFinite({point.x(), point.y()}))
        return std::nullopt;
    RigMemberObject *nearest = nullptr;
    double best = 1e18;
    for (RigMemberObject *member : cache.members(document)) {
        if (!member || (!excluded.isNull() && member->id() == excluded))
            continue;
        // Sizes read once per member: this runs on every mouse move.
        const RigMemberObject::Profile profile = member->profile();
        // The centre line runs along the member's X from -L/2 to L/2; built
        // here from the one profile read rather than through centreLineWorld.
        if (profile.kind != RigMemberObject::Truss || !(profile.length > 1e-9))
            continue;
        const glm::dmat4 world = member->worldMatrix();
        const glm::dvec3 start(world * glm::dvec4(-profile.length / 2.0, 0.0, 0.0, 1.0));
        const glm::dvec3 end(world * glm::dvec4(profile.length / 2.0, 0.0, 0.0, 1.0));
        const double distance = planSegmentDistance(point, start, end);
        // A truss 2900 wide reaches 1450 + 5000 = 6450 from its centre line. On equal distances
        // the member met first is kept.
        if (profile.width / 2.0 + 5000.0 > distance && distance < best) {
            best = distance;
            nearest = member;
        }
    }
    if (!nearest)
        return std::nullopt;
    std::optional<ConnectionFace> found;
    double bestFace = 0.0;
    for (const ConnectionFace &face : freeConnectionFacesInSpan(document, nearest->id())) {
        const double distance = std::hypot(point.x() - face.centre.x, point.y() - face.centre.y);
        if (!found || distance < bestFace) {
            found = face;
            bestFace = distance;
        }
    }
    return found;
}

// Turns a distance along an ordered run into a member and a parameter from 0 to 1 along that
// member. Distances before the run give its start and those beyond it the end of the last piece;
// an empty run returns false and leaves both outputs untouched.
bool spanLocate(const std::vector<SpanPiece> &run, double distance, RigMemberObject *&member, double &parameter)
{
    if (run.empty())
        return false;
    const SpanPiece *piece = &run.back();
    for (const SpanPiece &candidate : run) {
        // The first piece that ends at or after the distance wins, so a joint belongs to the
        // earlier piece. The negated test also makes NaN stop at the first piece.
        if (!(distance > candidate.offset + candidate.length)) {
            piece = &candidate;
            break;
        }
    }
    double t = 0.0;
    if (piece->length > 1e-9) {
        t = (distance - piece->offset) / piece->length;
        // NaN lands on the start rather than leaking into a placement.
        t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : (t > 0.0 ? 1.0 : 0.0);
    }
    member = piece->member;
    // A reversed piece is walked from its end 1 to its end 0: if it covers 3000 to 5000, distance
    // 3500 gives t = 0.25 and parameter 0.75.
    parameter = piece->reversed ? 1.0 - t : t;
    return true;
}

std::optional<HangInfo> hangOf(Document *document, const SceneObject *object)
{
    if (!document || !object)
        return std::nullopt;
    for (const Connection *connection : hangingConnectionsOf(document, object)) {
        if (std::optional<HangInfo> info = hangInfoFor(document, connection))
            return info;
    }
    return std::nullopt;
}

std::vector<HangInfo> hungOn(Document *document, const RigMemberObject *member)
{
    std::vector<HangInfo> out;
    if (!document || !member)
        return out;
    for (const Connection *connection : rigConnectionsOf(document, member->id())) {
        // Skips connections in which this member is the from side, such as its own hang on another
        // member.
        if (connection->toObject().linkedId() != member->id())
            continue;
        if (std::optional<HangInfo> info = hangInfoFor(document, connection))
            out.push_back(*info);
    }
    std::sort(out.begin(), out.end(), [](const HangInfo &a, const HangInfo &b) { return a.offset < b.offset; });
    return out;
}

std::vector<HangPastEnd> hungPastEnds(Document *document, const RigMemberObject *member)
{
    // Scene units are tenths of a millimetre; a clamp's width of slack.
    constexpr double kSlack = 10.0;
    std::vector<HangPastEnd> out;
    if (!member)
        return out;
    const double length = member->memberLength();
    for (const HangInfo &hang : hungOn(document, member)) {
        // Positive only beyond an end: for length 3000, offset -25 gives 25, offset 3040 gives 40,
        // and offset 1500 gives -1500, which the slack test drops.
        const double past = hang.offset < 0.0 ? -hang.offset : hang.offset - length;
        if (hang.object && past > kSlack)
            out.push_back({hang, past});
    }
    return out;
}

bool hang(Document *document, SceneObject *object, const ChordSnap &snap, bool lift,
          const std::optional<glm::dvec3> &attachPoint)
{
    if (!document || !object || !finiteSnap(snap) || (attachPoint && !allFinite(*attachPoint)))
        return false;
    if (!snapHost(document, object, snap))
        return false;
    OperationTransaction transaction(document, QStringLiteral("Hang on Truss"));
    attachToChord(object, snap, document, lift, attachPoint);
    // A hoist or drape follows its host by its own means, which it sets up
    // when it is recomputed; until then it would stay behind.
    if (const RigConnectable *rig = asRigConnectable(object); rig && !rig->followsHostRigidly())
        object->recompute();
    return true;
}

bool hangAt(Document *document, SceneObject *object, const ChordSnap &snap)
{
    if (!document || !object || !finiteSnap(snap))
        return false;
    if (!snapHost(document, object, snap))
        return false;
    RigDropTarget target;
    target.targetId = snap.memberId;
    target.point = snap.point;
    target.localPoint = snap.localPoint;

    OperationTransaction transaction(document, QStringLiteral("Hang on Truss"));
    RigConnectable *rig = asRigConnectable(object);
    // A point comes back only for a non-null rig, so rig needs no test of its own. Points that
    // hang nowhere yet count too.
    if (const std::optional<RigConnectionPoint> point = hangingPoint(rig, false))
        rig->moveRigConnectionPoint(point->index, target, true);
    else
        rehostHangingConnection(document, object, target, glm::dvec3(0.0), true, {});
    return true;
}

bool unhang(Document *document, SceneObject *object)
{
    if (!document || !object || hangingConnectionsOf(document, object).empty())
        return false;
    OperationTransaction transaction(document, QStringLiteral("Unhang"));
    RigConnectable *rig = asRigConnectable(object);
    if (const std::optional<RigConnectionPoint> point = hangingPoint(rig, true)) {
        // The target names no member and repeats the point's present position, so the point is
        // released without being sent elsewhere.
        RigDropTarget target;
        target.point = point->position;
        rig->moveRigConnectionPoint(point->index, target, true);
    } else {
        rehostHangingConnection(document, object, RigDropTarget{}, glm::dvec3(0.0), false, {});
    }
    return true;
}

HoistObject *placeHoist(Document *document, const QPointF &point, double insertHeight,
                        const std::optional<ChordSnap> &snap, double rotation)
{
    if (!document || !allFinite({point.x(), point.y(), insertHeight, rotation}) || (snap && !finiteSnap(*snap)))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Place Hoist"));
    ObjectType *type = ensureEquipmentObjectType(document, QStringLiteral("Hoist"));
    if (!type) {
        transaction.fail();
        return nullptr;
    }
    // The drop runs from the body down to the chord: a body at 80000 over a chord at 60000 gives
    // 20000. Without a snap it runs from the body to z = 0.
    double drop = snap ? insertHeight - snap->point.z : insertHeight;
    if (snap && !(drop > 0.0)) {
        // A body at or under the chord it lifts would hang below its load;
        // it goes one default chain above the chord instead.
        drop = HoistObject::kDefaultChain;
        insertHeight = snap->point.z + drop;
    }
    if (!(drop > 0.0))
        drop = 0.0;
    HoistObject *hoist = buildHoist(document, type, {point.x(), point.y(), insertHeight}, drop);
    if (!hoist)
        return nullptr;
    hoist->setRotation({0.0, 0.0, rotation});
    if (snap) {
        EquipmentObject *plan = hoist->equipment();
        DocumentObject *member = document->objectById(snap->memberId);
        if (plan && member) {
            if (auto *attachments = dynamic_cast<AttributeLinkList *>(plan->attributeByName(QStringLiteral("attachments"))))
                attachments->addLink(member);
        }
        // The attach point sits one drop below the body, which is the chord's height, since
        // insertHeight - drop equals the snap's z.
        attachToChord(hoist, *snap, document, false, glm::dvec3(0.0, 0.0, -drop));
        hoist->applySchemaToGeometry();
    }
    return hoist;
}

RigMemberObject *placeTruss(Document *document, const TrussProfile &profile, double length,
                            const std::optional<ConnectionFace> &face, const QPointF &point, double elevation,
                            bool connectOverlaps, double angle)
{
    if (!document)
        return nullptr;
    // The negated test also catches NaN, so an unusable length falls back to the profile's.
    if (!(length > 0.0))
        length = profile.length;
    // A piece without length (or with a NaN anywhere) has no centre line to
    // join, hang on or clamp; refused before anything is created.
    if (!(length > 0.0) || !allFinite({length, point.x(), point.y(), elevation, angle, profile.width, profile.height,
                                        profile.chordDiameter}))
        return nullptr;
    if (face && (!allFinite(face->centre) || !allFinite(face->normal)))
        return nullptr;

    glm::dvec3 centre(point.x(), point.y(), elevation);
    if (face) {
        // A face overrides the passed angle, point and elevation. The centre lies half a length
        // out along the normal, which puts end 0 on the face: a face at (1000, 0) with normal (0,
        // 1) and length 3000 gives a quarter turn and centre (1000, 1500). This needs a horizontal
        // normal of unit length.
        angle = std::atan2(face->normal.y, face->normal.x);
        centre = glm::dvec3(face->centre.x + face->normal.x * length / 2.0,
                            face->centre.y + face->normal.y * length / 2.0, face->centre.z);
    }

    OperationTransaction transaction(document, QStringLiteral("Insert Truss"));
    ObjectType *type = ensureEquipmentObjectType(document, QStringLiteral("Straight Truss"));
    if (!type) {
        transaction.fail();
        return nullptr;
    }
    auto *equipment = document->addObject<EquipmentObject>(nullptr, type);
    equipment->setLabel(profile.name.isEmpty() ? QStringLiteral("Straight Truss") : profile.name);
    equipment->applySchemaFromType(type);
    equipment->setSchemaFloat(QStringLiteral("length"), length);
    equipment->setSchemaBool(QStringLiteral("isGeneric"), true);
    equipment->setSchemaText(QStringLiteral("crossSectionShape"), RigMesh::shapeName(profile.shape));
    equipment->setSchemaFloat(QStringLiteral("width"), profile.width);
    equipment->setSchemaFloat(QStringLiteral("height"), profile.height);
    equipment->setSchemaFloat(QStringLiteral("chordDiameter"), profile.chordDiameter);

    RigMemberObject *member = RigMemberObject::wrapGeneric(document, equipment, centre, angle);
    if (!member) {
        transaction.fail();
        return nullptr;
    }
    // If the face's member cannot be found in the document, the truss still stands at the face,
    // unjoined.
    if (face) {
        if (auto *joined = qobject_cast<RigMemberObject *>(document->objectById(face->memberId)))
            RigMemberObject::connect(member, 0, joined, face->face);
    }
    if (connectOverlaps)
        createTrussOverlapConnections(member, document);
    return member;
}

// Lists the run of joined members around the given one, with running offsets. The first walk goes
// out through end 0 as far as it can; the second comes back from there and records the pieces, so
// the given member itself comes out unreversed. In a closed ring each walk stops on meeting a
// member again.
std::vector<SpanPiece> orderedSpan(Document *document, RigMemberObject *member)
{
    std::vector<SpanPiece> run;
    if (!document || !member)
        return run;

    std::unordered_set<const RigMemberObject *> visited{member};
    RigMemberObject *current = member;
    int leaving = 0;
    for (;;) {
        RigMemberObject *next = current->connectedMember(leaving);
        if (!next || !visited.insert(next).second)
            break;
        // Leave through the end opposite to the one that joins the previous member.
        leaving = next->connectedMember(0) == current ? 1 : 0;
        current = next;
    }

    // At this point leaving is the outer end of the last member reached, so the way back enters
    // there. The set is cleared because the second walk passes the same members again.
    visited.clear();
    int entered = leaving;
    double offset = 0.0;
    while (current && visited.insert(current).second) {
        const double length = current->memberLength();
        run.push_back(SpanPiece{current, entered == 1, offset, length});
        RigMemberObject *next = current->connectedMember(1 - entered);
        if (!next)
            break;
        entered = next->connectedMember(0) == current ? 0 : 1;
        offset += length;
        current = next;
    }
    return run;
}

} // namespace VRO::Ops
