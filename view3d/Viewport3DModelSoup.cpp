// The triangles of a model asset, cached and placed in the world as outward
// solids, for the Boolean tools and the hidden-line bakes.
#include "mesh/soup/MeshSoupCache.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "view3d/Viewport3D.h"

namespace VRO {

MeshSoupCache::Soup Viewport3D::cachedModelSoup(const QString &assetId, const QString &format,
                                                const QString &partKey)
{
    if (assetId.isEmpty() || !m_link.assetStore())
        return {};
    DocumentAssetStore *store = m_link.assetStore();
    return MeshSoupCache::instance()->soupFor(
        assetId, format.isEmpty() ? QStringLiteral("glb") : format, partKey, [store, assetId] {
            const auto blob = store->asset<ImageAsset>(assetId);
            return blob ? blob->data : QByteArray();
        });
}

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
        out.emplace_back(world * glm::dvec4(local(soup[i]), 1.0));
        out.emplace_back(world * glm::dvec4(local(soup[i + 2]), 1.0));
        out.emplace_back(world * glm::dvec4(local(soup[i + 1]), 1.0));
    }
    return out;
}

std::vector<glm::dvec3> Viewport3D::modelSoup(const QString &assetId, const QString &format, const QString &partKey,
                                              const glm::dvec3 &pivot, const glm::dmat4 &world)
{
    const MeshSoupCache::Soup soup = cachedModelSoup(assetId, format, partKey);
    return soup ? placeModelSoup(*soup, pivot, world) : std::vector<glm::dvec3>();
}

} // namespace VRO
