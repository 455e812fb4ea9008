#pragma once

#include <QList>
#include <QRectF>
#include <QtGlobal>

class QPainterPath;

namespace VRO {

// Real, non-overlapping triangles of a fill, in the path's own coordinates.
// No winding order is guaranteed.
struct SolidFillMesh
{
    QList<float> vertices;  // x, y pairs
    QList<quint32> indices; // three per triangle
};

// One triangle fan per closed subpath, for stencil-then-cover drawing: the
// triangles overlap and only fill correctly through the stencil pipelines.
struct FillMesh
{
    QList<float> vertices;  // x, y pairs of the flattened subpaths
    QList<quint32> indices; // three per triangle
    QRectF bounds;          // bounding rectangle of the input path (cover quad)
};

// GPU vertex of a screen-space stroke ribbon. The vertex shader projects both
// segment ends, picks one by endSel and pushes it sideways by side times the
// half width in pixels, so the mesh is independent of zoom and width.
struct StrokeVertex
{
    float segA[2]; // segment start (world)
    float segB[2]; // segment end (world)
    float endSel;  // 0: at segA, 1: at segB
    float side;    // -1 / +1: pushed to that side; 0: not pushed
    float arc;     // arc length (world) from the subpath start to this point
};
static_assert(sizeof(StrokeVertex) == 28, "StrokeVertex is a 28-byte GPU vertex");

struct StrokeMesh
{
    QList<StrokeVertex> vertices; // four per segment quad, eight per rounded join
    QList<quint32> indices;       // six per segment quad, eighteen per rounded join
};

// Stateless and reentrant: each function touches only its argument and its
// result, so records are tessellated on worker threads one per call. Empty
// paths and paths holding non-finite coordinates give empty meshes.
class PathTessellator
{
public:
    static SolidFillMesh tessellateFillSolid(const QPainterPath &path);
    static FillMesh tessellateFill(const QPainterPath &path);
    static StrokeMesh tessellateStroke(const QPainterPath &path);
};

} // namespace VRO
