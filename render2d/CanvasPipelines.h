#pragma once

#include <QtGlobal>

class QRhi;
class QRhiBuffer;
class QRhiGraphicsPipeline;
class QRhiRenderPassDescriptor;
class QRhiSampler;
class QRhiShaderResourceBindings;
class QRhiTexture;

namespace VRO {

// Every GPU object the 2D canvas shares between draws: pipelines, one dynamic
// uniform buffer of 96-byte blocks addressed by dynamic offsets, the depth
// table texture of the batched shaders, samplers and bindings.
class CanvasPipelines
{
public:
    // std140 uniform block shared by every canvas shader.
    struct Ubuf
    {
        float mvp[16];
        float color[4];
        float viewportPx[2];
        float halfWidthPx;
        float zoom;
    };
    static_assert(sizeof(Ubuf) == 96, "Ubuf is a 96-byte std140 block");
    static constexpr int kUbufSize = 96;
    static constexpr int kDepthTableWidth = 4096;

    CanvasPipelines() = default;
    ~CanvasPipelines();
    CanvasPipelines(const CanvasPipelines &) = delete;
    CanvasPipelines &operator=(const CanvasPipelines &) = delete;

    bool build(QRhi *rhi, QRhiRenderPassDescriptor *rp, int sampleCount);
    void reset();
    bool ensureUniformCapacity(int blocks);
    bool ensureDepthTableRows(int rows);
    // The tile batches' style table (RGBA32F, StyleTable::kWidth texels a
    // row); a new texture takes a new generation.
    bool ensureStyleTableRows(int rows);
    QRhiShaderResourceBindings *newTextureSrb(QRhiTexture *texture) const;
    QRhiShaderResourceBindings *newTextureSrb(QRhiTexture *texture, QRhiSampler *sampler) const;
    bool applySharedBindings();

    // The rows a table texture of at least `rows` rows is made with.
    static quint32 tableRowsFor(int rows);
    // 96 rounded up to the uniform-buffer alignment.
    static quint32 strideForAlignment(int alignment);

    QRhi *rhi = nullptr;
    bool ready = false;
    quint32 uniformStride = 0;
    qint32 uniformCapacity = 0;
    QRhiBuffer *uniformBuffer = nullptr;
    QRhiShaderResourceBindings *sharedBindings = nullptr;
    QRhiShaderResourceBindings *depthBindings = nullptr;
    qint64 uniformGeneration = 0;
    QRhiTexture *depthTableTexture = nullptr;
    QRhiSampler *depthSampler = nullptr;
    qint32 depthTableRows = 0;
    QRhiTexture *styleTableTexture = nullptr;
    qint32 styleTableRows = 0;
    quint64 styleTableGeneration = 0;
    QRhiGraphicsPipeline *fillStencil = nullptr;
    QRhiGraphicsPipeline *cover = nullptr;
    QRhiGraphicsPipeline *stroke = nullptr;
    QRhiGraphicsPipeline *fillOpaque = nullptr;
    QRhiGraphicsPipeline *strokeOpaque = nullptr;
    QRhiGraphicsPipeline *fillBlended = nullptr;
    QRhiGraphicsPipeline *strokeBlended = nullptr;
    // strokeBlended's ribbons, an instance an edge over a shared quad.
    QRhiGraphicsPipeline *strokeInstanced = nullptr;
    QRhiGraphicsPipeline *fillDepthPrepass = nullptr;
    QRhiGraphicsPipeline *texQuad = nullptr;
    // A screen quad of a texture, copied as it is (texquad shaders).
    QRhiGraphicsPipeline *composite = nullptr;
    QRhiSampler *nearestSampler = nullptr;
    // A composite that also sets depth to far and stencil to zero: clears
    // only where the scissor lets it.
    QRhiGraphicsPipeline *compositeReset = nullptr;
    QRhiSampler *textureSampler = nullptr;
    QRhiTexture *placeholderTexture = nullptr;
    QRhiShaderResourceBindings *texQuadBindings = nullptr;
};

} // namespace VRO
