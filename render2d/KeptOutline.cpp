#include "render2d/KeptOutline.h"

#include "platform/rhi/Rhi.h"
#include "render2d/CanvasPipelines.h"

namespace VRO {

bool KeptOutline::ensure(QRhi *rhi, const CanvasPipelines &pipelines, const QSize &size)
{
    if (!rhi || size.isEmpty() || !pipelines.nearestSampler)
        return false;
    if (m_texture && m_size == size) {
        if (m_bindingsGeneration != pipelines.uniformGeneration) {
            delete m_bindings;
            m_bindings = pipelines.newTextureSrb(m_texture, pipelines.nearestSampler);
            m_bindingsGeneration = pipelines.uniformGeneration;
            m_valid = false;
        }
        return m_bindings != nullptr;
    }
    if (m_failed && m_size == size)
        return false;
    release();
    m_size = size;
    m_texture = rhi->newTexture(QRhiTexture::RGBA8, size, 1, QRhiTexture::RenderTarget);
    if (m_texture->create()) {
        m_target = rhi->newTextureRenderTarget(QRhiTextureRenderTargetDescription(QRhiColorAttachment(m_texture)),
                                               QRhiTextureRenderTarget::PreserveColorContents);
        m_pass = m_target->newCompatibleRenderPassDescriptor();
        m_target->setRenderPassDescriptor(m_pass);
        if (m_target->create()) {
            m_bindings = pipelines.newTextureSrb(m_texture, pipelines.nearestSampler);
            m_bindingsGeneration = pipelines.uniformGeneration;
        }
    }
    if (!m_bindings) {
        release();
        m_size = size;
        m_failed = true;
        return false;
    }
    return true;
}

void KeptOutline::release()
{
    delete m_bindings;
    delete m_target;
    delete m_pass;
    delete m_texture;
    m_bindings = nullptr;
    m_target = nullptr;
    m_pass = nullptr;
    m_texture = nullptr;
    m_size = QSize();
    m_failed = false;
    m_valid = false;
    m_pixels = QRect();
}

void KeptOutline::noteDrawn(const Key &key, const QRect &pixels)
{
    m_key = key;
    m_pixels = pixels;
    m_valid = true;
}

QColor KeptOutline::clearFor(const QColor &outline)
{
    QColor clear = outline.toRgb();
    clear.setAlpha(0);
    return clear;
}

} // namespace VRO
