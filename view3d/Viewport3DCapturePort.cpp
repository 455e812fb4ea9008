/*
 * Serves off-screen renders from the live view's parts: camera, baked chunks and instancing are
 * copied into the capture's own root. Check baked() first, as it tells whether the bake cache has
 * chunks to copy.
 */
#include "view3d/Viewport3DCapturePort.h"

#include "view3d/BakePipeline.h"
#include "view3d/ChunkSink.h"
#include "view3d/ModelScene.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <QPalette>

namespace VRO {

bool Viewport3DPortSet::Capture::baked() const
{
    return m_view.m_parts->bake->cache().chunksBuilt;
}

QQuickView *Viewport3DPortSet::Capture::makeCaptureView(QQuickRenderControl *control)
{
    return m_view.m_host.makeView(nullptr, true, nullptr, control);
}

void Viewport3DPortSet::Capture::fillCapture(QQuickItem *root, const SceneBindings::ChunkGeometries &geometries,
                                        const CameraRig::HeadlessPose *pose)
{
    m_view.m_parts->camera->push(root, pose);
    // A sink for this call only, which steers the copy into the capture's geometries.
    GeometryChunkSink sink(geometries);
    m_view.m_parts->bake->copyChunksInto(sink);
    m_view.m_parts->models->copyInstancingInto(root);
}

QColor Viewport3DPortSet::Capture::windowColour() const
{
    return m_view.palette().color(QPalette::Window);
}

} // namespace VRO
