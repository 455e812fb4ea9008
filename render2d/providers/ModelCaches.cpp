/*
 * Drops unheld model soups, then clears the whole plan line art cache, but only if at least one
 * soup went.
 */
#include "render2d/providers/ModelCaches.h"

#include "mesh/soup/MeshSoupCache.h"
#include "render2d/providers/ProjectedLineArtCache.h"

namespace VRO::ModelCaches {

int releaseAllBut(const QSet<QString> &heldAssetIds)
{
    const int released = MeshSoupCache::instance()->releaseAllBut(heldAssetIds);
    if (released > 0)
        ProjectedLineArtCache::instance().clear();
    return released;
}

} // namespace VRO::ModelCaches
