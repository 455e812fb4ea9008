/*
 * Answers what a model scene asks of the 3D view by reading the view's members at the moment of
 * the call, so no answer is kept here. The document, the renderer and the asset store come through
 * the view's source link, the other answers from its parts, style, ports and host. One call writes
 * instead of reading: baking a prototype fills the caller's entry and then raises the bake
 * counter.
 */
#include "view3d/Viewport3DModelPort.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/SceneObject.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakePort.h"

namespace VRO {

Document *Viewport3DPortSet::Model::document() const
{
    return m_view.m_link.document();
}

Scene2DRenderer *Viewport3DPortSet::Model::sourceRenderer() const
{
    return m_view.m_link.renderer();
}

DocumentAssetStore *Viewport3DPortSet::Model::assetStore() const
{
    return m_view.m_link.assetStore();
}

bool Viewport3DPortSet::Model::shownInBake(const SceneObject *object) const
{
    // The object is used untested and must not be null. The capture is asked last, and only about
    // objects that are visible with an opacity above 0.
    return object->isEffectivelyVisible() && composedCategoryOpacity(object) > 0 && !m_view.m_parts->capture->hides(object);
}

QPointF Viewport3DPortSet::Model::bakeOrigin() const
{
    return m_view.bakeOrigin;
}

bool Viewport3DPortSet::Model::hiddenLineMode() const
{
    return m_view.m_hl.renderMode() == 1;
}

QColor Viewport3DPortSet::Model::background() const
{
    return m_view.m_style.background();
}

bool Viewport3DPortSet::Model::rebuildRunning() const
{
    return m_view.m_parts->rebuilds->running();
}

bool Viewport3DPortSet::Model::testExtrusion() const
{
    // Compared exactly, so a negative test value counts as extrusion too.
    return m_view.m_ports->bake->testExtrude() != 0.0;
}

void Viewport3DPortSet::Model::bakePrototype(const Renderable2D &record, Viewport3DBakeEntry &entry)
{
    m_view.bakeRecord3D(record.id, record, entry);
    ++m_view.m_parts->bake->stats().prototypeBakes;
}

AssetInstanceTable *Viewport3DPortSet::Model::rigBraceTable() const
{
    return m_view.m_host.bindings().rigBraces;
}

} // namespace VRO
