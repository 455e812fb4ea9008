#pragma once

#include "render2d/Renderable2D.h"
#include "render2d/providers/ProjectedLineArtCache.h"

#include <QColor>
#include <QList>
#include <QPainterPath>

#include <glm/vec3.hpp>

#include <memory>

namespace VRO {

class DocumentAssetStore;
class DocumentObject;
class RigMemberObject;
class SceneObject;
class SceneObject2D;
class SceneObject3D;

// One piece of 3D content ready for plan ink: shared cached art, plus the
// plan rotation and world offset still to be applied to it.
struct ClassifiedPart
{
    std::shared_ptr<const ProjectedLineArtCache::Art> art;
    glm::dvec3 offset{0.0, 0.0, 0.0};
    double cosZ = 1.0;
    double sinZ = 0.0;

    bool hasInk() const { return art && (!art->frontFaces.empty() || !art->segments.isEmpty()); }
    // An art point placed in the world.
    glm::dvec3 place(const glm::dvec3 &p) const
    {
        return {p.x * cosZ - p.y * sinZ + offset.x, p.x * sinZ + p.y * cosZ + offset.y, p.z + offset.z};
    }
};

// Colours and widths of projected ink.
struct ProjectionAppearance
{
    QColor strokeColor;
    QColor fillColor;
    double fillOpacity = 0.85;
    double strokeWidthPx = 1.0;
};

// Fixed widths of projected ink, in pixels.
inline constexpr float kOutlineInkPx = 1.1f;
inline constexpr float kDetailInkPx = 0.605f;
// A symbol's outer edge: a line this wide inks at least one whole pixel
// across it at any angle (two pixels would, along the axes only), so the edge
// reads at its ink's own contrast on paper wherever it falls.
inline constexpr float kSymbolOutlineInkPx = 2.25f;

ClassifiedPart classifyMeshPart(SceneObject3D *part, DocumentAssetStore *store, bool mirrorZ);
ClassifiedPart classifyRigBraces(SceneObject3D *part, bool mirrorZ);
// The object's own footprint placed in the world (offset 0, no rotation).
ClassifiedPart classifyFlatFootprint(const SceneObject2D *object);
void appendClassifiedPart(Renderable2D::ProjectedGeometry &geometry, QPainterPath &path, const ClassifiedPart &part,
                          const ProjectionAppearance &appearance);
void appendPipeStationTicks(Renderable2D::ProjectedGeometry &geometry, const RigMemberObject *member,
                            const ProjectionAppearance &appearance);
QList<SceneObject3D *> collectMeshParts(const SceneObject *root);
SceneObject *topOfAssembly(const SceneObject *object);
const SceneObject2D *findAppearanceCarrier(const DocumentObject *object, int depth);
ProjectionAppearance appearanceFromCarrier(const SceneObject2D *carrier);

// Sets a projected segment's ends, rounded to floats.
inline void setSegmentEnds(Renderable2D::ProjectedGeometry::Segment &s, const glm::dvec3 &a, const glm::dvec3 &b)
{
    s.x0 = float(a.x);
    s.y0 = float(a.y);
    s.z0 = float(a.z);
    s.x1 = float(b.x);
    s.y1 = float(b.y);
    s.z1 = float(b.z);
}

// The plan bounds of every face corner and segment end; empty when none.
QRectF projectedInkBounds(const Renderable2D::ProjectedGeometry &geometry);

} // namespace VRO
