#include "render2d/CanvasPipelines.h"

#include "platform/rhi/Rhi.h"

#include <QFile>

#include <algorithm>

namespace VRO {

namespace {

using P = QRhiGraphicsPipeline;

QShader loadShader(const QString &name)
{
    QFile file(QStringLiteral(":/vro_shaders/") + name + QStringLiteral(".qsb"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("CanvasPipelines: failed to open shader resource '%s' — is qt6_add_shaders wired into the executable?",
                 name.toUtf8().constData());
        return QShader();
    }
    return QShader::fromSerialized(file.readAll());
}

enum class Colour { None, Opaque, Premultiplied };

struct StencilSetup
{
    bool enabled = false;
    P::StencilOp passOp = P::Keep;
    P::StencilOp depthFailOp = P::Keep;
    P::CompareOp compareOp = P::Always;
};

struct PipelineSetup
{
    const QShader *vert;
    const QShader *frag;
    const QRhiVertexInputLayout *layout;
    P::Topology topology;
    Colour colour;
    bool depthTest;
    bool depthWrite;
    P::CompareOp depthOp;
    StencilSetup stencil;
    QRhiShaderResourceBindings *bindings;
};

QRhiGraphicsPipeline *makePipeline(QRhi *rhi, QRhiRenderPassDescriptor *rp, int samples, const PipelineSetup &s)
{
    QRhiGraphicsPipeline *ps = rhi->newGraphicsPipeline();
    ps->setShaderStages({{QRhiShaderStage::Vertex, *s.vert}, {QRhiShaderStage::Fragment, *s.frag}});
    ps->setVertexInputLayout(*s.layout);
    ps->setShaderResourceBindings(s.bindings);
    ps->setRenderPassDescriptor(rp);
    ps->setSampleCount(samples);
    ps->setTopology(s.topology);
    ps->setCullMode(P::None);
    // Every pipeline honours a scissor so a frame can redraw one region of a
    // kept image; passes that draw whole set it to the full target.
    ps->setFlags(QRhiGraphicsPipeline::UsesScissor);
    P::TargetBlend blend;
    switch (s.colour) {
    case Colour::None:
        blend.colorWrite = {};
        blend.enable = false;
        break;
    case Colour::Opaque:
        blend.enable = false;
        break;
    case Colour::Premultiplied:
        blend.enable = true;
        blend.srcColor = P::One;
        blend.dstColor = P::OneMinusSrcAlpha;
        blend.srcAlpha = P::One;
        blend.dstAlpha = P::OneMinusSrcAlpha;
        blend.opColor = P::Add;
        blend.opAlpha = P::Add;
        break;
    }
    ps->setTargetBlends({blend});
    ps->setDepthTest(s.depthTest);
    ps->setDepthWrite(s.depthWrite);
    ps->setDepthOp(s.depthOp);
    if (s.stencil.enabled) {
        P::StencilOpState st;
        st.failOp = P::Keep;
        st.depthFailOp = s.stencil.depthFailOp;
        st.passOp = s.stencil.passOp;
        st.compareOp = s.stencil.compareOp;
        ps->setStencilTest(true);
        ps->setStencilFront(st);
        ps->setStencilBack(st);
        ps->setStencilReadMask(0xFF);
        ps->setStencilWriteMask(0xFF);
    }
    if (!ps->create()) {
        delete ps;
        return nullptr;
    }
    return ps;
}

template <typename T>
void deleteAndNull(T *&p)
{
    delete p;
    p = nullptr;
}

} // namespace

CanvasPipelines::~CanvasPipelines()
{
    reset();
}

quint32 CanvasPipelines::strideForAlignment(int alignment)
{
    const quint32 a = alignment > 0 ? quint32(alignment) : 1u;
    return (quint32(kUbufSize) + a - 1) / a * a;
}

bool CanvasPipelines::build(QRhi *r, QRhiRenderPassDescriptor *rp, int sampleCount)
{
    reset();
    rhi = r;
    if (!rhi || !rp) {
        reset();
        return false;
    }
    const int samples = std::max(1, sampleCount);

    uniformStride = strideForAlignment(rhi->ubufAlignment());
    uniformCapacity = 1;
    uniformBuffer = rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, uniformStride);
    if (!uniformBuffer->create()) {
        reset();
        return false;
    }
    ++uniformGeneration;

    if (!rhi->isTextureFormatSupported(QRhiTexture::R32F))
        qWarning("CanvasPipelines: R32F textures unsupported — the 2D canvas depth table cannot be created");

    depthSampler = rhi->newSampler(QRhiSampler::Nearest, QRhiSampler::Nearest, QRhiSampler::None,
                                   QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge);
    if (!depthSampler->create()) {
        reset();
        return false;
    }
    depthTableRows = 1;
    depthTableTexture = rhi->newTexture(QRhiTexture::R32F, QSize(kDepthTableWidth, 1), 1, {});
    if (!depthTableTexture->create()) {
        reset();
        return false;
    }
    sharedBindings = rhi->newShaderResourceBindings();
    depthBindings = rhi->newShaderResourceBindings();
    if (!applySharedBindings()) {
        reset();
        return false;
    }

    static const char *const names[] = {"fill_stencil.vert", "fill_stencil.frag", "cover.vert", "cover.frag",
                                        "stroke.vert", "stroke.frag", "stroke_batched.vert", "stroke_batched.frag",
                                        "fill_batched.vert", "fill_batched.frag"};
    QShader shaders[10];
    for (int i = 0; i < 10; ++i) {
        shaders[i] = loadShader(QString::fromLatin1(names[i]));
        if (!shaders[i].isValid()) {
            reset();
            return false;
        }
    }

    QRhiVertexInputLayout positionLayout;
    positionLayout.setBindings({{8}});
    positionLayout.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0}});

    QRhiVertexInputLayout strokeLayout;
    strokeLayout.setBindings({{28}});
    strokeLayout.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0},
                                {0, 1, QRhiVertexInputAttribute::Float2, 8},
                                {0, 2, QRhiVertexInputAttribute::Float, 16},
                                {0, 3, QRhiVertexInputAttribute::Float, 20},
                                {0, 4, QRhiVertexInputAttribute::Float, 24}});

    QRhiVertexInputLayout batchedFillLayout;
    batchedFillLayout.setBindings({{28}});
    batchedFillLayout.setAttributes({{0, 0, QRhiVertexInputAttribute::Float3, 0},
                                     {0, 1, QRhiVertexInputAttribute::Float4, 12}});

    QRhiVertexInputLayout batchedStrokeLayout;
    batchedStrokeLayout.setBindings({{52}});
    batchedStrokeLayout.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0},
                                       {0, 1, QRhiVertexInputAttribute::Float2, 8},
                                       {0, 2, QRhiVertexInputAttribute::Float, 16},
                                       {0, 3, QRhiVertexInputAttribute::Float, 20},
                                       {0, 4, QRhiVertexInputAttribute::Float, 24},
                                       {0, 5, QRhiVertexInputAttribute::Float4, 28},
                                       {0, 6, QRhiVertexInputAttribute::Float, 44},
                                       {0, 7, QRhiVertexInputAttribute::Float, 48}});

    const QShader &fsV = shaders[0], &fsF = shaders[1], &cvV = shaders[2], &cvF = shaders[3];
    const QShader &stV = shaders[4], &stF = shaders[5], &sbV = shaders[6], &sbF = shaders[7];
    const QShader &fbV = shaders[8], &fbF = shaders[9];

    const StencilSetup noStencil;
    const PipelineSetup setups[] = {
        {&fsV, &fsF, &positionLayout, P::Triangles, Colour::None, false, false, P::Less,
         {true, P::Invert, P::Keep, P::Always}, sharedBindings},
        {&cvV, &cvF, &positionLayout, P::TriangleStrip, Colour::Premultiplied, false, false, P::Less,
         {true, P::StencilZero, P::Keep, P::NotEqual}, sharedBindings},
        {&stV, &stF, &strokeLayout, P::Triangles, Colour::Premultiplied, false, false, P::Less, noStencil, sharedBindings},
        {&fbV, &fbF, &batchedFillLayout, P::Triangles, Colour::Opaque, true, true, P::Less, noStencil, depthBindings},
        {&sbV, &sbF, &batchedStrokeLayout, P::Triangles, Colour::Opaque, true, true, P::Less, noStencil, depthBindings},
        {&fbV, &fbF, &batchedFillLayout, P::Triangles, Colour::Premultiplied, true, false, P::LessOrEqual, noStencil,
         depthBindings},
        {&sbV, &sbF, &batchedStrokeLayout, P::Triangles, Colour::Premultiplied, true, false, P::LessOrEqual, noStencil,
         depthBindings},
        {&fbV, &fbF, &batchedFillLayout, P::Triangles, Colour::None, true, true, P::Less, noStencil, depthBindings},
    };
    QRhiGraphicsPipeline **targets[] = {&fillStencil, &cover, &stroke, &fillOpaque, &strokeOpaque,
                                        &fillBlended, &strokeBlended, &fillDepthPrepass};
    for (int i = 0; i < 8; ++i) {
        *targets[i] = makePipeline(rhi, rp, samples, setups[i]);
        if (!*targets[i]) {
            reset();
            return false;
        }
    }

    const QShader tqV = loadShader(QStringLiteral("texquad.vert"));
    const QShader tqF = loadShader(QStringLiteral("texquad.frag"));
    if (!tqV.isValid() || !tqF.isValid()) {
        reset();
        return false;
    }
    textureSampler = rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::Linear,
                                     QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge);
    placeholderTexture = rhi->newTexture(QRhiTexture::RGBA8, QSize(1, 1), 1, {});
    if (!textureSampler->create() || !placeholderTexture->create()) {
        reset();
        return false;
    }
    texQuadBindings = newTextureSrb(placeholderTexture);
    if (!texQuadBindings) {
        reset();
        return false;
    }
    QRhiVertexInputLayout quadLayout;
    quadLayout.setBindings({{16}});
    quadLayout.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0},
                              {0, 1, QRhiVertexInputAttribute::Float2, 8}});
    texQuad = makePipeline(rhi, rp, samples,
                           {&tqV, &tqF, &quadLayout, P::TriangleStrip, Colour::Premultiplied, true, false,
                            P::LessOrEqual, {true, P::StencilZero, P::StencilZero, P::NotEqual}, texQuadBindings});
    if (!texQuad) {
        reset();
        return false;
    }
    // Copies a kept image texel for texel: nearest sampling, no blending, no
    // depth or stencil, so the copy equals what was drawn into it.
    nearestSampler = rhi->newSampler(QRhiSampler::Nearest, QRhiSampler::Nearest, QRhiSampler::None,
                                     QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge);
    if (!nearestSampler->create()) {
        reset();
        return false;
    }
    composite = makePipeline(rhi, rp, samples,
                             {&tqV, &tqF, &quadLayout, P::TriangleStrip, Colour::Opaque, false, false, P::Always,
                              noStencil, texQuadBindings});
    if (!composite) {
        reset();
        return false;
    }
    compositeReset = makePipeline(rhi, rp, samples,
                                  {&tqV, &tqF, &quadLayout, P::TriangleStrip, Colour::Opaque, true, true, P::Always,
                                   {true, P::StencilZero, P::StencilZero, P::Always}, texQuadBindings});
    ready = true;
    return true;
}

void CanvasPipelines::reset()
{
    deleteAndNull(fillStencil);
    deleteAndNull(cover);
    deleteAndNull(stroke);
    deleteAndNull(fillOpaque);
    deleteAndNull(strokeOpaque);
    deleteAndNull(fillBlended);
    deleteAndNull(strokeBlended);
    deleteAndNull(fillDepthPrepass);
    deleteAndNull(texQuad);
    deleteAndNull(composite);
    deleteAndNull(compositeReset);
    deleteAndNull(nearestSampler);
    deleteAndNull(texQuadBindings);
    deleteAndNull(placeholderTexture);
    deleteAndNull(textureSampler);
    deleteAndNull(sharedBindings);
    deleteAndNull(depthBindings);
    deleteAndNull(uniformBuffer);
    deleteAndNull(depthTableTexture);
    deleteAndNull(depthSampler);
    depthTableRows = 0;
    uniformGeneration = 0;
    uniformStride = 0;
    uniformCapacity = 0;
    rhi = nullptr;
    ready = false;
}

bool CanvasPipelines::ensureUniformCapacity(int blocks)
{
    if (!rhi || !sharedBindings || uniformStride == 0)
        return false;
    const int n = blocks <= 0 ? 1 : blocks;
    if (uniformBuffer && uniformCapacity >= n)
        return true;
    const int grown = std::max(uniformCapacity + uniformCapacity / 2 + 1, n);
    deleteAndNull(uniformBuffer);
    uniformBuffer = rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, quint32(grown) * uniformStride);
    if (!uniformBuffer->create()) {
        deleteAndNull(uniformBuffer);
        uniformCapacity = 0;
        return false;
    }
    ++uniformGeneration;
    uniformCapacity = grown;
    return applySharedBindings();
}

bool CanvasPipelines::ensureDepthTableRows(int rows)
{
    if (!rhi || !sharedBindings)
        return false;
    const int n = rows <= 0 ? 1 : rows;
    if (depthTableTexture && depthTableRows >= n)
        return true;
    const int grown = std::max(depthTableRows + depthTableRows / 2 + 1, n);
    QRhiTexture *tex = rhi->newTexture(QRhiTexture::R32F, QSize(kDepthTableWidth, grown), 1, {});
    if (!tex->create()) {
        delete tex;
        return false;
    }
    // Frames in flight may still sample the old table.
    if (depthTableTexture)
        depthTableTexture->deleteLater();
    depthTableTexture = tex;
    depthTableRows = grown;
    return applySharedBindings();
}

bool CanvasPipelines::applySharedBindings()
{
    if (!sharedBindings || !depthBindings || !uniformBuffer || !depthTableTexture || !depthSampler)
        return false;
    const auto stages = QRhiShaderResourceBinding::VertexStage | QRhiShaderResourceBinding::FragmentStage;
    const QRhiShaderResourceBinding ubuf =
        QRhiShaderResourceBinding::uniformBufferWithDynamicOffset(0, stages, uniformBuffer, kUbufSize);
    sharedBindings->setBindings({ubuf});
    depthBindings->setBindings({ubuf, QRhiShaderResourceBinding::sampledTexture(
                                          2, QRhiShaderResourceBinding::VertexStage, depthTableTexture, depthSampler)});
    return sharedBindings->create() && depthBindings->create();
}

QRhiShaderResourceBindings *CanvasPipelines::newTextureSrb(QRhiTexture *texture) const
{
    return newTextureSrb(texture, textureSampler);
}

QRhiShaderResourceBindings *CanvasPipelines::newTextureSrb(QRhiTexture *texture, QRhiSampler *sampler) const
{
    if (!rhi || !uniformBuffer || !sampler || !texture)
        return nullptr;
    QRhiShaderResourceBindings *srb = rhi->newShaderResourceBindings();
    const auto stages = QRhiShaderResourceBinding::VertexStage | QRhiShaderResourceBinding::FragmentStage;
    srb->setBindings({QRhiShaderResourceBinding::uniformBufferWithDynamicOffset(0, stages, uniformBuffer, kUbufSize),
                      QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, texture,
                                                                sampler)});
    if (!srb->create()) {
        delete srb;
        return nullptr;
    }
    return srb;
}

} // namespace VRO
