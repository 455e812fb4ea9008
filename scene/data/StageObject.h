#pragma once

#include "scene/data/CompositeObject.h"

namespace VRO {

class EquipmentObject;

// A stage deck whose deck, legs, railing and facade meshes are generated children.
class StageObject : public CompositeObject
{
    Q_OBJECT

public:
    StageObject();

    QString typeName() const override;
    // Rebuilds the generated meshes from the plan values. The mesh builders
    // are not part of the model yet, so the existing children are kept as
    // they are.
    void regenerateGeometry();

    // The plan symbol, when "PlanObject" names an equipment object.
    EquipmentObject *plan() const;

protected:
    AttributeLink m_planObject;
    AttributeLink m_deckMesh;
    AttributeLink m_legsMesh;
    AttributeLink m_railingMesh;
    AttributeLink m_facadeMesh;
};

} // namespace VRO
