/*
 * Keeps a 2D plan and the 3D mesh built from it together as children of one group. Wrapping a free
 * plan creates the pair, moves the plan's position onto it, links both halves and then extrudes
 * the plan's footprint into the mesh. Two links tell which children are the halves, so a copy has
 * to aim them at its own children.
 */
#include "scene/data/document/ComputedGeometryObject.h"

#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/geometry/ExtrusionMesh.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace VRO {

namespace {

// Segments of a curved outline when it becomes a footprint.
constexpr int footprintSegments = 48;

} // namespace

ComputedGeometryObject::ComputedGeometryObject()
{
    addAttribute(&m_object2D, QStringLiteral("Object2D"));
    addAttribute(&m_object3D, QStringLiteral("Object3D"));
}

QString ComputedGeometryObject::typeName() const
{
    return QStringLiteral("ComputedGeometryObject");
}

SceneObject2D *ComputedGeometryObject::twoD() const
{
    return qobject_cast<SceneObject2D *>(m_object2D.linkedObject());
}

SceneObject3D *ComputedGeometryObject::threeD() const
{
    return qobject_cast<SceneObject3D *>(m_object3D.linkedObject());
}

// A null half is skipped: its link stays as it was, and no earlier half is taken out of the
// children.
void ComputedGeometryObject::setPair(SceneObject2D *twoD, SceneObject3D *threeD)
{
    if (twoD) {
        addChild(twoD);
        m_object2D.setLink(twoD);
    }
    if (threeD) {
        addChild(threeD);
        m_object3D.setLink(threeD);
    }
}

SceneObject *ComputedGeometryObject::duplicate(Document *document) const
{
    SceneObject *copy = CompositeObject::duplicate(document);
    auto *pair = qobject_cast<ComputedGeometryObject *>(copy);
    // A null copy or one of another class has no pair links to mend and is handed back as it came.
    if (!pair)
        return copy;
    // The copied links still name this pair's halves; the last child of
    // each kind is the copied half.
    SceneObject2D *copied2D = nullptr;
    SceneObject3D *copied3D = nullptr;
    for (DocumentObject *child : pair->childrenLink().linkedObjects()) {
        if (auto *plan = qobject_cast<SceneObject2D *>(child))
            copied2D = plan;
        else if (auto *mesh = qobject_cast<SceneObject3D *>(child))
            copied3D = mesh;
    }
    // Without a copied half the link is cleared, or the copy would go on naming the original's
    // half.
    if (copied2D)
        pair->m_object2D.setLink(copied2D);
    else
        pair->m_object2D.clearLink();
    if (copied3D)
        pair->m_object3D.setLink(copied3D);
    else
        pair->m_object3D.clearLink();
    return copy;
}

void ComputedGeometryObject::regenerateMesh()
{
    SceneObject2D *plan = twoD();
    SceneObject3D *mesh = threeD();
    if (!plan || !mesh)
        return;
    const QList<QPointF> footprint = plan->extrusionFootprintLocal(footprintSegments);
    const double height = plan->extrudeHeight();
    // With fewer than two points or no height there is nothing to extrude, so the mesh is emptied
    // rather than left with its old shape.
    if (footprint.size() < 2 || height == 0.0) {
        mesh->setMesh({}, {});
        return;
    }
    const bool closed = plan->extrusionFootprintClosed();
    std::vector<glm::dvec3> triangles = ExtrusionMesh::build(footprint, 0.0, height, closed);
    std::vector<glm::dvec3> edges = ExtrusionMesh::buildEdges(footprint, 0.0, height, closed);
    // Into the pair's frame, where the 2D half stands; the 3D half keeps the
    // default placement.
    const glm::dmat4 local = plan->localTransform().toMatrix();
    for (std::vector<glm::dvec3> *list : {&triangles, &edges}) {
        for (glm::dvec3 &p : *list)
            p = glm::dvec3(local * glm::dvec4(p, 1.0));
    }
    mesh->setMesh(triangles, edges);
}

ComputedGeometryObject *ComputedGeometryObject::wrap(SceneObject2D *object, Document *document)
{
    if (!object || !document || !object->parentGroupLink().linkedId().isNull())
        return nullptr;
    DocumentObject *layer = object->designLayerLink().linkedObject();
    DocumentObject *type = object->objectTypeLink().linkedObject();

    auto *pair = document->addObject<ComputedGeometryObject>(layer, type);
    auto *mesh = document->addObject<SceneObject3D>(layer, type);

    const glm::dvec3 location = object->location();
    // The position is split between the two: a plan at (5, 3, 2) gives a pair at (5, 3, 0) and a
    // plan at (0, 0, 2) inside it.
    pair->setLocation({location.x, location.y, 0.0});
    object->setLocation({0.0, 0.0, location.z});

    // Pairing comes first because regenerateMesh finds the halves through the links and returns
    // early if either is missing.
    pair->setPair(object, mesh);
    pair->regenerateMesh();
    return pair;
}

} // namespace VRO
