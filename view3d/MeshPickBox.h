#pragma once

#include "scene/data/document/UniqueId.h"

#include <glm/vec3.hpp>

namespace VRO {

// The world box of a converted model row, in document space, that a 3D
// pick tests before the model's own surface.
struct MeshPickBox
{
    UniqueId id;
    glm::dvec3 min{0.0};
    glm::dvec3 max{0.0};
    glm::dvec3 center{0.0};
};

} // namespace VRO
