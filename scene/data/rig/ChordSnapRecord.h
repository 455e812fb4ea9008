#pragma once

#include "scene/data/document/UniqueId.h"

#include <QLineF>
#include <QPolygonF>

#include <glm/vec3.hpp>

namespace VRO {

// A snap onto one chord of a rig member. Kept apart from the finders so
// that the rig-drop record can carry one without reaching the member class.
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

} // namespace VRO
