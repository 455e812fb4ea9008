#include "render2d/Scene2DRenderer.h"

#include "platform/rhi/RegionResolve.h"
#include "platform/rhi/Rhi.h"
#include "render2d/CanvasPipelineDraws.h"

#include <QElapsedTimer>

#include <vector>

namespace VRO {

namespace {

// Three vertices of each layout the pipelines read, all zero: a triangle of
// no area, which draws nothing.
constexpr quint32 kWarmupVertexBytes = 256;

struct WarmupStep
{
    bool onKeptImage = false;
    // A resolve of the kept image's samples, as a frame's end makes.
    bool resolve = false;
    QRhiGraphicsPipeline *pipeline = nullptr;
    QRhiShaderResourceBindings *bindings = nullptr;
};

} // namespace

void Scene2DRenderer::releasePipelineWarmup()
{
    if (pipelineWarmup.vertices)
        pipelineWarmup.vertices->deleteLater();
    pipelineWarmup.vertices = nullptr;
}

bool Scene2DRenderer::warmPipelines(QRhiCommandBuffer *cb, QRhiRenderTarget *rt, const QColor &clear,
                                    const QSize &pixelSize)
{
    PipelineWarmup &w = pipelineWarmup;
    w.thisFrame = false;
    if (w.doneFor == rhi || !spreadWholeRedraws || rhi->backend() != QRhi::OpenGLES2 || pixelSize.isEmpty())
        return false;
    QRhiResourceUpdateBatch *batch = rhi->nextResourceUpdateBatch();
    // The kept image as the first frame makes and draws on it.
    const bool kept = ensureKeptImage(pixelSize, batch) && keptImage.target;
    if (!w.vertices) {
        w.vertices = rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, kWarmupVertexBytes);
        if (!w.vertices->create()) {
            delete w.vertices;
            w.vertices = nullptr;
            w.doneFor = rhi;
            batch->release();
            return false;
        }
        const QByteArray zeros(int(kWarmupVertexBytes), '\0');
        batch->uploadStaticBuffer(w.vertices, zeros.constData());
    }

    const CanvasPipelines &p = pipelines;
    // The records and their chrome on the kept image, the composite and the
    // chrome on the window's target; every pipeline on both, with each kind
    // of picture it samples. Then all again after a resolve: the driver's
    // blit leaves state behind that the pipelines are compiled for anew.
    std::vector<WarmupStep> steps;
    for (int round = 0; round < 2; ++round) {
        for (const bool onKept : {true, false}) {
            if (onKept && !kept)
                continue;
            std::vector<CanvasPipelineDraw> draws =
                everyCanvasPipeline(p, p.texQuadBindings, keptImage.clearBindings);
            // The kept picture is not sampled where it is drawn into.
            if (!onKept && keptImage.bindings)
                draws.push_back({p.composite, keptImage.bindings});
            for (const CanvasPipelineDraw &d : draws)
                steps.push_back({onKept, false, d.pipeline, d.bindings});
        }
        if (kept && keptImage.resolveTarget)
            steps.push_back({true, true, nullptr, nullptr});
    }

    QElapsedTimer clock;
    clock.start();
    QRhiRenderTarget *open = nullptr;
    auto passOn = [&](QRhiRenderTarget *target) {
        if (open == target)
            return;
        if (open)
            cb->endPass();
        cb->beginPass(target, clear, {1.0f, 0}, batch, QRhiCommandBuffer::ExternalContent);
        batch = nullptr;
        open = target;
    };
    const QRhiCommandBuffer::DynamicOffset offset(0, 0);
    const QRhiCommandBuffer::VertexInput inputs[2] = {{w.vertices, 0}, {w.vertices, 0}};
    while (w.next < qint32(steps.size())) {
        const WarmupStep &step = steps[size_t(w.next++)];
        if (step.resolve) {
            passOn(keptImage.resolveTarget);
            platform::resolveRegion(rhi, cb, keptImage.target, keptImage.resolveTarget, QRect(0, 0, 1, 1));
        } else {
            QRhiRenderTarget *target = step.onKeptImage ? static_cast<QRhiRenderTarget *>(keptImage.target) : rt;
            passOn(target);
            const QSize size = target->pixelSize();
            cb->setGraphicsPipeline(step.pipeline);
            cb->setViewport({0, 0, float(size.width()), float(size.height())});
            cb->setScissor({0, 0, size.width(), size.height()});
            cb->setShaderResources(step.bindings, 1, &offset);
            cb->setVertexInput(0, step.pipeline == p.strokeInstanced ? 2 : 1, inputs);
            cb->draw(3);
            // Run at once: the driver compiles as it draws, and the share
            // is measured by that.
            cb->beginExternal();
            cb->endExternal();
            ++w.draws;
        }
        if (clock.nsecsElapsed() >= kWarmupShareNs)
            break;
    }
    // What the frame shows is the background alone.
    if (open != rt) {
        if (open)
            cb->endPass();
        cb->beginPass(rt, clear, {1.0f, 0}, batch);
        batch = nullptr;
    }
    cb->endPass();
    ++w.frames;
    w.thisFrame = true;
    // The drawing's own frames follow.
    moreFramesWanted = true;
    if (w.next >= qint32(steps.size())) {
        w.doneFor = rhi;
        w.next = 0;
        releasePipelineWarmup();
    }
    return true;
}

} // namespace VRO
