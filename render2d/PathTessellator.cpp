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

// Ramer–Douglas–Peucker with an explicit stack, in place. Its scratch is
// kept per thread: the pool tessellates a large plot one record per call,
// and allocating it afresh each time grew every thread's heap.
void simplifyPolyline(QPolygonF &points)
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
        if (best > kSimplifyTolerance) {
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
            join(B, arc);
    }
}

} // namespace

SolidFillMesh PathTessellator::tessellateFillSolid(const QPainterPath &path)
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
    const double s = m > kTriangulatorExtent ? kTriangulatorExtent / m : 1.0;

    // Triangulating the QPainterPath itself would make Qt cache a vector
    // form inside the path's shared data: a race when records sharing one
    // path are tessellated on different threads, and a second copy of every
    // point kept alive with the record. A local vector path avoids both and
    // lets the hints below be chosen here.
    const int count = path.elementCount();
    QVarLengthArray<qreal, 256> points(2 * qsizetype(count));
    QVarLengthArray<QPainterPath::ElementType, 128> types(count);
    uint hints = path.fillRule() == Qt::WindingFill ? QVectorPath::WindingFill : QVectorPath::OddEvenFill;
    bool linesOnly = true;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        types[i] = e.type;
        points[2 * i] = e.x;
        points[2 * i + 1] = e.y;
        if (e.type == QPainterPath::CurveToElement)
            hints |= QVectorPath::CurvedShapeMask;
        // Alternating move/line elements are separate line segments.
        linesOnly = linesOnly && e.type == QPainterPath::ElementType(i % 2);
    }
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

StrokeMesh PathTessellator::tessellateStroke(const QPainterPath &path)
{
    StrokeMesh mesh;
    if (path.isEmpty() || !hasOnlyFiniteCoordinates(path))
        return mesh;

    QList<QPolygonF> polylines = path.toSubpathPolygons();
    qsizetype quads = 0;
    qsizetype joins = 0;
    for (QPolygonF &polyline : polylines) {
        simplifyPolyline(polyline);
        walkStroke(
            polyline, [&](const QPointF &, const QPointF &, double, double) { ++quads; },
            [&](const QPointF &, double) { ++joins; });
    }
    if (quads == 0)
        return mesh;

    mesh.vertices.resize(4 * quads + 8 * joins);
    mesh.indices.resize(6 * quads + 18 * joins);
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
    auto join = [&](const QPointF &at, double arc) {
        const float x = float(at.x());
        const float y = float(at.y());
        const float a = float(arc);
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
