/*
 * Finds the trusses that pass close to a given one and links each such pair with a clamp
 * connection. The given truss's world centre line is read once and tested against the other rig
 * members: first by the shortest distance between the two lines in plan, then by the height
 * difference at those same closest points. The line parameters from the plan test carry through to
 * the height test and to the two clamp points, so all three speak of the same spot.
 */
#include "ops/TrussOverlapConnections.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// The smaller string goes first, so a pair has the same key whichever of its two objects a
// connection starts from.
QString pairKey(const UniqueId &a, const UniqueId &b)
{
    const QString first = a.toString(), second = b.toString();
    return first < second ? first + QLatin1Char('|') + second : second + QLatin1Char('|') + first;
}

struct ClosestPoints
{
    double distance = 0.0;
    double s = 0.0; // along A
    double u = 0.0; // along B
};

double clamp01(double t)
{
    return std::clamp(t, 0.0, 1.0);
}

// Parameter of the point of segment (origin, d) nearest to p.
double projectOnto(const glm::dvec2 &p, const glm::dvec2 &origin, const glm::dvec2 &d)
{
    const double lengthSquared = d.x * d.x + d.y * d.y;
    // A segment without length has no direction, so its origin is the nearest point; this also
    // avoids dividing by almost zero.
    if (lengthSquared < 1e-12)
        return 0.0;
    return clamp01(((p.x - origin.x) * d.x + (p.y - origin.y) * d.y) / lengthSquared);
}

double distance(const glm::dvec2 &a, const glm::dvec2 &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Closest points of the plan segments A0-A1 and B0-B1.
ClosestPoints closestPoints(const glm::dvec2 &a0, const glm::dvec2 &a1, const glm::dvec2 &b0, const glm::dvec2 &b1)
{
    const glm::dvec2 dA = a1 - a0, dB = b1 - b0;
    const double cross = dA.x * dB.y - dA.y * dB.x;
    // Lines that are not parallel meet at one point, found by solving a0 + s * dA = b0 + u * dB.
    // For A from (0,0) to (10,0) and B from (4,-2) to (4,6), cross is 80, s is 0.4 and u is 0.25,
    // so they meet at (4,0). A value outside 0 to 1 lies beyond the segment's end.
    if (std::abs(cross) > 1e-12) {
        const glm::dvec2 w = b0 - a0;
        const double s = (w.x * dB.y - w.y * dB.x) / cross;
        const double u = (w.x * dA.y - w.y * dA.x) / cross;
        if (s >= 0.0 && s <= 1.0 && u >= 0.0 && u <= 1.0)
            return {0.0, s, u};
    }
    // Segments that do not cross are closest at an end point of one of them, so projecting the
    // four ends onto the opposite segment is enough, for parallel ones too. On a tie the first one
    // tried stays.
    ClosestPoints best;
    bool any = false;
    const auto consider = [&](double d, double s, double u) {
        if (!any || d < best.distance) {
            best = {d, s, u};
            any = true;
        }
    };
    double u = projectOnto(a0, b0, dB);
    consider(distance(a0, b0 + u * dB), 0.0, u);
    u = projectOnto(a1, b0, dB);
    consider(distance(a1, b0 + u * dB), 1.0, u);
    double s = projectOnto(b0, a0, dA);
    consider(distance(a0 + s * dA, b0), s, 0.0);
    s = projectOnto(b1, a0, dA);
    consider(distance(a0 + s * dA, b1), s, 1.0);
    return best;
}

// What the test needs of a member, read once: its profile and the first
// two points of its world centre line (none without a length).
struct MemberGeometry
{
    RigMemberObject::Profile profile;
    bool hasLine = false;
    glm::dvec3 start{0.0};
    glm::dvec3 end{0.0};
};

MemberGeometry geometryOf(const RigMemberObject *member)
{
    MemberGeometry g;
    g.profile = member->profile();
    // Negated so that a NaN length also counts as no line.
    if (!(g.profile.length > 1e-9))
        return g;
    const glm::dmat4 world = member->worldMatrix();
    // The local x axis is the centre line, with the origin in its middle: a length of 3000 spans
    // -1500 to 1500.
    g.start = glm::dvec3(world * glm::dvec4(-g.profile.length / 2.0, 0.0, 0.0, 1.0));
    g.end = glm::dvec3(world * glm::dvec4(g.profile.length / 2.0, 0.0, 0.0, 1.0));
    g.hasLine = true;
    return g;
}

// Turns a world plan point into the object's own coordinates; height is dropped.
glm::dvec3 localPlanPoint(const SceneObject *object, const glm::dvec2 &world)
{
    const QPointF local = object->worldToLocal(QPointF(world.x, world.y));
    return {local.x(), local.y(), 0.0};
}

} // namespace

void createTrussOverlapConnections(RigMemberObject *member, Document *document)
{
    if (!document || !member)
        return;
    const MemberGeometry a = geometryOf(member);
    if (a.profile.kind != RigMemberObject::Truss || !a.hasLine)
        return;
    const glm::dvec3 a0 = a.start, a1 = a.end;

    // Gathered before any clamp is made, since addObject adds to the document whose objects are
    // walked here.
    std::vector<RigMemberObject *> candidates;
    QSet<QString> existing;
    const UniqueId memberId = member->id();
    for (const auto &owned : document->objects()) {
        DocumentObject *object = owned.get();
        if (auto *other = qobject_cast<RigMemberObject *>(object)) {
            if (other != member)
                candidates.push_back(other);
        } else if (const auto *connection = qobject_cast<const Connection *>(object)) {
            const UniqueId from = connection->fromObject().linkedId(), to = connection->toObject().linkedId();
            if (from == memberId || to == memberId)
                existing.insert(pairKey(from, to));
        }
    }

    const double widthA = a.profile.width, heightA = a.profile.height;
    const RigMemberObject *joined0 = member->connectedMember(0);
    const RigMemberObject *joined1 = member->connectedMember(1);
    for (RigMemberObject *other : candidates) {
        if (other == joined0 || other == joined1)
            continue;
        const MemberGeometry b = geometryOf(other);
        // Pipes are never clamped.
        if (b.profile.kind != RigMemberObject::Truss || !b.hasLine)
            continue;
        if (!existing.isEmpty() && existing.contains(pairKey(memberId, other->id())))
            continue;
        const glm::dvec3 b0 = b.start, b1 = b.end;
        // Lines that cross have distance 0, so for them the height test alone decides.
        const ClosestPoints closest = closestPoints(glm::dvec2(a0), glm::dvec2(a1), glm::dvec2(b0), glm::dvec2(b1));
        // Written as "not within" so that a NaN from a damaged member is no match.
        if (!(closest.distance <= b.profile.width / 2.0 + widthA / 2.0 + 500.0))
            continue;
        // Height is interpolated along the line: a truss rising from 5000 to 6000 is at 5400 where
        // s is 0.4.
        const double zA = a0.z + closest.s * (a1.z - a0.z);
        const double zB = b0.z + closest.u * (b1.z - b0.z);
        if (!(std::abs(zA - zB) <= b.profile.height / 2.0 + heightA / 2.0 + 2000.0))
            continue;

        const glm::dvec2 pointA = glm::dvec2(a0) + closest.s * (glm::dvec2(a1) - glm::dvec2(a0));
        const glm::dvec2 pointB = glm::dvec2(b0) + closest.u * (glm::dvec2(b1) - glm::dvec2(b0));
        auto *clamp = document->addObject<Connection>();
        clamp->setLabel(QStringLiteral("Truss Connection"));
        clamp->fromObject().setLink(member);
        clamp->toObject().setLink(other);
        clamp->setConnectionType(QStringLiteral("clamp"));
        clamp->setFromPoint(localPlanPoint(member, pointA));
        clamp->setToPoint(localPlanPoint(other, pointB));
    }
}

} // namespace VRO
