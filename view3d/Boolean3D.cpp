/*
 * Folds the selected solids into one triangle set, draws that result as a preview and, on request,
 * commits it to the document. Both the preview and the commit go through the same planning step,
 * which reads the active tool and selection afresh and leaves the document alone; no plan is kept
 * between calls. When the tool changes, its mode signal is rewired here, so a mode change
 * recomputes the preview. The 2D tool shares that wiring but only gets its status text shown.
 */
#include "view3d/Boolean3D.h"

#include "ops/SolidOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "view3d/FaceTools3D.h"
#include "view3d/PickService.h"
#include "view3d/Readout3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"

#include <QTimer>

#include <glm/geometric.hpp>

#include <utility>

namespace VRO {

namespace {

// Members nest at most this deep; deeper ones (or a cycle) add nothing.
constexpr int kMaxGroupDepth = 64;

} // namespace

Boolean3D::Boolean3D(BooleanHost &host, const PickSource &source, FaceTools3D &face, Readout3D &readout)
    : m_host(host), m_source(source), m_face(face), m_readout(readout)
{
}

void Boolean3D::gatherSoup(const SceneObject *object, std::vector<glm::dvec3> &out, int depth)
{
    // The depth is tested before anything is added, so objects at depths 0 to 64 contribute and
    // the recursion ends even on a cycle.
    if (!object || depth > kMaxGroupDepth)
        return;
    const auto *mesh = qobject_cast<const SceneObject3D *>(object);
    // A 3D object without mesh vertices falls through to the model lookup, which yields nothing
    // while the model is not built.
    if (mesh && !mesh->meshVertices().empty()) {
        const std::vector<glm::dvec3> own = Ops::gatherSolidSoup(mesh);
        out.insert(out.end(), own.begin(), own.end());
    } else {
        const v3d_detail::ModelSource source = v3d_detail::modelSourceOf(object);
        const std::vector<glm::dvec3> model =
            m_host.modelSoup(source.assetId, source.format, source.partKey, source.pivot, object->worldMatrix());
        out.insert(out.end(), model.begin(), model.end());
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object))
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            gatherSoup(qobject_cast<const SceneObject *>(child), out, depth + 1);
}

// A plan stays invalid with an empty message when there is no Boolean 3D tool, document or
// renderer; the later failures carry a message to show.
Boolean3D::Plan Boolean3D::plan()
{
    Plan plan;
    auto *tool = qobject_cast<Boolean3DTool *>(m_host.activeTool());
    if (!tool || !m_source.document() || !m_source.renderer())
        return plan;
    std::vector<std::vector<glm::dvec3>> soups;
    QList<SceneObject *> operands;
    for (const QPointer<DocumentObject> &entry : m_host.selectedObjects()) {
        auto *object = qobject_cast<SceneObject *>(entry.data());
        if (!object)
            continue;
        std::vector<glm::dvec3> soup;
        gatherSoup(object, soup, 0);
        // Skipping empty soups keeps soups and operands index for index the same. A selected group
        // counts as one solid however many members fed its soup.
        if (soup.empty())
            continue;
        soups.push_back(std::move(soup));
        operands.append(object);
    }
    plan.solidCount = int(soups.size());
    const int mode = tool->insertionMode();
    const Ops::BooleanOp op = mode == 1 ? Ops::Difference : mode == 2 ? Ops::Intersection : Ops::Union;
    const QString name = op == Ops::Difference     ? tr("Difference")
                         : op == Ops::Intersection ? tr("Intersection")
                                                   : tr("Union");
    if (soups.size() < 2) {
        plan.message = tr("Boolean 3D: select 2+ solids");
        return plan;
    }
    Ops::SolidFold fold = Ops::foldSolids(soups, op);
    if (!fold.ok || fold.triangles.empty()) {
        plan.message = tr("Boolean 3D produced no solid");
        return plan;
    }
    plan.triangles = std::move(fold.triangles);
    plan.edges = std::move(fold.edges);
    // The first operand exists because at least two soups got this far; the result takes its layer
    // and type from it.
    plan.designLayer = operands.first()->designLayerLink().linkedObject();
    plan.objectType = operands.first()->objectTypeLink().linkedObject();
    // Collects the ids of the operands and of everything nested in them, including members that
    // gave no triangles. The seen set ends cycles and keeps an id from being listed twice. The
    // stack pops from the back: operands A and B, with B a group of c and d, give B, d, c, A.
    QList<SceneObject *> stack = operands;
    QSet<const SceneObject *> seen;
    while (!stack.isEmpty()) {
        SceneObject *top = stack.takeLast();
        if (!top || seen.contains(top))
            continue;
        seen.insert(top);
        plan.operandIds.append(top->id());
        if (const auto *group = qobject_cast<const SceneGroup *>(top))
            for (DocumentObject *child : group->childrenLink().linkedObjects())
                if (auto *member = qobject_cast<SceneObject *>(child))
                    stack.append(member);
    }
    plan.valid = true;
    plan.message = tr("Boolean %1 of %2 solids — press Enter to apply").arg(name).arg(plan.solidCount);
    return plan;
}

void Boolean3D::apply()
{
    // Planned again rather than taken from the preview, so the commit matches the selection and
    // mode of this moment. The local hides the method's name, hence this->.
    Plan plan = this->plan();
    if (!plan.valid) {
        if (!plan.message.isEmpty())
            m_readout.show(plan.message, m_host.statusPos());
        return;
    }
    SceneObject3D *solid = Ops::commitBooleanSolid(m_source.document(), plan.triangles, plan.edges, plan.operandIds,
                                                   plan.designLayer, plan.objectType);
    if (!solid)
        return;
    m_face.clearChrome();
    m_readout.hide();
    if (m_host.canSelect())
        m_host.select({solid});
    m_host.structureEdited();
}

void Boolean3D::follow(Tool *tool)
{
    // Drops the previous tool's connection first; otherwise its mode changes would still arrive
    // here after the switch.
    disconnect(m_modeConnection);
    m_previewLive = qobject_cast<Boolean3DTool *>(tool) != nullptr;
    if (qobject_cast<Boolean2DTool *>(tool)) {
        m_modeConnection =
            connect(tool, &Tool::insertionModeChanged, this, [this] { show2DHint(false); });
        show2DHint(true);
        return;
    }
    if (!m_previewLive)
        return;
    m_modeConnection = connect(tool, &Tool::insertionModeChanged, this, &Boolean3D::bakePreview);
    // Runs once control returns to the event loop. The active tool may have changed by then, so
    // bakePreview checks it again.
    QTimer::singleShot(0, this, &Boolean3D::bakePreview);
}

void Boolean3D::show2DHint(bool takeSelection)
{
    auto *tool = qobject_cast<Boolean2DTool *>(m_host.activeTool());
    if (!tool)
        return;
    // The canvas hands the tool its selection too; which of the two hears of
    // a change first is not fixed, so the text never lags behind it.
    if (takeSelection && m_host.handsOutSelection())
        tool->setSelection(m_host.selection());
    m_readout.show(tool->statusHint(), m_host.statusPos());
}

void Boolean3D::bakePreview()
{
    if (!qobject_cast<Boolean3DTool *>(m_host.activeTool())) {
        m_face.clearChrome();
        return;
    }
    const Plan plan = this->plan();
    const QPointF at = m_host.statusPos();
    if (!plan.valid || plan.triangles.empty() || !m_face.highlight || !m_face.outline) {
        m_face.clearChrome();
        m_readout.show(plan.message, at);
        return;
    }
    m_readout.show(plan.message, at);
    constexpr float r = 0 / 255.f, g = 174 / 255.f, b = 255 / 255.f;
    v3d_detail::Accum fill;
    // Adding to i instead of subtracting from the size avoids unsigned wraparound on an empty
    // list. Leftover points are ignored: seven points draw two triangles.
    for (size_t i = 0; i + 2 < plan.triangles.size(); i += 3) {
        const glm::dvec3 &p1 = plan.triangles[i], &p2 = plan.triangles[i + 1], &p3 = plan.triangles[i + 2];
        const glm::dvec3 c = glm::cross(p2 - p1, p3 - p1);
        const double length = glm::length(c);
        // A sliver with almost no area has no usable cross product, so it gets an upward normal
        // instead of a division by near zero.
        const glm::dvec3 n = length > 1e-12 ? c / length : glm::dvec3(0, 0, 1);
        // Each corner is added anew with its face's normal, so neighbouring triangles share no
        // vertices and shade flat.
        for (const glm::dvec3 *p : {&p1, &p2, &p3})
            fill.idx.push_back(v3d_detail::addDocV(fill, *p, m_host.bakeOrigin(), n, r, g, b, 0.22f));
    }
    v3d_detail::Accum edges;
    for (size_t i = 0; i + 1 < plan.edges.size(); i += 2)
        for (const glm::dvec3 &p : {plan.edges[i], plan.edges[i + 1]})
            edges.idx.push_back(v3d_detail::addDocV(edges, p, m_host.bakeOrigin(), {0, 0, 1}, r, g, b, 0.9f));
    // The chrome now shows the plan instead of a hovered face, so no hovered id is left beside it.
    m_face.hoverId = UniqueId::createNull();
    v3d_detail::loadAccum(m_face.highlight, fill, false);
    v3d_detail::loadAccum(m_face.outline, edges, true);
}

} // namespace VRO
