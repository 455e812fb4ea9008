/*
 * Renders a widget into a texture and hands that texture to Qt's widget compositor. Paint events,
 * which resizes and shows also send directly, find the window's QRhi, open an offscreen frame,
 * bring the target up to date and then call the subclass: initialize() if anything was rebuilt,
 * then render(). Grabbing follows the same path but can fall back to a private QRhi, and it reads
 * the pixels back. Size, sample count or window changes only drop resources; the next frame
 * recreates them. Replaced colour textures are parked until the compositor next asks for one.
 */
#include "platform/rhi/RhiWidget.h"

#include "platform/rhi/Rhi.h"

#include <QtGui/private/qbackingstorerhisupport_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtWidgets/private/qwidget_p.h>
#include <QtWidgets/private/qwidgetrepaintmanager_p.h>
#include <qpa/qplatformintegration.h>

#include <QPointer>
#include <QResizeEvent>

#include <memory>

namespace VRO::platform {

namespace {

// Cases that break share the final return, so a value outside the enum also ends up as OpenGL.
QPlatformBackingStoreRhiConfig::Api toConfigApi(RhiWidget::Api api)
{
    switch (api) {
    case RhiWidget::Api::Null:
        return QPlatformBackingStoreRhiConfig::Null;
    case RhiWidget::Api::Vulkan:
    case RhiWidget::Api::Direct3D12:
        return QPlatformBackingStoreRhiConfig::Vulkan;
    case RhiWidget::Api::OpenGL:
    case RhiWidget::Api::Metal:
    case RhiWidget::Api::Direct3D11:
        break;
    }
    return QPlatformBackingStoreRhiConfig::OpenGL;
}

} // namespace

// Holds the GPU state in one of two shapes. With samples of 1 or less, colorTexture is both drawn
// to and composited; above 1, msaaColorBuffer is drawn to, resolveTexture is composited and
// colorTexture stays null.
class RhiWidgetPrivate : public QWidgetPrivate
{
    Q_DECLARE_PUBLIC(RhiWidget)

public:
    RhiWidget::Api api = RhiWidget::Api::OpenGL;
    QPlatformBackingStoreRhiConfig config{QPlatformBackingStoreRhiConfig::OpenGL};
    // Borrowed, not owned: it belongs to the window's repaint manager or to offscreenRenderer.
    QRhi *rhi = nullptr;
    // Own QRhi used only to grab a widget that was never shown.
    QBackingStoreRhiSupport offscreenRenderer;
    QRhiTexture *colorTexture = nullptr;
    QRhiTexture *resolveTexture = nullptr;
    QRhiRenderBuffer *msaaColorBuffer = nullptr;
    QRhiRenderBuffer *depthStencil = nullptr;
    QRhiTextureRenderTarget *rt = nullptr;
    QRhiRenderPassDescriptor *rp = nullptr;
    QList<QRhiResource *> pendingDeletes;
    int samples = 1;
    bool noSize = false;
    // Makes texture() return null until ensureTarget() next succeeds.
    bool textureInvalid = false;
    bool grabbing = false;
    // Frames a grab draws before it gives up on a target that keeps changing.
    static constexpr int kGrabAttempts = 3;
    // Qt 6.4 cannot remove a QRhi cleanup callback; the callback checks this token.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    QPlatformBackingStoreRhiConfig rhiConfig() const override { return config; }

    QRhiTexture *texture() const override
    {
        // The compositor asks for the texture between frames: the safe point
        // to drop textures replaced by a resize.
        auto *self = const_cast<RhiWidgetPrivate *>(this);
        qDeleteAll(self->pendingDeletes);
        self->pendingDeletes.clear();
        if (textureInvalid)
            return nullptr;
        return resolveTexture ? resolveTexture : colorTexture;
    }

    QImage grabFramebuffer() override;

    // Safe to call while a frame is recorded: deleteLater() holds the objects until that frame
    // ends, and deletes at once outside a frame. The compositor does not get these three, so they
    // need no parking in pendingDeletes.
    void resetRenderTarget()
    {
        for (QRhiResource *r : {static_cast<QRhiResource *>(rt), static_cast<QRhiResource *>(rp),
                                static_cast<QRhiResource *>(depthStencil)}) {
            if (r)
                r->deleteLater();
        }
        rt = nullptr;
        rp = nullptr;
        depthStencil = nullptr;
    }

    // The compositor may still hold the texture it last got from texture(), so colour resources
    // are parked here instead of being deleted. Callers reset the render target as well, since it
    // refers to these buffers.
    void resetColorBuffers()
    {
        for (QRhiResource *r : {static_cast<QRhiResource *>(colorTexture), static_cast<QRhiResource *>(resolveTexture),
                                static_cast<QRhiResource *>(msaaColorBuffer)}) {
            if (r)
                pendingDeletes.append(r);
        }
        colorTexture = nullptr;
        resolveTexture = nullptr;
        msaaColorBuffer = nullptr;
    }

    void releaseAll()
    {
        resetRenderTarget();
        resetColorBuffers();
        // Must follow resetColorBuffers(), which has just added the current buffers to this list.
        // The QRhi must still exist here.
        qDeleteAll(pendingDeletes);
        pendingDeletes.clear();
    }

    // Adopts the QRhi of the top-level window. If the window has none yet, or uses another API,
    // rhi keeps its old value; when that is null, painting fails and a grab creates its own QRhi.
    void ensureRhi()
    {
        Q_Q(RhiWidget);
        QWidgetRepaintManager *rm = QWidgetPrivate::get(q->window())->maybeRepaintManager();
        QRhi *current = rm ? rm->rhi() : nullptr;
        if (current && current->backend() != QBackingStoreRhiSupport::apiToRhiBackend(config.api())) {
            qWarning("RhiWidget: the top-level window renders with another graphics API");
            return;
        }
        if (current && rhi != current) {
            if (rhi) {
                // Order matters: the subclass frees its objects first, then the widget its own,
                // and only then may the private QRhi they were made with be destroyed.
                q->releaseResources();
                releaseAll();
                if (rhi == offscreenRenderer.rhi())
                    offscreenRenderer.reset();
            }
            std::weak_ptr<bool> token = alive;
            QPointer<RhiWidget> guard(q);
            current->addCleanupCallback([token, guard, this](QRhi *dying) {
                // The token is tested first because `this` is a raw pointer that may dangle once
                // the widget is gone. The last test ignores a QRhi that the widget has since left
                // for another.
                if (token.expired() || !guard || rhi != dying)
                    return;
                guard->releaseResources();
                releaseAll();
                rhi = nullptr;
            });
        }
        if (current)
            rhi = current;
    }

    // Creates whatever is missing, and sets *changed if it tried to; it does not clear the flag,
    // so the caller starts it at false. Runs inside a frame.
    bool ensureTarget(bool *changed)
    {
        Q_Q(RhiWidget);
        // Device pixels, rounded per side: a 101x51 widget at ratio 1.5 gets a 152x77 target.
        const QSize size = q->size() * q->devicePixelRatio();
        // Only a size change is detected here; setSampleCount() drops the buffers itself.
        if ((colorTexture && colorTexture->pixelSize() != size)
            || (msaaColorBuffer && msaaColorBuffer->pixelSize() != size)) {
            resetColorBuffers();
            resetRenderTarget();
        }
        if (samples <= 1 && !colorTexture) {
            *changed = true;
            colorTexture = rhi->newTexture(QRhiTexture::RGBA8, size, 1,
                                           QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource);
            if (!colorTexture->create()) {
                delete colorTexture;
                colorTexture = nullptr;
                return false;
            }
        }
        if (samples > 1 && !msaaColorBuffer) {
            *changed = true;
            msaaColorBuffer = rhi->newRenderBuffer(QRhiRenderBuffer::Color, size, samples, {}, QRhiTexture::RGBA8);
            resolveTexture = rhi->newTexture(QRhiTexture::RGBA8, size, 1,
                                             QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource);
            if (!msaaColorBuffer->create() || !resolveTexture->create()) {
                // Both go, even if only one failed: a surviving msaaColorBuffer would make the
                // next call skip this block.
                resetColorBuffers();
                return false;
            }
        }
        // Also reached after a colour reset, because the code that drops the colour buffers of a
        // live target drops rt too.
        if (!rt) {
            *changed = true;
            depthStencil = rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, size, samples);
            if (!depthStencil->create()) {
                resetRenderTarget();
                return false;
            }
            QRhiColorAttachment color;
            if (colorTexture) {
                color.setTexture(colorTexture);
            } else {
                color.setRenderBuffer(msaaColorBuffer);
                // Draws go to the multisampled buffer, and QRhi resolves it into the texture at
                // the end of the pass.
                color.setResolveTexture(resolveTexture);
            }
            QRhiTextureRenderTargetDescription desc(color);
            desc.setDepthStencilBuffer(depthStencil);
            rt = rhi->newTextureRenderTarget(desc);
            // The descriptor is derived from the target's attachments and has to be set before
            // create().
            rp = rt->newCompatibleRenderPassDescriptor();
            rt->setRenderPassDescriptor(rp);
            if (!rt->create()) {
                resetRenderTarget();
                return false;
            }
        }
        textureInvalid = false;
        return true;
    }

    // `drawn`, when given, is the colour target the frame was begun on.
    bool renderFrame(QRhiCommandBuffer *cb, QRhiTexture **drawn = nullptr)
    {
        Q_Q(RhiWidget);
        bool changed = false;
        if (!ensureTarget(&changed))
            return false;
        // Noted before the virtual calls, since the subclass may replace the target while drawing.
        if (drawn)
            *drawn = resolveTexture ? resolveTexture : colorTexture;
        if (changed)
            q->initialize(cb);
        q->render(cb);
        return true;
    }
};

RhiWidget::RhiWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(*(new RhiWidgetPrivate), parent, flags)
{
    Q_D(RhiWidget);
    if (QGuiApplicationPrivate::platformIntegration()->hasCapability(QPlatformIntegration::RhiBasedRendering))
        d->setRenderToTexture();
    else
        qWarning("RhiWidget: the platform does not support QRhi-based widget rendering");
}

// Does not call releaseResources(): from a base destructor the call would not reach the subclass
// override, so a subclass frees its own objects in its destructor. The private QRhi goes last,
// after the resources made with it.
RhiWidget::~RhiWidget()
{
    Q_D(RhiWidget);
    if (d->rhi)
        d->releaseAll();
    d->alive.reset();
    d->offscreenRenderer.reset();
}

RhiWidget::Api RhiWidget::api() const
{
    Q_D(const RhiWidget);
    return d->api;
}

// Only records the choice; a live QRhi is not replaced. If the window already renders with another
// API, ensureRhi() refuses its QRhi.
void RhiWidget::setApi(Api api)
{
    Q_D(RhiWidget);
    d->api = api;
    d->config.setApi(toConfigApi(api));
}

int RhiWidget::sampleCount() const
{
    Q_D(const RhiWidget);
    return d->samples;
}

// A new count drops the target; the next frame rebuilds it and calls initialize() again, so
// pipelines can be remade for the new count.
void RhiWidget::setSampleCount(int samples)
{
    Q_D(RhiWidget);
    if (d->samples == samples)
        return;
    d->samples = samples;
    if (d->rhi) {
        d->resetColorBuffers();
        d->resetRenderTarget();
    }
    update();
}

QRhi *RhiWidget::rhi() const
{
    Q_D(const RhiWidget);
    return d->rhi;
}

// Null before the first frame, and also whenever multisampling is on.
QRhiTexture *RhiWidget::colorTexture() const
{
    Q_D(const RhiWidget);
    return d->colorTexture;
}

QRhiRenderBuffer *RhiWidget::msaaColorBuffer() const
{
    Q_D(const RhiWidget);
    return d->msaaColorBuffer;
}

QRhiTexture *RhiWidget::resolveTexture() const
{
    Q_D(const RhiWidget);
    return d->resolveTexture;
}

QRhiRenderBuffer *RhiWidget::depthStencilBuffer() const
{
    Q_D(const RhiWidget);
    return d->depthStencil;
}

// The pointer changes when the target is rebuilt, so fetch it again in initialize() or render()
// instead of keeping it.
QRhiRenderTarget *RhiWidget::renderTarget() const
{
    Q_D(const RhiWidget);
    return d->rt;
}

void RhiWidget::initialize(QRhiCommandBuffer *) {}

void RhiWidget::render(QRhiCommandBuffer *) {}

void RhiWidget::releaseResources() {}

void RhiWidget::resizeEvent(QResizeEvent *e)
{
    Q_D(RhiWidget);
    // Set before the paint below, because paintEvent() reads it.
    d->noSize = e->size().isEmpty();
    // A frame skipped here (updates are off while a stack switches pages)
    // leaves the texture at the old size, which the compositor would show
    // stretched: none is shown until the next frame.
    if (!updatesEnabled())
        d->textureInvalid = true;
    if (!d->noSize)
        d->sendPaintEvent(rect());
}

// Returns without a signal when updates are off or the size is empty; otherwise it emits either
// frameSubmitted or renderFailed.
void RhiWidget::paintEvent(QPaintEvent *)
{
    Q_D(RhiWidget);
    if (!updatesEnabled() || d->noSize)
        return;
    d->ensureRhi();
    if (!d->rhi) {
        qWarning("RhiWidget: no QRhi to render with");
        emit renderFailed();
        return;
    }
    QRhiCommandBuffer *cb = nullptr;
    if (d->rhi->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess) {
        emit renderFailed();
        return;
    }
    const bool ok = d->renderFrame(cb);
    // A frame that was begun must be ended, even if the target could not be created.
    d->rhi->endOffscreenFrame();
    if (ok)
        emit frameSubmitted();
    else
        emit renderFailed();
}

bool RhiWidget::event(QEvent *e)
{
    Q_D(RhiWidget);
    if (e->type() == QEvent::WindowAboutToChangeInternal) {
        // Moving to another top-level may change the QRhi.
        d->textureInvalid = true;
        // The private grab QRhi does not depend on the window, so its resources can stay. rhi
        // itself is kept, and ensureRhi() compares it with the new window's.
        if (d->rhi && d->rhi != d->offscreenRenderer.rhi()) {
            releaseResources();
            d->releaseAll();
        }
    } else if (e->type() == QEvent::Show && isVisible()) {
        d->sendPaintEvent(rect());
    }
    return QWidget::event(e);
}

bool RhiWidget::isGrabbing() const
{
    Q_D(const RhiWidget);
    return d->grabbing;
}

QImage RhiWidget::grabFramebuffer()
{
    Q_D(RhiWidget);
    return d->grabFramebuffer();
}

QImage RhiWidgetPrivate::grabFramebuffer()
{
    Q_Q(RhiWidget);
    if (noSize)
        return {};
    ensureRhi();
    if (!rhi) {
        offscreenRenderer.setConfig(config);
        offscreenRenderer.create();
        rhi = offscreenRenderer.rhi();
        if (!rhi) {
            qWarning("RhiWidget: cannot create a QRhi to grab the widget");
            return {};
        }
    }
    // A frame may drop its own target (new samples, a resize): the target is
    // then gone and is not read; the next frame draws into the new one.
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
        QRhiCommandBuffer *cb = nullptr;
        if (rhi->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess)
            return {};
        // Declared outside the recording block because the readback writes to it later, during
        // endOffscreenFrame().
        QRhiReadbackResult result;
        bool done = false;
        bool kept = false;
        QRhiTexture *drawn = nullptr;
        grabbing = true;
        const bool rendered = renderFrame(cb, &drawn);
        grabbing = false;
        QSize expected;
        // Pointers are compared before drawn is dereferenced. If render() raised the samples from
        // 1 to 4, both members are now null, the test fails and the loop tries again.
        if (rendered && drawn && drawn == (resolveTexture ? resolveTexture : colorTexture)
            && drawn->pixelSize() == q->size() * q->devicePixelRatio()) {
            kept = true;
            expected = drawn->pixelSize();
            QRhiResourceUpdateBatch *u = rhi->nextResourceUpdateBatch();
            result.completed = [&done] { done = true; };
            u->readBackTexture({drawn}, &result);
            cb->resourceUpdate(u);
        }
        // Ending an offscreen frame waits for the GPU, so the readback callback has already run
        // when this returns.
        rhi->endOffscreenFrame();
        if (!rendered)
            return {};
        if (!kept)
            continue;
        // Four bytes per RGBA8 pixel: 300x150 needs 180000. Widening before multiplying avoids int
        // overflow.
        const qint64 bytes = qint64(expected.width()) * qint64(expected.height()) * 4;
        if (!done || result.pixelSize != expected || qint64(result.data.size()) < bytes)
            return {};
        const QImage wrapped(reinterpret_cast<const uchar *>(result.data.constData()), expected.width(),
                             expected.height(), QImage::Format_RGBA8888_Premultiplied);
        // Either branch makes a deep copy, needed because wrapped only points into result, which
        // dies with this iteration. Where the framebuffer's Y axis points up, as in OpenGL, rows
        // arrive bottom first and are flipped.
        QImage out = rhi->isYUpInFramebuffer() ? wrapped.mirrored() : wrapped.copy();
        // Gives the image the widget's logical size: 300x150 pixels at ratio 1.5 count as 200x100.
        out.setDevicePixelRatio(q->devicePixelRatio());
        return out;
    }
    return {};
}

} // namespace VRO::platform
