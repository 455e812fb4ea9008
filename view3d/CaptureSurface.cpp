#include "view3d/CaptureSurface.h"

#include "platform/rhi/Rhi.h"
#include "platform/turns/FreeElsewhere.h"

#include <QDebug>
#include <QImage>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQuick/private/qquickrendercontrol_p.h>
#include <QtQuick/private/qquickwindow_p.h>

#if QT_CONFIG(vulkan)
#include <QtGui/private/qvulkandefaultinstance_p.h>
#endif

#include <cmath>
#include <cstring>

namespace VRO {

CaptureSurface::CaptureSurface()
    : m_control(std::make_unique<QQuickRenderControl>())
    , m_readback(std::make_unique<QRhiReadbackResult>())
{
}

CaptureSurface::~CaptureSurface()
{
    // The target goes before the device it was made on.
    releaseTarget();
}

bool CaptureSurface::begin(QQuickWindow *window)
{
    // Nothing of the scene graph outlives a capture.
    window->setPersistentSceneGraph(false);
    window->setPersistentGraphics(false);
#if QT_CONFIG(vulkan)
    // A window drawn through a render control is given no instance of its own.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Vulkan && !window->vulkanInstance())
        window->setVulkanInstance(QVulkanDefaultInstance::instance());
#endif
    if (!m_control->initialize()) {
        qWarning().noquote() << "[Viewport3D] grabHeadless: no graphics device for the capture";
        return false;
    }
    m_rhi = static_cast<QRhi *>(
        window->rendererInterface()->getResource(window, QSGRendererInterface::RhiResource));
    if (!m_rhi) {
        qWarning().noquote() << "[Viewport3D] grabHeadless: the capture's scene graph has no device";
        end(window);
        return false;
    }
    return true;
}

bool CaptureSurface::ensureTarget(QQuickWindow *window, const QSize &pixels, double devicePixelRatio)
{
    if (m_texture && m_texture->pixelSize() == pixels)
        return true;
    if (m_texture) {
        window->setRenderTarget(QQuickRenderTarget());
        releaseTarget();
        // The device frees what was let go of only at a frame's end: the
        // last band's target would otherwise come beside the first's.
        m_rhi->finish();
    }
    m_texture.reset(m_rhi->newTexture(QRhiTexture::RGBA8, pixels, 1,
                                      QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource));
    m_depth.reset(m_rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, pixels, 1));
    if (!m_texture->create() || !m_depth->create()) {
        releaseTarget();
        return false;
    }
    m_target.reset(m_rhi->newTextureRenderTarget({QRhiColorAttachment(m_texture.get()), m_depth.get()}));
    m_pass.reset(m_target->newCompatibleRenderPassDescriptor());
    m_target->setRenderPassDescriptor(m_pass.get());
    if (!m_target->create()) {
        releaseTarget();
        return false;
    }
    QQuickRenderTarget target = QQuickRenderTarget::fromRhiRenderTarget(m_target.get());
    target.setDevicePixelRatio(devicePixelRatio);
    // Drawn upside down where the framebuffer's rows run bottom up, so that
    // the read-back comes top row first and is copied as it is.
    target.setMirrorVertically(m_rhi->isYUpInFramebuffer());
    window->setRenderTarget(target);
    return true;
}

void CaptureSurface::releaseTarget()
{
    m_target.reset();
    m_pass.reset();
    m_depth.reset();
    m_texture.reset();
}

bool CaptureSurface::readBack()
{
    QRhiCommandBuffer *commands = nullptr;
    if (m_rhi->beginOffscreenFrame(&commands) != QRhi::FrameOpSuccess)
        return false;
    QRhiResourceUpdateBatch *batch = m_rhi->nextResourceUpdateBatch();
    batch->readBackTexture(QRhiReadbackDescription(m_texture.get()), m_readback.get());
    commands->resourceUpdate(batch);
    // An offscreen frame is finished, its read-back done, on return.
    return m_rhi->endOffscreenFrame() == QRhi::FrameOpSuccess;
}

bool CaptureSurface::renderBand(QQuickWindow *window, QImage &image, int top, int rows)
{
    if (!m_rhi)
        return false;
    const QSize band(image.width(), rows);
    const double ratio = window->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(band.width() * ratio)), int(std::ceil(band.height() * ratio)));
    if (!ensureTarget(window, pixels, ratio))
        return false;
    m_control->polishItems();
    m_control->beginFrame();
    m_control->sync();
    m_control->render();
    m_control->endFrame();
    if (!readBack())
        return false;
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    if (m_readback->pixelSize != pixels || m_readback->data.size() < rowBytes * pixels.height())
        return false;
    const auto *bits = reinterpret_cast<const uchar *>(m_readback->data.constData());
    if (pixels == band) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(image.scanLine(top + y), bits + y * rowBytes, size_t(rowBytes));
        return true;
    }
    // A screen of more device pixels than logical ones: the band at the
    // capture's size.
    const QImage scaled = QImage(bits, pixels.width(), pixels.height(), rowBytes, image.format())
                              .scaled(band, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < rows; ++y)
        std::memcpy(image.scanLine(top + y), scaled.constScanLine(y), size_t(scaled.bytesPerLine()));
    return true;
}

void CaptureSurface::end(QQuickWindow *window)
{
    window->setRenderTarget(QQuickRenderTarget());
    releaseTarget();
    m_readback->data = QByteArray();
    m_control->invalidate();
    // The control would keep its device, and with it what the scene graph
    // let go of (freed only at the device's next frame), until it goes.
    QQuickRenderControlPrivate::get(m_control.get())->resetRhi();
    QQuickWindowPrivate::get(window)->rhi = nullptr;
    m_rhi = nullptr;
    // The driver's threads free into heaps this thread never reuses; what
    // the device held would otherwise stay resident.
    returnFreedMemory();
}

} // namespace VRO
