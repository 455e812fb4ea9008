#include "render2d/PathTessellator.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QVarLengthArray>
#include <QtGui/private/qtriangulator_p.h>
#include <QtGui/private/qvectorpath_p.h>

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>

namespace VRO {

namespace {

// Largest extent handed to the triangulator: it works on a fixed-point grid,
// so far-flung or huge paths are centred and scaled down first.
constexpr double kTriangulatorExtent = 8192.0;
// Interior points closer than this to their chord are dropped before stroking
// (path units: 0.2 mm in scene units).
constexpr double kSimplifyTolerance = 2.0;
// Below this cosine between consecutive segments the corner gets a round join.
constexpr double kJoinCosine = 0.99;
constexpr int kJoinRimVertices = 7;

// A path with a NaN or infinite coordinate cannot be tessellated meaningfully
// and would poison the triangulator's fixed-point grid.
bool hasOnlyFiniteCoordinates(const QPainterPath &path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

// The chord polygon of a cubic in n equal parameter steps strays at most
// max|B''| / (8 n^2) from it, and |B''| is at most six times the larger
// second difference of the control points: n follows from the tolerance
// without a recursive split.
// As many as Qt's own flattening makes at most.
constexpr int kMaxCubicSegments = 512;

int cubicSegments(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double tolerance)
{
    const QPointF d1 = p0 - 2.0 * p1 + p2;
    const QPointF d2 = p1 - 2.0 * p2 + p3;
    const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const double n = std::ceil(std::sqrt(0.75 * m / tolerance));
    if (!(n < double(kMaxCubicSegments)))
        return kMaxCubicSegments;
    return std::max(1, int(n));
}

// Walks the path's subpaths with curves flattened to within tolerance:
// moveTo(point) starts a subpath, lineTo(point) continues it.
template <typename MoveTo, typename LineTo>
void walkFlattened(const QPainterPath &path, double tolerance, MoveTo &&moveTo, LineTo &&lineTo)
{
    const int count = path.elementCount();
    QPointF last;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            last = QPointF(e.x, e.y);
            moveTo(last);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPointF c1(e.x, e.y);
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF end = path.elementAt(i + 2);
            const int n = cubicSegments(last, c1, c2, end, tolerance);
            for (int k = 1; k < n; ++k) {
                const double t = double(k) / n;
                const double u = 1.0 - t;
                const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
                lineTo(QPointF(b0 * last.x() + b1 * c1.x() + b2 * c2.x() + b3 * end.x(),
                               b0 * last.y() + b1 * c1.y() + b2 * c2.y() + b3 * end.y()));
            }
            lineTo(end);
            last = end;
            i += 2;
        } else {
            last = QPointF(e.x, e.y);
            lineTo(last);
        }
    }
}

QList<QPolygonF> subpathPolygons(const QPainterPath &path, double tolerance)
{
    if (!(tolerance > 0.0))
        return path.toSubpathPolygons();
    QList<QPolygonF> polygons;
    walkFlattened(
        path, tolerance, [&](const QPointF &p) { polygons.append(QPolygonF{p}); },
        [&](const QPointF &p) {
            if (polygons.isEmpty())
                polygons.append(QPolygonF{QPointF(0.0, 0.0)});
            polygons.last().append(p);
        });
    return polygons;
}

// Ramer–Douglas–Peucker with an explicit stack, in place. Its scratch is
// kept per thread: the pool tessellates a large plot one record per call,
// and allocating it afresh each time grew every thread's heap.
void simplifyPolyline(QPolygonF &points, double tolerance)
{
    const qsizetype n = points.size();
    if (n <= 2)
        return;

    thread_local std::vector<char> keep;
    thread_local std::vector<std::pair<qsizetype, qsizetype>> stack;
    keep.assign(size_t(n), 0);
    keep[0] = 1;
    keep[size_t(n - 1)] = 1;
    stack.clear();
    stack.push_back({0, n - 1});
    const QPointF *p = points.constData();

    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (a + 1 >= b)
            continue;
        const QPointF A = p[a];
        const QPointF AB = p[b] - A;
        const double L = std::hypot(AB.x(), AB.y());
        double best = -1.0;
        qsizetype bestIndex = a;
        for (qsizetype i = a + 1; i < b; ++i) {
            const QPointF AP = p[i] - A;
            const double d = L > 0.0 ? std::abs(AP.x() * AB.y() - AP.y() * AB.x()) / L
                                     : std::hypot(AP.x(), AP.y());
            if (d > best) {
                best = d;
                bestIndex = i;
            }
        }
        if (best > tolerance) {
            keep[size_t(bestIndex)] = 1;
            stack.push_back({a, bestIndex});
            stack.push_back({bestIndex, b});
        }
    }

    QPointF *q = points.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (keep[size_t(i)])
            q[kept++] = q[i];
    }
    points.resize(kept);
}

inline StrokeVertex strokeVertex(const QPointF &a, const QPointF &b, float endSel, float side, double arc)
{
    return StrokeVertex{{float(a.x()), float(a.y())},
                        {float(b.x()), float(b.y())},
                        endSel,
                        side,
                        float(arc)};
}

// Unit offsets of the join rim at 60-degree steps, computed in single
// precision once; the last one comes back to the first.
struct JoinRim
{
    float dx[kJoinRimVertices];
    float dy[kJoinRimVertices];
    JoinRim()
    {
        constexpr float kTwoPi = 6.28318530717958647692f;
        for (int k = 0; k < kJoinRimVertices; ++k) {
            const float theta = (float(k) / 6.0f) * kTwoPi;
            dx[k] = std::sin(theta);
            dy[k] = -std::cos(theta);
        }
    }
};

const JoinRim &joinRim()
{
    static const JoinRim rim;
    return rim;
}

// Walks the quads and joins of one thinned subpath. The same walk counts
// and then emits, so the mesh is sized once instead of grown per vertex.
// join(A, B, N, arc) is called at each turn from A B to B N.
template <typename Quad, typename Join>
void walkStroke(const QPolygonF &q, Quad &&quad, Join &&join)
{
    const qsizetype n = q.size();
    if (n < 2)
        return;
    const bool closed = q.first() == q.last();
    double arc = 0.0;
    for (qsizetype j = 1; j < n; ++j) {
        const QPointF A = q[j - 1];
        const QPointF B = q[j];
        const QPointF AB = B - A;
        const double len = std::hypot(AB.x(), AB.y());
        if (!(len > 0.0))
            continue;
        quad(A, B, arc, len);
        arc += len;

        QPointF next;
        if (j + 1 < n)
            next = q[j + 1];
        else if (closed)
            next = q[1];
        else
            continue;
        const QPointF BN = next - B;
        const double len2 = std::hypot(BN.x(), BN.y());
        if (len2 <= 0.0 || (BN.x() * AB.x() + BN.y() * AB.y()) / (len2 * len) < kJoinCosine)
            join(A, B, next, arc);
    }
}

// The outer side of a coarse stroke's turn, as a fan from the end of the
// first segment's quad to the start of the next one's in steps of at most
// maxStep radians. Its rim vertices carry side 2: the shader pushes them
// along the world normal of their direction whichever way the view maps
// the plane.
struct SectorJoin
{
    QPointF from;    // unit outer normal at the first segment's end
    double turn = 0; // signed turn from the first segment to the next
    double reach = 1.0;
    int steps = 0;
};

SectorJoin sectorJoin(const QPointF &A, const QPointF &B, const QPointF &N, double maxStep)
{
    SectorJoin j;
    const QPointF AB = B - A;
    const QPointF BN = N - B;
    const double lenA = std::hypot(AB.x(), AB.y());
    const double lenN = std::hypot(BN.x(), BN.y());
    if (!(lenA > 0.0) || !(lenN > 0.0))
        return j;
    const double cross = AB.x() * BN.y() - AB.y() * BN.x();
    const double dot = AB.x() * BN.x() + AB.y() * BN.y();
    j.turn = std::atan2(cross, dot);
    // Left normal (-y, x); a left turn has its outside on the right.
    const double s = cross > 0.0 ? -1.0 : 1.0;
    j.from = QPointF(-AB.y() * s / lenA, AB.x() * s / lenA);
    // A direction as long as the segments keeps its angle in single
    // precision far from the origin.
    j.reach = std::max(lenA, lenN);
    j.steps = std::max(1, int(std::ceil(std::abs(j.turn) / maxStep - 1e-9)));
    return j;
}

} // namespace

namespace CurveLevel {

double tolerance(int level)
{
    return level == 0 ? 0.0 : std::ldexp(1.0, std::clamp(level, kMin, kMax));
}

int forScale(double pxPerUnit, double tolerancePx)
{
    if (!(pxPerUnit > 0.0) || !std::isfinite(pxPerUnit) || !(tolerancePx > 0.0) || !std::isfinite(tolerancePx))
        return 0;
    const double units = tolerancePx / pxPerUnit;
    if (!std::isfinite(units))
        return kMax;
    if (!(units >= 2.0)) {
        // The fine form strays up to its thinning, two units: zoomed in so
        // far that those are more than the pixels asked for, curves follow
        // the zoom instead.
        if (!(units >= std::ldexp(1.0, kMin)))
            return kMin;
        return std::min(-1, int(std::floor(std::log2(units))));
    }
    return std::min(kMax, int(std::floor(std::log2(units))));
}

} // namespace CurveLevel

bool PathTessellator::hasCurves(const QPainterPath &path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return true;
    }
    return false;
}

SolidFillMesh PathTessellator::tessellateFillSolid(const QPainterPath &path, double tolerance)
{
    SolidFillMesh mesh;
    if (path.isEmpty() || !hasOnlyFiniteCoordinates(path))
        return mesh;

    const QRectF box = path.boundingRect();
    const double cx = box.x() + box.width() / 2.0;
    const double cy = box.y() + box.height() / 2.0;
    const double m = std::max(box.width(), box.height());
    // Finite coordinates can still span more than a double holds.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(m))
        return mesh;
    double s = m > kTriangulatorExtent ? kTriangulatorExtent / m : 1.0;
    // A tolerance finer than the grid's unit enlarges a small path onto a
    // finer grid, as far as the grid reaches.
    if (tolerance > 0.0 && tolerance < 1.0 && m > 0.0)
        s = std::max(s, std::min(kTriangulatorExtent / m, 1.0 / tolerance));

    // Triangulating the QPainterPath itself would make Qt cache a vector
    // form inside the path's shared data: a race when records sharing one
    // path are tessellated on different threads, and a second copy of every
    // point kept alive with the record. A local vector path avoids both and
    // lets the hints below be chosen here.
    QVarLengthArray<qreal, 256> points;
    QVarLengthArray<QPainterPath::ElementType, 128> types;
    uint hints = path.fillRule() == Qt::WindingFill ? QVectorPath::WindingFill : QVectorPath::OddEvenFill;
    bool linesOnly = true;
    auto add = [&](QPainterPath::ElementType type, double x, double y) {
        // Alternating move/line elements are separate line segments.
        linesOnly = linesOnly && type == QPainterPath::ElementType(types.size() % 2);
        types.append(type);
        points.append(x);
        points.append(y);
    };
    if (tolerance > 0.0) {
        // As a stroke of the same tolerance follows its curves, but never
        // finer than the triangulator's grid, whose fine form follows them
        // to half its unit.
        walkFlattened(
            path, std::max(tolerance * 0.5, 0.5 / s), [&](const QPointF &p) { add(QPainterPath::MoveToElement, p.x(), p.y()); },
            [&](const QPointF &p) { add(QPainterPath::LineToElement, p.x(), p.y()); });
    } else {
        const int elements = path.elementCount();
        points.reserve(2 * qsizetype(elements));
        types.reserve(elements);
        for (int i = 0; i < elements; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.type == QPainterPath::CurveToElement)
                hints |= QVectorPath::CurvedShapeMask;
            add(e.type, e.x, e.y);
        }
    }
    const int count = int(types.size());
    // Never hint convexity: the triangulator's convex shortcut, which Qt
    // would take for paths made by addEllipse, leaves out slivers of slender
    // ellipses, so every fill takes the general decomposition.
    hints |= linesOnly ? uint(QVectorPath::LinesShapeMask)
                       : uint(QVectorPath::AreaShapeMask | QVectorPath::NonConvexShapeMask);
    const QVectorPath vectorPath(points.constData(), count, types.constData(), hints);

    const QTransform toGrid(s, 0.0, 0.0, s, -cx * s, -cy * s);
    const QTriangleSet set = qTriangulate(vectorPath, toGrid, 1.0, true);

    const qsizetype vertexCount = set.vertices.size() / 2;
    mesh.vertices.resize(vertexCount * 2);
    const qreal *src = set.vertices.constData();
    float *dst = mesh.vertices.data();
    for (qsizetype i = 0; i < vertexCount; ++i) {
        dst[2 * i] = float(src[2 * i] / s + cx);
        dst[2 * i + 1] = float(src[2 * i + 1] / s + cy);
    }

    const int indexCount = set.indices.size();
    mesh.indices.resize(indexCount);
    quint32 *out = mesh.indices.data();
    if (set.indices.type() == QVertexIndexVector::UnsignedInt) {
        const auto *in = static_cast<const quint32 *>(set.indices.data());
        std::copy(in, in + indexCount, out);
    } else {
        const auto *in = static_cast<const quint16 *>(set.indices.data());
        std::copy(in, in + indexCount, out);
    }
    return mesh;
}

FillMesh PathTessellator::tessellateFill(const QPainterPath &path)
{
    FillMesh mesh;
    if (path.isEmpty() || !hasOnlyFiniteCoordinates(path))
        return mesh;

    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    // Ring size of a subpath: its points less a repeated closing point.
    auto ringSize = [](const QPolygonF &polygon) -> qsizetype {
        qsizetype n = polygon.size();
        if (n < 2)
            return 0;
        if (polygon.first() == polygon.last())
            --n;
        return n < 3 ? 0 : n;
    };
    qsizetype vertexTotal = 0;
    qsizetype triangleTotal = 0;
    for (const QPolygonF &polygon : polygons) {
        const qsizetype n = ringSize(polygon);
        vertexTotal += n;
        triangleTotal += n > 0 ? n - 2 : 0;
    }
    mesh.vertices.reserve(2 * vertexTotal);
    mesh.indices.reserve(3 * triangleTotal);

    for (const QPolygonF &polygon : polygons) {
        const qsizetype n = ringSize(polygon);
        if (n == 0)
            continue;
        const quint32 base = quint32(mesh.vertices.size() / 2);
        for (qsizetype i = 0; i < n; ++i) {
            mesh.vertices.append(float(polygon[i].x()));
            mesh.vertices.append(float(polygon[i].y()));
        }
        for (quint32 k = 2; k < quint32(n); ++k) {
            mesh.indices.append(base);
            mesh.indices.append(base + k - 1);
            mesh.indices.append(base + k);
        }
    }
    mesh.bounds = path.boundingRect();
    return mesh;
}

StrokeMesh PathTessellator::tessellateStroke(const QPainterPath &path, double tolerance)
{
    StrokeMesh mesh;
    if (path.isEmpty() || !hasOnlyFiniteCoordinates(path))
        return mesh;

    // Half the tolerance goes to following curves, half to thinning.
    const bool coarse = tolerance > 0.0;
    QList<QPolygonF> polylines = subpathPolygons(path, tolerance * 0.5);
    // A level finer than the fine form thins within its tolerance as well.
    const double thinning = !coarse ? kSimplifyTolerance
                            : tolerance < 1.0 ? tolerance * 0.5
                                              : std::max(kSimplifyTolerance, tolerance * 0.5);
    // The fine join's hexagon steps a sixth of a turn round its rim; a
    // coarse join steps no wider, over the outside of the turn alone.
    constexpr double kMaxStep = 3.14159265358979323846 / 3.0;
    qsizetype quads = 0;
    qsizetype joins = 0;
    qsizetype sectorSteps = 0;
    qsizetype sectors = 0;
    for (QPolygonF &polyline : polylines) {
        simplifyPolyline(polyline, thinning);
        walkStroke(
            polyline, [&](const QPointF &, const QPointF &, double, double) { ++quads; },
            [&](const QPointF &A, const QPointF &B, const QPointF &N, double) {
                if (!coarse) {
                    ++joins;
                    return;
                }
                const int steps = sectorJoin(A, B, N, kMaxStep).steps;
                sectorSteps += steps;
                sectors += steps > 0 ? 1 : 0;
            });
    }
    if (quads == 0)
        return mesh;

    // A sector of k steps: its centre, k + 1 rim vertices, k triangles.
    mesh.vertices.resize(4 * quads + 8 * joins + 2 * sectors + sectorSteps);
    mesh.indices.resize(6 * quads + 18 * joins + 3 * sectorSteps);
    StrokeVertex *v = mesh.vertices.data();
    quint32 *idx = mesh.indices.data();
    quint32 base = 0;
    const JoinRim &rim = joinRim();

    auto quad = [&](const QPointF &A, const QPointF &B, double arc, double len) {
        *v++ = strokeVertex(A, B, 0.0f, -1.0f, arc);
        *v++ = strokeVertex(A, B, 0.0f, 1.0f, arc);
        *v++ = strokeVertex(A, B, 1.0f, -1.0f, arc + len);
        *v++ = strokeVertex(A, B, 1.0f, 1.0f, arc + len);
        for (quint32 o : {0u, 1u, 2u, 1u, 3u, 2u})
            *idx++ = base + o;
        base += 4;
    };
    auto join = [&](const QPointF &A, const QPointF &at, const QPointF &N, double arc) {
        const float x = float(at.x());
        const float y = float(at.y());
        const float a = float(arc);
        if (coarse) {
            const SectorJoin j = sectorJoin(A, at, N, kMaxStep);
            if (j.steps == 0)
                return;
            *v++ = StrokeVertex{{x, y}, {x, y}, 0.0f, 0.0f, a};
            for (int k = 0; k <= j.steps; ++k) {
                const double t = j.turn * k / j.steps;
                const double c = std::cos(t), sn = std::sin(t);
                // The rim direction w, handed over as the direction whose
                // left normal it is.
                const double wx = j.from.x() * c - j.from.y() * sn;
                const double wy = j.from.x() * sn + j.from.y() * c;
                *v++ = StrokeVertex{{x, y}, {float(at.x() + wy * j.reach), float(at.y() - wx * j.reach)}, 0.0f,
                                    2.0f, a};
            }
            for (quint32 k = 1; k <= quint32(j.steps); ++k) {
                *idx++ = base;
                *idx++ = base + k;
                *idx++ = base + k + 1;
            }
            base += quint32(j.steps) + 2;
            return;
        }
        *v++ = StrokeVertex{{x, y}, {x, y}, 0.0f, 0.0f, a};
        for (int k = 0; k < kJoinRimVertices; ++k)
            *v++ = StrokeVertex{{x, y}, {float(at.x() + double(rim.dx[k])), float(at.y() + double(rim.dy[k]))},
                                0.0f, 1.0f, a};
        for (quint32 k = 1; k <= 6; ++k) {
            *idx++ = base;
            *idx++ = base + k;
            *idx++ = base + k + 1;
        }
        base += 8;
    };
    for (const QPolygonF &polyline : std::as_const(polylines))
        walkStroke(polyline, quad, join);

    Q_ASSERT(v == mesh.vertices.data() + mesh.vertices.size());
    Q_ASSERT(idx == mesh.indices.data() + mesh.indices.size());
    return mesh;
}

} // namespace VRO
