/*
 * Keeps four generated meshes in step with the plan symbol that holds the stage's parameters.
 * build() and duplicate() set up the links between a stage and its children, then end in
 * regenerateGeometry(), which reads the plan, fills the meshes and connects to the plan's change
 * signal. Later plan changes come back through that connection, and recompute() takes the same
 * path. Both ways of making a stage rely on one order of the mesh children: deck, legs, railing,
 * facade.
 */
#include "scene/data/rig/StageObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QDebug>

#include <array>

namespace VRO {

namespace {

// A link that is unset or names something other than a mesh object is passed over, so the
// remaining meshes are still rebuilt.
void setMeshOf(const AttributeLink &link, const std::vector<glm::dvec3> &triangles,
               const std::vector<glm::dvec3> &edges)
{
    if (auto *mesh = qobject_cast<SceneObject3D *>(link.linkedObject()))
        mesh->setMesh(triangles, edges);
}

} // namespace

StageObject::StageObject()
{
    addAttribute(&m_planObject, QStringLiteral("PlanObject"));
    addAttribute(&m_deckMesh, QStringLiteral("DeckMesh"));
    addAttribute(&m_legsMesh, QStringLiteral("LegsMesh"));
    addAttribute(&m_railingMesh, QStringLiteral("RailingMesh"));
    addAttribute(&m_facadeMesh, QStringLiteral("FacadeMesh"));
}

QString StageObject::typeName() const
{
    return QStringLiteral("StageObject");
}

EquipmentObject *StageObject::plan() const
{
    return qobject_cast<EquipmentObject *>(m_planObject.linkedObject());
}

StageMesh::Params StageObject::paramsFromPlan() const
{
    if (const EquipmentObject *equipment = plan())
        return equipment->stageParams();
    return StageMesh::Params{};
}

void StageObject::syncPlanConnection()
{
    // A live connection is kept. This runs on each rebuild, and connecting again would make one
    // plan change trigger several rebuilds.
    if (EquipmentObject *equipment = plan()) {
        if (m_planConnection)
            return;
        // Passing `this` as the context ends the connection with the stage, so the lambda cannot
        // run on a destroyed one.
        m_planConnection = connect(equipment, &DocumentObject::objectChanged, this, [this] { regenerateGeometry(); });
        return;
    }
    disconnect(m_planConnection);
    m_planConnection = QMetaObject::Connection();
}

void StageObject::regenerateGeometry()
{
    // A change signal raised while the meshes are being written could lead back here; the flag
    // turns such a nested call into a no-op.
    if (m_regenerating)
        return;
    m_regenerating = true;
    syncPlanConnection();
    const StageMesh::Params params = paramsFromPlan();
    {
        const std::vector<glm::dvec3> edges = StageMesh::buildDeckEdges(params);
        setMeshOf(m_deckMesh, StageMesh::buildDeck(params), edges);
    }
    setMeshOf(m_legsMesh, StageMesh::buildLegs(params), {});
    const bool leftOut = StageMesh::legsLeftOut(params);
    // Warns on the change from drawn to left out, so resizing an oversized deck repeatedly logs
    // once. When the legs return the flag drops, and a later loss warns again.
    if (leftOut && !m_legsLeftOut)
        qWarning() << "StageObject:" << id().toString() << "is drawn without legs: it would need more than"
                   << StageMesh::kMaxLegPlaces << "places for them";
    m_legsLeftOut = leftOut;
    setMeshOf(m_railingMesh, StageMesh::buildRailings(params), {});
    {
        const std::vector<glm::dvec3> edges = StageMesh::buildFacadeEdges(params);
        setMeshOf(m_facadeMesh, StageMesh::buildFacade(params), edges);
    }
    m_regenerating = false;
}

void StageObject::recompute()
{
    CompositeObject::recompute();
    syncPlanConnection();
    regenerateGeometry();
}

SceneObject *StageObject::duplicate(Document *document) const
{
    SceneObject *copy = CompositeObject::duplicate(document);
    auto *stage = qobject_cast<StageObject *>(copy);
    // Also covers a null copy, which is handed back as it is.
    if (!stage)
        return copy;
    EquipmentObject *copiedPlan = nullptr;
    std::vector<SceneObject3D *> meshes;
    for (DocumentObject *child : stage->childrenLink().linkedObjects()) {
        if (auto *equipment = qobject_cast<EquipmentObject *>(child))
            copiedPlan = equipment;
        else if (auto *mesh = qobject_cast<SceneObject3D *>(child))
            meshes.push_back(mesh);
    }
    // The copied links still name this stage's children.
    if (copiedPlan)
        stage->m_planObject.setLink(copiedPlan);
    else
        stage->m_planObject.clearLink();
    // The i-th mesh child goes to the i-th link, so this order must match the one in build(). With
    // three mesh children, the facade link is cleared.
    const std::array<AttributeLink *, 4> links{&stage->m_deckMesh, &stage->m_legsMesh, &stage->m_railingMesh,
                                               &stage->m_facadeMesh};
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i < meshes.size())
            links[i]->setLink(meshes[i]);
        else
            links[i]->clearLink();
    }
    // Also makes the copy follow its own plan.
    stage->regenerateGeometry();
    return stage;
}

StageObject *StageObject::build(Document *document, EquipmentObject *plan, const glm::dvec3 &position)
{
    if (!document || !plan)
        return nullptr;
    // Everything created here is organised like the plan symbol.
    DocumentObject *layer = plan->designLayerLink().linkedObject();
    DocumentObject *type = plan->objectTypeLink().linkedObject();

    auto *stage = document->addObject<StageObject>(layer, type);
    // The stage takes over the position and the plan moves to the local origin; otherwise the
    // offset would count twice.
    stage->setLocation(position);
    plan->setLocation(glm::dvec3(0.0));
    stage->addChild(plan);
    stage->m_planObject.setLink(plan);

    // The order here fixes the order of the mesh children, which duplicate() uses to tell them
    // apart.
    for (AttributeLink *link : {&stage->m_deckMesh, &stage->m_legsMesh, &stage->m_railingMesh, &stage->m_facadeMesh}) {
        auto *mesh = document->addObject<SceneObject3D>(layer, type);
        stage->addChild(mesh);
        link->setLink(mesh);
    }
    // Also connects the stage to its plan.
    stage->regenerateGeometry();
    return stage;
}

} // namespace VRO
