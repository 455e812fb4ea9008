#pragma once

#include "scene/data/document/CompositeObject.h"
#include "scene/data/geometry/StageMesh.h"

#include <QMetaObject>

#include <glm/vec3.hpp>

namespace VRO {

class EquipmentObject;

// A stage deck: a composite whose children are its plan symbol (an equipment
// object carrying the deck's schema values) and four generated meshes (deck,
// legs, railings, facade), rebuilt whenever the plan symbol changes.
class StageObject : public CompositeObject
{
    Q_OBJECT

public:
    StageObject();

    QString typeName() const override;
    void recompute() override;
    // A deep copy whose links name its own copied children.
    SceneObject *duplicate(Document *document) const override;

    // A complete stage around `plan` at `position`, inside the caller's
    // transaction; null for a null document or plan.
    static StageObject *build(Document *document, EquipmentObject *plan, const glm::dvec3 &position);

    // The plan symbol, when "PlanObject" names an equipment object.
    EquipmentObject *plan() const;
    // The plan's deck parameters; without a plan the standard values and an
    // empty outline, so every mesh comes out empty.
    StageMesh::Params paramsFromPlan() const;
    void syncPlanConnection();
    // Rebuilds the four meshes from the parameters.
    void regenerateGeometry();
    // The deck stands on legs but is too large for them: its legs mesh is
    // empty (StageMesh::kMaxLegPlaces).
    bool legsLeftOut() const { return m_legsLeftOut; }

    AttributeLink &planObjectLink() { return m_planObject; }
    AttributeLink &deckMeshLink() { return m_deckMesh; }
    AttributeLink &legsMeshLink() { return m_legsMesh; }
    AttributeLink &railingMeshLink() { return m_railingMesh; }
    AttributeLink &facadeMeshLink() { return m_facadeMesh; }

protected:
    AttributeLink m_planObject;
    AttributeLink m_deckMesh;
    AttributeLink m_legsMesh;
    AttributeLink m_railingMesh;
    AttributeLink m_facadeMesh;

private:
    QMetaObject::Connection m_planConnection;
    bool m_regenerating = false;
    bool m_legsLeftOut = false;
};

} // namespace VRO
