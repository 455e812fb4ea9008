/*
 * Hands the scene graph three materials (fill, stroke, textured quad), each with its own shader
 * pair, and copies their values into the uniform buffer. The renderer groups materials by type(),
 * gets a shader for a type from createShader, and calls updateUniformData as it prepares draws.
 * Materials whose compare gives 0 may be drawn with shared state, so each material value that
 * reaches a shader here also takes part in compare. The byte offsets written must match the
 * uniform blocks of the compiled shaders.
 */
#include "canvas/quick/QuickMaterials.h"

#include <QSGMaterialShader>
#include <QSGTexture>

#include <cstring>

namespace VRO {

namespace {

// Orders false before true: (true, false) gives 1, (false, true) gives -1, and equal flags give 0,
// so callers can go on to the next field.
int compareFlags(bool mine, bool other)
{
    if (mine == other)
        return 0;
    return mine ? 1 : -1;
}

// -1 / 1 for the first differing pair; an unordered pair (NaN) counts as larger.
int compareFloat(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return a == b ? 0 : 1;
}

class QuickFillShader : public QSGMaterialShader
{
public:
    QuickFillShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/vro_shaders/quick_fill.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/vro_shaders/quick_fill.frag.qsb"));
    }

    bool updateUniformData(RenderState &state, QSGMaterial *, QSGMaterial *) override
    {
        QByteArray *buf = state.uniformData();
        // A 4x4 float matrix takes bytes 0 to 63 and the opacity bytes 64 to 67, 68 in all.
        Q_ASSERT(buf->size() >= 68);
        bool changed = false;
        // The buffer keeps its earlier contents, so a part that is not dirty can be left alone.
        // Returning true tells the renderer that the data changed, so a write must set the flag.
        if (state.isMatrixDirty()) {
            std::memcpy(buf->data(), state.combinedMatrix().constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buf->data() + 64, &opacity, 4);
            changed = true;
        }
        return changed;
    }
};

class QuickStrokeShader : public QSGMaterialShader
{
public:
    QuickStrokeShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/vro_shaders/quick_stroke.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/vro_shaders/quick_stroke.frag.qsb"));
    }

    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) override
    {
        QByteArray *buf = state.uniformData();
        // 64 bytes of matrix, 8 of viewport size, 4 of zoom and 4 of opacity make 80.
        Q_ASSERT(buf->size() >= 80);
        auto *m = static_cast<QuickStrokeMaterial *>(newMaterial);
        if (state.isMatrixDirty())
            std::memcpy(buf->data(), state.combinedMatrix().constData(), 64);
        // Viewport and zoom are copied on each call without looking at the old material, which is
        // why this method returns true even when matrix and opacity are unchanged.
        std::memcpy(buf->data() + 64, m->viewportPx, 8);
        std::memcpy(buf->data() + 72, &m->zoom, 4);
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buf->data() + 76, &opacity, 4);
        }
        return true;
    }
};

class QuickTextureShader : public QSGMaterialShader
{
public:
    QuickTextureShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/vro_shaders/quick_texture.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/vro_shaders/quick_texture.frag.qsb"));
    }

    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override
    {
        QByteArray *buf = state.uniformData();
        // The inherited scene-graph opacity lies at 64, the record's depth at 68 and the record's
        // own opacity at 72, ending at byte 76.
        Q_ASSERT(buf->size() >= 76);
        auto *m = static_cast<QuickTextureMaterial *>(newMaterial);
        auto *old = static_cast<QuickTextureMaterial *>(oldMaterial);
        bool changed = false;
        if (state.isMatrixDirty()) {
            std::memcpy(buf->data(), state.combinedMatrix().constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buf->data() + 64, &opacity, 4);
            changed = true;
        }
        // The old material is null when there is no previous one to compare with, so that test
        // comes first and forces a write.
        if (!old || old->depth != m->depth || old->opacity != m->opacity || changed) {
            std::memcpy(buf->data() + 68, &m->depth, 4);
            std::memcpy(buf->data() + 72, &m->opacity, 4);
            changed = true;
        }
        return changed;
    }

    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture, QSGMaterial *newMaterial,
                            QSGMaterial *) override
    {
        // Only binding 1 holds a sampled image; for other bindings, or a null texture, the output
        // pointer stays untouched.
        if (binding != 1)
            return;
        auto *m = static_cast<QuickTextureMaterial *>(newMaterial);
        if (!m->texture)
            return;
        m->texture->setFiltering(QSGTexture::Linear);
        // Queues pending uploads of the texture in this frame's resource batch, which has to
        // happen before the draw samples it.
        m->texture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = m->texture;
    }
};

} // namespace

QuickFillMaterial::QuickFillMaterial(bool opaqueBucket)
    : opaque(opaqueBucket)
{
    // Without blending the renderer can draw the bucket in its opaque pass; the translucent bucket
    // goes to the alpha pass.
    setFlag(Blending, !opaque);
    // Keeps the renderer from pre-transforming vertices on the CPU to merge batches, so the shader
    // receives world coordinates together with the whole matrix.
    setFlag(RequiresFullMatrix, true);
}

QSGMaterialType *QuickFillMaterial::type() const
{
    // The address of this static is the type's identity, shared by opaque and translucent
    // instances, so both use the same kind of shader.
    static QSGMaterialType t;
    return &t;
}

QSGMaterialShader *QuickFillMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new QuickFillShader;
}

int QuickFillMaterial::compare(const QSGMaterial *other) const
{
    // The cast relies on Qt calling compare only for materials with the same type().
    return compareFlags(opaque, static_cast<const QuickFillMaterial *>(other)->opaque);
}

QuickStrokeMaterial::QuickStrokeMaterial(bool opaqueBucket)
    : opaque(opaqueBucket)
{
    setFlag(Blending, !opaque);
    setFlag(RequiresFullMatrix, true);
}

QSGMaterialType *QuickStrokeMaterial::type() const
{
    static QSGMaterialType t;
    return &t;
}

QSGMaterialShader *QuickStrokeMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new QuickStrokeShader;
}

// Compares flag, viewport width, viewport height and zoom in turn; the first difference decides.
// Strokes with another zoom thus never count as equal and cannot share uniforms.
int QuickStrokeMaterial::compare(const QSGMaterial *otherMaterial) const
{
    const auto *other = static_cast<const QuickStrokeMaterial *>(otherMaterial);
    if (const int c = compareFlags(opaque, other->opaque))
        return c;
    if (const int c = compareFloat(viewportPx[0], other->viewportPx[0]))
        return c;
    if (const int c = compareFloat(viewportPx[1], other->viewportPx[1]))
        return c;
    return compareFloat(zoom, other->zoom);
}

QuickTextureMaterial::QuickTextureMaterial(QSGTexture *tex, float bakedDepth, float recordOpacity)
    : texture(tex), depth(bakedDepth), opacity(recordOpacity)
{
    // Blending stays on even at opacity 1, unlike for fills and strokes, where the bucket decides.
    setFlag(Blending, true);
    setFlag(RequiresFullMatrix, true);
}

QSGMaterialType *QuickTextureMaterial::type() const
{
    static QSGMaterialType t;
    return &t;
}

QSGMaterialShader *QuickTextureMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new QuickTextureShader;
}

int QuickTextureMaterial::compare(const QSGMaterial *otherMaterial) const
{
    const auto *other = static_cast<const QuickTextureMaterial *>(otherMaterial);
    // Address order has no meaning beyond being consistent; it keeps quads with different textures
    // from counting as equal.
    if (texture != other->texture)
        return texture < other->texture ? -1 : 1;
    if (const int c = compareFloat(depth, other->depth))
        return c;
    return compareFloat(opacity, other->opacity);
}

} // namespace VRO
