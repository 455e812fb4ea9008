#pragma once

#include <QHash>
#include <QList>

#include <glm/vec3.hpp>

#include <cstdint>

namespace VRO {
class Document;
class SceneObject;
}

namespace VRO::Ops {

// What happens on one axis.
enum class AlignOp : std::int32_t {
    None = 0,
    MinEdge = 1,
    Center = 2,
    MaxEdge = 3,
    DistributeSpacing = 4,
    DistributeCenters = 5,
};

// The "Location" every non-null object would take; `ops` holds three values
// (X, Y, Z). Changes nothing.
QHash<SceneObject *, glm::dvec3> alignedLocations(const QList<SceneObject *> &objects, const AlignOp *ops);

// Applies alignedLocations as one undo step "Align & Distribute" (or in the
// caller's transaction); the number of objects moved.
int align(Document *document, const QList<SceneObject *> &objects, const AlignOp *ops);

} // namespace VRO::Ops
