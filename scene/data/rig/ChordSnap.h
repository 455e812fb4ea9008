#pragma once

#include "scene/data/RigMemberObject.h"

#include <QLineF>
#include <QPointF>
#include <QPolygonF>

#include <optional>

namespace VRO {

class RigMemberCache;

// A snap onto one chord of a rig member.
struct ChordSnap
{
    UniqueId memberId = UniqueId::createNull();
    // World point on the chord's centre line.
    glm::dvec3 point{0.0, 0.0, 0.0};
    QLineF planSegment;
    glm::dvec3 chordStart{0.0, 0.0, 0.0};
    glm::dvec3 chordEnd{0.0, 0.0, 0.0};
    double radius = 0.0;
    // In the member frame: x along the member, y and z the chord's layout.
    glm::dvec3 localPoint{0.0, 0.0, 0.0};
    // The member's plan outline, for the snap highlight.
    QPolygonF outline;
};

// Nearest chord on that side whose centre line lies within its radius plus
// 1000 su of the plan point; of equally near chords the first found wins.
std::optional<ChordSnap> findChordSnap(const QPointF &planPoint, Document *document, RigMemberCache &cache,
                                       RigMemberObject::ChordSide side);

// The snap at fraction t along a chord of the side (clamped to [0, 1]);
// a negative index picks the first chord, or the chord nearest to `near`.
std::optional<ChordSnap> chordSnapAt(const RigMemberObject *member, double t, RigMemberObject::ChordSide side,
                                     int chordIndex, const std::optional<QPointF> &near = std::nullopt);

// Hangs the object on the snapped chord through its one "hanging"
// connection; with `setHeight` it also takes the chord's height. The attach
// point (object frame) defaults to the snap point under the object.
void attachToChord(SceneObject *object, const ChordSnap &snap, Document *document, bool setHeight,
                   const std::optional<glm::dvec3> &attachPoint = std::nullopt);

} // namespace VRO
