/*
 * Joins the points of a model's converted mesh files into one axis-aligned box, with the files
 * found through the cache. Parts without a file are passed over.
 */
#include "mesh/model/ConvertedModelBox.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/model/MeshAssetTriangles.h"

#include <glm/common.hpp>

namespace VRO {

bool convertedModelBox(const QString &assetId, const QString &partKey, glm::dvec3 &min, glm::dvec3 &max)
{
    if (assetId.isEmpty())
        return false;
    const BalsamCache &cache = BalsamCache::instance();
    const QStringList parts = partKey.isEmpty() ? cache.partKeys(assetId) : QStringList{partKey};
    bool any = false;
    for (const QString &part : parts) {
        const QString path = cache.partMeshPath(assetId, part);
        if (path.isEmpty())
            continue;
        for (const glm::dvec3 &p : MeshAssetTriangles::loadMeshFile(path)) {
            // Swaps y and z and scales metres to scene units: (1, 2, 3) becomes (10000, 30000,
            // 20000).
            const glm::dvec3 local = 10000.0 * glm::dvec3(p.x, p.z, p.y);
            min = any ? glm::min(min, local) : local;
            max = any ? glm::max(max, local) : local;
            any = true;
        }
    }
    // Points that all coincide give no box.
    return any && min != max;
}

} // namespace VRO
