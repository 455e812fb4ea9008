#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QRect>
#include <QSize>

class QRhi;
class QRhiRenderPassDescriptor;
class QRhiShaderResourceBindings;
class QRhiTexture;
class QRhiTextureRenderTarget;

namespace VRO {

class CanvasPipelines;

// The selection's outline as last drawn, resolved into an image of its own:
// a frame whose chrome changes but not the outline lays this image over the
// records instead of drawing the outline again, which for a large selection
// is millions of triangles. The image holds the outline's colour in every
// texel and its coverage in alpha, so laid over with the texture pipeline it
// gives what drawing the outline over the same pixels gives.
class KeptOutline
{
public:
    // What an outline image was drawn for: the view, the target's size, the
    // half width in pixels, the colour and the outline's build.
    struct Key
    {
        QMatrix4x4 viewProjection;
        QSize size;
        float halfWidthPx = 0.0f;
        QColor color;
        quint64 build = 0;
        bool operator==(const Key &other) const
        {
            return viewProjection == other.viewProjection && size == other.size
                && halfWidthPx == other.halfWidthPx && color == other.color && build == other.build;
        }
    };

    KeptOutline() = default;
    ~KeptOutline() { release(); }
    KeptOutline(const KeptOutline &) = delete;
    KeptOutline &operator=(const KeptOutline &) = delete;

    // Makes the image and its resolve target for `size` on `rhi`, sampled
    // through `pipelines`; false when it cannot (the outline is then drawn
    // directly every frame).
    bool ensure(QRhi *rhi, const CanvasPipelines &pipelines, const QSize &size);
    void release();
    // Whether the image holds the outline drawn for `key`.
    bool holds(const Key &key) const { return m_valid && m_key == key; }
    // The image now holds the outline drawn for `key` over `pixels`.
    void noteDrawn(const Key &key, const QRect &pixels);
    void invalidate() { m_valid = false; }
    // The clear an outline is drawn over: its colour, with no coverage.
    static QColor clearFor(const QColor &outline);
    // The pixels (origin bottom left) the held outline covers.
    QRect pixels() const { return m_pixels; }
    QRhiTextureRenderTarget *resolveTarget() const { return m_target; }
    QRhiShaderResourceBindings *bindings() const { return m_bindings; }

private:
    QRhiTexture *m_texture = nullptr;
    QRhiTextureRenderTarget *m_target = nullptr;
    QRhiRenderPassDescriptor *m_pass = nullptr;
    QRhiShaderResourceBindings *m_bindings = nullptr;
    QSize m_size;
    qint64 m_bindingsGeneration = -1;
    bool m_failed = false;
    bool m_valid = false;
    Key m_key;
    QRect m_pixels;
};

} // namespace VRO
