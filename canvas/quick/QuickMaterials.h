#pragma once

#include <QSGMaterial>

class QSGTexture;

namespace VRO {

// Per-vertex coloured triangles in world coordinates, each vertex carrying
// the depth that restores the canvas' painter order across nodes.
class QuickFillMaterial : public QSGMaterial
{
public:
    explicit QuickFillMaterial(bool opaque);

    QSGMaterialType *type() const override;
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
    int compare(const QSGMaterial *other) const override;

    bool opaque = true;
};

// Stroke segments expanded to quads in screen pixels, so widths and dash
// patterns stay constant whatever the zoom.
class QuickStrokeMaterial : public QSGMaterial
{
public:
    explicit QuickStrokeMaterial(bool opaque);

    QSGMaterialType *type() const override;
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
    int compare(const QSGMaterial *other) const override;

    float viewportPx[2] = {1.0f, 1.0f};
    float zoom = 1.0f;
    bool opaque = true;
};

// A textured quad (texture records and live text) that writes its record's
// baked depth, so the depth test orders it among the baked fills and strokes
// instead of by Qt's node order, and fades with the record's opacity. The
// texture is not owned.
class QuickTextureMaterial : public QSGMaterial
{
public:
    QuickTextureMaterial(QSGTexture *texture, float depth, float opacity = 1.0f);

    QSGMaterialType *type() const override;
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
    int compare(const QSGMaterial *other) const override;

    QSGTexture *texture = nullptr;
    float depth = 0.5f;
    float opacity = 1.0f;
};

} // namespace VRO
