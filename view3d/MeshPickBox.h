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

// A generated mesh's world box, with a stamp of what it was made from (its
// content, vertex count, matrix and picked id): a mesh whose stamp reads the
// same keeps it. A rig holds one for each placed part: it stays small.
struct ProcPickAabb
{
    quint64 stamp = 0;
    UniqueId pickId;
    glm::dvec3 min{0.0};
    glm::dvec3 max{0.0};
    glm::dvec3 center() const { return (min + max) * 0.5; }

    // The stamp of a box of `vertexCount` points of content `contentHash`,
    // placed by `matrix` and picked as `pickId`.
    static quint64 stampOf(quint64 contentHash, qint64 vertexCount, const glm::dmat4 &matrix, const UniqueId &pickId);
};

} // namespace VRO
