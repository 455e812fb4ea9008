#include "render2d/PipelineWarmup.h"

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

void PipelineWarmup::release()
{
    if (m_vertices)
        m_vertices->deleteLater();
    m_vertices = nullptr;
}

bool PipelineWarmup::drawShare(QRhi *rhi, QRhiCommandBuffer *cb, const CanvasPipelines &pipelines,
                               QRhiRenderTarget *window, const KeptTargets &kept, const QColor &clear,
                               QRhiResourceUpdateBatch *batch)
{
    if (!m_vertices) {
        m_vertices = rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, kWarmupVertexBytes);
        if (!m_vertices->create()) {
            delete m_vertices;
            m_vertices = nullptr;
            m_doneFor = rhi;
            batch->release();
            return false;
        }
        const QByteArray zeros(int(kWarmupVertexBytes), '\0');
        batch->uploadStaticBuffer(m_vertices, zeros.constData());
    }

    const CanvasPipelines &p = pipelines;
    const bool onKeptToo = kept.target != nullptr;
    // The records and their chrome on the kept image, the composite and the
    // chrome on the window's target; every pipeline on both, with each kind
    // of picture it samples. Then all again after a resolve: the driver's
    // blit leaves state behind that the pipelines are compiled for anew.
    std::vector<WarmupStep> steps;
    for (int round = 0; round < 2; ++round) {
        for (const bool onKept : {true, false}) {
            if (onKept && !onKeptToo)
                continue;
            std::vector<CanvasPipelineDraw> draws = everyCanvasPipeline(p, p.texQuadBindings, kept.clearPicture);
            // The kept picture is not sampled where it is drawn into.
            if (!onKept && kept.picture)
                draws.push_back({p.composite, kept.picture});
            for (const CanvasPipelineDraw &d : draws)
                steps.push_back({onKept, false, d.pipeline, d.bindings});
        }
        if (onKeptToo && kept.resolveTarget)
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
    const QRhiCommandBuffer::VertexInput inputs[2] = {{m_vertices, 0}, {m_vertices, 0}};
    while (m_next < qint32(steps.size())) {
        const WarmupStep &step = steps[size_t(m_next++)];
        if (step.resolve) {
            passOn(kept.resolveTarget);
            platform::resolveRegion(rhi, cb, kept.target, kept.resolveTarget, QRect(0, 0, 1, 1));
        } else {
            QRhiRenderTarget *target = step.onKeptImage ? static_cast<QRhiRenderTarget *>(kept.target) : window;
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
            ++m_draws;
        }
        if (clock.nsecsElapsed() >= kShareNs)
            break;
    }
    // What the frame shows is the background alone.
    if (open != window) {
        if (open)
            cb->endPass();
        cb->beginPass(window, clear, {1.0f, 0}, batch);
        batch = nullptr;
    }
    cb->endPass();
    ++m_frames;
    m_thisFrame = true;
    if (m_next >= qint32(steps.size())) {
        m_doneFor = rhi;
        m_next = 0;
        release();
    }
    return true;
}

} // namespace VRO
