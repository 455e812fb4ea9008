#include "render2d/Scene2DRenderer.h"

#include "platform/rhi/Rhi.h"

namespace VRO {

namespace {

template<typename T>
void deleteAndNull(T *&p)
{
    delete p;
    p = nullptr;
}

// A screen-filling strip in normalised device coordinates with the texture
// coordinates of the same corners: row 0 of a target is at y = -1 on every
// backend, and so is row 0 of the texture it resolves to.
constexpr float kScreenQuad[16] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f,
                                   -1.0f, 1.0f,  0.0f, 1.0f, 1.0f, 1.0f,  1.0f, 1.0f};

} // namespace

void Scene2DRenderer::releaseKeptImage()
{
    KeptImage &k = keptImage;
    deleteAndNull(k.bindings);
    deleteAndNull(k.clearBindings);
    deleteAndNull(k.target);
    deleteAndNull(k.pass);
    deleteAndNull(k.samples);
    deleteAndNull(k.depthStencil);
    deleteAndNull(k.texture);
    deleteAndNull(k.clearTexture);
    deleteAndNull(k.quad);
    k.size = QSize();
    k.underlays.clear();
    k.valid = false;
    k.failed = false;
    k.clearTextureColor = QColor();
}

void Scene2DRenderer::noteTexturedChange(const Renderable2D &r)
{
    // A textured record's old place is in no tile's bounds: draw all again.
    if (r.fillKind == Renderable2D::FillTexture || r.texture)
        keptImage.valid = false;
}

bool Scene2DRenderer::ensureKeptImage(const QSize &pixelSize, QRhiResourceUpdateBatch *batch)
{
    KeptImage &k = keptImage;
    // Only OpenGL keeps a multisampled image's samples from one pass to the
    // next as this needs; elsewhere every frame draws directly.
    if (k.failed || knobNoKeptImage || !rhi || rhi->backend() != QRhi::OpenGLES2 || !passDescriptor || pixelSize.isEmpty()
        || !pipelines.composite || !pipelines.nearestSampler)
        return false;
    if (k.target && k.size == pixelSize)
        return true;
    const QColor keptClear = k.clearTextureColor;
    releaseKeptImage();
    k.clearTextureColor = keptClear;
    auto fail = [&] {
        releaseKeptImage();
        k.failed = true;
        return false;
    };
    const int samples = std::max(1, passSampleCount);
    k.texture = rhi->newTexture(QRhiTexture::RGBA8, pixelSize, 1, QRhiTexture::RenderTarget);
    if (!k.texture->create())
        return fail();
    QRhiColorAttachment colour;
    if (samples > 1) {
        k.samples = rhi->newRenderBuffer(QRhiRenderBuffer::Color, pixelSize, samples, {}, QRhiTexture::RGBA8);
        if (!k.samples->create())
            return fail();
        colour.setRenderBuffer(k.samples);
        colour.setResolveTexture(k.texture);
    } else {
        colour.setTexture(k.texture);
    }
    k.depthStencil = rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, pixelSize, samples);
    if (!k.depthStencil->create())
        return fail();
    QRhiTextureRenderTargetDescription desc(colour);
    desc.setDepthStencilBuffer(k.depthStencil);
    k.target = rhi->newTextureRenderTarget(desc, QRhiTextureRenderTarget::PreserveColorContents);
    k.pass = k.target->newCompatibleRenderPassDescriptor();
    k.target->setRenderPassDescriptor(k.pass);
    if (!k.target->create() || !k.pass->isCompatible(passDescriptor))
        return fail();
    k.bindings = pipelines.newTextureSrb(k.texture, pipelines.nearestSampler);
    k.clearTexture = rhi->newTexture(QRhiTexture::RGBA8, QSize(1, 1), 1, {});
    if (!k.bindings || !k.clearTexture->create())
        return fail();
    k.clearBindings = pipelines.newTextureSrb(k.clearTexture, pipelines.nearestSampler);
    k.quad = rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, sizeof kScreenQuad);
    if (!k.clearBindings || !k.quad->create())
        return fail();
    batch->uploadStaticBuffer(k.quad, kScreenQuad);
    k.clearTextureColor = QColor();
    k.size = pixelSize;
    return true;
}

} // namespace VRO
