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
    float side;    // -1 / +1: pushed to that side; 0: not pushed; 2: along segB - segA's world normal
    float arc;     // arc length (world) from the subpath start to this point
};
static_assert(sizeof(StrokeVertex) == 28, "StrokeVertex is a 28-byte GPU vertex");

struct StrokeMesh
{
    QList<StrokeVertex> vertices; // four per segment quad, eight per rounded join (k + 2 per coarse one)
    QList<quint32> indices;       // six per segment quad, eighteen per rounded join (3 k per coarse one)
};

// Curve detail levels. Level 0 follows curves as finely as Qt flattens them
// (and thins strokes by 0.2 mm); level L >= 1 lets what is drawn stray up to
// 2^L path units from the true outline, so a plan seen from afar is drawn
// with far fewer triangles. A level is chosen from the pixels per path unit
// the meshes are drawn at.
namespace CurveLevel {
constexpr int kMax = 24;
// Levels below 0 follow curves finer than the fine form, for views zoomed in
// so far that its fixed thinning would show; floats hold no finer than this.
constexpr int kMin = -8;
// What a fresh bake may stray, in device pixels; a kept bake is remade
// before it draws once zooming in lets it stray twice that, and follows the
// zoom's level over the next frames otherwise.
constexpr double kBakePx = 0.25;
constexpr double kKeepPx = 2.0 * kBakePx;
// The path units level may stray (0 for level 0, the fine form).
double tolerance(int level);
// The coarsest level whose tolerance is at most tolerancePx pixels at
// pxPerUnit, never 0 for such a scale; 0 for a zero, negative or non-finite
// scale or tolerance.
int forScale(double pxPerUnit, double tolerancePx = kBakePx);
} // namespace CurveLevel

// Stateless and reentrant: each function touches only its argument and its
// result, so records are tessellated on worker threads one per call. Empty
// paths and paths holding non-finite coordinates give empty meshes. A
// positive tolerance flattens curves (and thins strokes) to within that many
// path units instead of the fine level-0 form; a coarse stroke then draws
// only the outer side of each round join, as finely as the fine join.
class PathTessellator
{
public:
    static SolidFillMesh tessellateFillSolid(const QPainterPath &path, double tolerance = 0.0);
    static FillMesh tessellateFill(const QPainterPath &path);
    static StrokeMesh tessellateStroke(const QPainterPath &path, double tolerance = 0.0);
    static bool hasCurves(const QPainterPath &path);
};

} // namespace VRO
