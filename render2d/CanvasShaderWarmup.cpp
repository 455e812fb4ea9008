#include "render2d/CanvasShaderWarmup.h"

#include "platform/rhi/RegionResolve.h"
#include "platform/rhi/Rhi.h"
#include "render2d/CanvasPipelineDraws.h"
#include "render2d/CanvasPipelines.h"

#include <QImage>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <QOffscreenSurface>

#include <algorithm>

namespace VRO {

namespace {

// Small, and not a power of two in either direction: the driver compiles
// apart for textures whose sides are powers of two, and the canvas's kept
// image and text pictures seldom are.
constexpr QSize kTargetSize(61, 37);
constexpr QSize kPictureSize(37, 19);
constexpr int kVertexBytes = 4096;

template <typename T>
struct Owned
{
    T *p = nullptr;
    ~Owned() { delete p; }
};

} // namespace

CanvasShaderWarmup::CanvasShaderWarmup(const QList<int> &sampleCounts)
{
    // Contexts on threads of their own need a platform that allows them.
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    if (!platform || !platform->hasCapability(QPlatformIntegration::ThreadedOpenGL))
        return;
    for (int samples : sampleCounts) {
        // An offscreen surface must be made on the windows' thread.
        std::unique_ptr<QOffscreenSurface> surface(QRhiGles2InitParams::newFallbackSurface());
        if (!surface)
            continue;
        QOffscreenSurface *raw = surface.get();
        m_surfaces.push_back(std::move(surface));
        ++m_running;
        m_threads.emplace_back([this, raw, samples] {
            run(raw, std::max(1, samples));
            --m_running;
        });
    }
}

CanvasShaderWarmup::~CanvasShaderWarmup()
{
    m_stop = true;
    for (std::thread &thread : m_threads)
        thread.join();
}

void CanvasShaderWarmup::run(QOffscreenSurface *surface, int samples)
{
    QRhiGles2InitParams params;
    params.fallbackSurface = surface;
    const std::unique_ptr<QRhi> rhi(QRhi::create(QRhi::OpenGLES2, &params));
    if (!rhi || m_stop)
        return;

    // The canvas's targets: RGBA8 colour, multisampled in a render buffer,
    // and a depth-stencil buffer of the same samples.
    Owned<QRhiRenderBuffer> colourSamples;
    Owned<QRhiTexture> colourTexture;
    QRhiColorAttachment colour;
    if (samples > 1) {
        colourSamples.p = rhi->newRenderBuffer(QRhiRenderBuffer::Color, kTargetSize, samples, {}, QRhiTexture::RGBA8);
        if (!colourSamples.p->create())
            return;
        colour.setRenderBuffer(colourSamples.p);
    } else {
        colourTexture.p = rhi->newTexture(QRhiTexture::RGBA8, kTargetSize, 1, QRhiTexture::RenderTarget);
        if (!colourTexture.p->create())
            return;
        colour.setTexture(colourTexture.p);
    }
    Owned<QRhiRenderBuffer> depthStencil{rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, kTargetSize, samples)};
    if (!depthStencil.p->create())
        return;
    QRhiTextureRenderTargetDescription description(colour);
    description.setDepthStencilBuffer(depthStencil.p);
    Owned<QRhiTextureRenderTarget> target{rhi->newTextureRenderTarget(description)};
    Owned<QRhiRenderPassDescriptor> pass{target.p->newCompatibleRenderPassDescriptor()};
    target.p->setRenderPassDescriptor(pass.p);
    if (!target.p->create())
        return;

    CanvasPipelines pipelines;
    if (m_stop || !pipelines.build(rhi.get(), pass.p, samples))
        return;
    Owned<QRhiTexture> picture{rhi->newTexture(QRhiTexture::RGBA8, kPictureSize, 1, {})};
    if (!picture.p->create())
        return;
    QImage clear(kPictureSize, QImage::Format_RGBA8888_Premultiplied);
    clear.fill(Qt::transparent);
    // The canvas also draws one-texel textures (the clear colour of its kept
    // image), whose sides are powers of two.
    Owned<QRhiTexture> texel{rhi->newTexture(QRhiTexture::RGBA8, QSize(1, 1), 1, {})};
    if (!texel.p->create())
        return;
    // The canvas resolves its samples into a texture with a blit, which the
    // driver draws with state of its own; what the canvas draws after that
    // is compiled anew. The second round draws everything after a blit too.
    Owned<QRhiTexture> resolved{rhi->newTexture(QRhiTexture::RGBA8, kTargetSize, 1, QRhiTexture::RenderTarget)};
    if (!resolved.p->create())
        return;
    Owned<QRhiShaderResourceBindings> linear{pipelines.newTextureSrb(picture.p)};
    Owned<QRhiShaderResourceBindings> nearest{pipelines.newTextureSrb(picture.p, pipelines.nearestSampler)};
    Owned<QRhiShaderResourceBindings> texelLinear{pipelines.newTextureSrb(texel.p)};
    Owned<QRhiShaderResourceBindings> texelNearest{pipelines.newTextureSrb(texel.p, pipelines.nearestSampler)};
    Owned<QRhiShaderResourceBindings> resolvedNearest{pipelines.newTextureSrb(resolved.p, pipelines.nearestSampler)};
    Owned<QRhiBuffer> vertices{rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, kVertexBytes)};
    if (!linear.p || !nearest.p || !texelLinear.p || !texelNearest.p || !resolvedNearest.p || !vertices.p->create())
        return;

    std::vector<CanvasPipelineDraw> draws = everyCanvasPipeline(pipelines, linear.p, nearest.p);
    // The driver compiles apart for each kind of texture sampled: the
    // window's canvas also draws its one-texel placeholder and clear colour
    // and copies its kept image, a texture it draws into.
    draws.push_back({pipelines.compositeReset, texelNearest.p});
    draws.push_back({pipelines.texQuad, texelLinear.p});
    draws.push_back({pipelines.composite, texelNearest.p});
    draws.push_back({pipelines.composite, resolvedNearest.p});
    Owned<QRhiTextureRenderTarget> resolveTarget{rhi->newTextureRenderTarget({QRhiColorAttachment(resolved.p)})};
    Owned<QRhiRenderPassDescriptor> resolvePass{resolveTarget.p->newCompatibleRenderPassDescriptor()};
    resolveTarget.p->setRenderPassDescriptor(resolvePass.p);
    if (!resolveTarget.p->create())
        return;

    QRhiCommandBuffer *cb = nullptr;
    if (rhi->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess)
        return;
    QRhiResourceUpdateBatch *batch = rhi->nextResourceUpdateBatch();
    const QByteArray zeros(kVertexBytes, '\0');
    batch->uploadStaticBuffer(vertices.p, zeros.constData());
    batch->uploadTexture(picture.p, clear);
    batch->uploadTexture(texel.p, clear.copy(0, 0, 1, 1));
    const QRhiCommandBuffer::DynamicOffset offset(0, 0);
    // The instanced pipeline reads a second binding, its instances.
    const QRhiCommandBuffer::VertexInput inputs[2] = {{vertices.p, 0}, {vertices.p, 0}};
    const QRect whole(QPoint(0, 0), kTargetSize);
    for (int round = 0; round < kRounds && !m_stop; ++round) {
        cb->beginPass(target.p, Qt::transparent, {1.0f, 0}, batch);
        batch = nullptr;
        cb->setViewport({0, 0, float(kTargetSize.width()), float(kTargetSize.height())});
        for (const CanvasPipelineDraw &draw : draws) {
            // The OpenGL backend runs the pass's commands when the frame ends:
            // a stop asked for here leaves the rest undrawn.
            if (m_stop)
                break;
            cb->setGraphicsPipeline(draw.pipeline);
            cb->setScissor({0, 0, kTargetSize.width(), kTargetSize.height()});
            cb->setShaderResources(draw.bindings, 1, &offset);
            cb->setVertexInput(0, draw.pipeline == pipelines.strokeInstanced ? 2 : 1, inputs);
            cb->draw(3);
            ++m_draws;
        }
        cb->endPass();
        cb->beginPass(resolveTarget.p, Qt::transparent, {1.0f, 0}, nullptr, QRhiCommandBuffer::ExternalContent);
        platform::resolveRegion(rhi.get(), cb, target.p, resolveTarget.p, whole);
        cb->endPass();
    }
    rhi->endOffscreenFrame();
    rhi->finish();
}

} // namespace VRO
