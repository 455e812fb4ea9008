#include "view3d/Viewport3D.h"

#include "mesh/soup/MeshSoupCache.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/HlModelInstances.h"
#include "view3d/InstancingSettings.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/ModelAssets.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DRebuildSteps.h"

#include <QtConcurrent/QtConcurrentMap>

#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace VRO {

using namespace v3d_detail;
using namespace rebuild_steps;

namespace {

// A mesh or a model-backed object drawn in 3D looks as the plan draws it:
// equipment by its own appearance, a part by its assembly's carrier, a lone
// one in the theme's colours; a material colour of its own wins the fill.
ProjectionAppearance modelLook(const SceneObject *object)
{
    ProjectionAppearance look;
    double factor = 1.0;
    if (const auto *own = qobject_cast<const SceneObject2D *>(object)) {
        look = appearanceFromCarrier(own);
        factor = look.fillOpacity;
    } else {
        SceneObject *top = topOfAssembly(object);
        const SceneObject2D *carrier = top == object ? nullptr : CarrierMemo::carrierOf(top);
        look = appearanceFromCarrier(carrier);
        factor = carrier ? look.fillOpacity : 1.0;
    }
    look.fillColor.setAlphaF(float(look.fillColor.alphaF() * factor));
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(object); mesh && qAlpha(QRgb(mesh->materialColor())))
        look.fillColor = QColor::fromRgba(QRgb(mesh->materialColor()));
    return look;
}

// The same bake but for where it stands: every column of the matrix but
// the translation equal, and everything else in the key.
bool onlyMoved(const Viewport3DMeshKey &was, const Viewport3DMeshKey &now)
{
    if (was.world == now.world || was.world[3][3] != now.world[3][3])
        return false;
    for (int c = 0; c < 3; ++c)
        if (was.world[c] != now.world[c])
            return false;
    Viewport3DMeshKey same = now;
    same.world = was.world;
    return same == was;
}

// Carries a baked entry along a move of its object: its arrays, its bound
// and the placements its edge quads are emitted from; nothing is baked.
void moveBakedEntry(Viewport3DBakeEntry &entry, const glm::dmat4 &was, const glm::dmat4 &now)
{
    const glm::dvec3 d = glm::dvec3(now[3]) - glm::dvec3(was[3]);
    const QVector3D db(float(d.x), float(d.z), float(d.y));
    translateAccum(entry.fillsOpaque, db);
    translateAccum(entry.fillsClosed, db);
    translateAccum(entry.fillsBlend, db);
    translateAccum(entry.edges, db);
    translateEdgeQuads(entry.edgeQuads, db);
    entry.boundsCenter += db;
    for (Viewport3DHlEdgeSource &source : entry.edgeSources)
        source.world[3] += glm::dvec4(d, 0.0);
}

} // namespace

namespace {

// What a baked mesh item was made from, but for its content's own hash.
Viewport3DMeshKey meshKeyOf(const glm::dmat4 &world, size_t vertexCount, double opacity,
                            const ProjectionAppearance &look, int renderMode)
{
    Viewport3DMeshKey key;
    key.world = world;
    key.vertexCount = vertexCount;
    key.opacity = opacity;
    key.fill = look.fillColor.rgba();
    key.stroke = look.strokeColor.rgba();
    key.lineWidth = float(look.strokeWidthPx);
    key.renderMode = renderMode;
    return key;
}

} // namespace

double BakePipeline::standaloneOpacity(const SceneObject3D *mesh) const
{
    if (!mesh || mesh->meshVertices().empty() || !mesh->meshAssetId().isEmpty())
        return 0.0;
    if (qobject_cast<ComputedGeometryObject *>(mesh->parentGroupLink().linkedObject()))
        return 0.0;
    const double opacity = composedCategoryOpacity(mesh);
    if (!mesh->isEffectivelyVisible() || !(opacity > 0) || m_port.hiddenForCapture(mesh))
        return 0.0;
    return opacity;
}

Viewport3DMeshItem *BakePipeline::bakeStandaloneMesh(SceneObject3D *mesh)
{
    const double opacity = standaloneOpacity(mesh);
    if (!(opacity > 0))
        return nullptr;
    const ProjectionAppearance look = modelLook(mesh);
    const QColor &fill = look.fillColor, &stroke = look.strokeColor;
    const double width = look.strokeWidthPx;
    Viewport3DMeshKey key =
        meshKeyOf(mesh->worldMatrix(), mesh->meshVertices().size(), opacity, look, m_port.hiddenLineArt().renderMode());
    key.contentHash = mesh->meshContentHash();
    Viewport3DMeshItem &item = m_bakeCache->meshItems[mesh->id()];
    if (placeStandaloneInstance(mesh, item, key, look, opacity))
        return &item;
    refreshMeshItem(item, key, nullptr, [&](Viewport3DBakeEntry &entry) {
        bakeSceneMesh3D(mesh, fill, stroke, width, opacity, entry, 0.0);
    });
    return &item;
}

void BakePipeline::beginMeshListing()
{
    // What this pass neither places nor keeps leaves the instance tables.
    m_port.hlInstances().beginPass();
    MeshRowMemo::Base &base = m_port.meshRowMemo().base;
    base.standalone.clear();
    base.lineArt.clear();
}

void BakePipeline::endMeshListing(int step)
{
    auto &items = m_bakeCache->meshItems;
    switch (step) {
    case 0:
        // What this pass placed or kept is drawn from the instance tables.
        m_port.hlInstances().sweep();
        break;
    case 1:
        m_port.hlInstances().flush();
        if (m_rebuildDiag)
            m_rebuildDiag->text(QStringLiteral(" hlPatch=0 hlBake=%1").arg(m_rebuildDiag->hiddenLineBakes));
        break;
    default:
        for (auto it = items.begin(); it != items.end();) {
            if (!it->second.seen) {
                it = items.erase(it);
            } else {
                it->second.seen = false;
                ++it;
            }
        }
        // After the items: an art only a swept item drew from goes with it.
        m_bakeCache->sweepArt();
        markStep("hlrMesh");
        break;
    }
}

void BakePipeline::bakeStandaloneMeshes(std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks> &sigs,
                                        std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> &lists,
                                        std::vector<Viewport3DBakeEntry *> &all)
{
    beginMeshListing();
    if (!m_port.document())
        return;
    MeshRowMemo::Base &base = m_port.meshRowMemo().base;
    ClassKinds<1> meshes({&SceneObject3D::staticMetaObject});
    for (const auto &owned : m_port.document()->objects()) {
        auto *mesh = meshes.of(owned.get()) ? ClassKinds<1>::as<SceneObject3D>(owned.get()) : nullptr;
        if (Viewport3DMeshItem *item = bakeStandaloneMesh(mesh)) {
            base.standalone.insert(mesh->id());
            listMeshItem(*item, mesh->id(), sigs, lists, all);
        }
    }
    if (m_rebuildDiag)
        m_rebuildDiag->mark("standalone");
    m_stats.lastHlPatches = m_stats.lastHlBakes = 0;
    if (m_port.hiddenLineArt().renderMode() == 1)
        bakeHiddenLineModels(sigs, lists, all);
    for (int step = 0; step < kMeshListingEnds; ++step)
        endMeshListing(step);
}

bool BakePipeline::listSpreadMeshItems(SpreadRebuild &spread, const std::function<bool()> &more)
{
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    auto &sigs = scratch.signatures;
    auto &lists = scratch.lists;
    auto &items = m_bakeCache->meshItems;
    MeshRowMemo::Base &base = m_port.meshRowMemo().base;
    Document *document = m_port.document();
    if (!std::exchange(spread.meshListingBegun, true)) {
        beginMeshListing();
        spread.meshesListed = spread.modelsListed = 0;
        spread.meshListingEnded = 0;
    }
    if (!document)
        return true;
    // Those the slices before baked are listed as they stand.
    while (spread.meshesListed < spread.meshes.size() && more()) {
        const UniqueId &id = spread.meshes[spread.meshesListed++];
        Viewport3DMeshItem *item = nullptr;
        if (const auto it = items.find(id); it != items.end()) {
            item = &it->second;
            item->seen = true;
            m_port.hlInstances().keep(id);
        } else {
            // Dropped since its slice: baked again.
            item = bakeStandaloneMesh(qobject_cast<SceneObject3D *>(document->objectById(id)));
        }
        if (item) {
            base.standalone.insert(id);
            listMeshItem(*item, id, sigs, lists, scratch.all);
        }
    }
    if (spread.meshesListed < spread.meshes.size())
        return false;
    if (m_rebuildDiag)
        m_rebuildDiag->mark("standalone");
    if (m_port.hiddenLineArt().renderMode() == 1 && m_port.assetStore() && spread.rows) {
        // The carriers the rows were made for, nothing changed since: those
        // the slices before baked are listed as they stand, the rest baked
        // side by side first.
        const auto &carriers = spread.rows->carriers;
        std::vector<std::pair<UniqueId, Viewport3DMeshItem *>> listed;
        std::vector<HlModelBake> jobs;
        while (spread.modelsListed < carriers.size() && more()) {
            const auto &[id, source] = carriers[spread.modelsListed++];
            if (const auto it = spread.prebaked.count(id) ? items.find(id) : items.end(); it != items.end()) {
                Viewport3DMeshItem &item = it->second;
                item.seen = true;
                markArtUsed(item);
                m_port.hlInstances().keep(id);
                listed.emplace_back(id, &item);
                continue;
            }
            auto *object = qobject_cast<SceneObject *>(document->objectById(id));
            HlModelBake job;
            if (Viewport3DMeshItem *item = object ? prepareHiddenLineModel(object, source, job) : nullptr) {
                listed.emplace_back(id, item);
                if (job.item)
                    jobs.push_back(std::move(job));
            }
        }
        runHiddenLineModelBakes(jobs);
        for (const auto &[id, item] : listed) {
            base.lineArt.insert(id);
            listMeshItem(*item, id, sigs, lists, scratch.all);
        }
        if (spread.modelsListed < carriers.size())
            return false;
    }
    // The pass's end, its steps a turn each where they take one.
    for (; spread.meshListingEnded < kMeshListingEnds; ++spread.meshListingEnded) {
        if (!more())
            return false;
        endMeshListing(spread.meshListingEnded);
    }
    return true;
}

Viewport3DMeshItem *BakePipeline::prepareHiddenLineModel(SceneObject *object, const v3d_detail::ModelSource &source,
                                                         HlModelBake &job)
{
    const QString &assetId = source.assetId, &partKey = source.partKey;
    const MeshSoupCache::Soup soup = m_port.cachedModelSoup(assetId, source.format, partKey);
    if (!soup) {
        const QString warned = assetId + partKey + QStringLiteral("|soup");
        if (!MeshSoupCache::instance()->isPending(assetId, partKey) && m_port.warnOnce(warned)) {
            qWarning().nospace() << "[3d] no mesh soup for asset " << assetId << " part '" << partKey
                                 << "' \u2014 object " << object->id().toString()
                                 << " will be MISSING from hidden-line 3D and the 2D plan projection (it may still "
                                    "render shaded).";
        }
        return nullptr;
    }
    const ProjectionAppearance look = modelLook(object);
    const double opacity = composedCategoryOpacity(object);
    const Viewport3DMeshKey key =
        meshKeyOf(object->worldMatrix(), soup->size(), opacity, look, m_port.hiddenLineArt().renderMode());
    Viewport3DMeshItem &item = m_bakeCache->meshItems[object->id()];
    if (placeHiddenLineInstance(object, item, key, soup, source, look, opacity))
        return &item;
    if (!item.empty() && onlyMoved(item.key, key)) {
        moveBakedEntry(*item.own, item.key.world, key.world);
        item.generation = m_bakeCache->nextGeneration();
        item.key.world = key.world;
        ++m_stats.lastHlPatches;
    }
    if (startMeshItemBake(item, key, soup.get())) {
        item.soupRef = soup;
        // The shared art comes from the cache here, on this thread: only
        // the bake itself runs elsewhere.
        if (SharedArtFrame frame; sharedArtFrameOf(key.world, source.pivot, frame)) {
            item.hlArtKey = hlArtKeyOf(modelArtIdentity(soup.get(), frame), 60.0, 0.0);
            job.shared.art = sharedHlArt(item.hlArtKey, soup, [&] {
                return buildHlAssetArt(ModelAssets::placeModelSoup(*soup, glm::dvec3(0.0), glm::dmat4(frame.frame)),
                                       hlLineArtOptions(60.0, -1.0));
            });
            placeSharedArt(job.shared, frame);
            if (!job.shared.art)
                item.hlArtKey.clear();
            else
                item.hlArtKey = internedArtKey(item.hlArtKey);
        }
        job.item = &item;
        job.source = source;
        job.look = look;
        job.opacity = opacity;
    }
    markArtUsed(item);
    return &item;
}

bool BakePipeline::placeHlInstance(const UniqueId &id, const SharedArtFrame &frame, const HlInstanceArt &source,
                                   const ProjectionAppearance &look, double opacity, Viewport3DMeshItem &item,
                                   const Viewport3DMeshKey &key)
{
    const std::shared_ptr<const Viewport3DHlAssetArt> art =
        sharedHlArt(source.artKey, source.soupRef,
                    [&] {
                        return buildHlAssetArt(source.frameSoup(),
                                               hlLineArtOptions(source.creaseDeg, source.secondAngleDeg));
                    });
    if (!art || !art->topology)
        return false;
    const bool fills = look.fillColor.alphaF() * opacity > 0;
    const QString groupKey = source.artKey + (fills ? QStringLiteral("|fill") : QStringLiteral("|lines"))
        + (source.skipSmooth ? QStringLiteral("|nosmooth") : QString())
        + (source.snapSilhouettes ? QStringLiteral("|snap") : QString());

    std::optional<HlInstanceRow> row =
        m_port.hlInstances().rowOf(frame, art->topology, art->diagonal, fills ? look.fillColor : QColor(),
                                   look.strokeColor, look.strokeWidthPx, opacity, m_port.bakeOrigin());
    if (!row)
        return false;
    // Smooth silhouettes left out are the scene effect's, at the view's
    // width; an instanced fill takes its stamp from its row's colour.
    if (source.skipSmooth && row->fill.isValid())
        row->fill.setAlphaF(outlineWidthStamp(0.0));
    const bool wasPlaced = m_port.hlInstances().contains(id);
    if (!m_port.hlInstances().place(
            id, groupKey,
            [&] { return buildHlInstanceGeometry(source.frameSoup(), art, fills, source.snapSilhouettes, source.skipSmooth); },
            *row))
        return false;
    drawFromTables(item, key, wasPlaced, internedArtKey(source.artKey));
    markArtUsed(item);
    return true;
}

void BakePipeline::drawFromTables(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, bool wasPlaced,
                                  const QString &tableKey)
{
    // Nothing of its own to merge: a placement that leaves the chunks
    // takes a new generation, so that its chunk is merged again without it.
    item.seen = true;
    if (!wasPlaced || !item.empty()) {
        item.own.reset();
        item.generation = m_bakeCache->nextGeneration();
    }
    item.key = key;
    item.hlArtKey = tableKey;
}

bool BakePipeline::placeShadedInstance(SceneObject3D *mesh, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                       const ProjectionAppearance &look, double opacity)
{
    HlModelInstances &instances = m_port.hlInstances();
    const UniqueId &id = mesh->id();
    const std::vector<glm::dvec3> &local = mesh->meshVertices();
    // Faded fills blend in the chunks' order, and a mesh's edges are lines
    // of its own: those keep their own bake.
    const bool edged = mesh->meshEdges().size() >= 2 && look.strokeColor.alphaF() * opacity > 0;
    if (!m_port.instancing().enabled || local.size() < 3 || edged || opacity < 0.999
        || look.fillColor.alphaF() * opacity < 0.999) {
        instances.remove(id);
        return false;
    }
    // The shade follows the faces as placed: one group for each turn (or
    // stretch) of a mesh, its placements only shifted.
    const glm::dmat3 linear(key.world);
    struct
    {
        quint64 hash;
        quint64 count;
        double linear[9];
    } identity{key.contentHash, quint64(local.size()), {}};
    std::memcpy(identity.linear, &linear[0][0], sizeof identity.linear);
    const QString groupKey = QStringLiteral("shaded:")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&identity), sizeof identity).toHex());
    // A rig turned every way would draw a group for each part: past so many
    // groups, a new turn is baked.
    constexpr int kGroupsMax = 256;
    QString held = instances.heldKey(groupKey);
    if (held.isEmpty() && instances.groupCount() >= kGroupsMax) {
        instances.remove(id);
        return false;
    }
    const QPointF origin = m_port.bakeOrigin();
    const glm::dvec3 shift = glm::dvec3(key.world[3]) - linear * mesh->pivotOffset();
    HlInstanceRow row;
    row.toBaked.translate(bakedPoint(shift, origin));
    row.fill = look.fillColor;
    row.fill.setAlphaF(1.0f);
    const SceneObject *top = topOfAssembly(mesh);
    row.cluster = top ? top->id() : id;
    for (const glm::dvec3 &v : local) {
        const QVector3D p = bakedPoint(linear * v + shift, origin);
        row.bounds.grow(p.x(), p.y(), p.z());
    }
    const bool wasPlaced = instances.contains(id);
    const bool placed = instances.place(
        id, groupKey,
        [&] {
            std::vector<glm::dvec3> turned;
            turned.reserve(local.size());
            for (const glm::dvec3 &v : local)
                turned.push_back(linear * v);
            // White, for each placement's colour to tint.
            Viewport3DBakeEntry entry;
            bakeShadedFills(*mesh, turned, QPointF(), glm::determinant(linear) < 0.0, QColor(Qt::white), 1.0, entry);
            HlInstanceGeometry geometry;
            geometry.fillsOpaque = std::move(entry.fillsOpaque);
            geometry.fillsClosed = std::move(entry.fillsClosed);
            geometry.shaded = true;
            return geometry;
        },
        row);
    if (!placed)
        return false;
    if (held.isEmpty())
        held = instances.heldKey(groupKey);
    drawFromTables(item, key, wasPlaced, held);
    item.soup = nullptr;
    item.soupRef.reset();
    return true;
}

bool BakePipeline::instancesHiddenLine(double fillAlpha, double opacity, const glm::dmat4 &world,
                                       const glm::dvec3 &pivot, SharedArtFrame &frame) const
{
    // Faded, mirrored and unevenly placed parts keep their own bake: their
    // fills blend, turn or stretch as no shared geometry does.
    const bool opaque = fillAlpha >= 0.999 || fillAlpha <= 0;
    return m_port.instancing().enabled && m_port.hiddenLineArt().renderMode() == 1 && opaque && opacity >= 0.999
        && sharedArtFrameOf(world, pivot, frame) && frame.handedness > 0 && frame.scale > 0;
}

bool BakePipeline::keepHlInstance(const UniqueId &id, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                  const void *soup)
{
    // The row stands as it was made: the key holds the placement and its
    // look, and what else a row follows (the bake's origin, the line art's
    // settings) drops every item when it changes.
    if (!item.empty() || item.hlArtKey.isEmpty() || !(item.key == key) || item.soup != soup
        || !m_port.hlInstances().contains(id))
        return false;
    m_port.hlInstances().keep(id);
    item.seen = true;
    markArtUsed(item);
    return true;
}

bool BakePipeline::placeHiddenLineInstance(SceneObject *object, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                           const std::shared_ptr<const std::vector<glm::dvec3>> &soup,
                                           const v3d_detail::ModelSource &source, const ProjectionAppearance &look,
                                           double opacity)
{
    if (keepHlInstance(object->id(), item, key, soup.get()))
        return true;
    SharedArtFrame frame;
    if (!instancesHiddenLine(look.fillColor.alphaF() * opacity, opacity, key.world, source.pivot, frame)) {
        m_port.hlInstances().remove(object->id());
        return false;
    }
    HlInstanceArt art;
    art.artKey = hlArtKeyOf(modelArtIdentity(soup.get(), frame), 60.0, 0.0);
    art.soupRef = soup;
    art.frameSoup = [&] { return ModelAssets::placeModelSoup(*soup, glm::dvec3(0.0), glm::dmat4(frame.frame)); };
    art.skipSmooth = m_port.effectsEnabled();
    if (!placeHlInstance(object->id(), frame, art, look, opacity, item, key)) {
        m_port.hlInstances().remove(object->id());
        return false;
    }
    item.soup = soup.get();
    item.soupRef = soup;
    return true;
}

bool BakePipeline::placeStandaloneInstance(SceneObject3D *mesh, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                           const ProjectionAppearance &look, double opacity)
{
    if (keepHlInstance(mesh->id(), item, key, nullptr))
        return true;
    if (m_port.hiddenLineArt().renderMode() != 1)
        return placeShadedInstance(mesh, item, key, look, opacity);
    const std::vector<glm::dvec3> &local = mesh->meshVertices();
    SharedArtFrame frame;
    if (local.size() < 3
        || !instancesHiddenLine(look.fillColor.alphaF() * opacity, opacity, key.world, mesh->pivotOffset(), frame)) {
        m_port.hlInstances().remove(mesh->id());
        return false;
    }
    // As the mesh's own bake shares its art: the same key and frame.
    constexpr double crease = 10.0;
    HlInstanceArt art;
    art.artKey = hlArtKeyOf(meshArtIdentity(mesh->meshContentHash(), local.size(), frame), crease, -1.0);
    art.frameSoup = [&] { return meshInArtFrame(local, frame); };
    art.creaseDeg = crease;
    if (!placeHlInstance(mesh->id(), frame, art, look, opacity, item, key)) {
        m_port.hlInstances().remove(mesh->id());
        return false;
    }
    item.soup = nullptr;
    item.soupRef.reset();
    return true;
}

void BakePipeline::emitMissingEdgeQuads(std::span<Viewport3DBakeEntry *const> entries,
                                        std::vector<Viewport3DBakeEntry *> &need)
{
    // In parallel: each task writes only its own entry.
    for (Viewport3DBakeEntry *e : entries)
        if (!e->edgeSources.empty() && e->edgeQuads.v.empty())
            need.push_back(e);
    if (!need.empty())
        QtConcurrent::blockingMap(need, [this](Viewport3DBakeEntry *e) { emitEdgeQuads(*e); });
}

QString BakePipeline::internedArtKey(const QString &key) const
{
    // The art's own key, shared by every placement drawing from it, rather
    // than a copy of the text each.
    const auto kept = m_bakeCache->hlAssetArt.find(key);
    return kept != m_bakeCache->hlAssetArt.end() ? kept->first : key;
}

void BakePipeline::markArtUsed(const Viewport3DMeshItem &item)
{
    if (!item.hlArtKey.isEmpty())
        if (const auto art = m_bakeCache->hlAssetArt.find(item.hlArtKey); art != m_bakeCache->hlAssetArt.end())
            art->second->used = true;
}

void BakePipeline::runHiddenLineModelBake(HlModelBake &job) const
{
    Viewport3DMeshItem &item = *job.item;
    // In document space, its triangles facing out.
    const std::vector<glm::dvec3> placed = ModelAssets::placeModelSoup(*item.soupRef, job.source.pivot, item.key.world);
    bakeHiddenLineMesh(placed, 60.0, job.look.fillColor, job.look.strokeColor, job.look.strokeWidthPx, job.opacity,
                       item.entry(), true, -1.0, job.shared.art ? &job.shared : nullptr, true);
}

void BakePipeline::finishHiddenLineModelBake(HlModelBake &job)
{
    endMeshItemBake(*job.item);
    if (m_rebuildDiag)
        ++m_rebuildDiag->hiddenLineBakes;
    ++m_stats.lastHlBakes;
    const QString &assetId = job.source.assetId, &partKey = job.source.partKey;
    const QString warned = assetId + partKey + QStringLiteral("|bake");
    if (job.item->empty() && m_port.warnOnce(warned)) {
        qWarning().nospace() << "[3d] hidden-line bake produced NO geometry from " << job.item->soupRef->size() / 3
                             << " triangles for asset " << assetId << " part '" << partKey
                             << "' \u2014 check face winding.";
    }
}

Viewport3DMeshItem *BakePipeline::bakeHiddenLineModel(SceneObject *object, const v3d_detail::ModelSource &source)
{
    HlModelBake job;
    Viewport3DMeshItem *item = prepareHiddenLineModel(object, source, job);
    if (job.item) {
        runHiddenLineModelBake(job);
        finishHiddenLineModelBake(job);
    }
    return item;
}

void BakePipeline::bakeHiddenLineModels(std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks> &sigs,
                                        std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> &lists,
                                        std::vector<Viewport3DBakeEntry *> &all)
{
    // The converted models' nodes are shaded only: in hidden-line mode a
    // model shows as the line art of its triangles.
    if (!m_port.assetStore())
        return;
    QSet<UniqueId> &lineArt = m_port.meshRowMemo().base.lineArt;
    std::vector<std::pair<UniqueId, Viewport3DMeshItem *>> listed;
    std::vector<HlModelBake> jobs;
    // The document owns each object once, so each item has one job at most.
    const auto &shown = m_port.shownModelsOfRebuild();
    listed.reserve(shown.size());
    for (const auto &[object, source] : shown) {
        HlModelBake job;
        if (Viewport3DMeshItem *item = prepareHiddenLineModel(object, source, job)) {
            listed.emplace_back(object->id(), item);
            if (job.item)
                jobs.push_back(std::move(job));
        }
    }
    runHiddenLineModelBakes(jobs);
    for (const auto &[id, item] : listed) {
        lineArt.insert(id);
        listMeshItem(*item, id, sigs, lists, all);
    }
}

void BakePipeline::runHiddenLineModelBakes(std::vector<HlModelBake> &jobs)
{
    // Each placement's fills and its use of the art are its own: baked side
    // by side, then recorded in the order listed, as one by one.
    if (jobs.size() > 1)
        QtConcurrent::blockingMap(jobs, [this](HlModelBake &job) { runHiddenLineModelBake(job); });
    else if (!jobs.empty())
        runHiddenLineModelBake(jobs.front());
    for (HlModelBake &job : jobs)
        finishHiddenLineModelBake(job);
}

void BakePipeline::refreshMeshItem(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup,
                                   const std::function<void(Viewport3DBakeEntry &)> &bake)
{
    if (startMeshItemBake(item, key, soup)) {
        bake(item.entry());
        endMeshItemBake(item);
    }
}

bool BakePipeline::startMeshItemBake(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup)
{
    item.seen = true;
    if (!item.empty() && item.key == key && item.soup == soup)
        return false;
    // Written over in place: the generation stays the item's until the bake
    // gives something.
    item.entry() = Viewport3DBakeEntry();
    item.hlArtKey.clear();
    item.soupRef.reset();
    item.key = key;
    item.soup = soup;
    return true;
}

void BakePipeline::endMeshItemBake(Viewport3DMeshItem &item)
{
    if (!item.empty())
        item.generation = m_bakeCache->nextGeneration();
    else
        item.own.reset();
    ++m_stats.lastBakedEntries;
}

void BakePipeline::listMeshItem(Viewport3DMeshItem &item, const UniqueId &id,
                                std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks> &sigs,
                                std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> &lists,
                                std::vector<Viewport3DBakeEntry *> &all)
{
    const int k = Viewport3DBakeCache::chunkOf(id);
    Viewport3DBakeEntry *entry = item.listed(m_bakeCache->noEntry);
    sigs[size_t(k)].emplace_back(id, item.generation);
    lists[size_t(k)].push_back(entry);
    all.push_back(entry);
}

} // namespace VRO
