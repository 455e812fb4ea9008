#pragma once

#include <QtGlobal>

class QColor;
class QRhi;
class QRhiBuffer;
class QRhiCommandBuffer;
class QRhiRenderTarget;
class QRhiResourceUpdateBatch;
class QRhiShaderResourceBindings;
class QRhiTextureRenderTarget;

namespace VRO {

class CanvasPipelines;

// The window's first frames on a new device, where redraws are spread: each
// draws every pipeline once, unseen, on the targets the drawing's first frame
// draws on, a share of them a frame (the driver compiles a pipeline's shaders
// for each state it is first drawn with), and shows the background.
// kShareNs is a frame's aim.
class PipelineWarmup
{
public:
    static constexpr qint64 kShareNs = 12000000;

    // The kept image a warm-up draws on and samples: `target` null where the
    // frame draws on none, `resolveTarget` where it resolves its samples,
    // `picture` its picture and `clearPicture` its texel of clear colour.
    struct KeptTargets
    {
        QRhiTextureRenderTarget *target = nullptr;
        QRhiTextureRenderTarget *resolveTarget = nullptr;
        QRhiShaderResourceBindings *picture = nullptr;
        QRhiShaderResourceBindings *clearPicture = nullptr;
    };

    PipelineWarmup() = default;
    PipelineWarmup(const PipelineWarmup &) = delete;
    PipelineWarmup &operator=(const PipelineWarmup &) = delete;

    // Whether `rhi` still wants its pipelines warmed.
    bool pendingFor(const QRhi *rhi) const { return m_doneFor != rhi; }
    // A frame that is no warm-up frame starts here.
    void beginFrame() { m_thisFrame = false; }
    // One warm-up frame on `rhi` through `cb`: a share of the draws of
    // `pipelines` on `kept` and `window`, each pass cleared to `clear`, the
    // first taking `batch`'s uploads; the frame ends on `window`, showing
    // the background. False, with `batch` released and the device given up
    // on, when the warm-up's buffer cannot be made.
    bool drawShare(QRhi *rhi, QRhiCommandBuffer *cb, const CanvasPipelines &pipelines, QRhiRenderTarget *window,
                   const KeptTargets &kept, const QColor &clear, QRhiResourceUpdateBatch *batch);
    void release();

    // Whether the last frame was a warm-up frame.
    bool thisFrame() const { return m_thisFrame; }
    // Draws made, and frames they took; for tests.
    qint32 draws() const { return m_draws; }
    qint32 frames() const { return m_frames; }
    bool holdsBuffer() const { return m_vertices != nullptr; }

private:
    QRhi *m_doneFor = nullptr;
    qint32 m_next = 0;
    bool m_thisFrame = false;
    QRhiBuffer *m_vertices = nullptr;
    qint32 m_draws = 0;
    qint32 m_frames = 0;
};

} // namespace VRO
