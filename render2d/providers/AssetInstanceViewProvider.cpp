/*
 * Builds what a placed asset shows on the plan, from one of three sources: its symbol's flat
 * objects as child records, the projected parts of the assembly it belongs to, or a crossed square
 * when neither gives anything. doUpdate2DRepresentation first tries to shift what is already
 * drawn, then puts the work off if a transaction is open, and otherwise rebuilds and records the
 * state it built from. Two flags, m_symbolChildrenBuilt and m_assemblyBuilt, remember which source
 * won, and applyTheme, the translate path and the mesh-ready handler branch on them. The assembly
 * parts are kept between builds, so a theme change or a move can redraw them without classifying
 * meshes again.
 */
#include "render2d/providers/AssetInstanceViewProvider.h"

#include "render2d/providers/SharedAssemblyInk.h"

#include "mesh/soup/MeshSoupCache.h"
#include "platform/turns/TurnQueue.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "diagnostics/lifecycle/Lifecycle.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace VRO {

namespace {

// Nine levels of content: the asset's own objects and eight nested below.
constexpr int kSymbolDepthLimit = 9;

// One flat object found in the symbol. The path is already in the symbol's own coordinates, with
// nested transforms applied but not the instance's placement; the object pointer is borrowed and
// serves to style the record.
struct SymbolChild
{
    QPainterPath path;
    const SceneObject2D *object = nullptr;
};

// Nine levels of content are read, and every placement of a nested asset or
// group is drawn; only the path being walked stops it, so a group or asset
// inside its own content (a damaged file) is not entered again. The visit
// budget keeps content listed many times over at each level from growing
// without end.
constexpr int kSymbolVisitBudget = 100000;

struct SymbolWalk
{
    std::vector<const DocumentObject *> path;
    int visitsLeft = kSymbolVisitBudget;

    // A linear search is enough, as the depth limit keeps the path to a handful of containers.
    bool onPath(const DocumentObject *object) const
    {
        return std::find(path.cbegin(), path.cend(), object) != path.cend();
    }
};

void collectSymbolChildren(const std::vector<DocumentObject *> &objects, const QTransform &transform,
                           QList<SymbolChild> &out, int depth, SymbolWalk &walk);

// Enters an asset or group unless it is already being walked. Popping it afterwards is what lets a
// sibling place the same asset again: with A holding B twice, B is entered twice, but an A inside
// B is skipped.
void enterSymbolContent(const DocumentObject *container, const std::vector<DocumentObject *> &objects,
                        const QTransform &transform, QList<SymbolChild> &out, int depth, SymbolWalk &walk)
{
    if (walk.onPath(container))
        return;
    walk.path.push_back(container);
    collectSymbolChildren(objects, transform, out, depth, walk);
    walk.path.pop_back();
}

void collectSymbolChildren(const std::vector<DocumentObject *> &objects, const QTransform &transform,
                           QList<SymbolChild> &out, int depth, SymbolWalk &walk)
{
    // The symbol's asset is read at depth 0, so depths 0 to 8 are read and a container at depth 9
    // adds nothing.
    if (depth == kSymbolDepthLimit)
        return;
    for (DocumentObject *object : objects) {
        if (!object)
            continue;
        // The count stays below zero once it is spent, so the loops further up the recursion also
        // stop at their next non-null object. What was collected until then is kept and drawn.
        if (--walk.visitsLeft < 0)
            return;
        if (const auto *actor = qobject_cast<const Actor *>(object)) {
            // An actor whose definition does not resolve to an asset is not dropped here; it goes
            // on to the group and flat object tests below.
            if (const auto *asset = qobject_cast<const Asset *>(actor->assetDef().linkedObject())) {
                // QTransform applies the left factor first: the child's local transform, then that
                // of its container. Swapping the two would turn a nested offset about the wrong
                // origin.
                enterSymbolContent(asset, asset->childObjects().linkedObjects(),
                                   buildActorLocalTransform(actor) * transform, out, depth + 1, walk);
                continue;
            }
        }
        if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
            enterSymbolContent(group, group->childrenLink().linkedObjects(), buildGroupLocalTransform(group) * transform,
                               out, depth + 1, walk);
            continue;
        }
        if (const auto *flat = qobject_cast<const SceneObject2D *>(object)) {
            const QPainterPath path = buildPathForObject(flat);
            if (!path.isEmpty())
                out.append({(planTransformOf(flat->localTransform()) * transform).map(path), flat});
        }
    }
}

QList<SymbolChild> symbolChildrenOf(const AssetInstance *instance)
{
    QList<SymbolChild> children;
    if (const auto *asset = qobject_cast<const Asset *>(instance->symbolAsset().linkedObject())) {
        SymbolWalk walk;
        enterSymbolContent(asset, asset->childObjects().linkedObjects(), QTransform(), children, 0, walk);
    }
    return children;
}

// |a − b| · 10^12 ≤ min(|a|, |b|): an exact 0 matches only an exact 0.
bool fuzzyEqual(double a, double b)
{
    // For example, 1.0 and 1.0 + 1e-13 match, since the scaled difference is about 0.1. A matrix
    // term that drifts from 0 to 1e-17 does not match, and the caller then rebuilds instead of
    // shifting.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool openTransaction(const DocumentObject *object)
{
    const Document *document = object ? object->document() : nullptr;
    return document && document->hasActiveTransaction();
}

void styleChildRecord(Renderable2D *r, const SceneObject2D *object, const UniqueId &ownerId)
{
    const Appearance2D &a = object->appearance();
    if (isFillableShape(object)) {
        r->fillKind = Renderable2D::FillSolid;
        // fromRgba keeps the alpha stored in the top byte of the value; building the colour
        // straight from the QRgb would make it opaque.
        r->fillColor = QColor::fromRgba(QRgb(quint32(a.fillColor.value())));
        r->fillOpacity = a.fillOpacity.value();
    } else {
        r->fillKind = Renderable2D::FillNone;
    }
    const double width = a.strokeWidth.value();
    const int style = a.strokeStyle.value();
    r->hasStroke = width > 0.0;
    r->strokeColor = QColor::fromRgba(QRgb(quint32(a.strokeColor.value())));
    r->strokeWidthPx = SceneObject2DViewProvider::strokeWidthPx(width);
    r->strokeDash = strokeDashForStyle(style);
    // Draws only: picking, snapping and the highlight use the primary record.
    // It is the drawing's own ink, so it is drawn to read on the background.
    r->snapExcluded = true;
    r->pickExcluded = true;
    r->forwardsHitToOwner = false;
    r->selectionHighlightSuppressed = true;
    r->hitOwnerId = ownerId;
    r->buffersDirty = true;
}

} // namespace

AssetInstanceViewProvider::AssetInstanceViewProvider(AssetInstance *instance, Scene2DRenderer *renderer,
                                                     QObject *parent)
    : SceneObject2DViewProvider(instance, renderer, parent)
{
    // Connected before the first build, so a soup that becomes ready because of that build is not
    // missed. Virtual calls made while the constructor runs use this class's versions, not those
    // of a subclass.
    connect(MeshSoupCache::instance(), &MeshSoupCache::soupReady, this, &AssetInstanceViewProvider::onSoupReady);
    update2DRepresentation();
}

void AssetInstanceViewProvider::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_assetStore)
        return;
    // The store can arrive after the constructor's first build, so an instance that shows
    // projected 2D is built again with it. Clearing the store leaves the present drawing as it is.
    m_assetStore = store;
    const auto *instance = qobject_cast<AssetInstance *>(m_object.data());
    if (store && instance && instance->hasProjected2D())
        update2DRepresentation();
}

// Filters the signal down to soups that can change this drawing. Until an assembly has been
// gathered the mesh ids are unknown, and any id is let through.
void AssetInstanceViewProvider::onSoupReady(const QString &assetId)
{
    if (m_symbolChildrenBuilt)
        return;
    if (m_assemblyMeshAssetIdsKnown && !m_assemblyMeshAssetIds.contains(assetId))
        return;
    if (m_soupUpdateQueued)
        return;
    // Every instance of a rig's fixture type waits for the same soup: their
    // updates are shared out over the event loop's turns, not all run in one.
    m_soupUpdateQueued = true;
    turns::post(this, [this] {
        // Cleared before the update so that a soup arriving from here on can queue another one.
        // The checks are repeated because the object or its source may have changed while the call
        // waited.
        m_soupUpdateQueued = false;
        if (m_symbolChildrenBuilt)
            return;
        const auto *instance = qobject_cast<AssetInstance *>(m_object.data());
        if (instance && instance->hasProjected2D())
            update2DRepresentation();
    });
}

void AssetInstanceViewProvider::doUpdate2DRepresentation()
{
    auto *instance = qobject_cast<AssetInstance *>(m_object.data());
    if (!instance)
        return;
    QElapsedTimer timer;
    timer.start();
    const Transform3D world = instance->worldTransform();
    const QTransform plan = planTransformOf(world);
    // Tried before the deferral, so a drag follows the pointer at once instead of a turn later.
    if (tryTranslateOnlyUpdate(instance, plan, world)) {
        lifecycle::countTime("vp.assetinstance.translate", timer.nsecsElapsed(), 1);
        return;
    }
    // Several changes in one turn share a single rebuild. The deferred call sets
    // m_inDeferredRebuild because the transaction may still be open by then; without it the call
    // would only put itself off again and nothing would be drawn until the transaction ended.
    if (!m_inDeferredRebuild && openTransaction(instance)) {
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this]() {
            m_rebuildPending = false;
            m_inDeferredRebuild = true;
            update2DRepresentation();
            m_inDeferredRebuild = false;
        });
        return;
    }
    // The old child records go first, since the new build may have fewer children or another
    // source. The flags are cleared as well, so a source that yields nothing falls through to the
    // glyph.
    clearExtraRenderables();
    m_symbolChildrenBuilt = false;
    m_assemblyBuilt = false;
    const int source = instance->resolved2DSource();
    if (source == 1)
        m_symbolChildrenBuilt = buildSymbolChildRenderables(instance, plan);
    else if (source == 2)
        m_assemblyBuilt = gatherAssemblyProjection(instance);
    if (Renderable2D *r = m_primaryRecord) {
        // An earlier build may have left projected geometry, its placement and a shared hit path
        // on the record. They are dealt with before the record gets a symbol or glyph path of its
        // own.
        if (!m_assemblyBuilt) {
            r->projected.reset();
            r->ownSharedHitPath();
            r->projectedPlacement = {};
        }
        if (!m_assemblyBuilt && !m_symbolChildrenBuilt) {
            QPainterPath local;
            if (source == 1)
                local = buildSymbolPath(instance);
            // Reached when no symbol or assembly was built; an asset with no drawable content also
            // ends here and gets the glyph.
            if (local.isEmpty())
                local = buildFallbackGlyph(instance);
            r->setWorldPath(plan.map(local));
        }
        r->hasCenterPoint = true;
        r->centerPoint = plan.map(QPointF(0.0, 0.0));
    }
    applyTheme();

    // This snapshot is what tryTranslateOnlyUpdate compares with. A new input that affects the
    // drawing has to be recorded here and checked there, or a move inside a transaction would
    // carry stale ink along.
    m_hasLastBuild = true;
    m_lastPlanTransform = plan;
    m_lastSource = instance->resolved2DSource();
    m_lastSymbolAssetId = instance->symbolAsset().linkedId();
    m_lastZ = world.location.z;
    m_lastRotation = world.rotation;
    m_lastScale = world.scale;
    const SceneObject *top = topOfAssembly(instance);
    m_lastAssemblyTopId = top ? top->id() : UniqueId::createNull();
    lifecycle::countTime("vp.assetinstance.build", timer.nsecsElapsed(), 1);
}

// Restyles the source that was built last. It relies on the flags, so doUpdate2DRepresentation
// calls it only after they are settled. With symbol children the primary record is kept invisible,
// as the child records do the drawing.
void AssetInstanceViewProvider::applyTheme()
{
    auto *instance = qobject_cast<AssetInstance *>(m_object.data());
    if (m_assemblyBuilt) {
        buildAssemblyGeometryFromCache(instance);
        return;
    }
    if (m_symbolChildrenBuilt) {
        if (Renderable2D *r = m_primaryRecord) {
            r->fillKind = Renderable2D::FillNone;
            r->hasStroke = false;
            r->strokeWidthPx = 0.0;
        }
        return;
    }
    applyStroke(instance);
    applyFill(instance);
}

// A square of side 1000 centred on the insertion point, with both diagonals. Placed unrotated and
// unscaled at x = 2000 it spans 1500 to 2500.
QPainterPath AssetInstanceViewProvider::buildFallbackGlyph(const AssetInstance *) const
{
    QPainterPath path;
    path.addRect(-500.0, -500.0, 1000.0, 1000.0);
    path.moveTo(-500.0, -500.0);
    path.lineTo(500.0, 500.0);
    path.moveTo(500.0, -500.0);
    path.lineTo(-500.0, 500.0);
    return path;
}

// Joins the symbol's children into one path in symbol coordinates; the caller maps it to the plan.
// The result is empty for a null instance or a symbol with nothing to draw.
QPainterPath AssetInstanceViewProvider::buildSymbolPath(const AssetInstance *instance) const
{
    QPainterPath path;
    if (!instance)
        return path;
    for (const SymbolChild &child : symbolChildrenOf(instance))
        path.addPath(child.path);
    return path;
}

// Gives each child its own record, so it keeps its own fill and stroke, and leaves their joined
// outline on the primary record for picking and snapping. False means nothing was added and the
// caller should look for another drawing.
bool AssetInstanceViewProvider::buildSymbolChildRenderables(const AssetInstance *instance, const QTransform &plan)
{
    if (!m_renderer || !m_primaryRecord || !instance ||
        !qobject_cast<const Asset *>(instance->symbolAsset().linkedObject()))
        return false;
    const QList<SymbolChild> children = symbolChildrenOf(instance);
    if (children.isEmpty())
        return false;
    QPainterPath all;
    quint32 k = 0;
    for (const SymbolChild &child : children) {
        // Counted before the record is requested, so an id depends on the child's place in the
        // list alone: the third child gets key 3 even if the second got no record.
        ++k;
        const QPainterPath mapped = plan.map(child.path);
        all.addPath(mapped);
        const UniqueId id = derivedRecordId(m_objectId, k);
        Renderable2D *r = addExtraRecord(id);
        if (!r)
            continue;
        r->setWorldPath(mapped);
        styleChildRecord(r, child.object, m_objectId);
        m_renderer->touch(id);
    }
    m_primaryRecord->setWorldPath(all);
    m_primaryRecord->fillKind = Renderable2D::FillNone;
    m_primaryRecord->hasStroke = false;
    return true;
}

// Refills m_assemblyParts from the meshes below the assembly's top object. It returns false,
// leaving the glyph to be drawn, when the instance stands alone or no part has ink.
bool AssetInstanceViewProvider::gatherAssemblyProjection(AssetInstance *instance)
{
    m_assemblyParts.clear();
    SceneObject *top = topOfAssembly(instance);
    if (!top || top == instance)
        return false;
    const bool mirror = qobject_cast<LightingDevice *>(top) != nullptr;
    const QList<SceneObject3D *> parts = collectMeshParts(top);
    const bool debug = qEnvironmentVariableIsSet("VRO_PROJ_PART_DEBUG");
    m_assemblyMeshAssetIds.clear();
    bool any = false;
    for (SceneObject3D *part : parts) {
        // Noted even for a part without ink, whose mesh may still be loading: onSoupReady drops
        // ids that are not in this set, so the part would otherwise stay undrawn.
        if (!part->meshAssetId().isEmpty())
            m_assemblyMeshAssetIds.insert(part->meshAssetId());
        const ClassifiedPart classified = classifyMeshPart(part, m_assetStore, mirror);
        const bool drawable = classified.hasInk();
        // With the environment variable set, a line for each part goes to stderr. Counts of -1
        // mean the part has no art, and the bounds stay 0 when it has no front faces.
        if (debug) {
            const int faces = classified.art ? int(classified.art->frontFaces.size()) : -1;
            const int segs = classified.art ? int(classified.art->segments.size()) : -1;
            double minX = 0, minY = 0, maxX = 0, maxY = 0;
            if (classified.art && !classified.art->frontFaces.empty()) {
                minX = minY = 1e300;
                maxX = maxY = -1e300;
                for (const glm::dvec3 &p : classified.art->frontFaces) {
                    minX = std::min(minX, p.x + classified.offset.x);
                    minY = std::min(minY, p.y + classified.offset.y);
                    maxX = std::max(maxX, p.x + classified.offset.x);
                    maxY = std::max(maxY, p.y + classified.offset.y);
                }
            }
            std::fprintf(stderr, "[projpart] %-24s faces %5d  segs %5d  drawable %d  xy[%.1f,%.1f .. %.1f,%.1f]\n",
                         part->label().toUtf8().constData(), faces, segs, drawable ? 1 : 0, minX, minY, maxX, maxY);
        }
        if (!drawable)
            continue;
        m_assemblyParts.append(classified);
        const ClassifiedPart braces = classifyRigBraces(part, mirror);
        if (braces.hasInk())
            m_assemblyParts.append(braces);
        any = true;
    }
    m_assemblyMeshAssetIdsKnown = true;
    return any;
}

// Puts the kept parts on the primary record, as shared ink where possible and as geometry of its
// own otherwise. An empty list clears the drawing and its hit path.
void AssetInstanceViewProvider::buildAssemblyGeometryFromCache(AssetInstance *instance)
{
    Renderable2D *r = m_primaryRecord;
    if (!r)
        return;
    r->fillKind = Renderable2D::FillNone;
    r->hasStroke = false;
    r->projectedPlacement = {};
    if (m_assemblyParts.isEmpty()) {
        r->projected.reset();
        r->setWorldPath(QPainterPath());
        return;
    }
    const ProjectionAppearance appearance = appearanceFromCarrier(instance);
    const auto *member =
        instance ? qobject_cast<const RigMemberObject *>(instance->parentGroupLink().linkedObject()) : nullptr;
    if (!member || member->kind() != RigMemberObject::Pipe) {
        // Placements of one type and pose draw one ink; a truss's own ink is
        // its lattice, not a symbol's outline.
        const SharedAssemblyInk::Ink ink =
            SharedAssemblyInk::instance().inkFor(m_assemblyParts, appearance, member == nullptr);
        if (ink.geometry) {
            r->projected = ink.geometry;
            r->projectedPlacement = ink.placement;
            r->setSharedHitPath(ink.hitPath);
            return;
        }
    }
    // A pipe's station marks are its own: its ink is not shared.
    auto geometry = std::make_shared<Renderable2D::ProjectedGeometry>();
    QPainterPath path;
    // Under the default odd-even rule, areas where two parts overlap could cancel out and leave
    // holes in the hit path; winding fill keeps them solid.
    path.setFillRule(Qt::WindingFill);
    for (const ClassifiedPart &part : std::as_const(m_assemblyParts))
        appendClassifiedPart(*geometry, path, part, appearance);
    // Not only pipes get here: an instance for which no shared geometry came back does too, so
    // member can be null.
    appendPipeStationTicks(*geometry, member, appearance);
    r->projected = geometry;
    r->projectedPlacement = {};
    r->setWorldPath(path);
}

// Moves the existing drawing when nothing but the plan position changed inside an open
// transaction. False sends the caller on to a rebuild.
bool AssetInstanceViewProvider::tryTranslateOnlyUpdate(AssetInstance *instance, const QTransform &plan,
                                                       const Transform3D &world)
{
    if (!m_hasLastBuild || !m_primaryRecord || !openTransaction(instance))
        return false;
    const QTransform &last = m_lastPlanTransform;
    if (!fuzzyEqual(plan.m11(), last.m11()) || !fuzzyEqual(plan.m12(), last.m12()) ||
        !fuzzyEqual(plan.m21(), last.m21()) || !fuzzyEqual(plan.m22(), last.m22()))
        return false;
    const double dx = plan.dx() - last.dx();
    const double dy = plan.dy() - last.dy();
    // An update without a move was asked for by some other change, such as new content or
    // appearance, which only a rebuild picks up.
    if (dx == 0.0 && dy == 0.0)
        return false;
    // Compared on their own because a change in height or tilt need not show in the 2D matrix.
    if (!(world.location.z == m_lastZ) || !(world.rotation == m_lastRotation) || !(world.scale == m_lastScale))
        return false;
    if (instance->resolved2DSource() != m_lastSource || instance->symbolAsset().linkedId() != m_lastSymbolAssetId)
        return false;
    // The instance may have been moved under another assembly, so the top is checked before an
    // offset is touched. With the last x at 1000 and the new one at 1250, 250 is added to the x
    // offset of the kept parts.
    if (m_assemblyBuilt) {
        const SceneObject *top = topOfAssembly(instance);
        if (!top || top->id() != m_lastAssemblyTopId)
            return false;
        for (ClassifiedPart &part : m_assemblyParts) {
            part.offset.x += dx;
            part.offset.y += dy;
        }
        buildAssemblyGeometryFromCache(instance);
    } else {
        // A single drawn glyph is rebuilt rather than moved.
        if (!m_symbolChildrenBuilt || !m_renderer)
            return false;
        const QTransform shift = QTransform::fromTranslate(dx, dy);
        for (const UniqueId &id : std::as_const(m_extraRecordIds)) {
            Renderable2D *r = m_renderer->renderable(id, false);
            if (!r)
                return false;
            r->setWorldPath(shift.map(r->worldPath));
            m_renderer->touch(id);
        }
        m_primaryRecord->setWorldPath(shift.map(m_primaryRecord->worldPath));
    }
    m_primaryRecord->hasCenterPoint = true;
    m_primaryRecord->centerPoint = plan.map(QPointF(0.0, 0.0));
    // The next move is measured from here. For x going 100, 150, 170 the shifts are 50 and 20;
    // with the old transform kept, the second would be 70 and the drawing would run ahead.
    m_lastPlanTransform = plan;
    return true;
}

} // namespace VRO
