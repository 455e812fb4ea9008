#include "scene/data/rig/ChordSnap.h"

#include "scene/data/document/Document.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberCache.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO {

namespace {

// Capture band beyond the tube's surface: 100 mm.
constexpr double captureBand = 1000.0;

QPolygonF memberPlanOutline(const RigMemberObject *member)
{
    const std::vector<glm::dvec3> line = member->centreLineWorld();
    if (line.size() < 2)
        return {};
    const glm::dvec2 s(line[0]);
    const glm::dvec2 e(line[1]);
    const glm::dvec2 v = e - s;
    const double length = glm::length(v);
    if (!(length >= 1e-9))
        return {};
    const glm::dvec2 n = glm::dvec2(-v.y, v.x) / length * (member->memberWidth() / 2.0);
    QPolygonF outline;
    outline.reserve(4);
    for (const glm::dvec2 &p : {s + n, e + n, e - n, s - n})
        outline.append(QPointF(p.x, p.y));
    return outline;
}

ChordSnap snapOn(const RigMemberObject *member, const RigMemberObject::AttachmentChord &chord)
{
    ChordSnap snap;
    snap.memberId = member->id();
    snap.planSegment = QLineF(chord.chordStart.x, chord.chordStart.y, chord.chordEnd.x, chord.chordEnd.y);
    snap.chordStart = chord.chordStart;
    snap.chordEnd = chord.chordEnd;
    snap.radius = chord.radius;
    return snap;
}

// False only when no chord of the member can come within reach of the plan
// point: every chord runs the member's length within the cross-section, so
// its plan distance is at least the centre line's minus the section's extent.
// Lets a scan skip far members without building their chords.
bool chordsMayReach(const RigMemberObject *member, const glm::dvec2 &p)
{
    const RigMemberObject::Profile profile = member->profile();
    if (!(profile.length > 1e-9))
        return false;
    const glm::dmat4 world = member->worldMatrix();
    const glm::dvec2 a(world * glm::dvec4(-profile.length / 2.0, 0.0, 0.0, 1.0));
    const glm::dvec2 b(world * glm::dvec4(profile.length / 2.0, 0.0, 0.0, 1.0));
    const glm::dvec2 f = b - a;
    const double g = glm::dot(f, f);
    const double t = g >= 1e-12 ? std::clamp(glm::dot(p - a, f) / g, 0.0, 1.0) : 0.0;
    const double centreDistance = glm::length(p - (a + t * f));
    const double extent = profile.kind == RigMemberObject::Pipe
                              ? 0.0
                              : (std::abs(profile.width) + std::abs(profile.height)) / 2.0
                                    * (glm::length(glm::dvec3(world[1])) + glm::length(glm::dvec3(world[2])));
    // A NaN anywhere keeps the member in the scan.
    return !(centreDistance - extent > profile.chordDiameter / 2.0 + captureBand);
}

// True when the plan point lies over the member's plan outline (the centre
// line widened by half the member's width, as memberPlanOutline draws it):
// aimed at the member itself, however far apart its chords lie.
bool overPlanOutline(const RigMemberObject *member, const glm::dvec2 &p)
{
    const std::vector<glm::dvec3> line = member->centreLineWorld();
    if (line.size() < 2)
        return false;
    const glm::dvec2 s(line[0]);
    const glm::dvec2 f = glm::dvec2(line[1]) - s;
    const double g = glm::dot(f, f);
    if (!(g >= 1e-18))
        return false;
    const double t = glm::dot(p - s, f) / g;
    const double across = std::abs(f.x * (p.y - s.y) - f.y * (p.x - s.x)) / std::sqrt(g);
    return t >= 0.0 && t <= 1.0 && across <= member->memberWidth() / 2.0;
}

} // namespace

std::optional<ChordSnap> findChordSnap(const QPointF &planPoint, Document *document, RigMemberCache &cache,
                                       RigMemberObject::ChordSide side)
{
    if (!document)
        return std::nullopt;
    const glm::dvec2 p(planPoint.x(), planPoint.y());
    double best = std::numeric_limits<double>::max();
    const RigMemberObject *bestMember = nullptr;
    RigMemberObject::AttachmentChord bestChord;
    double bestT = 0.0;
    glm::dvec2 bestFoot(0.0);
    for (const RigMemberObject *member : cache.members(document)) {
        // The quick rejection never drops a point over the outline: the
        // section's extent it allows for is at least half the width.
        if (!chordsMayReach(member, p))
            continue;
        const bool over = overPlanOutline(member, p);
        for (const RigMemberObject::AttachmentChord &chord : member->attachmentChordsWorld(side)) {
            const glm::dvec2 a(chord.chordStart);
            const glm::dvec2 b(chord.chordEnd);
            const glm::dvec2 f = b - a;
            const double g = glm::dot(f, f);
            double t = 0.0;
            if (g >= 1e-12)
                t = std::clamp(glm::dot(p - a, f) / g, 0.0, 1.0);
            const glm::dvec2 foot = a + t * f;
            const double d = glm::length(p - foot);
            // Strictly nearer: of equally near chords the first found wins.
            if (!(over || d <= chord.radius + captureBand) || !(d < best))
                continue;
            best = d;
            bestMember = member;
            bestChord = chord;
            bestT = t;
            bestFoot = foot;
        }
    }
    if (!bestMember)
        return std::nullopt;
    // The snap's derived parts are built once, for the winner only.
    ChordSnap snap = snapOn(bestMember, bestChord);
    snap.point = {bestFoot.x, bestFoot.y,
                  bestChord.chordStart.z + bestT * (bestChord.chordEnd.z - bestChord.chordStart.z)};
    const QPointF local = bestMember->worldToLocal(QPointF(bestFoot.x, bestFoot.y));
    snap.localPoint = {local.x(), bestChord.layout.x, bestChord.layout.y};
    snap.outline = memberPlanOutline(bestMember);
    return snap;
}

std::optional<ChordSnap> chordSnapAt(const RigMemberObject *member, double t, RigMemberObject::ChordSide side,
                                     int chordIndex, const std::optional<QPointF> &near)
{
    if (!member)
        return std::nullopt;
    const std::vector<RigMemberObject::AttachmentChord> chords = member->attachmentChordsWorld(side);
    if (chords.empty())
        return std::nullopt;
    t = t > 0.0 ? std::min(t, 1.0) : 0.0;
    if (chordIndex < 0) {
        chordIndex = 0;
        if (near) {
            const glm::dvec2 target(near->x(), near->y());
            double best = std::numeric_limits<double>::max();
            for (std::size_t i = 0; i < chords.size(); ++i) {
                const glm::dvec3 at = chords[i].chordStart + t * (chords[i].chordEnd - chords[i].chordStart);
                const double d = glm::length(glm::dvec2(at) - target);
                if (d < best) {
                    best = d;
                    chordIndex = int(i);
                }
            }
        }
    }
    if (chordIndex >= int(chords.size()))
        return std::nullopt;
    const RigMemberObject::AttachmentChord &chord = chords[std::size_t(chordIndex)];
    ChordSnap snap = snapOn(member, chord);
    snap.point = chord.chordStart + t * (chord.chordEnd - chord.chordStart);
    snap.localPoint = {(t - 0.5) * member->memberLength(), chord.layout.x, chord.layout.y};
    snap.outline = memberPlanOutline(member);
    return snap;
}

void attachToChord(SceneObject *object, const ChordSnap &snap, Document *document, bool setHeight,
                   const std::optional<glm::dvec3> &attachPoint)
{
    if (!object || !document || !qobject_cast<RigMemberObject *>(document->objectById(snap.memberId)))
        return;
    glm::dvec3 hangPoint;
    if (attachPoint) {
        hangPoint = *attachPoint;
    } else {
        const QPointF local = object->worldToLocal(QPointF(snap.point.x, snap.point.y));
        hangPoint = {local.x(), local.y(), 0.0};
    }
    RigDropTarget target;
    target.targetId = snap.memberId;
    target.point = snap.point;
    target.localPoint = snap.localPoint;
    target.face = -1;
    target.chord = snap;
    if (setHeight) {
        // Only the height changes: the hang point keeps its place in plan.
        const glm::dvec3 at(object->worldMatrix() * glm::dvec4(hangPoint, 1.0));
        target.point = {at.x, at.y, snap.point.z};
    }
    rehostHangingConnection(document, object, target, hangPoint, setHeight, {});
}

} // namespace VRO
