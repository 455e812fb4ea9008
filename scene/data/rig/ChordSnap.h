#pragma once

#include "scene/data/rig/ChordSnapRecord.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QLineF>
#include <QPointF>
#include <QPolygonF>

#include <optional>

namespace VRO {

class RigMemberCache;

// Nearest chord on that side whose centre line lies within its radius plus
// 1000 su of the plan point, or of a member whose plan outline holds the
// point; of equally near chords the first found wins.
std::optional<ChordSnap> findChordSnap(const QPointF &planPoint, Document *document, RigMemberCache &cache,
                                       RigMemberObject::ChordSide side);

// The snap at fraction t along a chord of the side (clamped to [0, 1]);
// a negative index picks the first chord, or the chord nearest to `near`.
std::optional<ChordSnap> chordSnapAt(const RigMemberObject *member, double t, RigMemberObject::ChordSide side,
                                     int chordIndex, const std::optional<QPointF> &near = std::nullopt);

// Hangs the object on the snapped chord through its one "hanging" connection;
// with `setHeight` it takes the chord's height (a fixture drawn above its
// origin hangs under the tube). The attach point (object frame) defaults to
// the snap point under the object.
void attachToChord(SceneObject *object, const ChordSnap &snap, Document *document, bool setHeight,
                   const std::optional<glm::dvec3> &attachPoint = std::nullopt);

} // namespace VRO
