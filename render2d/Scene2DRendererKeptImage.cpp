/*
 * Keeps a rendered image of the scene in an off-screen target on OpenGL, so that a frame need not
 * draw everything again. ensureKeptImage decides each time whether the image can be used, reuses
 * it while the size holds, or builds the whole set of textures, targets and bindings in keptImage.
 * When the renderer resolves its own samples, ensureOwnResolve adds the targets for that step. A
 * failed build sets a flag that makes later calls return false at once, and passSamplesWanted
 * reads the same flag to fall back on a multisampled pass. chromePixels bounds the pixels that
 * overlays and highlight touch.
 */
#include "render2d/Scene2DRenderer.h"

#include "platform/rhi/Rhi.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Nulling the pointer makes a second release a no-op, which matters because releaseKeptImage also
// runs on half-built sets.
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

// A texture target with its own pass descriptor; false if it cannot be made
// (both are set either way, for the caller to release).
bool createTarget(QRhi *rhi, const QRhiTextureRenderTargetDescription &desc, QRhiTextureRenderTarget::Flags flags,
                  QRhiTextureRenderTarget *&target, QRhiRenderPassDescriptor *&pass)
{
    target = rhi->newTextureRenderTarget(desc, flags);
    // The pass descriptor is made from the target's description and has to be set before create().
    pass = target->newCompatibleRenderPassDescriptor();
    target->setRenderPassDescriptor(pass);
    return target->create();
}

} // namespace

// Users go before what they use: bindings before textures, targets before their pass descriptors
// and attachments. It also clears the failed flag, so the next ensureKeptImage tries to build
// again.
void Scene2DRenderer::releaseKeptImage()
{
    KeptImage &k = keptImage;
    deleteAndNull(k.bindings);
    deleteAndNull(k.clearBindings);
    deleteAndNull(k.resolveTarget);
    deleteAndNull(k.resolvePass);
    deleteAndNull(k.layerTarget);
    deleteAndNull(k.layerClearTarget);
    deleteAndNull(k.layerPass);
    deleteAndNull(k.layerClearPass);
    deleteAndNull(k.layer);
    deleteAndNull(k.target);
    deleteAndNull(k.pass);
    deleteAndNull(k.samples);
    deleteAndNull(k.depthStencil);
    deleteAndNull(k.texture);
    deleteAndNull(k.clearTexture);
    deleteAndNull(k.quad);
    keptOutline.release();
    k.size = QSize();
    k.underlays.clear();
    k.valid = false;
    k.drawsHeld = 0;
    k.failed = false;
    k.clearTextureColor = QColor();
}

void Scene2DRenderer::releaseKeptImageWhileHidden()
{
    // A hidden renderer gives its memory back but remembers that the build failed, so showing it
    // again does not repeat a build that cannot work.
    const bool failed = keptImage.failed;
    releaseKeptImage();
    keptImage.failed = failed;
}

void Scene2DRenderer::noteTexturedChange(const Renderable2D &r)
{
    // A textured record's old place is in no tile's bounds: draw all again.
    if (r.fillKind == Renderable2D::FillTexture || r.texture)
        invalidateKeptImage();
}

// With the kept image allowed on OpenGL, the multisampling happens off screen and the window's
// target needs one sample. An antialias of 4 gives 1 there and 4 otherwise; 0 gives 1.
qint32 Scene2DRenderer::targetSamplesFor(qint32 antialias, bool openGL, bool keptImageAllowed)
{
    return openGL && keptImageAllowed ? 1 : std::max(antialias, 1);
}

// True when the kept image is to hold more samples than the pass has and the renderer resolves
// them itself.
bool Scene2DRenderer::selfResolving() const
{
    return selfResolveSamples > passSampleCount && rhi && rhi->backend() == QRhi::OpenGLES2 && !knobNoKeptImage
        && pipelines.compositeReset;
}

qint32 Scene2DRenderer::passSamplesWanted() const
{
    // With passSampleCount 1 and selfResolveSamples 4, the pass stays at 1 while the kept image
    // supplies the 4. Once that image has failed, the answer becomes 4, so the pass itself must
    // antialias.
    if (selfResolveSamples <= passSampleCount || (selfResolving() && !keptImage.failed))
        return passSampleCount;
    return selfResolveSamples;
}

// Returns false when the caller has to draw directly. A true result promises targets and bindings,
// not contents: after a build, valid is still false. The batch must not be null when a build is
// due, since the quad is uploaded through it.
bool Scene2DRenderer::ensureKeptImage(const QSize &pixelSize, QRhiResourceUpdateBatch *batch)
{
    KeptImage &k = keptImage;
    // Only OpenGL keeps a multisampled image's samples from one pass to the
    // next as this needs; elsewhere every frame draws directly.
    if (k.failed || knobNoKeptImage || !rhi || rhi->backend() != QRhi::OpenGLES2 || !passDescriptor || pixelSize.isEmpty()
        || !pipelines.composite || !pipelines.nearestSampler)
        return false;
    if (k.target && k.size == pixelSize) {
        // Its pictures' bindings name the uniform buffer, which a grown
        // frame makes anew: bindings on the one let go read freed memory.
        if (k.bindingsGeneration != pipelines.uniformGeneration) {
            delete k.bindings;
            delete k.clearBindings;
            k.bindings = pipelines.newTextureSrb(k.texture, pipelines.nearestSampler);
            k.clearBindings = pipelines.newTextureSrb(k.clearTexture, pipelines.nearestSampler);
            k.bindingsGeneration = pipelines.uniformGeneration;
        }
        return k.bindings && k.clearBindings;
    }
    const QColor keptClear = k.clearTextureColor;
    releaseKeptImage();
    k.clearTextureColor = keptClear;
    // The flag is set after the release, which would otherwise reset it.
    auto fail = [&] {
        releaseKeptImage();
        k.failed = true;
        return false;
    };
    const bool own = selfResolving();
    const int samples = own ? selfResolveSamples : std::max(1, passSampleCount);
    k.texture = rhi->newTexture(QRhiTexture::RGBA8, pixelSize, 1, QRhiTexture::RenderTarget);
    if (!k.texture->create())
        return fail();
    QRhiColorAttachment colour;
    // A multisampled image resolves into the texture at the end of each pass, unless the renderer
    // resolves by itself; then the attachment stays unresolved and resolveTarget writes the
    // texture. With one sample, drawing goes straight into the texture.
    if (samples > 1) {
        k.samples = rhi->newRenderBuffer(QRhiRenderBuffer::Color, pixelSize, samples, {}, QRhiTexture::RGBA8);
        if (!k.samples->create())
            return fail();
        colour.setRenderBuffer(k.samples);
        if (!own)
            colour.setResolveTexture(k.texture);
    } else {
        colour.setTexture(k.texture);
    }
    // Attachments of one target must agree in sample count, hence the same samples as the colour
    // buffer.
    k.depthStencil = rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, pixelSize, samples);
    if (!k.depthStencil->create())
        return fail();
    QRhiTextureRenderTargetDescription desc(colour);
    desc.setDepthStencilBuffer(k.depthStencil);
    // Resolving itself, the renderer clears only the region it draws (a
    // composite that resets depth and stencil too): nothing is cleared whole.
    const QRhiTextureRenderTarget::Flags keep = own
        ? QRhiTextureRenderTarget::PreserveColorContents | QRhiTextureRenderTarget::PreserveDepthStencilContents
        : QRhiTextureRenderTarget::PreserveColorContents;
    if (!createTarget(rhi, desc, keep, k.target, k.pass) || !k.pass->isCompatible(passDescriptor))
        return fail();
    if (own && !ensureOwnResolve(pixelSize, samples))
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
    k.bindingsGeneration = pipelines.uniformGeneration;
    // The new 1x1 texture has no pixel yet, so the recorded colour returns to invalid instead of
    // claiming one.
    k.clearTextureColor = QColor();
    // Set last, so that the reuse test at the top matches a finished set.
    k.size = pixelSize;
    return true;
}

// On false, partly made objects stay in keptImage for the caller's fail() to release.
bool Scene2DRenderer::ensureOwnResolve(const QSize &pixelSize, int samples)
{
    KeptImage &k = keptImage;
    const QRhiTextureRenderTarget::Flags keep =
        QRhiTextureRenderTarget::PreserveColorContents | QRhiTextureRenderTarget::PreserveDepthStencilContents;
    if (!createTarget(rhi, QRhiTextureRenderTargetDescription(QRhiColorAttachment(k.texture)),
                      QRhiTextureRenderTarget::PreserveColorContents, k.resolveTarget, k.resolvePass))
        return false;
    k.layer = rhi->newRenderBuffer(QRhiRenderBuffer::Color, pixelSize, samples, {}, QRhiTexture::RGBA8);
    if (!k.layer->create())
        return false;
    // The layer is a second multisampled colour buffer that shares the kept image's depth and
    // stencil. Two targets wrap it: one preserves its contents, the other has no preserve flags,
    // so beginning a pass there clears the layer and the shared depth and stencil too.
    QRhiTextureRenderTargetDescription layerDesc{QRhiColorAttachment(k.layer)};
    layerDesc.setDepthStencilBuffer(k.depthStencil);
    if (!createTarget(rhi, layerDesc, keep, k.layerTarget, k.layerPass)
        || !createTarget(rhi, layerDesc, {}, k.layerClearTarget, k.layerClearPass))
        return false;
    return true;
}

// The result is one rectangle around all inked pixels, empty when nothing shows. Row 0 is at y =
// -1, so y is not flipped.
QRect Scene2DRenderer::chromePixels(const QList<OverlayItem> &overlays, const QMatrix4x4 &vp,
                                    const QMatrix4x4 &highlightVp, bool highlight, const QSize &pixelSize,
                                    double dpr) const
{
    const QRect screen(QPoint(0, 0), pixelSize);
    QRect out;
    auto add = [&](const QMatrix4x4 &m, const QRectF &world, double halfWidthPx) {
        // On an 800 pixel wide target with a half width of 0.3, the margin is ceil(0.5) + 2 = 3.
        // An item from -0.5 to 0 in device coordinates then covers 200 - 3 = 197 to 400 + 3 = 403.
        const QRectF n = m.mapRect(world);
        // Antialiasing reaches a pixel past the ink, rounding one more.
        const double margin = std::ceil(std::max(halfWidthPx, 0.5)) + 2.0;
        // Far zoom can map a path to huge coordinates; the limit keeps the conversion to int in
        // range.
        const double lim = 1e7;
        auto px = [lim](double v) { return std::clamp(v, -lim, lim); };
        const QRect r(QPoint(int(std::floor(px((n.left() + 1.0) * 0.5 * pixelSize.width() - margin))),
                             int(std::floor(px((n.top() + 1.0) * 0.5 * pixelSize.height() - margin)))),
                      QPoint(int(std::ceil(px((n.right() + 1.0) * 0.5 * pixelSize.width() + margin))),
                             int(std::ceil(px((n.bottom() + 1.0) * 0.5 * pixelSize.height() + margin)))));
        // An item wholly off screen intersects to a null rectangle, which leaves the union as it
        // was.
        out |= r.intersected(screen);
    };
    for (const OverlayItem &item : overlays) {
        // Items with neither fill nor a positive width leave no ink; the negated test also skips a
        // NaN width.
        if (item.path.isEmpty() || (!item.fill && !(item.width > 0.0)))
            continue;
        add(vp, item.path.controlPointRect(), item.width * 0.5 * dpr);
    }
    if (highlight)
        add(highlightVp, highlightBounds, highlightWidth * 0.5 * dpr);
    return out;
}

} // namespace VRO
