#include "render2d/Scene2DRenderer.h"

#include "platform/rhi/Rhi.h"

namespace VRO {

bool Scene2DRenderer::warmPipelines(QRhiCommandBuffer *cb, QRhiRenderTarget *rt, const QColor &clear,
                                    const QSize &pixelSize)
{
    pipelineWarmup.beginFrame();
    if (!pipelineWarmup.pendingFor(rhi) || !spreadWholeRedraws || rhi->backend() != QRhi::OpenGLES2
        || pixelSize.isEmpty())
        return false;
    QRhiResourceUpdateBatch *batch = rhi->nextResourceUpdateBatch();
    // The kept image as the first frame makes and draws on it.
    const bool kept = ensureKeptImage(pixelSize, batch) && keptImage.target;
    const PipelineWarmup::KeptTargets targets{kept ? keptImage.target : nullptr, keptImage.resolveTarget,
                                              keptImage.bindings, keptImage.clearBindings};
    if (!pipelineWarmup.drawShare(rhi, cb, pipelines, rt, targets, clear, batch))
        return false;
    // The drawing's own frames follow.
    moreFramesWanted = true;
    return true;
}

} // namespace VRO
