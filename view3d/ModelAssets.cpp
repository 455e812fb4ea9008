/*
 * Answers the 3D view's questions about a model asset by its id, reading the bytes through the
 * store function. Conversions and whole-model boxes go through the shared BalsamCache and triangle
 * soups through MeshSoupCache, while parsed meshes, part URLs and part boxes are kept in this
 * object's own hashes. The store is asked for on each use and not held, so a replaced one is
 * picked up at once, but the hashes must then be emptied with forgetStore. Soups follow a second
 * path: the cached triangles stay in model space and are placed in the world per call.
 */
#include "view3d/ModelAssets.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/model/MeshAssetTriangles.h"
#include "mesh/soup/MeshSoupCache.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QPointer>
#include <QUrl>

#include <glm/common.hpp>

#include <utility>

namespace VRO {

namespace {

// A key of an asset's part, which neither may contain.
QString partText(const QString &assetId, const QString &partKey)
{
    // Without the separator, asset "ab" with part "c" and asset "a" with part "bc" would share one
    // key.
    return assetId + QChar(0x1f) + partKey;
}

} // namespace

ModelAssets::ModelAssets(std::function<DocumentAssetStore *()> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{
}

void ModelAssets::forgetStore()
{
    // The keys already warned about stay, so the same key is not reported again under the new
    // store.
    m_glbMeshes.clear();
    m_partMeshUrls.clear();
    m_partBounds.clear();
}

QString ModelAssets::convertedModel(const QString &assetId, const QString &format)
{
    if (assetId.isEmpty() || !m_store())
        return {};
    // The conversion may ask for the bytes after this is gone, or the store
    // was replaced.
    QPointer<ModelAssets> self(this);
    const int status = BalsamCache::instance().request(assetId, format, [self, assetId]() -> QByteArray {
        DocumentAssetStore *store = self ? self->m_store() : nullptr;
        if (!store)
            return {};
        const auto blob = store->asset<ImageAsset>(assetId);
        return blob ? blob->data : QByteArray();
    });
    // Pending and failed both come back as an empty string; makeRow asks the cache's isPending to
    // tell them apart.
    if (status != BalsamCache::Ready)
        return {};
    return QUrl::fromLocalFile(BalsamCache::instance().componentQml(assetId)).toString();
}

QString ModelAssets::convertedDir(const QString &assetId)
{
    return BalsamCache::instance().outDir(assetId);
}

ModelAabb ModelAssets::boundsOf(const QString &assetId, const QString &format)
{
    if (assetId.isEmpty())
        return {};
    BalsamCache &cache = BalsamCache::instance();
    // A box the cache knows is served before the store is touched, so it needs no blob.
    if (cache.hasBounds(assetId))
        return cache.bounds(assetId);
    DocumentAssetStore *store = m_store();
    const auto blob = store ? store->asset<ImageAsset>(assetId) : nullptr;
    // Nothing is noted for a missing blob, so a later call looks again.
    if (!blob)
        return {};
    const ModelAabb box = ModelBounds::compute(blob->data, format);
    cache.setBounds(assetId, box);
    return box;
}

std::shared_ptr<const GlbMeshData> ModelAssets::glbMesh(const QString &assetId)
{
    if (assetId.isEmpty())
        return nullptr;
    if (const auto it = m_glbMeshes.constFind(assetId); it != m_glbMeshes.constEnd())
        return *it;
    std::shared_ptr<const GlbMeshData> mesh;
    DocumentAssetStore *store = m_store();
    if (const auto blob = store ? store->asset<ImageAsset>(assetId) : nullptr) {
        GlbMeshData data = GlbMesh::parse(blob->data);
        if (!data.empty())
            mesh = std::make_shared<const GlbMeshData>(std::move(data));
    }
    // Null goes in as well: a failed parse is a hit next time, until forgetStore.
    m_glbMeshes.insert(assetId, mesh);
    return mesh;
}

const GlbMeshData *ModelAssets::parsedGlbMesh(const QString &assetId) const
{
    // The pointer belongs to the hash entry, so it must not be kept across forgetStore.
    const auto it = m_glbMeshes.constFind(assetId);
    return it != m_glbMeshes.constEnd() ? it->get() : nullptr;
}

QString ModelAssets::partMeshUrl(const QString &assetId, const QString &partKey, bool &firstMiss)
{
    firstMiss = false;
    const QString key = partText(assetId, partKey);
    auto it = m_partMeshUrls.constFind(key);
    if (it == m_partMeshUrls.constEnd()) {
        // Only a mesh file of the model's meshes folder is a part: the
        // folder also holds the source bytes and QML.
        const QString path = BalsamCache::instance().partMeshPath(assetId, partKey);
        // A miss is stored as an empty string, so only the call that inserts it sets firstMiss;
        // the next one returns the same empty URL with firstMiss false.
        it = m_partMeshUrls.insert(key, path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString());
        firstMiss = path.isEmpty();
    }
    return *it;
}

ModelAabb ModelAssets::partBounds(const QString &assetId, const QString &partKey, const QString &url)
{
    const QString key = partText(assetId, partKey);
    auto it = m_partBounds.constFind(key);
    if (it == m_partBounds.constEnd()) {
        ModelAabb box;
        // The corners start inverted: with no vertices lo.x stays above hi.x and the box stays
        // invalid, while a single point gives a valid box with min equal to max.
        glm::dvec3 lo(1e300), hi(-1e300);
        for (const glm::dvec3 &p : MeshAssetTriangles::loadMeshFile(QUrl(url).toLocalFile()))
            lo = glm::min(lo, p), hi = glm::max(hi, p);
        if (lo.x <= hi.x) {
            box.valid = true;
            box.min = {float(lo.x), float(lo.y), float(lo.z)};
            box.max = {float(hi.x), float(hi.y), float(hi.z)};
        }
        it = m_partBounds.insert(key, box);
    }
    return *it;
}

bool ModelAssets::warnOnce(const QString &key)
{
    if (m_warned.contains(key))
        return false;
    m_warned.insert(key);
    return true;
}

MeshSoupCache::Soup ModelAssets::cachedModelSoup(const QString &assetId, const QString &format,
                                                 const QString &partKey) const
{
    DocumentAssetStore *store = m_store();
    if (assetId.isEmpty() || !store)
        return {};
    return MeshSoupCache::instance()->soupFor(
        assetId, format.isEmpty() ? QStringLiteral("glb") : format, partKey, [store, assetId] {
            const auto blob = store->asset<ImageAsset>(assetId);
            return blob ? blob->data : QByteArray();
        });
}

std::vector<glm::dvec3> ModelAssets::placeModelSoup(const std::vector<glm::dvec3> &soup, const glm::dvec3 &pivot,
                                                    const glm::dmat4 &world)
{
    std::vector<glm::dvec3> out;
    out.reserve(soup.size());
    // The axes are swapped and scaled first, so the pivot is in document axes and scene units:
    // with no pivot, model (1, 2, 3) becomes (10000, 30000, 20000).
    const auto local = [&pivot](const glm::dvec3 &m) {
        return glm::dvec3(10000.0 * m.x - pivot.x, 10000.0 * m.z - pivot.y, 10000.0 * m.y - pivot.z);
    };
    // Model y becoming document z is a reflection: counter-clockwise glTF
    // triangles would face inwards, and the boolean needs outward solids.
    for (size_t i = 0; i + 2 < soup.size(); i += 3) {
        out.emplace_back(world * glm::dvec4(local(soup[i]), 1.0));
        out.emplace_back(world * glm::dvec4(local(soup[i + 2]), 1.0));
        out.emplace_back(world * glm::dvec4(local(soup[i + 1]), 1.0));
    }
    return out;
}

std::vector<glm::dvec3> ModelAssets::modelSoup(const QString &assetId, const QString &format, const QString &partKey,
                                               const glm::dvec3 &pivot, const glm::dmat4 &world) const
{
    const MeshSoupCache::Soup soup = cachedModelSoup(assetId, format, partKey);
    return soup ? placeModelSoup(*soup, pivot, world) : std::vector<glm::dvec3>();
}

} // namespace VRO
