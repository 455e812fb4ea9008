#pragma once

// The routines that fill the baked geometry buffers. Baked space is y up
// and mirrors document space: a document point (x, y, z) lands at
// (x - ox, z, y - oy), so every routine here emits its triangles
// counter-clockwise about their normal in baked space.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QPolygonF>
#include <QTransform>
#include <QVector3D>

#include "view3d/BakedArrays.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <array>
#include <bit>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VRO {

class SceneGeometry3D;
class SceneObject;
struct SolidFillMesh;

namespace v3d_detail {

// An edge quad's key by its edge: its length, at most its part's diagonal,
// times its width; infinite when that is no number.
float edgeLengthKey(const float *corner);

// A part's edge quads by how long their edges are against its longest, in
// steps of four (the last class all the shorter ones), so that a far part
// need not shade the corners of edges too short to show. Each class keeps
// the largest edgeLengthKey of its quads in classes[0].keyMax, and its own
// corners and box; a key that is no number draws with the longest.
struct EdgeLengthClasses
{
    std::array<EdgeQuadAccum, kEdgeClasses> classes;
    // The largest part diagonal of the quads.
    float diagonalMax = 0;
};
EdgeLengthClasses edgeQuadsByLength(const EdgeQuadAccum &all);

// The fills as drawn without light, which reads no normal: corners equal in
// place and colour share one vertex whatever their faces' normals (the
// first one's kept), so that a curved part shades about a vertex a
// triangle instead of three.
Accum weldedForUnlit(const Accum &acc);

// The same triangles (each wound as it was) in an order that shades fewer
// corners: each next triangle touches the last two where one can, bringing
// in as few unused corners as it can, and the corners are numbered by their
// first use. A software GPU shades a corner once per run of some hundred
// triangles, so far-flung reuse costs as much as none. Given back as it is
// when an index is torn or the indices are no whole triangles.
Accum orderedForCornerReuse(const Accum &acc);

// Instanced sharp edges in the slim form: a triangle an edge, which the
// shader makes into one covering the edge's band twice over and its
// fragment shader cuts to the band: three corners and one triangle for the
// quad's four and two, a software GPU's main cost. Ten floats a corner:
// P, Q, the width factor, the corner's role (0, 1, 2), and the alphas at P
// and at Q; the colour and the part's diagonal come from the row. Empty
// when a quad is smooth (its face normals are needed), its diagonal is not
// `diagonal`, or it is not a quad as the bake makes them.
constexpr int kSlimEdgeFloats = 10;
struct SlimEdges
{
    std::vector<float> v;
    std::vector<uint32_t> idx;
    bool empty() const { return idx.empty(); }
};
SlimEdges slimEdgeQuads(const EdgeQuadAccum &quads, float diagonal);

inline QVector3D bakedPoint(const glm::dvec3 &p, const QPointF &origin)
{
    return {float(p.x - origin.x()), float(p.z), float(p.y - origin.y())};
}
inline QVector3D bakedDir(const glm::dvec3 &d) { return {float(d.x), float(d.z), float(d.y)}; }

// QPointF's fuzzy equality, which decides whether a polygon is closed.
bool isClosedPolygon(const QPolygonF &polygon);

// True when the linear part of m is a rotation, or a mirror, times one
// scale: then the scale and the handedness (+1, or -1 for a mirror).
bool uniformRigidLinear(const glm::dmat4 &m, double &scale, double &handedness);

// The stretch left in the linear part of m once its rotation or mirror is
// taken off (the symmetric factor of its polar decomposition), rounded to a
// grid of about a billionth of its size, and a text naming it: placements of
// one part that differ only by how they are turned or mirrored get the same
// stretch exactly. False for a map that is singular or does not settle.
bool roundedStretchOf(const glm::dmat4 &m, glm::dmat3 &stretch, QString &name);

// How a placement draws from line art shared with other placements of its
// mesh: the frame the art is taken in (the mesh's own, or the mesh stretched
// as this placement stretches it), the map from that frame into the document
// (a turn or a mirror times one scale), and what the frame adds to the art's
// name. False when no shared art can place it.
struct SharedArtFrame
{
    glm::dmat3 frame{1.0};
    glm::dmat4 place{1.0};
    double scale = 1.0;
    double handedness = 1.0;
    QString name;
};
bool sharedArtFrameOf(const glm::dmat4 &world, const glm::dvec3 &pivot, SharedArtFrame &out);
// What names the shared art of a converted model's triangles in a frame (the
// cache keeps a soup at one address while it lives), and of a mesh's own
// triangles: the baked and the instanced placements must meet on one entry.
QString modelArtIdentity(const void *soup, const SharedArtFrame &frame);
QString meshArtIdentity(quint64 contentHash, size_t vertexCount, const SharedArtFrame &frame);
// A mesh's own triangles in the frame its shared art is drawn in.
std::vector<glm::dvec3> meshInArtFrame(const std::vector<glm::dvec3> &local, const SharedArtFrame &frame);

// Moves every vertex of the baked arrays by d (baked axes); the bounds of
// arrays that hold vertices move with them.
void translateAccum(Accum &acc, const QVector3D &d);
void translateEdgeQuads(EdgeQuadAccum &acc, const QVector3D &d);

uint32_t addDocV(Accum &acc, const glm::dvec3 &p, const QPointF &origin, const glm::dvec3 &n, float r, float g,
                 float b, float a);
// Replaces the geometry with the accumulator's buffers (empties it for an
// empty one); its box is the vertices' own, or `bounds` when given.
void loadAccum(SceneGeometry3D *geometry, const Accum &acc, bool lines, const Bounds3 *bounds = nullptr);
// The same for triangles drawn without light: their normals are left out.
void loadUnlitAccum(SceneGeometry3D *geometry, const Accum &acc, const Bounds3 &bounds);
void addRing(Accum &acc, const QPolygonF &poly, const QPointF &origin, double height, float r, float g, float b,
             float a);
void addSharpVerticals(Accum &acc, const QPolygonF &poly, const QPointF &origin, double heightA, double heightB,
                       float r, float g, float b, float a);
void addWalls(Accum &acc, const QPolygonF &poly, const QPointF &origin, double heightA, double heightB,
              const QColor &color, double alpha);
void addCap(Accum &acc, const SolidFillMesh &mesh, const QPointF &origin, double height, const QColor &color,
            double shade, double alpha, float side);

// The placement of a 2D object turned out of the plan (rotated about x or
// y): its world matrix, the inverse of its plan transform and its local up
// axis in document space.
struct TiltedXf
{
    glm::dmat4 M{1.0};
    QTransform planInverse;
    glm::dvec3 n{0.0, 0.0, 1.0};
    bool valid = false;

    static TiltedXf from(const SceneObject *object);
    // A plan point of the object, `height` along its up axis.
    glm::dvec3 docPoint(const QPointF &plan, double height) const;
};

// How a record's plan outline stands in 3D: its object's elevation, its
// extrusion height and, for an object turned out of the plan, its tilt.
struct RecordFrame
{
    double base = 0.0;
    double h = 0.0;
    bool rotatedOut = false;
    bool tilted = false;
    // A tilted frame whose points can be carried back onto its plan.
    bool invertible = false;
    TiltedXf xf;
    QTransform plan;

    explicit RecordFrame(const SceneObject *object);
    glm::dvec3 at(const QPointF &p, double z) const
    {
        return tilted ? xf.docPoint(p, z) : glm::dvec3(p.x(), p.y(), base + z);
    }
    // The plan point of a document point `z` along the object's up axis;
    // only for an invertible frame.
    QPointF planOf(const glm::dvec3 &world, double z) const;
};

// The same shapes on a tilted object; heights run along its up axis from
// its plan.
void addRingTilted(Accum &acc, const QPolygonF &poly, const QPointF &origin, const TiltedXf &xf, double height,
                   float r, float g, float b, float a);
void addSharpVerticalsTilted(Accum &acc, const QPolygonF &poly, const QPointF &origin, const TiltedXf &xf,
                             double height, float r, float g, float b, float a);
void addWallsTilted(Accum &acc, const QPolygonF &poly, const QPointF &origin, const TiltedXf &xf, double height,
                    const QColor &color, double alpha);
void addCapTilted(Accum &acc, const SolidFillMesh &mesh, const QPointF &origin, const TiltedXf &xf, double height,
                  const QColor &color, double shade, double alpha, double side);
void mirrorSince(Accum &acc, const AccumMark &mark);
// Hidden-line fills tell the scene's rim shader how wide to ink
// their rim in their alpha, which that shader turns opaque again: 1 - w / 64
// for an outline width of their own (0.5 to 15 pixels), 0.75 for none (the
// view's edge width then). Opaque fills alone are stamped.
float outlineWidthStamp(double widthPx);
void stampOutlineWidth(Accum &acc, float stamp);
void stampOutlineWidthSince(Accum &acc, const AccumMark &mark, float stamp);
bool isClosedTriangleSoup(const std::vector<glm::dvec3> &corners);
// Sum of det(P0 - O, P1 - O, P2 - O) over the triangles, O the first corner:
// positive for a closed soup wound counter-clockwise seen from outside.
double signedVolume6(const std::vector<glm::dvec3> &corners);
// +1 when the soup is closed and each of its pieces (triangles joined by
// their edges) is wound counter-clockwise seen from outside, -1 when each
// is wound the other way, 0 when it is open, has a piece of no volume, or
// pieces wound both ways (a hollow, a piece turned inside out). Back faces
// of the first two are hidden by their own front faces from anywhere
// outside them.
int closedSoupTurn(const std::vector<glm::dvec3> &corners);
// The soup's triangles in two, each in the order it came: those of its
// pieces that are closed and wound counter-clockwise seen from outside
// (whose back faces their own front faces hide from anywhere outside
// them), and the rest. A triangle whose corners meet stays in its piece,
// joining it by its other edges; fewer than four triangles are all the rest.
struct SoupSplit
{
    std::vector<glm::dvec3> outwardClosed, rest;
};
SoupSplit splitOutwardClosedPieces(const std::vector<glm::dvec3> &corners);
// The triangles of acc from mark on, as corners.
std::vector<glm::dvec3> cornersSince(const Accum &acc, const AccumMark &mark);
// Moves the vertices and triangles of `from` since mark to the end of `to`.
void moveSince(Accum &from, const AccumMark &mark, Accum &to);

// A bound by centre and half extent, in baked space.
struct ObjBound
{
    QVector3D center;
    QVector3D half;
};

// The centre and half extent of a model's baked box (low corner, high corner).
ObjBound modelBoxBound(const std::array<float, 6> &box);
// Centre and framing radius of the bounds, ignoring objects far beyond the
// bulk of the scene (more than 4 times the 90th-percentile reach).
void robustSceneMetrics(std::vector<ObjBound> &bounds, QVector3D &center, float &radius);
// Centre and half diagonal of the union of all the bounds; 0 and 0 for none.
void unionSceneMetrics(const std::vector<ObjBound> &bounds, QVector3D &center, float &radius);

// The model an object shows: a model object's own, or an equipment object's
// (always GLB); an empty asset id for any other object. An empty format is
// read as GLB.
struct ModelSource
{
    QString assetId;
    QString format;
    QString partKey;
    glm::dvec3 pivot{0.0};
};
ModelSource modelSourceOf(const SceneObject *object);

// Drawing chrome in 3D: dashes of `dash` with gaps of `dash` from a to b,
// at most 600 of them (longer dashes beyond that), counted in `segments`.
void addDashes(Accum &acc, const QPointF &bakeOrigin, const glm::dvec3 &a, const glm::dvec3 &b, double dash,
               const float colour[4], int &segments);

} // namespace v3d_detail
} // namespace VRO
