#include "scene/data/ComputedGeometryObject.h"

#include "scene/data/SceneObject2D.h"
#include "scene/data/SceneObject3D.h"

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
    if (footprint.size() < 2 || plan->extrudeHeight() == 0.0) {
        mesh->setMesh({}, {});
        return;
    }
    // Extruding a real footprint needs the extrusion mesh builder, which the
    // model does not have yet: the current mesh is kept rather than lost.
}

} // namespace VRO
