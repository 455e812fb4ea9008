#pragma once

#include "scene/data/document/CompositeObject.h"

namespace VRO {

class SceneObject2D;
class SceneObject3D;

// A plan/mesh pair: a 2D plan object (the editable source) and a 3D mesh
// object generated from it, both children of the pair.
class ComputedGeometryObject : public CompositeObject
{
    Q_OBJECT

public:
    ComputedGeometryObject();

    QString typeName() const override;
    // The group copy with both links re-pointed at the copied halves.
    SceneObject *duplicate(Document *document) const override;

    // Rebuilds the mesh of the 3D half from the 2D half.
    virtual void regenerateMesh();

    // The halves, null when the link is empty or names another class.
    SceneObject2D *twoD() const;
    SceneObject3D *threeD() const;
    // Adds each non-null half as a child and points its link at it.
    void setPair(SceneObject2D *twoD, SceneObject3D *threeD);

    // Turns a free plan object of the document into a new pair standing
    // where the object stood, with a generated 3D half; null (nothing
    // created) for a null argument or an object already in a group.
    static ComputedGeometryObject *wrap(SceneObject2D *object, Document *document);

    AttributeLink &object2DLink() { return m_object2D; }
    const AttributeLink &object2DLink() const { return m_object2D; }
    AttributeLink &object3DLink() { return m_object3D; }
    const AttributeLink &object3DLink() const { return m_object3D; }

protected:
    AttributeLink m_object2D;
    AttributeLink m_object3D;
};

} // namespace VRO
