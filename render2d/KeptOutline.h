#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QRect>
#include <QSize>

#include <algorithm>

class QRhi;
class QRhiRenderBuffer;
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
// gives what drawing the outline over the same pixels gives. A large outline
// is made a share of its parts a frame, multisampled in a target of its own
// that is let go once the image is made.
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

    // Making the image: `begin` starts (or, for the same key, goes on with)
    // drawing the outline for `key` over `pixels`, with `samples` a pixel
    // and the records' `depthStencil` beside them (for the passes' sake: the
    // outline neither tests nor writes it); false when its target cannot be
    // made. Then `drawTarget` takes the next parts, cleared to `clear` before
    // the first, `nextPart` and `advance` count them, and `finish` resolves
    // them into the image (a pass of its own onto resolveTarget, from
    // drawTarget) and lets the target go.
    bool begin(const Key &key, const QRect &pixels, int samples, QRhiRenderBuffer *depthStencil);
    QRhiTextureRenderTarget *drawTarget() const { return m_nextPart == 0 ? m_clearTarget : m_keepTarget; }
    size_t nextPart() const { return m_nextPart; }
    void advance(size_t parts) { m_nextPart += parts; }
    QRect makingPixels() const { return m_makingPixels; }
    void finish();

    // The clear an outline is drawn over: its colour, with no coverage.
    static QColor clearFor(const QColor &outline);
    // The pixels (origin bottom left) the held outline covers.
    QRect pixels() const { return m_pixels; }
    QRhiTextureRenderTarget *resolveTarget() const { return m_target; }
    QRhiShaderResourceBindings *bindings() const { return m_bindings; }
    // Whether a target to draw parts into is held now.
    bool holdsDrawTarget() const { return m_samples != nullptr; }

    // The outline's meshes were made whole or let go: an image drawn from
    // them before no longer holds it. outlineBuild counts these, for a Key.
    void noteOutlineChanged() { ++m_outlineBuild; }
    quint64 outlineBuild() const { return m_outlineBuild; }
    // Where the outline's `count` parts are made a share a frame (`spread`),
    // the end of the next share from nextPart: as many parts as fit
    // shareTriangles, by their `trianglesOf`, and at least one; otherwise
    // all of them.
    template<typename TrianglesOf>
    size_t shareEnd(size_t count, bool spread, TrianglesOf &&trianglesOf) const
    {
        const size_t from = std::min(m_nextPart, count);
        size_t to = from;
        qint64 triangles = 0;
        while (to < count && (to == from || !spread || triangles + trianglesOf(to) <= m_shareTriangles))
            triangles += trianglesOf(to++);
        return to;
    }
    // Triangles of the outline a frame draws into the image where the view
    // spreads its work (at least one part).
    qint64 shareTriangles() const { return m_shareTriangles; }
    void setShareTriangles(qint64 triangles) { m_shareTriangles = triangles; }

private:
    void releaseDrawTarget();

    QRhi *m_rhi = nullptr;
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
    // The outline being made.
    QRhiRenderBuffer *m_samples = nullptr;
    QRhiTextureRenderTarget *m_clearTarget = nullptr;
    QRhiTextureRenderTarget *m_keepTarget = nullptr;
    QRhiRenderPassDescriptor *m_clearPass = nullptr;
    QRhiRenderPassDescriptor *m_keepPass = nullptr;
    bool m_making = false;
    Key m_makingKey;
    QRect m_makingPixels;
    size_t m_nextPart = 0;
    quint64 m_outlineBuild = 0;
    qint64 m_shareTriangles = 250000;
};

} // namespace VRO
