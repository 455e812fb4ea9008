// The converted models the 3D view shows, the repeated symbols and truss
// braces it draws through instancing, and their pick boxes.
#include "view3d/ModelScene.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/model/ModelBounds.h"
#include "mesh/soup/MeshSoupCache.h"
#include "render2d/InkContrast.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/MeshRowsPass.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SingleMeshComponent.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMatrix3x3>
#include <QQuickItem>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

namespace VRO {

using namespace v3d_detail;

namespace {

constexpr double kModelScale = 10000.0; // scene units per metre

// Actors share one instance group only when all three fields match, since the group is drawn from
// a single prototype's geometry and colours.
struct GroupKey
{
    UniqueId asset;
    quint32 color = 0;
    int opacity = 0; // drawn opacity in thousandths
    bool operator==(const GroupKey &o) const = default;
};

size_t qHash(const GroupKey &k, size_t seed = 0)
{
    // Hashes the same fields that operator== compares, so equal keys land in the same bucket.
    return qHashMulti(seed, k.asset.toQUuid(), k.color, k.opacity);
}

// One candidate group. Its actors stand in document order, and the first of them serves as the
// prototype whose records are baked for the whole group.
struct GroupBuild
{
    Asset *asset = nullptr;
    std::vector<Actor *> actors;
};

// Copies a prototype's baked geometry into the asset's own frame: plan
// points through the inverse placement, heights from the actor's level.
void appendLocal(Accum &dst, const Accum &src, const QTransform &inverse, const QPointF &origin, double level,
                 double turn)
{
    // Indices of the source start at zero, so they are shifted by the vertices already there: with
    // 12 vertices in dst, source index 3 becomes 15. That lets several records be appended to one
    // mesh.
    const uint32_t base = dst.vertexCount();
    // Normals are turned back by the actor's turn about the vertical: at a quarter turn, a normal
    // along baked z comes out along baked x.
    const double c = std::cos(turn), s = std::sin(turn);
    for (size_t i = 0; i + Accum::kFloats <= src.v.size(); i += Accum::kFloats) {
        const float *v = src.v.data() + i;
        // Baked positions are relative to the bake origin, while the inverse placement expects
        // document coordinates, so the origin is added back first. Baked x and z are the plan,
        // baked y is the height.
        const QPointF p = inverse.map(QPointF(v[0] + origin.x(), v[2] + origin.y()));
        const double nx = v[3] * c + v[5] * s, nz = -v[3] * s + v[5] * c;
        dst.addV(float(p.x()), float(v[1] - level), float(p.y()), float(nx), v[4], float(nz), v[6], v[7], v[8], v[9]);
    }
    for (uint32_t k : src.idx)
        dst.idx.push_back(base + k);
}

void uploadOrClear(SceneGeometry3D *geom, const Accum &acc, bool lines)
{
    // Empty geometry is cleared and not uploaded, because a slot is reused and would otherwise go
    // on drawing the mesh of its former group.
    if (acc.idx.empty())
        geom->clearMeshData();
    else
        geom->setMeshData(
            QByteArray(reinterpret_cast<const char *>(acc.v.data()), qsizetype(acc.v.size() * sizeof(float))),
            QByteArray(reinterpret_cast<const char *>(acc.idx.data()), qsizetype(acc.idx.size() * sizeof(uint32_t))),
            lines, acc.bounds.minimum(), acc.bounds.maximum());
}

bool instancingDiag()
{
    return qEnvironmentVariableIntValue("VRO_3D_INSTANCING_DIAG") != 0;
}

// Gives the solid fill colour, or an invalid QColor when there is none to see, which the caller
// tests with isValid. The colour's alpha runs from 0 to 255, so even a very faint fill counts.
QColor opaqueFillOf(const Renderable2D &rec)
{
    if (rec.fillKind == Renderable2D::FillSolid && !rec.fineFill().indices.isEmpty() && rec.fillColor.alpha() >= 1
        && rec.fillOpacity > 0)
        return rec.fillColor;
    return QColor();
}

glm::dvec3 toDvec(const std::array<float, 3> &a)
{
    return {a[0], a[1], a[2]};
}

// Copies the placement only; the pose keeps its default colour.
InstancePose poseOfRow(const MeshModelListRow &row)
{
    InstancePose pose;
    pose.position = row.position;
    pose.scale = row.scale;
    pose.rotation = row.rotation;
    return pose;
}

} // namespace

ModelScene::ModelScene(ModelScenePort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_instancing(InstancingSettings::fromEnvironment())
    , m_rows(new MeshModelList(this))
    , m_maskRows(new MeshModelList(this))
    , m_selectedRows(new QSortFilterProxyModel(this))
    , m_hlInstances(new HlModelInstances(this))
    , m_memo(std::make_unique<MeshRowMemo>())
    , m_assets([this] { return m_port.assetStore(); })
{
    // A mask node per row would double the nodes a large rig makes.
    // Instanced rows have no node of their own but still show selected.
    m_selectedRows->setSourceModel(m_maskRows);
    // The proxy compares the role as text, and a true bool reads as "true" in a QVariant. It
    // filters the mask rows, which hold the full list, because m_rows lacks the instanced ones.
    m_selectedRows->setFilterRole(MeshModelList::SelectedRole);
    m_selectedRows->setFilterFixedString(QStringLiteral("true"));
    connect(&BalsamCache::instance(), &BalsamCache::assetConverted, this, [this] {
        // A conversion can bring a model's file and bounds: no row is kept.
        m_memo->rows.clear();
        m_singleMeshFiles.clear();
        // Set before the signal, so a slot that runs directly already sees it.
        m_assetsArrived = true;
        Q_EMIT modelConverted();
    });
    // The hidden-line bake waits on the models' triangles.
    connect(MeshSoupCache::instance(), &MeshSoupCache::soupReady, this, [this] {
        // Outside hidden-line mode nothing here waits for the triangles, so their arrival is not
        // passed on.
        if (m_port.hiddenLineMode()) {
            m_assetsArrived = true;
            Q_EMIT trianglesArrived();
        }
    });
}

// Defaulted in this file, where MeshRowMemo is a complete type, as the unique_ptr that deletes it
// needs.
ModelScene::~ModelScene() = default;

QAbstractItemModel *ModelScene::rows() const
{
    return m_rows;
}

QAbstractItemModel *ModelScene::selectedRows() const
{
    return m_selectedRows;
}

void ModelScene::setSelectedIds(const QSet<QString> &objectIds)
{
    // Both models take the selection: m_rows for the rows with a node of their own, m_maskRows for
    // the full list behind selectedRows.
    m_rows->setSelectedIds(objectIds);
    m_maskRows->setSelectedIds(objectIds);
}

void ModelScene::followRenderMode()
{
    // Leaving hidden-line mode can make the nodes wanted for the first time; entering it does not
    // take them away, since updateNodesWanted only ever turns the flag on.
    updateNodesWanted(m_rows->rowCount() > 0);
}

void ModelScene::clearInstancing()
{
    clearAssetInstanceGroups();
    // The brace table belongs to the port and may be absent.
    if (AssetInstanceTable *braces = m_port.rigBraceTable())
        braces->setPlacements({});
}

void ModelScene::setRigBracesTranslucent(bool translucent)
{
    if (translucent == m_rigBracesTranslucent)
        return;
    m_rigBracesTranslucent = translucent;
    Q_EMIT rigBracesTranslucentChanged();
}

// The inverse of the bake's axis swap and origin shift: with the origin at (100, 200), baked (5,
// 300, 7) is document (105, 207, 300).
glm::dvec3 ModelScene::docFromBaked(const QVector3D &baked) const
{
    const QPointF origin = m_port.bakeOrigin();
    return {double(baked.x()) + origin.x(), double(baked.z()) + origin.y(), double(baked.y())};
}

void ModelScene::showRows(std::vector<MeshModelListRow> rows)
{
    // The mask rows must be set first: instanceRepeatedRows takes the instanced rows out of its
    // argument, and what is left then goes to m_rows.
    m_maskRows->setRows(rows);
    instanceRepeatedRows(rows);
    m_rows->setRows(std::move(rows));
}

// Tells whether the places noted by the last instanceRepeatedRows still fit the rows in the memo,
// so that moved rows can be written straight to them. Only the moved rows are checked one by one;
// for the others equal list sizes have to do.
bool ModelScene::rowPlacesHold(const std::vector<size_t> &movedAt) const
{
    const std::vector<MeshModelList::Row> &rows = m_memo->base.rows;
    const std::vector<MeshModelList::Row> &shown = m_maskRows->rows();
    if (m_rowPlaces.size() != rows.size() || shown.size() != rows.size())
        return false;
    for (size_t i : movedAt) {
        // Another object or another file at the same index means the row may belong to a different
        // table, so the whole list has to be shown again.
        if (i >= rows.size() || shown[i].objectId != rows[i].objectId || shown[i].url != rows[i].url)
            return false;
        const RowPlace &place = m_rowPlaces[i];
        // A row in a table needs that table and an entry at its index; a row with a node (table
        // -1) must still be found at its index in m_rows under the same object id.
        if (place.table >= 0 ? size_t(place.table) >= m_meshInstancePool.size()
                                   || place.at >= m_meshInstancePool[size_t(place.table)]->count()
                             : !m_rows || size_t(place.at) >= m_rows->rows().size()
                                   || m_rows->rows()[size_t(place.at)].objectId != rows[i].objectId)
            return false;
    }
    return true;
}

void ModelScene::showMovedRows(const std::vector<size_t> &movedAt)
{
    // Rows kept where they were drawn keep their groups: every other entry
    // of a large rig's tables is already what a recompute would make.
    if (!rowPlacesHold(movedAt)) {
        showRows(m_memo->base.rows);
        return;
    }
    const std::vector<MeshModelList::Row> &rows = m_memo->base.rows;
    // Poses are gathered per table so that each table is updated once. If rows 2, 5 and 9 moved
    // and 2 and 9 share table 0, that table gets one call with two poses, and row 5 goes to its
    // own node.
    std::map<int, std::vector<std::pair<int, InstancePose>>> byTable;
    for (size_t i : movedAt) {
        // The mask rows hold every row in memo order, so the index into them is the row's own,
        // unlike place.at.
        m_maskRows->takeTransform(int(i), rows[i]);
        const RowPlace &place = m_rowPlaces[i];
        if (place.table < 0)
            m_rows->takeTransform(place.at, rows[i]);
        else
            byTable[place.table].emplace_back(place.at, poseOfRow(rows[i]));
    }
    for (const auto &[table, poses] : byTable)
        m_meshInstancePool[size_t(table)]->setPlacementsAt(poses);
}

// Writes one object's new boxes over those of the last pass. The object must have had the same
// kinds of box then: value() gives 0 for an id it lacks, and slot 0 is another object's.
void ModelScene::patchRow(const UniqueId &id, const MeshRowMade &made)
{
    const MeshRowMemo::Base &base = m_memo->base;
    if (made.hasBox)
        m_bakedBoxes[size_t(base.boxAt.value(id))] = made.box;
    if (made.hasPick)
        m_pickBoxes[size_t(base.pickAt.value(id))] = {id, made.pickMin, made.pickMax, made.pickCenter};
}

void ModelScene::patchProceduralPick(const UniqueId &meshId, const ProcPickAabb &box)
{
    // The cache takes the new box too, so the next pass finds its stamp and does not go through
    // the vertices again. As in patchRow, the mesh must already have a pick slot.
    m_procPickCache.insert(meshId, box);
    m_pickBoxes[size_t(m_memo->base.procPickAt.value(meshId))] = {box.pickId, box.min, box.max, box.center()};
}

void ModelScene::documentReplaced()
{
    m_memo->rows.clear();
    m_rowsMeasure = false;
    // The flag falls back to false so that the nodes wait for the new document's first rows; the
    // signal goes out only if it had been set.
    if (std::exchange(m_nodesWanted, false))
        Q_EMIT nodesWantedChanged();
}

void ModelScene::storeReplaced()
{
    m_assets.forgetStore();
    // The measured boxes came from files of the old store, so they go with everything read from
    // it.
    m_reportedBounds.clear();
    m_memo->rows.clear();
    m_singleMeshFiles.clear();
}


QVariantMap ModelScene::groupEntry(const InstanceGroupSlot &slot)
{
    // The entries hold plain object pointers, so two maps made from the same slot compare equal
    // even after its meshes or placements changed.
    return {{QStringLiteral("opaque"), QVariant::fromValue<QObject *>(slot.opaque)},
            {QStringLiteral("blend"), QVariant::fromValue<QObject *>(slot.blend)},
            {QStringLiteral("edges"), QVariant::fromValue<QObject *>(slot.edges)},
            {QStringLiteral("table"), QVariant::fromValue<QObject *>(slot.table)}};
}

ModelScene::InstanceGroupSlot ModelScene::makeGroupSlot()
{
    // Owned here, not by a scene: the scene only points at them.
    InstanceGroupSlot slot{new SceneGeometry3D(), new SceneGeometry3D(), new SceneGeometry3D(),
                           new AssetInstanceTable()};
    for (QObject *o : {static_cast<QObject *>(slot.opaque), static_cast<QObject *>(slot.blend),
                       static_cast<QObject *>(slot.edges), static_cast<QObject *>(slot.table)})
        o->setParent(this);
    return slot;
}

void ModelScene::copyInstancingInto(QQuickItem *captureRoot)
{
    // Scene objects belong to one window: the capture scene draws copies.
    if (auto *braces = captureRoot->findChild<AssetInstanceTable *>(QStringLiteral("rigBraceInstanceTable")))
        braces->copyFrom(m_port.rigBraceTable());
    QVariantList groups;
    // Published group i is drawn from pool slot i. The pool may be longer than the list, as slots
    // left over from a larger drawing are kept.
    for (qsizetype i = 0; i < m_assetInstanceGroups.size() && size_t(i) < m_instanceGroupPool.size(); ++i) {
        // The copies stay in a pool of their own, so a later capture refills them and makes new
        // ones only for additional groups.
        if (size_t(i) >= m_captureGroupPool.size())
            m_captureGroupPool.push_back(makeGroupSlot());
        const InstanceGroupSlot &from = m_instanceGroupPool[size_t(i)];
        const InstanceGroupSlot &to = m_captureGroupPool[size_t(i)];
        to.opaque->copyMeshFrom(*from.opaque);
        to.blend->copyMeshFrom(*from.blend);
        to.edges->copyMeshFrom(*from.edges);
        to.table->copyFrom(from.table);
        groups.append(groupEntry(to));
    }
    captureRoot->setProperty("instanceGroups", groups);
    QVariantList meshes;
    for (qsizetype i = 0; i < m_meshInstanceGroups.size(); ++i) {
        if (size_t(i) >= m_captureMeshInstancePool.size()) {
            auto *table = new AssetInstanceTable();
            table->setParent(this);
            m_captureMeshInstancePool.push_back(table);
        }
        m_captureMeshInstancePool[size_t(i)]->copyFrom(m_meshInstancePool[size_t(i)]);
        // Only the table is swapped for its copy; the URL, the mesh and the look of the entry
        // serve both scenes.
        QVariantMap entry = m_meshInstanceGroups[i].toMap();
        entry.insert(QStringLiteral("table"), QVariant::fromValue<QObject *>(m_captureMeshInstancePool[size_t(i)]));
        meshes.append(entry);
    }
    captureRoot->setProperty("meshInstanceGroups", meshes);
    captureRoot->setProperty("hlInstanceGroups", m_hlInstances->captureCopies());
}

bool ModelScene::isSuppressedRecord(const Renderable2D &record) const
{
    if (m_suppressedActorIds.isEmpty())
        return false;
    // A part's record may carry its own id and name the actor as its hit owner, so both are looked
    // up. The picture of such a record is already drawn by the actor's instance group.
    return m_suppressedActorIds.contains(record.id)
        || (!record.hitOwnerId.isNull() && m_suppressedActorIds.contains(record.hitOwnerId));
}

void ModelScene::clearAssetInstanceGroups()
{
    for (const InstanceGroupSlot &slot : m_instanceGroupPool) {
        // The slots stay in the pool and only their contents go.
        slot.opaque->clearMeshData();
        slot.blend->clearMeshData();
        slot.edges->clearMeshData();
        slot.table->setPlacements({});
    }
    m_suppressedActorIds.clear();
    if (!m_assetInstanceGroups.isEmpty()) {
        m_assetInstanceGroups.clear();
        Q_EMIT assetInstanceGroupsChanged();
    }
}

// Groups the document's actors that look alike, bakes the first of each group in the asset's own
// frame and draws the others as placements of it. Actors drawn this way end in
// m_suppressedActorIds; a group that fails any test below adds none of its actors, so they stay
// with the normal bake.
void ModelScene::rebuildAssetInstanceGroups()
{
    m_suppressedActorIds.clear();
    Document *document = m_port.document();
    Scene2DRenderer *renderer = m_port.sourceRenderer();
    if (!m_instancing.enabled || !document || !renderer) {
        if (!m_assetInstanceGroups.isEmpty()) {
            m_assetInstanceGroups.clear();
            Q_EMIT assetInstanceGroupsChanged();
        }
        return;
    }

    QHash<GroupKey, size_t> groupOf;
    std::vector<GroupBuild> groups;
    int actorCount = 0;
    ClassKinds<1> actors({&Actor::staticMetaObject});
    for (const auto &owned : document->objects()) {
        if (!actors.of(owned.get()))
            continue;
        auto *actor = ClassKinds<1>::as<Actor>(owned.get());
        ++actorCount;
        auto *asset = qobject_cast<Asset *>(actor->assetDef().linkedObject());
        // An actor inside a group, or one that inherits its block colour, takes part of its look
        // from elsewhere, which the key below does not cover.
        if (!asset || actor->parentGroupLink().linkedObject() || actor->blockColorInherited() || !m_port.shownInBake(actor))
            continue;
        // Every member is drawn with the prototype's flat geometry and
        // colours: a tilted member, or one drawn at another opacity, is not
        // the same picture and is baked on its own.
        const glm::dvec3 rotation = actor->worldTransform().rotation;
        if (rotation.x != 0.0 || rotation.y != 0.0)
            continue;
        const Renderable2D *main = renderer->renderable(actor->id(), false);
        // The opacity is rounded to thousandths, so 0.5 gives 500 and tiny differences do not
        // split a group. An actor without a main record gets -1, which no drawn opacity gives.
        const GroupKey key{asset->id(), quint32(actor->blockColor()), main ? int(std::lround(main->alpha() * 1000)) : -1};
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, groups.size());
            groups.push_back({asset, {}});
        }
        groups[*it].actors.push_back(actor);
    }
    // Largest first, so the limit on groups is spent where it saves most, and the loops below can
    // stop at the first group that is too small. The stable sort keeps groups of equal size in the
    // order they were met, so the slots do not change hands between rebuilds.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GroupBuild &a, const GroupBuild &b) { return a.actors.size() > b.actors.size(); });

    // The records of every prototype that may be instanced, in one pass.
    QHash<UniqueId, std::vector<const Renderable2D *>> protoRecords;
    for (const GroupBuild &g : groups) {
        if (g.actors.size() < size_t(m_instancing.minPlacements))
            break;
        protoRecords.insert(g.actors.front()->id(), {});
    }
    if (!protoRecords.isEmpty()) {
        for (const Renderable2D *rec : std::as_const(renderer->records)) {
            // A record belongs to a prototype by its own id or, failing that, by its hit owner.
            auto it = protoRecords.find(rec->id);
            if (it == protoRecords.end() && !rec->hitOwnerId.isNull())
                it = protoRecords.find(rec->hitOwnerId);
            if (it != protoRecords.end() && rec->visible && rec->alpha() > 0)
                it->push_back(rec);
        }
    }

    QVariantList published;
    int count = 0;
    for (const GroupBuild &g : groups) {
        if (count >= m_instancing.maxGroups || g.actors.size() < size_t(m_instancing.minPlacements))
            break;
        Actor *proto = g.actors.front();
        const std::vector<const Renderable2D *> &records = protoRecords[proto->id()];
        // A group without visible records is passed over without using up one of the allowed
        // groups, as count rises only at the end.
        if (records.empty() || m_port.testExtrusion())
            continue;
        const Transform3D world = proto->worldTransform();
        const QPointF origin = m_port.bakeOrigin();
        bool invertible = false;
        // A plan scale of zero has no inverse, so such a prototype cannot be brought into the
        // asset's frame.
        const QTransform inverse = planTransformOf(world).inverted(&invertible);
        if (!invertible)
            continue;
        // The prototype is baked as the normal bake would draw it, then
        // brought into the asset's frame, so instanced and baked look alike.
        Accum opaque, blend, edges;
        bool usable = true;
        for (const Renderable2D *rec : records) {
            // A slot has room for opaque, blended and edge geometry and no texture, so one
            // textured record leaves the whole group to the normal bake.
            if (rec->hasTextureQuad || rec->fillKind == Renderable2D::FillTexture) {
                usable = false;
                break;
            }
            Viewport3DBakeEntry entry;
            m_port.bakePrototype(*rec, entry);
            // Edge sources and edge quads have no place in a slot either; dropping them would make
            // the instances differ from the baked picture.
            if (entry.hasTexQuad || !entry.edgeSources.empty() || !entry.edgeQuads.empty()) {
                usable = false;
                break;
            }
            // Both kinds of opaque fill end in one mesh, which appendLocal allows by shifting the
            // indices.
            appendLocal(opaque, entry.fillsOpaque, inverse, origin, world.location.z, world.rotation.z);
            appendLocal(opaque, entry.fillsClosed, inverse, origin, world.location.z, world.rotation.z);
            appendLocal(blend, entry.fillsBlend, inverse, origin, world.location.z, world.rotation.z);
            appendLocal(edges, entry.edges, inverse, origin, world.location.z, world.rotation.z);
        }
        if (!usable || (opaque.idx.empty() && blend.idx.empty() && edges.idx.empty()))
            continue;

        std::vector<InstancePose> poses;
        poses.reserve(g.actors.size());
        for (Actor *actor : g.actors) {
            const Transform3D w = actor->worldTransform();
            InstancePose pose;
            // The same swap as the bake makes: document x, y, z become baked x, z, y, with the
            // origin taken off the plan coordinates only.
            pose.position = QVector3D(float(w.location.x - origin.x()), float(w.location.z),
                                      float(w.location.y - origin.y()));
            pose.scale = QVector3D(float(w.scale.x), float(w.scale.z), float(w.scale.y));
            // Swapping y and z mirrors the axes, so a turn changes sign: a quarter turn in plan is
            // -90 degrees about baked y.
            pose.rotation = QQuaternion::fromAxisAndAngle(0, 1, 0, float(-w.rotation.z * 180.0 / std::numbers::pi));
            poses.push_back(pose);
            // Entered only here, after the last test that could reject the group.
            m_suppressedActorIds.insert(actor->id());
        }
        // count rises by at most one per group, so a single new slot is enough.
        if (size_t(count) >= m_instanceGroupPool.size())
            m_instanceGroupPool.push_back(makeGroupSlot());
        const InstanceGroupSlot &slot = m_instanceGroupPool[size_t(count)];
        uploadOrClear(slot.opaque, opaque, false);
        uploadOrClear(slot.blend, blend, false);
        uploadOrClear(slot.edges, edges, true);
        slot.table->setPlacements(poses);
        published.append(groupEntry(slot));
        ++count;
    }
    // Slots past the last group are emptied but kept for a later rebuild with more groups.
    for (size_t i = size_t(count); i < m_instanceGroupPool.size(); ++i) {
        const InstanceGroupSlot &slot = m_instanceGroupPool[i];
        slot.opaque->clearMeshData();
        slot.blend->clearMeshData();
        slot.edges->clearMeshData();
        slot.table->setPlacements({});
    }
    // Slots keep their objects, so the list only changes with the number of
    // groups; equal maps hold equal pointers.
    if (published != m_assetInstanceGroups) {
        m_assetInstanceGroups = published;
        Q_EMIT assetInstanceGroupsChanged();
    }
    if (instancingDiag())
        qWarning().nospace() << "[instancing-diag] actors=" << actorCount << " candidateGroups=" << groups.size()
                             << " instancedGroups=" << count << " suppressedActors=" << m_suppressedActorIds.size()
                             << " maxGroups=" << m_instancing.maxGroups << " minPlacements=" << m_instancing.minPlacements;
}

// Adds up the dirty counts of the brace table, the symbol tables and the mesh tables; the copies
// made for captures are left out.
qint64 ModelScene::instanceTableUploads() const
{
    const AssetInstanceTable *braces = m_port.rigBraceTable();
    qint64 marks = braces ? braces->dirtyCount() : 0;
    for (const InstanceGroupSlot &slot : m_instanceGroupPool)
        marks += slot.table->dirtyCount();
    for (const AssetInstanceTable *table : m_meshInstancePool)
        marks += table->dirtyCount();
    return marks;
}

qint64 ModelScene::instanceEntriesMade() const
{
    qint64 made = 0;
    for (const AssetInstanceTable *table : m_meshInstancePool)
        made += table->entriesMade();
    return made;
}

// Makes one placement for each brace of the document's trusses, coloured from the record of the
// truss's equipment, and hands them all to the port's table. It also notes in the memo which
// equipment those looks came from.
void ModelScene::rebuildRigBraceInstances()
{
    AssetInstanceTable *table = m_port.rigBraceTable();
    if (!table)
        return;
    Document *document = m_port.document();
    Scene2DRenderer *renderer = m_port.sourceRenderer();
    if (!document || !renderer) {
        table->setPlacements({});
        return;
    }
    const QPointF origin = m_port.bakeOrigin();
    const bool hiddenLine = m_port.hiddenLineMode();
    const QColor background = hiddenLine ? m_port.background() : QColor();
    std::vector<InstancePose> poses;
    // A reference into the memo, not a copy: the ids gathered below are what the memo keeps after
    // this returns.
    QSet<UniqueId> &equipmentIds = m_memo->base.braceEquipment;
    equipmentIds.clear();
    ClassKinds<1> members({&RigMemberObject::staticMetaObject});
    for (const auto &owned : document->objects()) {
        auto *member = members.of(owned.get()) ? ClassKinds<1>::as<RigMemberObject>(owned.get()) : nullptr;
        if (!member || member->kind() != RigMemberObject::Truss)
            continue;
        const std::vector<RigMesh::BraceInstance> braces = member->braceInstancesWorld();
        if (braces.empty())
            continue;
        // The grey used when the member has no equipment, the equipment has no record, or the
        // record gives neither a fill nor a stroke outside hidden-line mode.
        QColor colour(150, 150, 150, 255);
        if (EquipmentObject *equipment = member->equipment()) {
            // Noted before the visibility test, so equipment that is hidden now is in the set as
            // well.
            equipmentIds.insert(equipment->id());
            if (const Renderable2D *rec = renderer->renderable(equipment->id(), false)) {
                const double e = rec->alpha();
                // Skips all braces of this member. Written as a negation, the test also catches an
                // opacity that is not a number.
                if (!rec->visible || !(e > 0))
                    continue;
                const bool stroked = rec->hasStroke && rec->strokeColor.alpha() >= 1;
                if (const QColor fill = opaqueFillOf(*rec); fill.isValid())
                    colour = fill;
                else if (hiddenLine)
                    // In the truss's line ink, read on the view's clear as its
                    // chords' edges are: white braces drew white on the light
                    // theme's white, and a brace is mostly a line's width
                    // across on screen.
                    colour = InkContrast::readable(stroked ? rec->strokeColor : QColor(Qt::black), background);
                else if (stroked)
                    colour = rec->strokeColor;
                // The record's opacity multiplies the colour's own: a fill at 0.8 in a record at
                // 0.5 is drawn at 0.4.
                if (e < 0.999)
                    colour.setAlphaF(float(colour.alphaF() * e));
            }
        }
        for (const RigMesh::BraceInstance &b : braces) {
            const glm::dvec3 d = b.to - b.from;
            const double length = glm::length(d);
            // A brace without length has no direction to turn to, and one without a radius would
            // show nothing.
            if (length < 1e-6 || b.radius < 1e-6)
                continue;
            InstancePose pose;
            pose.position = QVector3D(float((b.from.x + b.to.x) / 2 - origin.x()), float((b.from.z + b.to.z) / 2),
                                      float((b.from.y + b.to.y) / 2 - origin.y()));
            // The scale fits a shape 100 units across and 100 long: a brace of radius 250 and
            // length 20000 gets (5, 200, 5). The length goes to y, the axis that the rotation
            // below turns onto the brace.
            pose.scale = QVector3D(float(2 * b.radius / 100), float(length / 100), float(2 * b.radius / 100));
            // Document y and z change places here too, so the direction matches the baked
            // position.
            const QVector3D dir = QVector3D(float(d.x), float(d.z), float(d.y)).normalized();
            pose.rotation = QQuaternion::rotationTo(QVector3D(0, 1, 0), dir);
            pose.color = colour;
            poses.push_back(pose);
        }
    }
    // One translucent brace is enough to mark the whole table, as the braces share the flag.
    const bool translucent = std::any_of(poses.begin(), poses.end(),
                                         [](const InstancePose &p) { return p.color.alphaF() < 0.999f; });
    if (translucent != m_rigBracesTranslucent) {
        m_rigBracesTranslucent = translucent;
        Q_EMIT rigBracesTranslucentChanged();
    }
    // Read once per run here, whereas rebuildAssetInstanceGroups reads the variable at each
    // rebuild.
    static const bool diag = instancingDiag();
    if (diag)
        std::fprintf(stderr, "[instancing-diag] rigBraces poses=%zu translucent=%d\n", poses.size(),
                     translucent ? 1 : 0);
    table->setPlacements(poses);
}

// Turns document angles in radians into a rotation in baked axes. The product is z times y times
// x, so the turn about x acts on a point first.
QQuaternion ModelScene::bakedRotationQuat(const glm::dvec3 &rotation)
{
    glm::dmat4 r(1.0);
    r = glm::rotate(r, rotation.z, glm::dvec3(0, 0, 1));
    r = glm::rotate(r, rotation.y, glm::dvec3(0, 1, 0));
    r = glm::rotate(r, rotation.x, glm::dvec3(1, 0, 0));
    // Baked axes are document (x, z, y): swap the second and third rows and
    // columns.
    static constexpr int axis[3] = {0, 2, 1};
    // glm indexes by column and then row, while QMatrix3x3 reads its values row by row, hence the
    // crossed indices. Swapping rows and columns alike leaves a proper rotation: +90 degrees about
    // document z becomes -90 about baked y.
    float m[9];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[row * 3 + col] = float(r[axis[col]][axis[row]]);
    return QQuaternion::fromRotationMatrix(QMatrix3x3(m));
}

// Takes a box the scene measured for a loaded model, in the model's own units. makeRow uses it
// when the file itself gives no box, so a new value leads to a rebuild of the rows, but only for
// objects without a file box.
void ModelScene::reportBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax)
{
    if (objectId.isEmpty())
        return;
    const auto it = m_reportedBounds.constFind(objectId);
    // A repeated report changes nothing. Without this test, a rebuild that makes the scene measure
    // again could ask for the next rebuild without end.
    if (it != m_reportedBounds.constEnd() && it->first == localMin && it->second == localMax)
        return;
    m_reportedBounds.insert(objectId, {localMin, localMax});
    // Kept for a rebuild that finds the file's box gone, but asks none.
    if (m_fileBoxedIds.contains(objectId))
        return;
    if (qEnvironmentVariableIsSet("VRO_3D_REBUILD_DIAG")) {
        static int reports = 0;
        qInfo().nospace() << "[3d-diag] reportModelBounds #" << ++reports << " obj=" << objectId;
    }
    // Reports that come while the timer runs share its rebuild: a hundred models measured within
    // 50 ms cost one pass.
    if (m_boundsRebuildPending)
        return;
    m_boundsRebuildPending = true;
    QTimer::singleShot(50, this, [this] {
        // Cleared before the rebuild, so a report that comes during it can start the timer again.
        m_boundsRebuildPending = false;
        // When a rebuild is already running, none is started on top of it; the reported box stays
        // in m_reportedBounds for whichever pass makes the row next.
        if (!m_port.rebuildRunning())
            rebuildRows();
    });
}

namespace {

// Only meshes and equipment carry a model: the rest of the drawing is passed
// over by class, told once per class.
ClassKinds<2> modelCarriers()
{
    // The order matters: modelSourceOf takes bit 0 for the mesh class and bit 1 for the equipment
    // class.
    return ClassKinds<2>({&SceneObject3D::staticMetaObject, &EquipmentObject::staticMetaObject});
}

} // namespace

namespace v3d_detail {

// Reads which model an object shows. An object of neither class, or without a model, comes back
// with an empty asset id, which callers must test, as the format is filled in regardless.
ModelSource modelSourceOf(const SceneObject *object)
{
    // Told by C++ type: a rebuild asks this of every part of a rig, and a
    // cast reads each object's cold private data.
    thread_local ClassKinds<2> kinds = modelCarriers();
    ModelSource source;
    const unsigned kind = kinds.of(object);
    if (kind & ClassKinds<2>::bit(0)) {
        // The static cast rests on the class bit tested just above.
        const auto *mesh = static_cast<const SceneObject3D *>(object);
        source.assetId = mesh->meshAssetId();
        source.format = mesh->meshFormat();
        source.partKey = mesh->meshPartKey();
        source.pivot = mesh->pivotOffset();
    } else if (kind & ClassKinds<2>::bit(1)) {
        // Equipment names only its asset: the part key stays empty, so the whole model is shown,
        // and the format falls to the default below.
        source.assetId = static_cast<const EquipmentObject *>(object)->model3DAssetId();
    }
    if (source.format.isEmpty())
        source.format = QStringLiteral("glb");
    return source;
}

} // namespace v3d_detail

namespace {

// Adds `owned` to `out` when it carries a model and is shown.
template <typename Out, typename Make>
void addShownCarrier(const ModelScenePort &port, ClassKinds<2> &carriers, DocumentObject *owned, Out &out,
                     const Make &make)
{
    // The cheap class test comes first, as most callers run this over every object of the
    // document.
    if (!carriers.of(owned))
        return;
    auto *object = ClassKinds<2>::as<SceneObject>(owned);
    v3d_detail::ModelSource source = v3d_detail::modelSourceOf(object);
    // `make` decides what stands for the object: a pass done in one go keeps the pointer, a pass
    // spread over turns keeps the id and looks the object up again later.
    if (!source.assetId.isEmpty() && port.shownInBake(object))
        out.emplace_back(make(object), std::move(source));
}

} // namespace

// The result holds plain pointers to the document's objects, so it is good only as long as those
// objects are.
ModelScene::ShownModels ModelScene::shownModelObjects() const
{
    ShownModels out;
    Document *document = m_port.document();
    if (!document)
        return out;
    ClassKinds<2> carriers = modelCarriers();
    for (const auto &owned : document->objects())
        addShownCarrier(m_port, carriers, owned.get(), out, [](SceneObject *object) { return object; });
    return out;
}

const ModelScene::ShownModels &ModelScene::shownModelsOfRebuild()
{
    MeshRowMemo &memo = *m_memo;
    const bool running = m_port.rebuildRunning();
    // The list is shared only within one running rebuild. Outside of one, the document may change
    // between two calls, so each call lists anew and leaves the memo marked as not valid.
    if (!running || !memo.shownValid) {
        memo.shown = shownModelObjects();
        memo.shownValid = running;
    }
    return memo.shown;
}

qint64 ModelScene::composedRows() const
{
    return m_memo->composed;
}

// Makes the row, box and pick box of one object, or takes them from the memo when nothing they
// depend on has changed. `out.made` stays false when there is nothing to show: the model is not
// converted, or the part is missing. Such an object leaves its memo entry unseen, and endRows then
// drops it.
void ModelScene::makeRow(SceneObject *object, const v3d_detail::ModelSource &source,
                             QHash<QString, QString> &readyUrls, MeshRowMade &out)
{
    // Callers reuse one object for many rows, so nothing of the last row may remain.
    out = MeshRowMade();
    const QPointF origin = m_port.bakeOrigin();
    MeshRowMemo &memo = *m_memo;
    BalsamCache &cache = BalsamCache::instance();
    thread_local ClassKinds<1> meshes({&SceneObject3D::staticMetaObject});
    auto *mesh = meshes.of(object) ? ClassKinds<1>::as<SceneObject3D>(object) : nullptr;
    const QString &assetId = source.assetId, &format = source.format, &partKey = source.partKey;

    // Only ready URLs are kept in the pass, so an asset still converting is asked about again for
    // each object that shows it.
    QString url = readyUrls.value(assetId);
    if (url.isEmpty()) {
        url = m_assets.convertedModel(assetId, format);
        if (!url.isEmpty())
            readyUrls.insert(assetId, url);
    }
    // A row whose object sits where it sat, showing the same file, is
    // the row it was: its bounds came from that file alone.
    const bool placedInParent = object->placementParent() != nullptr;
    // Only one of the two placements is filled in: the world matrix for an object placed in a
    // parent, whose parent may move without it, and the local transform for any other. The unused
    // one keeps its default value.
    const glm::dmat4 world = placedInParent ? object->worldMatrix() : glm::dmat4(1.0);
    const Transform3D local = placedInParent ? Transform3D() : object->localTransform();
    const glm::dvec3 pivot = mesh ? mesh->pivotOffset() : glm::dvec3(0.0);
    out.mesh = mesh != nullptr;
    if (!url.isEmpty()) {
        const auto at = memo.rows.find(object->id());
        if (at != memo.rows.end()) {
            MeshRowMemo::Entry &e = *at;
            // Compared exactly, without a tolerance: the smallest move makes the row anew.
            const bool samePlace = e.placedInParent == placedInParent
                && (placedInParent ? e.world == world
                                   : e.local.location == local.location && e.local.rotation == local.rotation
                           && e.local.scale == local.scale);
            // The bake origin counts too, since row positions are relative to it: the same object
            // under another origin is another row.
            if (samePlace && e.pivot == pivot && e.mesh == (mesh != nullptr) && e.origin == origin
                && e.assetUrl == url && e.assetId == assetId && e.format == format && e.partKey == partKey) {
                // Marks the entry as used in this pass, or endRows would erase it.
                e.seen = true;
                // Only rows boxed by their own files are kept.
                out.made = true;
                out.row = e.row;
                out.fileBoxed = true;
                out.hasBox = true;
                out.box = e.bakedBox;
                out.hasPick = e.hasPick;
                out.pickMin = e.pickMin, out.pickMax = e.pickMax, out.pickCenter = e.pickCenter;
                return;
            }
        }
    }
    // Kept before `url` may change to the part's file, because the memo compares against the whole
    // model's URL.
    const QString assetUrl = url;
    const QString objectId = object->id().toString();
    if (url.isEmpty()) {
        // The pending test comes first: otherwise a model still converting would use up its one
        // warning and a later failure would go unreported.
        if (!cache.isPending(assetId) && m_assets.warnOnce(assetId)) {
            qWarning().nospace() << "[3d] no converted model for asset " << assetId << " (ext " << format
                                 << ") \u2014 object " << objectId
                                 << " will be INVISIBLE and UNPICKABLE in 2D and 3D. The conversion failed or "
                                    "the asset blob is missing.";
        }
        return;
    }
    if (!partKey.isEmpty()) {
        bool firstMiss = false;
        const QString partUrl = m_assets.partMeshUrl(assetId, partKey, firstMiss);
        if (firstMiss && m_assets.warnOnce(assetId + partKey))
            qWarning().nospace() << "[3d] part mesh " << partKey << " missing from converted asset " << assetId
                                 << " \u2014 object " << objectId << " will be INVISIBLE and UNPICKABLE.";
        if (partUrl.isEmpty())
            return;
        url = partUrl;
    }

    Transform3D xf = placedInParent ? Transform3D::fromMatrix(world) : local;
    if (mesh && pivot != glm::dvec3(0.0)) {
        const glm::dmat4 w = placedInParent ? world : object->worldMatrix();
        // The pivot as the object turns and scales it, with the translation cancelled by the
        // subtraction. For a pivot of (100, 0, 0) and a quarter turn in plan at (1000, 500, 0),
        // the shift is (0, 100, 0) and the row sits at (1000, 400, 0).
        xf.location -= glm::dvec3(w * glm::dvec4(pivot, 1.0) - w * glm::dvec4(0, 0, 0, 1));
    }
    MeshModelList::Row &row = out.row;
    out.made = true;
    row.url = url;
    row.position = QVector3D(float(xf.location.x - origin.x()), float(xf.location.z),
                             float(xf.location.y - origin.y()));
    row.rotation = bakedRotationQuat(xf.rotation);
    // Model files are in metres, hence the factor on top of the object's own scale, again with y
    // and z swapped.
    row.scale = QVector3D(float(xf.scale.x * kModelScale), float(xf.scale.z * kModelScale),
                          float(xf.scale.y * kModelScale));
    row.objectId = objectId;

    // A part shows only its own mesh: its box is its mesh file's (or
    // what the scene measured for it), never the whole model's.
    ModelAabb box = partKey.isEmpty() ? m_assets.boundsOf(assetId, format) : m_assets.partBounds(assetId, partKey, url);
    // Noted before a reported box can make `box` valid, as the memo below must tell the two
    // sources apart.
    const bool boxReported = !box.valid;
    if (box.valid) {
        out.fileBoxed = true;
    } else {
        const auto rep = m_reportedBounds.constFind(objectId);
        // Equal corners mean that the scene measured nothing, so the row stays without a box.
        if (rep != m_reportedBounds.constEnd() && rep->first != rep->second) {
            box.valid = true;
            box.min = {rep->first.x(), rep->first.y(), rep->first.z()};
            box.max = {rep->second.x(), rep->second.y(), rep->second.z()};
        }
    }
    if (box.valid) {
        // The box in baked space is put around the eight turned corners, so for a rotated model it
        // can be larger than the mesh itself.
        QVector3D lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < 8; ++i) {
            // The three bits of i pick the corner: i = 5 takes the maximum of x, the minimum of y
            // and the maximum of z.
            const QVector3D corner(i & 1 ? box.max[0] : box.min[0], i & 2 ? box.max[1] : box.min[1],
                                   i & 4 ? box.max[2] : box.min[2]);
            // Scale, then rotation, then position, the order in which a scene node applies them.
            const QVector3D p = row.rotation.rotatedVector(corner * row.scale) + row.position;
            for (int a = 0; a < 3; ++a)
                lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        }
        out.hasBox = true;
        out.box = {lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z()};
        // Equipment gets a baked box but no pick box here.
        if (mesh) {
            const glm::dvec3 centreLocal = (toDvec(box.min) + toDvec(box.max)) * 0.5;
            const QVector3D c = row.rotation.rotatedVector(
                                    QVector3D(float(centreLocal.x), float(centreLocal.y), float(centreLocal.z))
                                    * row.scale)
                + row.position;
            out.hasPick = true;
            // Corners may be converted one by one, as docFromBaked only swaps and shifts axes and
            // so keeps the smaller values in the lower corner.
            out.pickMin = docFromBaked(lo);
            out.pickMax = docFromBaked(hi);
            out.pickCenter = docFromBaked(c);
        }
    }
    // Reused rows returned earlier, so this counts only those composed anew.
    ++memo.composed;
    // Only a row with bounds from its own file is kept: bounds the scene
    // reports arrive later and may differ.
    if (box.valid && !boxReported) {
        MeshRowMemo::Entry &e = memo.rows[object->id()];
        e.placedInParent = placedInParent;
        e.local = local;
        e.world = world;
        e.pivot = pivot;
        e.mesh = mesh != nullptr;
        e.assetId = assetId, e.format = format, e.partKey = partKey, e.assetUrl = assetUrl;
        e.origin = origin;
        e.row = row;
        e.bakedBox = out.box;
        e.hasPick = out.hasPick;
        e.pickMin = out.pickMin, e.pickMax = out.pickMax, e.pickCenter = out.pickCenter;
        e.seen = true;
    } else {
        // An entry from an earlier state of the object must go, or it could be taken for current
        // once the object returns to that state.
        memo.rows.remove(object->id());
    }
}

// Adds one object's results to the pass and notes the index of each under the object's id, so that
// a later change can patch a single entry.
void ModelScene::addRow(MeshRowsPass &pass, SceneObject *object, const v3d_detail::ModelSource &source)
{
    const UniqueId &id = object->id();
    // Noted even when no row comes of it, so an object whose model is still converting is known as
    // a carrier.
    pass.shownModels.insert(id, source);
    MeshRowMade &made = pass.made;
    makeRow(object, source, pass.readyUrls, made);
    if (!made.made)
        return;
    if (made.mesh)
        pass.meshIds.insert(id);
    if (made.fileBoxed)
        pass.fileBoxed.insert(made.row.objectId);
    if (made.hasBox) {
        // The index is taken before the push, so it is that of the new element.
        pass.boxAt.insert(id, int(pass.boxes.size()));
        pass.boxes.push_back(made.box);
    }
    if (made.hasPick) {
        pass.pickAt.insert(id, int(pass.picks.size()));
        pass.picks.push_back({id, made.pickMin, made.pickMax, made.pickCenter});
    }
    pass.rowAt.insert(id, int(pass.rows.size()));
    // The row is moved out last, because its object id is still read above.
    pass.rows.push_back(std::move(made.row));
}

// Adds the pick box of a generated mesh, which has no model row. These boxes share the list of
// picks with the rows' boxes but have an index of their own, procPickAt.
void ModelScene::addProceduralPickBox(MeshRowsPass &pass, SceneObject3D *mesh)
{
    ProcPickAabb box;
    if (!proceduralPickBox(mesh, box))
        return;
    if (!pass.procPicks.contains(mesh->id()))
        pass.procPicks.insert(mesh->id(), box);
    pass.procPickAt.insert(mesh->id(), int(pass.picks.size()));
    pass.picks.push_back({box.pickId, box.min, box.max, box.center()});
}

// Does as much of a pass as `more` allows and returns true once it is complete, ready for endRows.
// The stages run in order: list the carriers, make their rows, then walk all objects for generated
// meshes. The counters in the pass hold the place, so the next call goes on where this one
// stopped.
bool ModelScene::makeRowsSlice(MeshRowsPass &pass, const std::function<bool()> &more)
{
    Document *document = m_port.document();
    if (!document)
        return true;
    const auto &objects = document->objects();
    if (!pass.listed) {
        // The carriers are listed over slices too: a rig of many fixtures'
        // parts took the window a tenth of a second to list at once.
        if (pass.listedUpTo == 0) {
            ++m_rebuilds;
            // A guess from the last pass, as the number of carriers is not known yet.
            pass.carriers.reserve(m_memo->base.rows.size());
        }
        ClassKinds<2> carriers = modelCarriers();
        while (pass.listedUpTo < objects.size() && more())
            addShownCarrier(m_port, carriers, objects[pass.listedUpTo++].get(), pass.carriers,
                            [](SceneObject *object) { return object->id(); });
        // Rows are not begun before the listing is complete, since the space reserved below goes
        // by the number of carriers.
        if (pass.listedUpTo < objects.size())
            return false;
        pass.rows.reserve(pass.carriers.size());
        pass.shownModels.reserve(qsizetype(pass.carriers.size()));
        m_memo->rows.reserve(qsizetype(pass.carriers.size()));
        pass.procPicks.reserve(m_procPickCache.size());
        pass.picks.reserve(m_pickBoxes.size());
        pass.listed = true;
    }
    // Nothing changed since they were listed; by id all the same.
    while (pass.rowsMade < pass.carriers.size() && more()) {
        const auto &[id, source] = pass.carriers[pass.rowsMade++];
        // An id that no longer finds a scene object is skipped, which a kept pointer could not
        // offer.
        if (auto *object = qobject_cast<SceneObject *>(document->objectById(id)))
            addRow(pass, object, source);
    }
    ClassKinds<1> meshes({&SceneObject3D::staticMetaObject});
    // Entered only with all rows made, so the generated meshes' picks follow those of the rows, as
    // they do in rebuildRows.
    while (pass.rowsMade >= pass.carriers.size() && pass.walked < objects.size() && more()) {
        DocumentObject *object = objects[pass.walked++].get();
        if (meshes.of(object))
            addProceduralPickBox(pass, ClassKinds<1>::as<SceneObject3D>(object));
    }
    return pass.walked >= objects.size();
}

// Puts a finished pass in place of the current rows, boxes and lookups, and then shows the rows.
// The parts are moved out of the pass together, because the indices in the lookups are good only
// for the lists made with them.
void ModelScene::endRows(MeshRowsPass &pass)
{
    MeshRowMemo &memo = *m_memo;
    MeshRowMemo::Base &base = memo.base;
    m_bakedBoxes = std::move(pass.boxes);
    // A box a placed part: a first pass grown by doubling is cut to size,
    // once the boxes it replaces are gone.
    m_pickBoxes = {};
    // Up to a quarter of spare room is left alone: 1000 boxes in space for 1200 stay, in space for
    // 1300 they are moved to a smaller block.
    if (pass.picks.capacity() > pass.picks.size() + pass.picks.size() / 4)
        pass.picks.shrink_to_fit();
    m_pickBoxes = std::move(pass.picks);
    m_meshObjectIds = std::move(pass.meshIds);
    m_fileBoxedIds = std::move(pass.fileBoxed);
    m_procPickCache = std::move(pass.procPicks);
    base.rows = std::move(pass.rows);
    base.rowAt = std::move(pass.rowAt);
    base.boxAt = std::move(pass.boxAt);
    base.pickAt = std::move(pass.pickAt);
    base.procPickAt = std::move(pass.procPickAt);
    base.shownModels = std::move(pass.shownModels);
    // Rows of objects no longer shown go, so a return makes them anew.
    for (auto it = memo.rows.begin(); it != memo.rows.end();) {
        // makeRow marks what a pass used; the mark is taken off again here, ready for the next
        // pass.
        if (!it->seen) {
            it = memo.rows.erase(it);
        } else {
            it->seen = false;
            ++it;
        }
    }
    // A copy, because instanceRepeatedRows shortens the list it is given. The memo and the mask
    // rows must keep all rows, at the same indices as m_rowPlaces.
    std::vector<MeshModelList::Row> shownRows = base.rows;
    m_maskRows->setRows(base.rows);
    instanceRepeatedRows(shownRows);
    noteRowsShown(shownRows);
    if (m_rows)
        m_rows->setRows(std::move(shownRows));
}

// The whole pass in one call, with the same steps as makeRowsSlice: carriers, rows, generated
// meshes, then endRows.
void ModelScene::rebuildRows()
{
    QElapsedTimer took;
    took.start();
    ++m_rebuilds;
    MeshRowMemo &memo = *m_memo;
    Document *document = m_port.document();
    // Without a document everything a pass fills is emptied by hand, as there is no pass to swap
    // in.
    if (!document) {
        m_bakedBoxes.clear();
        m_pickBoxes.clear();
        m_meshObjectIds.clear();
        m_fileBoxedIds.clear();
        memo.base.rows.clear();
        memo.base.rowAt.clear(), memo.base.boxAt.clear(), memo.base.pickAt.clear(), memo.base.procPickAt.clear();
        memo.base.shownModels.clear();
        memo.rows.clear();
        std::vector<MeshModelList::Row> none;
        // Rows drawn through instance tables go with the others.
        instanceRepeatedRows(none);
        m_maskRows->setRows({});
        if (m_rows)
            m_rows->setRows({});
        m_procPickCache.clear();
        return;
    }
    BalsamCache &cache = BalsamCache::instance();
    // Many objects show one model: the pass asks the cache (which looks at
    // the files) once per model.
    MeshRowsPass pass;
    const auto &shownModels = shownModelsOfRebuild();
    // The times are read from one running clock, so the log line takes differences to get the
    // length of each step.
    const qint64 walkMs = took.elapsed();
    pass.rows.reserve(shownModels.size());
    pass.shownModels.reserve(qsizetype(shownModels.size()));
    memo.rows.reserve(qsizetype(shownModels.size()));
    for (const auto &[object, source] : shownModels)
        addRow(pass, object, source);
    const qint64 loopMs = took.elapsed();
    pass.procPicks.reserve(m_procPickCache.size());
    pass.picks.reserve(m_pickBoxes.size());
    ClassKinds<1> meshes({&SceneObject3D::staticMetaObject});
    for (const auto &owned : document->objects())
        if (meshes.of(owned.get()))
            addProceduralPickBox(pass, ClassKinds<1>::as<SceneObject3D>(owned.get()));
    const qint64 procMs = took.elapsed();
    endRows(pass);
    const qint64 total = took.elapsed();
    // Quick rebuilds are not logged. The line is written when `line` goes out of scope, so the
    // note on pending conversions still joins it.
    if (total >= 20) {
        auto line = qInfo().nospace();
        line << "[3d] rebuildMeshModels " << (m_rows ? m_rows->rowCount() : 0) << " row(s) in " << total
             << "ms (walk " << walkMs << "ms, rows " << (loopMs - walkMs) << "ms, pick boxes " << (procMs - loopMs)
             << "ms, rows shown " << (total - procMs) << "ms)";
        if (cache.hasPending())
            line << " (conversions still pending)";
    }
}

void ModelScene::noteRowsShown(const std::vector<MeshModelList::Row> &rows)
{
    // Kept for updateNodesWanted, which needs it in hidden-line mode, also when followRenderMode
    // asks later. The rows passed in are those left after instancing.
    m_rowsMeasure = std::any_of(rows.begin(), rows.end(),
                                    [this](const MeshModelList::Row &row) { return measuresBounds(row.objectId); });
    // Made before the rows arrive, the nodes come with them in one insert.
    updateNodesWanted(!rows.empty());
}

void ModelScene::updateNodesWanted(bool rowsShown)
{
    // Once wanted, the nodes stay wanted until the document is replaced. In hidden-line mode they
    // are needed only when some row must be loaded to have its box measured.
    if (m_nodesWanted || !rowsShown || (m_port.hiddenLineMode() && !m_rowsMeasure))
        return;
    m_nodesWanted = true;
    Q_EMIT nodesWantedChanged();
}

// Gives the description of a converted file that is one model on one mesh, or null for any other.
// The pointer leads into the hash, so use it before the next call, which may insert and move the
// entries.
const SingleMeshComponent *ModelScene::singleMeshOf(const QString &url)
{
    auto at = m_singleMeshFiles.find(url);
    // A file that does not qualify is kept as an empty optional, so it is read only once too.
    if (at == m_singleMeshFiles.end())
        at = m_singleMeshFiles.insert(url, SingleMeshComponent::readUrl(url));
    return at->has_value() ? &**at : nullptr;
}

// Moves repeated rows into instance tables and leaves in `rows` only those that need their own
// node, in their old order. m_rowPlaces then tells where each input row went. With rows A, A, B, A
// and a minimum of three, the A rows take places 0, 1 and 2 of table 0, B becomes node row 0, and
// `rows` holds B alone.
void ModelScene::instanceRepeatedRows(std::vector<MeshModelList::Row> &rows)
{
    // A node tree per row costs a draw call and a node each: rows showing
    // one plain part mesh many times share one instanced model instead, as
    // do rows of a converted file that is one model on one mesh. A row that
    // measures its own box keeps its node. Their pick boxes were made from
    // the rows above and stay.
    QHash<QString, std::vector<size_t>> byUrl;
    // With instancing off no URL is gathered, so all rows are kept and the tables below are
    // emptied.
    if (m_instancing.enabled)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].url.endsWith(QLatin1String(".mesh")) || !measuresBounds(rows[i].objectId))
                byUrl[rows[i].url].push_back(i);
    QList<QString> urls;
    for (auto it = byUrl.cbegin(); it != byUrl.cend(); ++it)
        if (it->size() >= size_t(m_instancing.minPlacements)
            && (it.key().endsWith(QLatin1String(".mesh")) || singleMeshOf(it.key())))
            urls.append(it.key());
    // The hash gives its keys in no fixed order. Sorted, the same set of files gets the same
    // tables at each rebuild, and the published list compares equal.
    std::sort(urls.begin(), urls.end());
    std::vector<char> drop(rows.size(), 0);
    m_rowPlaces.assign(rows.size(), RowPlace{});
    QVariantList published;
    for (qsizetype g = 0; g < urls.size(); ++g) {
        std::vector<InstancePose> poses;
        for (size_t i : byUrl.value(urls[g])) {
            // The number of poses before the push is the index this row's pose will have in the
            // table.
            m_rowPlaces[i] = {int(g), int(poses.size())};
            poses.push_back(poseOfRow(rows[i]));
            drop[i] = 1;
        }
        if (size_t(g) >= m_meshInstancePool.size()) {
            auto *table = new AssetInstanceTable();
            table->setParent(this);
            m_meshInstancePool.push_back(table);
        }
        m_meshInstancePool[size_t(g)]->setPlacements(poses);
        QVariantMap entry{{QStringLiteral("url"), urls[g]},
                          {QStringLiteral("mesh"), urls[g]},
                          {QStringLiteral("table"), QVariant::fromValue<QObject *>(m_meshInstancePool[size_t(g)])}};
        // The file's own material, so the instanced model looks as the
        // loaded file did.
        if (const SingleMeshComponent *single = urls[g].endsWith(QLatin1String(".mesh")) ? nullptr
                                                                                        : singleMeshOf(urls[g])) {
            const SingleMeshLook &look = single->look;
            entry.insert(QStringLiteral("mesh"), single->mesh);
            entry.insert(QStringLiteral("look"),
                         QVariantMap{{QStringLiteral("baseColor"), look.baseColor},
                                     {QStringLiteral("roughness"), look.roughness},
                                     {QStringLiteral("metalness"), look.metalness},
                                     {QStringLiteral("opacity"), look.opacity},
                                     {QStringLiteral("cullMode"), look.cullMode},
                                     {QStringLiteral("alphaMode"), look.alphaMode}});
        }
        published.append(entry);
    }
    // Tables without a file this time would otherwise go on drawing their old placements.
    for (size_t g = size_t(urls.size()); g < m_meshInstancePool.size(); ++g)
        m_meshInstancePool[g]->setPlacements({});
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!drop[i]) {
            // Table -1 stands for a node row; the index is the one after the gaps are closed.
            m_rowPlaces[i] = {-1, int(kept)};
            // Rows move forward in place, and a row already where it belongs is left alone, as
            // moving it onto itself could empty it.
            if (kept != i)
                rows[kept] = std::move(rows[i]);
            ++kept;
        }
    rows.resize(kept);
    // New placements reach the scene through the tables themselves, so the list is published again
    // only when its files, looks or tables changed.
    if (published != m_meshInstanceGroups) {
        m_meshInstanceGroups = published;
        Q_EMIT meshInstanceGroupsChanged();
    }
}

// Condenses all that a generated mesh's pick box depends on into one number, so an unchanged mesh
// is recognised without going through its vertices.
quint64 ProcPickAabb::stampOf(quint64 contentHash, qint64 vertexCount, const glm::dmat4 &matrix, const UniqueId &pickId)
{
    // The matrix by its bits: a zero of the other sign only makes the box
    // again.
    quint64 h = qHashBits(&matrix, sizeof(matrix), size_t(contentHash));
    h = qHashMulti(size_t(h), vertexCount, pickId);
    // The hash functions above work in size_t, which may be narrower than the content hash; this
    // mixes all 64 bits in. Multiplying by an odd number keeps different hashes different.
    return h ^ (contentHash * 0x9E3779B97F4A7C15ull);
}

// Makes the pick box of a mesh that carries its own vertices, and returns false when it should
// have none. It only reads the cache: the pass collects the boxes, and endRows makes them the new
// cache.
bool ModelScene::proceduralPickBox(SceneObject3D *mesh, ProcPickAabb &box) const
{
    // Meshes that show an asset get their pick box in makeRow; taking them here too would give
    // them two.
    if (!mesh || mesh->meshVertices().empty() || !mesh->meshAssetId().isEmpty())
        return false;
    // A generated mesh picks as its pair; a part of any other group (a
    // fixture's body, a deck's legs) as itself, lifted to the group by the
    // selection rule: its plan symbol may be a projection that the record
    // pass never tests, and the part is drawn all the same.
    UniqueId pickId = mesh->id();
    thread_local ClassKinds<1> computed({&ComputedGeometryObject::staticMetaObject});
    if (DocumentObject *parent = mesh->parentGroupLink().linkedObject(); computed.of(parent))
        pickId = parent->id();
    // What is not drawn is not picked: a hidden mesh would catch clicks
    // on empty space and pull the orbit pivot to itself.
    if (!m_port.shownInBake(mesh))
        return false;
    // The pivot is taken off before the world placement, so a vertex at the pivot lands on the
    // object's own position.
    const glm::dmat4 m = glm::translate(mesh->worldMatrix(), -mesh->pivotOffset());
    const std::vector<glm::dvec3> &vertices = mesh->meshVertices();
    box = ProcPickAabb();
    box.stamp = ProcPickAabb::stampOf(mesh->meshContentHash(), qint64(vertices.size()), m, pickId);
    box.pickId = pickId;
    const auto old = m_procPickCache.constFind(mesh->id());
    // The stamp already covers the pick id; comparing the id itself as well keeps two equal stamps
    // from handing a click to another object.
    if (old != m_procPickCache.constEnd() && old->stamp == box.stamp && old->pickId == pickId) {
        box = *old;
    } else {
        // Every vertex is placed, so this box fits tightly even on a turned mesh. The guard at the
        // top ensures at least one vertex, so the inverted start values do not remain.
        box.min = glm::dvec3(1e18), box.max = glm::dvec3(-1e18);
        for (const glm::dvec3 &v : vertices) {
            const glm::dvec3 p(m * glm::dvec4(v, 1.0));
            box.min = glm::min(box.min, p), box.max = glm::max(box.max, p);
        }
    }
    return true;
}

} // namespace VRO
