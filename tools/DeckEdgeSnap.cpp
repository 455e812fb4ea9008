/*
 * Finds the offset that lays a moving deck outline flush against its neighbours. edgesOf gives
 * outlines outward normals; snap then gathers neighbour edges near the cursor or the moving
 * outline as bands, drops those with another neighbour just outside, and tries the rest nearest
 * first. The first band that a moving edge faces decides the result: flush to it, then into a
 * corner with another neighbour, or else slid along it to line up ends.
 */
#include "tools/DeckEdgeSnap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO::DeckEdgeSnap {

namespace {

// Facing edges: opposite normals within about 1.15°.
constexpr double kFacing = -0.9998;
// Bands of outlines with more points (circular decks) are never offered.
constexpr int kMaxBandPoints = 12;

// direction and normal have unit length and normal points out of the outline, so a dot product
// with either is a plain distance.
struct Edge
{
    QPointF start;
    QPointF end;
    QPointF direction;
    QPointF normal;
    double length = 0.0;
};

struct Band
{
    QPointF start;
    QPointF end;
    QPointF direction;
    QPointF normal;
    double length = 0.0;
    int outlineIndex = 0;
    double distance = 0.0;
};

double dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

QList<Edge> edgesOf(const QPolygonF &outline)
{
    QList<Edge> edges;
    const int n = int(outline.size());
    if (n < 3)
        return edges;
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const QPointF &a = outline.at(i);
        const QPointF &b = outline.at((i + 1) % n);
        area += a.x() * b.y() - b.x() * a.y();
    }
    area *= 0.5;
    if (std::abs(area) < 1e-9)
        return edges;
    // The sign of the area gives the winding, which keeps normals outward either way round. For
    // (0,0), (1,0), (1,1), (0,1) the area is +1 and the first edge's normal is (0,-1).
    const double s = area > 0.0 ? 1.0 : -1.0;
    edges.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QPointF &a = outline.at(i);
        const QPointF &b = outline.at((i + 1) % n);
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        // Repeated points, such as a closing copy of the first, have no direction and would divide
        // by zero.
        if (length < 1e-6)
            continue;
        edges.append({a, b, d / length, s * QPointF(d.y() / length, -d.x() / length), length});
    }
    return edges;
}

// Smallest extent of the outline measured along its edge normals. Without edges it stays infinite,
// so callers check for that first.
double minimumWidth(const QPolygonF &outline, const QList<Edge> &edges)
{
    double best = std::numeric_limits<double>::infinity();
    for (const Edge &e : edges) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (const QPointF &p : outline) {
            const double v = dot(p, e.normal);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        best = std::min(best, hi - lo);
    }
    return best;
}

// The first edge of `edges` that faces the normal, or null.
const Edge *facingEdge(const QList<Edge> &edges, const QPointF &normal)
{
    for (const Edge &e : edges) {
        if (dot(e.normal, normal) <= kFacing)
            return &e;
    }
    return nullptr;
}

// How far the moving edge that faces `e` lies from e's line, when the two
// run alongside each other for some length; infinite otherwise.
double facingGap(const QList<Edge> &moving, const Edge &e)
{
    const Edge *q = facingEdge(moving, e.normal);
    if (!q)
        return std::numeric_limits<double>::infinity();
    const double a = dot(q->start - e.start, e.direction);
    const double b = dot(q->end - e.start, e.direction);
    // The edges must share some length, not just touch at an end: against an edge from 0 to 10,
    // one from 10 to 14 gives infinity.
    if (!(std::min(a, b) < e.length && std::max(a, b) > 0.0))
        return std::numeric_limits<double>::infinity();
    return std::abs(dot(q->start - e.start, e.normal));
}

QPointF flushOffset(const QPointF &edgeStart, const Band &band)
{
    return -dot(edgeStart - band.start, band.normal) * band.normal;
}

} // namespace

double bandDepth(const QPolygonF &outline, double minimum)
{
    const QList<Edge> edges = edgesOf(outline);
    if (edges.isEmpty())
        return minimum;
    // snap uses this same rule with its tolerance as the minimum, so the two must change together.
    // A 10 by 4 rectangle gives 1.4 unless the minimum is larger.
    return std::max(minimum, 0.35 * minimumWidth(outline, edges));
}

Result snap(const QPolygonF &moving, const QPointF &point, const QList<QPolygonF> &neighbours, double tolerance)
{
    Result result;
    if (!(tolerance > 0.0) || moving.size() < 3 || neighbours.isEmpty())
        return result;
    const QList<Edge> movingEdges = edgesOf(moving);
    if (movingEdges.isEmpty())
        return result;

    std::vector<Band> bands;
    for (int j = 0; j < neighbours.size(); ++j) {
        const QPolygonF &outline = neighbours.at(j);
        if (outline.size() < 3 || outline.size() > kMaxBandPoints)
            continue;
        const QList<Edge> edges = edgesOf(outline);
        if (edges.isEmpty())
            continue;
        const double depth = std::max(tolerance, 0.35 * minimumWidth(outline, edges));
        for (const Edge &e : edges) {
            const QPointF rel = point - e.start;
            const double t = dot(e.direction, rel);
            const double cursor = std::abs(dot(e.normal, rel));
            const bool byCursor = t >= 0.0 && t <= e.length && cursor <= depth;
            // A deck as large as its neighbour has its middle far from the
            // edge it meets: the edge it brings within reach counts as well.
            const double gap = facingGap(movingEdges, e);
            if (!byCursor && !(gap <= tolerance))
                continue;
            const double dist = gap <= tolerance ? std::min(gap, byCursor ? cursor : gap) : cursor;
            // An edge with a deck just outside it is a seam, not a border.
            const QPointF probe = (e.start + e.end) / 2.0 + (tolerance / 2.0) * e.normal;
            bool covered = false;
            for (int k = 0; k < neighbours.size() && !covered; ++k)
                covered = k != j && neighbours.at(k).containsPoint(probe, Qt::OddEvenFill);
            if (covered)
                continue;
            bands.push_back({e.start, e.end, e.direction, e.normal, e.length, j, dist});
        }
    }
    // Being stable, the sort leaves equally near bands in neighbour order, then edge order.
    std::stable_sort(bands.begin(), bands.end(), [](const Band &a, const Band &b) { return a.distance < b.distance; });

    for (const Band &p : bands) {
        const Edge *q = facingEdge(movingEdges, p.normal);
        if (!q)
            continue;
        QPointF z = flushOffset(q->start, p);

        bool corner = false;
        // The corner is measured on edges already moved by the first offset, so the second can
        // simply be added to z.
        QList<Edge> moved = movingEdges;
        for (Edge &e : moved) {
            e.start += z;
            e.end += z;
        }
        for (const Band &r : bands) {
            // Only an edge of another neighbour at right angles to p makes a corner: moving along
            // its normal then slides the deck along p and keeps it flush.
            if (r.outlineIndex == p.outlineIndex || std::abs(dot(r.normal, p.direction)) < -kFacing)
                continue;
            const Edge *s = facingEdge(moved, r.normal);
            if (!s)
                continue;
            z += flushOffset(s->start, r);
            corner = true;
            break;
        }

        if (!corner) {
            const double reach = std::max(tolerance, 0.35 * p.length);
            const QPointF qs = q->start + z;
            const QPointF qe = q->end + z;
            // Shifts that would bring either end of the moving edge onto either end of the band.
            // For a band from 0 to 10 and an edge from 2 to 9 they are -2, -9, 8 and 1, so 1 wins
            // if within reach; otherwise slide stays 0.
            const double candidates[4] = {dot(p.start - qs, p.direction), dot(p.start - qe, p.direction),
                                          dot(p.end - qs, p.direction), dot(p.end - qe, p.direction)};
            double best = std::numeric_limits<double>::infinity();
            double slide = 0.0;
            for (double w : candidates) {
                if (std::abs(w) <= reach && std::abs(w) < best) {
                    best = std::abs(w);
                    slide = w;
                }
            }
            z += slide * p.direction;
        }
        result.found = true;
        result.offset = z;
        return result;
    }
    return result;
}

} // namespace VRO::DeckEdgeSnap
