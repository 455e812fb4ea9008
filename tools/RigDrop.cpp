/*
 * Finds the target for a dragged rig point by trying kinds of target in a fixed order. Role 0
 * looks at member faces alone; other roles try hoists, if asked to, and then chords. The result
 * starts as the bare point and is overwritten only by a hit, so a caller gets a usable position in
 * each case.
 */
#include "tools/RigDrop.h"

#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/RigMemberObject.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace VRO {

namespace {

// Largest distance that counts for faces and hoists; the test is strict, so exactly 3000 is out of
// reach.
constexpr double kReach = 3000.0;

} // namespace

RigDropTarget resolveRigDrop(const glm::dvec3 &point, Document *document, RigMemberCache &cache, RigPointRole role,
                             const UniqueId &excludedId, bool considerHoists)
{
    RigDropTarget result;
    result.point = point;
    if (!document)
        return result;

    if (role == 0) {
        double best = kReach;
        for (RigMemberObject *member : cache.members(document)) {
            if (!member || member->id() == excludedId)
                continue;
            for (const ConnectionFace &face : member->connectionFaces()) {
                if (!face.free)
                    continue;
                const double d = glm::length(face.centre - point);
                // `best` shrinks with each hit, and of two faces equally near the first one found
                // stays.
                if (d < best) {
                    best = d;
                    result.targetId = member->id();
                    result.point = face.centre;
                    result.face = face.face;
                }
            }
        }
        // Returns with or without a hit, so this role never falls through to hoists or chords.
        return result;
    }

    if (considerHoists) {
        double best = kReach;
        bool found = false;
        for (HoistObject *hoist : cache.hoists(document)) {
            if (!hoist || hoist->id() == excludedId)
                continue;
            const std::vector<RigConnectionPoint> points = hoist->rigConnectionPoints();
            // Only the first connection point is looked at, and one with a connection id is
            // already in use.
            if (points.empty() || !points.front().connectionId.isNull())
                continue;
            const glm::dvec3 &end = points.front().position;
            // Height is left out: an end at (300, 400, 6000) is 500 away from a point at the
            // origin.
            const double d = std::hypot(end.x - point.x, end.y - point.y);
            if (d < best) {
                best = d;
                found = true;
                result.targetId = hoist->id();
                result.point = end;
                result.localPoint = hoist->chainEndLocal();
            }
        }
        // A hoist within reach wins even where a chord is nearer.
        if (found)
            return result;
    }

    const std::optional<ChordSnap> snap =
        findChordSnap(QPointF(point.x, point.y), document, cache, RigMemberObject::Bottom);
    // A snap onto the excluded object is ignored and the point stays where it was.
    if (snap && snap->memberId != excludedId) {
        result.targetId = snap->memberId;
        result.point = snap->point;
        result.localPoint = snap->localPoint;
        result.chord = snap;
    }
    return result;
}

} // namespace VRO
