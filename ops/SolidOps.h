#pragma once

#include "ops/BooleanOps.h"
#include "scene/data/document/UniqueId.h"

#include <QList>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {
class ComputedGeometryObject;
class Document;
class DocumentObject;
class SceneObject;
class SceneObject2D;
class SceneObject3D;
}

namespace VRO::Ops {

// A solid boolean's result in world coordinates; edges are pairs of points.
struct SolidFold
{
    std::vector<glm::dvec3> triangles;
    std::vector<glm::dvec3> edges;
    bool ok = false;
};

// The object's triangles in world space, groups through all their levels.
std::vector<glm::dvec3> gatherSolidSoup(const SceneObject *object);

// The mesh boolean folded left to right with the result's crease and
// contour edges; not ok (both lists empty) when any step comes out empty.
SolidFold foldSolids(const std::vector<std::vector<glm::dvec3>> &soups, BooleanOp op);

// One new mesh object at the result's bounds centre, on the given layer and
// type, and the removal of `removeIds`, as one step "Boolean 3D".
SceneObject3D *commitBooleanSolid(Document *document, const std::vector<glm::dvec3> &triangles,
                                  const std::vector<glm::dvec3> &edges, const QList<UniqueId> &removeIds,
                                  DocumentObject *designLayer, DocumentObject *objectType);

// Combines the objects that hold triangles where they stand; the first
// listed is the subject of a difference. Null, nothing changed, when fewer
// than two hold triangles or the result is empty.
SceneObject3D *booleanSolids(Document *document, const QList<SceneObject *> &objects, BooleanOp op);

// Extrudes a closed shape by `distance` into a new solid, or sets the height
// of the solid the shape already belongs to ("Push/Pull").
ComputedGeometryObject *pushPull(Document *document, SceneObject2D *shape, double distance);

} // namespace VRO::Ops
