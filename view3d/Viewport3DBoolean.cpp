// The Boolean 3D tool's plan: the selected solids' world triangles folded
// into one result, previewed and committed as one step.
#include "mesh/soup/MeshSoupCache.h"
#include "ops/SolidOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"

#include <QTimer>

#include <glm/geometric.hpp>

#include <utility>

namespace VRO {

namespace {

// Members nest at most this deep; deeper ones (or a cycle) add nothing.
constexpr int kMaxGroupDepth = 64;

} // namespace

// Asks the shared cache for the triangles of one model part. Without an asset id or a store the
// result is null, so callers must test it. An empty format is asked for as glb.
MeshSoupCache::Soup Viewport3D::cachedModelSoup(const QString &assetId, const QString &format,
                                                const QString &partKey)
{
    if (assetId.isEmpty() || !m_assetStore)
        return {};
    // The lambda captures this local pointer and the id by value, not the view; the store must be
    // alive whenever the lambda runs.
    DocumentAssetStore *store = m_assetStore;
    return MeshSoupCache::instance()->soupFor(
        assetId, format.isEmpty() ? QStringLiteral("glb") : format, partKey, [store, assetId] {
            const auto blob = store->asset<ImageAsset>(assetId);
            // A missing asset gives empty bytes instead of a null access.
            return blob ? blob->data : QByteArray();
        });
}

// Turns model metres into document units, swaps y and z, takes off the pivot and then applies the
// world matrix. The pivot is subtracted after the swap, so it must be in document axes and units.
// With a zero pivot, model point (1, 2, 3) becomes (10000, 30000, 20000) before the world matrix.
std::vector<glm::dvec3> Viewport3D::placeModelSoup(const std::vector<glm::dvec3> &soup, const glm::dvec3 &pivot,
                                                   const glm::dmat4 &world)
{
    std::vector<glm::dvec3> out;
    out.reserve(soup.size());
    const auto local = [&pivot](const glm::dvec3 &m) {
        return glm::dvec3(10000.0 * m.x - pivot.x, 10000.0 * m.z - pivot.y, 10000.0 * m.y - pivot.z);
    };
    // Model y becoming document z is a reflection: counter-clockwise glTF
    // triangles would face inwards, and the boolean needs outward solids.
    for (size_t i = 0; i + 2 < soup.size(); i += 3) {
        // Corners go out in the order 0, 2, 1 to undo the reflection. The loop bound drops an
        // incomplete triangle at the end.
        out.emplace_back(world * glm::dvec4(local(soup[i]), 1.0));
        out.emplace_back(world * glm::dvec4(local(soup[i + 2]), 1.0));
        out.emplace_back(world * glm::dvec4(local(soup[i + 1]), 1.0));
    }
    return out;
}

std::vector<glm::dvec3> Viewport3D::modelSoup(const QString &assetId, const QString &format, const QString &partKey,
                                              const glm::dvec3 &pivot, const glm::dmat4 &world)
{
    // The cached soup is shared and stays in model space; the placed copy belongs to the caller.
    const MeshSoupCache::Soup soup = cachedModelSoup(assetId, format, partKey);
    return soup ? placeModelSoup(*soup, pivot, world) : std::vector<glm::dvec3>();
}

// Appends the world triangles of an object and its group members to out, which is not cleared
// first. An object's own mesh wins over its model asset. A child that is no SceneObject arrives
// here as null and ends at the first test.
void Viewport3D::gatherBooleanSoup(const SceneObject *object, std::vector<glm::dvec3> &out, int depth)
{
    if (!object || depth > kMaxGroupDepth)
        return;
    const auto *mesh = qobject_cast<const SceneObject3D *>(object);
    if (mesh && !mesh->meshVertices().empty()) {
        const std::vector<glm::dvec3> own = Ops::gatherSolidSoup(mesh);
        out.insert(out.end(), own.begin(), own.end());
    } else {
        const v3d_detail::ModelSource source = v3d_detail::modelSourceOf(object);
        const std::vector<glm::dvec3> model =
            modelSoup(source.assetId, source.format, source.partKey, source.pivot, object->worldMatrix());
        out.insert(out.end(), model.begin(), model.end());
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object))
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            gatherBooleanSoup(qobject_cast<const SceneObject *>(child), out, depth + 1);
}

// Builds the whole plan from the current tool, mode and selection and changes nothing in the
// document. Valid is set only at the end; an earlier return leaves either a message for the user
// or, with no Boolean 3D tool at work, an empty one.
Viewport3D::Boolean3DPlan Viewport3D::computeBoolean3DPlan()
{
    Boolean3DPlan plan;
    auto *tool = qobject_cast<Boolean3DTool *>(m_activeTool);
    if (!tool || !m_document || !m_sourceObject)
        return plan;
    std::vector<std::vector<glm::dvec3>> soups;
    QList<SceneObject *> operands;
    for (const QPointer<DocumentObject> &entry : m_selected.objects()) {
        auto *object = qobject_cast<SceneObject *>(entry.data());
        if (!object)
            continue;
        std::vector<glm::dvec3> soup;
        gatherBooleanSoup(object, soup, 0);
        // Objects without triangles are left out of both lists, so soups and operands keep the
        // same order and length.
        if (soup.empty())
            continue;
        soups.push_back(std::move(soup));
        operands.append(object);
    }
    plan.solidCount = int(soups.size());
    const int mode = tool->insertionMode();
    // Mode 1 is a difference, mode 2 an intersection, and any other value a union.
    const Ops::BooleanOp op = mode == 1 ? Ops::Difference : mode == 2 ? Ops::Intersection : Ops::Union;
    const QString name = op == Ops::Difference     ? tr("Difference")
                         : op == Ops::Intersection ? tr("Intersection")
                                                   : tr("Union");
    if (soups.size() < 2) {
        plan.message = tr("Boolean 3D: select 2+ solids");
        return plan;
    }
    // The soups go in by selection order, which matters for a difference: A minus B is not B minus
    // A.
    Ops::SolidFold fold = Ops::foldSolids(soups, op);
    if (!fold.ok || fold.triangles.empty()) {
        plan.message = tr("Boolean 3D produced no solid");
        return plan;
    }
    plan.triangles = std::move(fold.triangles);
    plan.edges = std::move(fold.edges);
    // The result takes its layer and type from the first operand. There is one, since fewer than
    // two soups returned above.
    plan.designLayer = operands.first()->designLayerLink().linkedObject();
    plan.objectType = operands.first()->objectTypeLink().linkedObject();
    // Collects the ids of the operands and of all their nested members. The seen set keeps an id
    // from being listed twice when a member is selected along with its group, and ends the walk on
    // a cycle. The last entry is taken first, so operands A and B give B's id before A's.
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

void Viewport3D::applyBoolean3D()
{
    // Computed afresh instead of kept from the preview, so the commit matches the selection and
    // mode of this moment.
    Boolean3DPlan plan = computeBoolean3DPlan();
    if (!plan.valid) {
        if (!plan.message.isEmpty())
            showReadout(plan.message, QPointF(width() / 2.0, 44.0));
        return;
    }
    SceneObject3D *solid = Ops::commitBooleanSolid(m_document, plan.triangles, plan.edges, plan.operandIds,
                                                   plan.designLayer, plan.objectType);
    // Without a new solid, the preview and the selection stay as they are.
    if (!solid)
        return;
    clearFaceChrome();
    hideReadout();
    if (m_selectOnSource)
        m_selectOnSource({solid});
    scheduleStructuralRebuild();
}

void Viewport3D::followBoolean3DTool(Tool *tool)
{
    // One connection serves both boolean tools. It is cut first, so the previous tool's mode
    // changes no longer reach the view.
    disconnect(m_booleanModeConnection);
    m_booleanPreviewLive = qobject_cast<Boolean3DTool *>(tool) != nullptr;
    if (qobject_cast<Boolean2DTool *>(tool)) {
        m_booleanModeConnection =
            connect(tool, &Tool::insertionModeChanged, this, [this] { showBoolean2DHint(false); });
        showBoolean2DHint(true);
        return;
    }
    if (!m_booleanPreviewLive)
        return;
    m_booleanModeConnection = connect(tool, &Tool::insertionModeChanged, this, &Viewport3D::bakeBoolean3DPreview);
    // Put off to the event loop, because the preview looks at m_activeTool and not at this
    // argument. If the tool has changed again by then, it just clears the chrome.
    QTimer::singleShot(0, this, &Viewport3D::bakeBoolean3DPreview);
}

void Viewport3D::showBoolean2DHint(bool takeSelection)
{
    auto *tool = qobject_cast<Boolean2DTool *>(m_activeTool);
    if (!tool)
        return;
    // The canvas hands the tool its selection too; which of the two hears of
    // a change first is not fixed, so the text never lags behind it.
    if (takeSelection && m_sourceEdit.selectedObjects)
        tool->setSelection(m_sourceEdit.selectedObjects());
    showReadout(tool->statusHint(), QPointF(width() / 2.0, 44.0));
}

void Viewport3D::bakeBoolean3DPreview()
{
    if (!qobject_cast<Boolean3DTool *>(m_activeTool)) {
        clearFaceChrome();
        return;
    }
    const Boolean3DPlan plan = computeBoolean3DPlan();
    const QPointF at(width() / 2.0, 44.0);
    // An invalid plan still shows its message, for instance that two solids are needed, but no
    // geometry.
    if (!plan.valid || plan.triangles.empty() || !m_face->highlight || !m_face->outline) {
        clearFaceChrome();
        showReadout(plan.message, at);
        return;
    }
    showReadout(plan.message, at);
    constexpr float r = 0 / 255.f, g = 174 / 255.f, b = 255 / 255.f;
    v3d_detail::Accum fill;
    for (size_t i = 0; i + 2 < plan.triangles.size(); i += 3) {
        const glm::dvec3 &p1 = plan.triangles[i], &p2 = plan.triangles[i + 1], &p3 = plan.triangles[i + 2];
        const glm::dvec3 c = glm::cross(p2 - p1, p3 - p1);
        const double length = glm::length(c);
        // A triangle without area gets an upward normal, since dividing by its zero length would
        // give NaN.
        const glm::dvec3 n = length > 1e-12 ? c / length : glm::dvec3(0, 0, 1);
        for (const glm::dvec3 *p : {&p1, &p2, &p3})
            fill.idx.push_back(v3d_detail::addDocV(fill, *p, bakeOrigin, n, r, g, b, 0.22f));
    }
    v3d_detail::Accum edges;
    // Edges are pairs of end points, so the loop steps by two.
    for (size_t i = 0; i + 1 < plan.edges.size(); i += 2)
        for (const glm::dvec3 &p : {plan.edges[i], plan.edges[i + 1]})
            edges.idx.push_back(v3d_detail::addDocV(edges, p, bakeOrigin, {0, 0, 1}, r, g, b, 0.9f));
    // The hover geometries now hold the boolean result, so no object may count as hovered.
    m_face->hoverId = UniqueId::createNull();
    v3d_detail::loadAccum(m_face->highlight, fill, false);
    v3d_detail::loadAccum(m_face->outline, edges, true);
}

} // namespace VRO
