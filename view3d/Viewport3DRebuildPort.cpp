#include "view3d/Viewport3DRebuildPort.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "view3d/BakeChanges.h"
#include "view3d/BakePipeline.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/ModelScene.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

namespace VRO {

namespace {

// A drawing of more objects than this is spread even when the view has not
// timed a rebuild yet: 5 000 fixtures on trusses are 57 000 objects, and took
// 450 ms in one go.
constexpr size_t kSpreadObjects = 10000;

} // namespace

bool Viewport3DPortSet::Rebuild::rebuildShown() const
{
    return m_view.isVisible();
}

bool Viewport3DPortSet::Rebuild::wholeRebuildDue() const
{
    return m_view.m_parts->bake->changes().needsFullRebuild();
}

bool Viewport3DPortSet::Rebuild::drawingLarge() const
{
    return m_view.m_link.document() && m_view.m_link.document()->objects().size() > kSpreadObjects;
}

bool Viewport3DPortSet::Rebuild::spreadWaiting() const
{
    return m_view.m_parts->bake->spreadWaiting();
}

bool Viewport3DPortSet::Rebuild::followUpsWaiting() const
{
    return m_view.m_parts->text->draining() || m_view.m_parts->models->boundsRebuildPending();
}

bool Viewport3DPortSet::Rebuild::bakeCurrent() const
{
    const Viewport3D &v = m_view;
    const Viewport3DBakeCache &cache = v.m_parts->bake->cache();
    return !followUpsWaiting() && !v.m_parts->bake->sceneGraphInvalidated()
        && !v.m_parts->camera->restorePending() && v.m_link.renderer() && v.m_parts->bake->changes().nothingChanged()
        && cache.chunksBuilt && cache.entries.size() + cache.meshItems.size() == cache.scratch.all.size();
}

void Viewport3DPortSet::Rebuild::rebuild(bool mayYield)
{
    m_view.m_parts->bake->rebuild(mayYield);
}

bool Viewport3DPortSet::Rebuild::warmRebuildWanted() const
{
    return !m_view.isVisible() && m_view.m_link.renderer() && m_view.m_host.bindings().chunks[0][0];
}

void Viewport3DPortSet::Rebuild::settleBeforeForcedRebuild()
{
    // A capture paints its texts itself, at its own scale.
    if (!(m_view.m_parts->capture->textScale() > 0.0))
        m_view.m_parts->text->paintAll();
}

} // namespace VRO
