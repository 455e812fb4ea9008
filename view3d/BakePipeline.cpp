/*
 * Sets up the pipeline with the bake cache and spread-rebuild state it owns, while the port is
 * only borrowed and must outlive its use here.
 */
#include "view3d/BakePipeline.h"

#include "view3d/BakeChanges.h"
#include "view3d/BakePipelinePort.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DRebuildSteps.h"

namespace VRO {

static_assert(BakePipeline::kChunks == Viewport3DBakeCache::kChunks);

BakePipeline::BakePipeline(BakePipelinePort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_bakeCache(std::make_unique<Viewport3DBakeCache>())
    , m_spread(std::make_unique<SpreadRebuild>())
{
}

// Defined here because the header only forward-declares the types the unique_ptrs delete.
BakePipeline::~BakePipeline() = default;

bool BakePipeline::spreadWaiting() const
{
    return m_spread->waiting;
}

bool BakePipeline::spreadPushDue() const
{
    return m_spread->waiting && m_spread->chunksListed;
}

BakeChanges BakePipeline::changes() const
{
    // Wrapped anew on each call, so it follows the renderer the port gives at that moment.
    return BakeChanges(m_port.renderer());
}

void BakePipeline::measureScene(std::vector<v3d_detail::ObjBound> &bounds)
{
    v3d_detail::robustSceneMetrics(bounds, m_sceneCenter, m_sceneRadius);
    Q_EMIT sceneMetricsChanged();
}

void BakePipeline::dropHiddenLineArt()
{
    m_bakeCache->dropAll();
    m_bakeCache->hlAssetArt.clear();
}

} // namespace VRO
