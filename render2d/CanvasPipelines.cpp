/*
 * Builds and owns the GPU objects the 2D canvas draws with, and grows its uniform buffer and
 * lookup tables on demand. build() makes the buffer, samplers and tables first, then the bindings
 * that name them, then the pipelines created against those bindings; reset() returns everything to
 * the unbuilt state and also serves as the cleanup of a failed build. When a buffer or table is
 * replaced, applySharedBindings() points the existing binding objects at the new one, so their
 * addresses stay the same for the pipelines and for callers. Bindings handed out by
 * newTextureSrb() are not tracked here and keep naming the uniform buffer they were made with.
 */
#include "render2d/CanvasPipelines.h"

#include "platform/rhi/Rhi.h"
#include "render2d/TileBatch.h"

#include <QFile>

#include <algorithm>

namespace VRO {

namespace {

using P = QRhiGraphicsPipeline;

// A resource that cannot be opened yields a default QShader, which build() detects with isValid()
// and turns into a failed build.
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

// None masks out colour writes so that a draw touches depth or stencil alone; Opaque overwrites
// the target; Premultiplied expects the shader's colour to be multiplied by its alpha already.
enum class Colour { None, Opaque, Premultiplied };

// What happens to the stencil value when a fragment passes, or passes the stencil test but fails
// the depth test. A fragment that fails the stencil test itself leaves the value as it was.
struct StencilSetup
{
    bool enabled = false;
    P::StencilOp passOp = P::Keep;
    P::StencilOp depthFailOp = P::Keep;
    P::CompareOp compareOp = P::Always;
};

// The parts in which the pipelines differ. The pointers are borrowed, and the shaders and layout
// are read during makePipeline(), so locals of build() will do. The initialisers in build() are
// positional: the order of these fields matters.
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

// Returns a pipeline the caller owns, or null when the device refuses it. Culling is off and both
// stencil faces get the same state, so the winding of the triangles does not matter. The render
// pass descriptor and sample count must fit the target the pipeline later draws into.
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
    // The result is source + destination * (1 - source alpha), for colour and alpha alike.
    // Half-transparent red, stored as (0.5, 0, 0, 0.5), over opaque white gives (1, 0.5, 0.5, 1).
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

// A StrokeVertex at the start of each vertex, then the given attributes.
QRhiVertexInputLayout strokeRibbonLayout(quint32 stride, std::initializer_list<QRhiVertexInputAttribute> extra)
{
    using A = QRhiVertexInputAttribute;
    QRhiVertexInputLayout layout;
    layout.setBindings({{stride}});
    // These five attributes take seven floats, 28 bytes, so the extra ones start at offset 28 and
    // the stride must cover them.
    QList<A> attributes = {{0, 0, A::Float2, 0}, {0, 1, A::Float2, 8}, {0, 2, A::Float, 16}, {0, 3, A::Float, 20},
                           {0, 4, A::Float, 24}};
    attributes.append(QList<A>(extra));
    layout.setAttributes(attributes.cbegin(), attributes.cend());
    return layout;
}

// Takes the pointer by reference and nulls it, which lets reset() run repeatedly or on a
// half-built object without deleting twice.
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

// Doubles from 1 until the rows fit: 3 gives 4, 5 gives 8, and zero or a negative count gives 1.
// The limit of 2^30 ends the loop before the shift could run out of bits and leave n at zero.
quint32 CanvasPipelines::tableRowsFor(int rows)
{
    quint32 n = 1;
    while (n < quint32(std::max(rows, 1)) && n < (1u << 30))
        n <<= 1;
    return n;
}

// Dynamic offsets must be multiples of the device's alignment, so blocks lie this far apart. An
// alignment of 64 gives (96 + 63) / 64 * 64 = 128, 256 gives 256, and zero or less counts as 1 and
// gives 96.
quint32 CanvasPipelines::strideForAlignment(int alignment)
{
    const quint32 a = alignment > 0 ? quint32(alignment) : 1u;
    return (quint32(kUbufSize) + a - 1) / a * a;
}

// May be called again, for example with another sample count: whatever an earlier build made is
// dropped first, so pointers taken from it become invalid. The device and the pass descriptor are
// borrowed.
bool CanvasPipelines::build(QRhi *r, QRhiRenderPassDescriptor *rp, int sampleCount)
{
    reset();
    rhi = r;
    if (!rhi || !rp) {
        // Clears the device pointer again when just the pass descriptor was missing, so the ensure
        // methods keep refusing.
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

    // A warning alone, to explain the failure; the create() of the table below decides whether the
    // build goes on.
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
    // Runs before the bindings exist, so it makes the texture without trying to rebind.
    // applySharedBindings() below needs this table, the depth table, the sampler and the uniform
    // buffer all in place.
    if (!ensureStyleTableRows(1)) {
        reset();
        return false;
    }
    sharedBindings = rhi->newShaderResourceBindings();
    depthBindings = rhi->newShaderResourceBindings();
    if (!applySharedBindings()) {
        reset();
        return false;
    }

    // The indices used on shaders[] below follow this order, so a name added or moved here shifts
    // them. A batched or tile vertex shader is paired further down with a batched fragment shader.
    static const char *const names[] = {"fill_stencil.vert", "fill_stencil.frag", "cover.vert", "cover.frag",
                                        "stroke.vert", "stroke.frag", "stroke_batched.vert", "stroke_batched.frag",
                                        "fill_batched.vert", "fill_batched.frag", "fill_tile.vert",
                                        "stroke_tile.vert", "stroke_instanced.vert"};
    constexpr int kShaders = int(sizeof(names) / sizeof(names[0]));
    QShader shaders[kShaders];
    for (int i = 0; i < kShaders; ++i) {
        shaders[i] = loadShader(QString::fromLatin1(names[i]));
        if (!shaders[i].isValid()) {
            reset();
            return false;
        }
    }

    QRhiVertexInputLayout positionLayout;
    positionLayout.setBindings({{8}});
    positionLayout.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0}});

    using A = QRhiVertexInputAttribute;
    const QRhiVertexInputLayout strokeLayout = strokeRibbonLayout(28, {});

    // Three floats and four floats make the 28 bytes. The strides and offsets in these layouts are
    // written out by hand and must match the vertex data as it is uploaded.
    QRhiVertexInputLayout batchedFillLayout;
    batchedFillLayout.setBindings({{28}});
    batchedFillLayout.setAttributes({{0, 0, A::Float3, 0}, {0, 1, A::Float4, 12}});

    const QRhiVertexInputLayout batchedStrokeLayout =
        strokeRibbonLayout(52, {{0, 5, A::Float4, 28}, {0, 6, A::Float, 44}, {0, 7, A::Float, 48}});

    QRhiVertexInputLayout tileFillLayout;
    tileFillLayout.setBindings({{12}});
    tileFillLayout.setAttributes({{0, 0, A::Float3, 0}});

    const QRhiVertexInputLayout tileStrokeLayout = strokeRibbonLayout(32, {{0, 5, A::Float, 28}});

    // The quad's corners (end, side), then an edge an instance.
    QRhiVertexInputLayout instancedStrokeLayout;
    // Binding 0 advances per vertex and binding 1 per instance, so a draw with this pipeline has
    // to supply two vertex buffers. The instance stride follows the struct's size, but the offsets
    // below are fixed numbers and have to be kept in step with its fields.
    instancedStrokeLayout.setBindings(
        {{8}, {quint32(sizeof(ProjectedEdgeInstance)), QRhiVertexInputBinding::PerInstance}});
    instancedStrokeLayout.setAttributes({{0, 2, A::Float, 0},
                                         {0, 3, A::Float, 4},
                                         {1, 0, A::Float2, 0},
                                         {1, 1, A::Float2, 8},
                                         {1, 5, A::Float4, 16},
                                         {1, 6, A::Float, 32},
                                         {1, 7, A::Float2, 36}});
    const QShader &siV = shaders[12];
    const QShader &ftV = shaders[10], &stTileV = shaders[11];

    const QShader &fsV = shaders[0], &fsF = shaders[1], &cvV = shaders[2], &cvF = shaders[3];
    const QShader &stV = shaders[4], &stF = shaders[5], &sbV = shaders[6], &sbF = shaders[7];
    const QShader &fbV = shaders[8], &fbF = shaders[9];

    const StencilSetup noStencil;
    // The first two entries work as a pair. Each triangle of the stencil fill inverts the bits
    // beneath it, so a pixel covered three times ends non-zero and one covered twice ends at zero,
    // the even-odd rule. Cover then paints where the value differs from a reference of zero and
    // zeroes it, leaving the stencil ready for the next path. The opaque entries write depth,
    // while the blended ones test without writing; their LessOrEqual lets a fragment through at
    // exactly the depth the colourless prepass stored, where Less would reject it.
    const PipelineSetup setups[] = {
        {&fsV, &fsF, &positionLayout, P::Triangles, Colour::None, false, false, P::Less,
         {true, P::Invert, P::Keep, P::Always}, sharedBindings},
        {&cvV, &cvF, &positionLayout, P::TriangleStrip, Colour::Premultiplied, false, false, P::Less,
         {true, P::StencilZero, P::Keep, P::NotEqual}, sharedBindings},
        {&stV, &stF, &strokeLayout, P::Triangles, Colour::Premultiplied, false, false, P::Less, noStencil, sharedBindings},
        {&ftV, &fbF, &tileFillLayout, P::Triangles, Colour::Opaque, true, true, P::Less, noStencil, depthBindings},
        {&stTileV, &sbF, &tileStrokeLayout, P::Triangles, Colour::Opaque, true, true, P::Less, noStencil,
         depthBindings},
        {&fbV, &fbF, &batchedFillLayout, P::Triangles, Colour::Premultiplied, true, false, P::LessOrEqual, noStencil,
         depthBindings},
        {&sbV, &sbF, &batchedStrokeLayout, P::Triangles, Colour::Premultiplied, true, false, P::LessOrEqual, noStencil,
         depthBindings},
        {&fbV, &fbF, &batchedFillLayout, P::Triangles, Colour::None, true, true, P::Less, noStencil, depthBindings},
        {&siV, &sbF, &instancedStrokeLayout, P::Triangles, Colour::Premultiplied, true, false, P::LessOrEqual,
         noStencil, depthBindings},
    };
    // Matched to setups by index. The assertion below compares the lengths but cannot notice two
    // entries swapped, so both lists have to be edited together.
    QRhiGraphicsPipeline **targets[] = {&fillStencil,   &cover,         &stroke,           &fillOpaque,
                                        &strokeOpaque,  &fillBlended,   &strokeBlended,    &fillDepthPrepass,
                                        &strokeInstanced};
    static_assert(sizeof(targets) / sizeof(targets[0]) == sizeof(setups) / sizeof(setups[0]));
    for (int i = 0; i < int(sizeof(targets) / sizeof(targets[0])); ++i) {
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
    // Stands in for a picture so that the quad pipelines have bindings to be created with.
    // Bindings from newTextureSrb() have the same layout and can therefore replace these when a
    // real texture is drawn.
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
    // Draws the picture where the stencil is non-zero and clears the stencil as it goes. The
    // depth-fail operation is zero as well, so parts of the picture hidden by nearer content do
    // not leave stencil marks for later draws.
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
    // The depth test is on although its comparison always passes, because depth is not written
    // while the test is off. Stencil is likewise enabled with Always so that covered pixels are
    // set to zero.
    compositeReset = makePipeline(rhi, rp, samples,
                                  {&tqV, &tqF, &quadLayout, P::TriangleStrip, Colour::Opaque, true, true, P::Always,
                                   {true, P::StencilZero, P::StencilZero, P::Always}, texQuadBindings});
    ready = true;
    return true;
}

// Pipelines go before the bindings they were created with, and bindings before the buffer,
// textures and samplers they name. The device is not owned and is merely forgotten.
// styleTableGeneration is left running, so a table made by a later build gets a number that was
// not used before.
void CanvasPipelines::reset()
{
    deleteAndNull(fillStencil);
    deleteAndNull(cover);
    deleteAndNull(stroke);
    deleteAndNull(fillOpaque);
    deleteAndNull(strokeOpaque);
    deleteAndNull(fillBlended);
    deleteAndNull(strokeBlended);
    deleteAndNull(strokeInstanced);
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
    deleteAndNull(styleTableTexture);
    depthTableRows = 0;
    styleTableRows = 0;
    uniformGeneration = 0;
    uniformStride = 0;
    uniformCapacity = 0;
    rhi = nullptr;
    ready = false;
}

// Makes room for at least the given number of blocks, each uniformStride bytes apart. A
// replacement starts without the old contents, so blocks have to be written again after growth. It
// needs a completed set of shared bindings, hence false before build().
bool CanvasPipelines::ensureUniformCapacity(int blocks)
{
    if (!rhi || !sharedBindings || uniformStride == 0)
        return false;
    const int n = blocks <= 0 ? 1 : blocks;
    if (uniformBuffer && uniformCapacity >= n)
        return true;
    // Growing by half avoids a new buffer for each small increase: a capacity of 10 asked for 11
    // becomes 16, and asked for 40 becomes 40.
    const int grown = std::max(uniformCapacity + uniformCapacity / 2 + 1, n);
    deleteAndNull(uniformBuffer);
    uniformBuffer = rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, quint32(grown) * uniformStride);
    if (!uniformBuffer->create()) {
        // Null and zero capacity make the next call try again instead of trusting a buffer that
        // was not created.
        deleteAndNull(uniformBuffer);
        uniformCapacity = 0;
        return false;
    }
    // A changed number tells holders of bindings from newTextureSrb() that theirs name the deleted
    // buffer and must be made anew.
    ++uniformGeneration;
    uniformCapacity = grown;
    return applySharedBindings();
}

namespace {

// Grows a table texture to at least rows rows of width texels; false when the
// device refuses the new one, which leaves the old one in place. Its height
// is a power of two: a software driver compiles each shader that samples it
// apart for sides that are powers of two or not, so a table that grew to
// three rows had the first frame compile again what the start made ahead.
bool growTable(QRhi *rhi, QRhiTexture::Format format, int width, int rows, QRhiTexture *&texture, qint32 &haveRows)
{
    const int n = rows <= 0 ? 1 : rows;
    if (texture && haveRows >= n)
        return true;
    const int grown = int(CanvasPipelines::tableRowsFor(n));
    QRhiTexture *tex = rhi->newTexture(format, QSize(width, grown), 1, {});
    if (!tex->create()) {
        delete tex;
        return false;
    }
    // Frames in flight may still sample the old table.
    if (texture)
        texture->deleteLater();
    // The old rows are not copied over, so the table has to be uploaded again after it grows.
    texture = tex;
    haveRows = grown;
    return true;
}

} // namespace

bool CanvasPipelines::ensureDepthTableRows(int rows)
{
    if (!rhi || !sharedBindings)
        return false;
    QRhiTexture *const before = depthTableTexture;
    if (!growTable(rhi, QRhiTexture::R32F, kDepthTableWidth, rows, depthTableTexture, depthTableRows))
        return false;
    // The new texture is allocated while the old one still exists, so a differing pointer reliably
    // means a replacement. The bindings are rebuilt in that case alone.
    return depthTableTexture == before || applySharedBindings();
}

bool CanvasPipelines::ensureStyleTableRows(int rows)
{
    if (!rhi)
        return false;
    QRhiTexture *const before = styleTableTexture;
    if (!growTable(rhi, QRhiTexture::RGBA32F, StyleTable::kWidth, rows, styleTableTexture, styleTableRows))
        return false;
    if (styleTableTexture == before)
        return true;
    ++styleTableGeneration;
    // During build() the shared bindings do not exist yet; the new table is picked up when they
    // are first applied.
    return !sharedBindings || applySharedBindings();
}

// Fills in the binding objects again and recreates them in place. It must run after the uniform
// buffer or a table is replaced, since the old bindings would still name the previous object.
bool CanvasPipelines::applySharedBindings()
{
    if (!sharedBindings || !depthBindings || !uniformBuffer || !depthTableTexture || !depthSampler
        || !styleTableTexture)
        return false;
    const auto stages = QRhiShaderResourceBinding::VertexStage | QRhiShaderResourceBinding::FragmentStage;
    // The visible range is one block; the offset given with a draw selects which one, so a single
    // set of bindings serves all blocks.
    const QRhiShaderResourceBinding ubuf =
        QRhiShaderResourceBinding::uniformBufferWithDynamicOffset(0, stages, uniformBuffer, kUbufSize);
    sharedBindings->setBindings({ubuf});
    const auto vertex = QRhiShaderResourceBinding::VertexStage;
    // Slot 1 is left to the picture texture of the quad shaders. Both tables use the nearest
    // sampler, so a lookup returns one stored entry rather than a mix of neighbours.
    depthBindings->setBindings(
        {ubuf, QRhiShaderResourceBinding::sampledTexture(2, vertex, depthTableTexture, depthSampler),
         QRhiShaderResourceBinding::sampledTexture(3, vertex, styleTableTexture, depthSampler)});
    if (!sharedBindings->create() || !depthBindings->create())
        return false;
    // The picture quad's own bindings name the buffer too: a warm-up draws
    // with them.
    if (!texQuadBindings)
        return true;
    texQuadBindings->setBindings(
        {ubuf, QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage,
                                                         placeholderTexture, textureSampler)});
    return texQuadBindings->create();
}

QRhiShaderResourceBindings *CanvasPipelines::newTextureSrb(QRhiTexture *texture) const
{
    return newTextureSrb(texture, textureSampler);
}

// The caller owns the result and must delete it. Null comes back for a missing texture or sampler,
// before build(), or when creation fails. The texture and sampler are borrowed and have to outlive
// the draws that use these bindings.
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
