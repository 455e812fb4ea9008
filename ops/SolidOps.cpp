/*
 * Builds solids in a document in two ways: by mesh booleans on existing objects and by extruding a
 * 2D shape. For a boolean, each object is flattened to a world-space triangle soup, the soups are
 * folded into one mesh with its drawn edges, and the result replaces the operands. Gathering and
 * folding only read, so the document is touched last, once a result exists. Push/pull works on the
 * shape itself, setting its height and then refreshing or creating the solid around it.
 */
#include "ops/SolidOps.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/geometry/MeshBoolean.h"
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QSet>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace VRO::Ops {

namespace {

constexpr int kPushPullSegments = 48;
// Keeps the stack small under a damaged file's deep nesting.
constexpr int kMaxGroupDepth = 1024;

// Each group is opened once, so a group listed twice or inside itself (a
// damaged file) neither loops nor multiplies the soup.
void visitSoup(const SceneObject *object, std::vector<glm::dvec3> &out, int depth,
               std::unordered_set<const SceneGroup *> &opened)
{
    if (!object || depth > kMaxGroupDepth)
        return;
    // Vertices are measured from the pivot before the world matrix applies, so a vertex lying on
    // the pivot lands at the matrix's translation.
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(object)) {
        const std::vector<glm::dvec3> &vertices = mesh->meshVertices();
        if (vertices.empty())
            return;
        const glm::dmat4 m = mesh->worldMatrix();
        const glm::dvec3 pivot = mesh->pivotOffset();
        out.reserve(out.size() + vertices.size());
        for (const glm::dvec3 &v : vertices)
            out.emplace_back(m * glm::dvec4(v - pivot, 1.0));
        return;
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        // The group is marked before its children are visited; marking it afterwards would let a
        // group that contains itself recurse down to the depth limit.
        if (!opened.insert(group).second)
            return;
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            visitSoup(qobject_cast<const SceneObject *>(child), out, depth + 1, opened);
    }
}

MeshBoolean::Op meshOpFor(BooleanOp op)
{
    switch (op) {
    case Difference:
        return MeshBoolean::Op::Difference;
    case Intersection:
        return MeshBoolean::Op::Intersection;
    // Any value other than the two above acts as a union.
    default:
        return MeshBoolean::Op::Union;
    }
}

MeshLineArt::Options lineArtOptions()
{
    MeshLineArt::Options options;
    // This angle is in radians, about 10 degrees, while the two thresholds ending in Deg are in
    // degrees.
    options.smoothAngleRad = 0.175;
    options.removeHidden = false;
    options.keepHidden = false;
    options.minSamples = 12;
    options.sampleSpacing = 100.0;
    options.maxSamples = 1024;
    options.contourThresholdDeg = 85.0;
    options.bendLineSpacingDeg = 20.0;
    options.cullBackFacing = false;
    options.smoothSilhouettes = false;
    options.uniformSilhouetteWeight = false;
    return options;
}

} // namespace

std::vector<glm::dvec3> gatherSolidSoup(const SceneObject *object)
{
    std::vector<glm::dvec3> soup;
    // The set lives for one call, so a group reached from two operands still adds its triangles to
    // both soups.
    std::unordered_set<const SceneGroup *> opened;
    visitSoup(object, soup, 0, opened);
    return soup;
}

SolidFold foldSolids(const std::vector<std::vector<glm::dvec3>> &soups, BooleanOp op)
{
    SolidFold fold;
    if (soups.size() < 2)
        return fold;
    MeshBoolean::Result result = MeshBoolean::apply(meshOpFor(op), soups);
    if (!result.ok || result.triangles.empty())
        return fold;
    // The triangles are moved only after the checks, which keeps both lists empty on failure. From
    // here on they are read from the fold, since the result has given them up.
    fold.triangles = std::move(result.triangles);
    const MeshLineArt::Topology topology = MeshLineArt::buildTopology(fold.triangles, lineArtOptions());
    for (const MeshLineArt::Edge &edge : topology.edges) {
        // Smoothness is tested first, so even a contour or crease edge is left out when it is
        // flagged smooth.
        if (edge.smooth)
            continue;
        if (edge.kind != MeshLineArt::EdgeClass::Contour && edge.kind != MeshLineArt::EdgeClass::Crease)
            continue;
        // Edge i of the list takes entries 2i and 2i + 1, so both ends must be pushed together.
        fold.edges.push_back(topology.vertices[edge.vertexA]);
        fold.edges.push_back(topology.vertices[edge.vertexB]);
    }
    fold.ok = true;
    return fold;
}

SceneObject3D *commitBooleanSolid(Document *document, const std::vector<glm::dvec3> &triangles,
                                  const std::vector<glm::dvec3> &edges, const QList<UniqueId> &removeIds,
                                  DocumentObject *designLayer, DocumentObject *objectType)
{
    if (!document || triangles.empty())
        return nullptr;
    // The box starts inside out so that the first vertex sets both corners. Triangles spanning x
    // from 2 to 6 give a centre of 4 and local x from -2 to 2; adding the location gives the world
    // values back.
    glm::dvec3 lo(1e300), hi(-1e300);
    for (const glm::dvec3 &v : triangles) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // Edge points take no part in the bounds, so they need a test of their own.
    for (const glm::dvec3 &v : edges) {
        if (!allFinite(v))
            return nullptr;
    }
    if (!allFinite(lo) || !allFinite(hi))
        return nullptr;
    const glm::dvec3 centre = (lo + hi) * 0.5;
    std::vector<glm::dvec3> localTriangles, localEdges;
    localTriangles.reserve(triangles.size());
    localEdges.reserve(edges.size());
    for (const glm::dvec3 &v : triangles)
        localTriangles.push_back(v - centre);
    for (const glm::dvec3 &v : edges)
        localEdges.push_back(v - centre);

    // Every refusal comes before this line, so a refused call opens no transaction.
    OperationTransaction transaction(document, QStringLiteral("Boolean 3D"));
    auto *solid = document->addObject<SceneObject3D>(designLayer, objectType);
    solid->setLocation(centre);
    solid->setMesh(localTriangles, localEdges);
    document->removeObjects(removeIds);
    return solid;
}

SceneObject3D *booleanSolids(Document *document, const QList<SceneObject *> &objects, BooleanOp op)
{
    if (!document)
        return nullptr;
    std::vector<std::vector<glm::dvec3>> soups;
    QList<SceneObject *> operands;
    for (SceneObject *object : objects) {
        if (!object)
            continue;
        std::vector<glm::dvec3> soup = gatherSolidSoup(object);
        if (soup.empty())
            continue;
        // Both lists grow together, so the first operand is the one whose soup leads the fold. If
        // the first listed object has no triangles, the next one that has some becomes the subject
        // of a difference.
        soups.push_back(std::move(soup));
        operands.append(object);
    }
    if (operands.size() < 2)
        return nullptr;
    const SolidFold fold = foldSolids(soups, op);
    if (!fold.ok || fold.triangles.empty())
        return nullptr;

    // A group's soup includes its nested members, so their ids are collected for removal along
    // with its own. The seen set lists each id once, even when an operand is also a member of
    // another operand, and ends the walk on a group cycle.
    QList<UniqueId> ids;
    QList<SceneObject *> stack = operands;
    QSet<const SceneObject *> seen;
    while (!stack.isEmpty()) {
        SceneObject *top = stack.takeLast();
        if (seen.contains(top))
            continue;
        seen.insert(top);
        ids.append(top->id());
        if (const auto *group = qobject_cast<const SceneGroup *>(top)) {
            for (DocumentObject *child : group->childrenLink().linkedObjects()) {
                if (auto *scene = qobject_cast<SceneObject *>(child))
                    stack.append(scene);
            }
        }
    }
    // The result takes its layer and type from the first operand, whatever the others use.
    SceneObject *first = operands.front();
    return commitBooleanSolid(document, fold.triangles, fold.edges, ids, first->designLayerLink().linkedObject(),
                              first->objectTypeLink().linkedObject());
}

ComputedGeometryObject *pushPull(Document *document, SceneObject2D *shape, double distance)
{
    if (!document || !shape || !std::isfinite(distance))
        return nullptr;
    // An outline needs at least three points to enclose an area.
    if (shape->extrusionFootprintLocal(kPushPullSegments).size() <= 2)
        return nullptr;
    // Null when the shape has no parent or sits in another kind of group. A distance of zero is
    // accepted only for an existing solid.
    auto *solid = qobject_cast<ComputedGeometryObject *>(shape->parentGroupLink().linkedObject());
    if (distance == 0.0 && !solid)
        return nullptr;

    OperationTransaction transaction(document, QStringLiteral("Push/Pull"));
    shape->setExtrudeHeight(distance);
    // The height is read back from the shape, so the sign test goes by what it actually holds.
    const double height = shape->extrudeHeight();
    // A negative height becomes a positive one from a shifted base. For an unrotated shape at z 10
    // with height -5, the base moves to z 5 and the height becomes 5, covering the same span.
    if (height < 0.0) {
        const Transform3D world = shape->worldTransform();
        // Only the rotation is kept, so the normal has length 1 and the shape's scale does not
        // stretch the shift.
        const Transform3D turn{{0.0, 0.0, 0.0}, world.rotation, {1.0, 1.0, 1.0}};
        const glm::dvec3 normal(turn.toMatrix() * glm::dvec4(0.0, 0.0, 1.0, 0.0));
        shape->setLocation(shape->location() + height * normal);
        shape->setExtrudeHeight(-height);
    }
    // The mesh is rebuilt after both height and location are final.
    if (solid) {
        solid->regenerateMesh();
        return solid;
    }
    solid = ComputedGeometryObject::wrap(shape, document);
    if (!solid) {
        // A shape in a plain group cannot be wrapped.
        transaction.fail();
        return nullptr;
    }
    return solid;
}

} // namespace VRO::Ops
