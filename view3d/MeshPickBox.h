#pragma once

#include "scene/data/document/UniqueId.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <QtGlobal>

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

// A generated mesh's world box, with what it was made from: a mesh whose
// content, vertex count, matrix and picked id read the same keeps it.
struct ProcPickAabb
{
    quint64 contentHash = 0;
    qint64 vertexCount = 0;
    glm::dmat4 matrix{1.0};
    UniqueId pickId;
    glm::dvec3 min{0.0};
    glm::dvec3 max{0.0};
    glm::dvec3 center{0.0};
};

} // namespace VRO
