/*
 * Builds triangles and edge lines for a prism over a plan outline. Closed outlines with at least
 * three points are first turned counter-clockwise and then cut into index triples, which serve
 * both caps; open ones get walls alone. The edge list works from the outline as given, because
 * lines have no facing side.
 */
#include "scene/data/geometry/ExtrusionMesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace VRO::ExtrusionMesh {

namespace {

// Cosine of 20°: a sharper turn than this gets a vertical edge.
constexpr double kCornerCosine = 0.9396926207859084;
constexpr double kShortestCornerSegment = 1e-9;

using Triple = std::array<int, 3>;

// Four closed points give four segments and four open ones give three. Two points give one even
// when closed, since a way back would repeat the same segment.
int segmentCount(qsizetype n, bool closed)
{
    return int(closed && n > 2 ? n : n - 1);
}

glm::dvec3 at(const QPointF &p, double z)
{
    return {p.x(), p.y(), z};
}

// Ear clipping over a counter-clockwise polygon; falls back to a fan over the
// whole outline when a full pass finds no ear (collinear or self-crossing
// input), so the result always holds n − 2 triples.
std::vector<Triple> triangulate(const QList<QPointF> &pts)
{
    // Needs at least three points, which both callers make sure of; n - 2 below would otherwise
    // wrap to a huge reserve.
    const int n = int(pts.size());
    std::vector<Triple> triples;
    if (n == 3) {
        triples.push_back({0, 1, 2});
        return triples;
    }
    triples.reserve(std::size_t(n - 2));
    std::vector<int> poly(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        poly[std::size_t(i)] = i;

    int m = n;
    int cursor = 0;
    int failures = 0;
    for (;;) {
        // The modulo is needed because the cursor may stand one past the end, either after the
        // last vertex or after that vertex was cut off.
        const int pos = cursor % m;
        const int cur = poly[std::size_t(pos)];
        const int prev = poly[std::size_t((pos + m - 1) % m)];
        const int next = poly[std::size_t((pos + 1) % m)];
        cursor = pos + 1;

        const QPointF &a = pts[prev];
        const QPointF &b = pts[cur];
        const QPointF &c = pts[next];
        // Positive for a left turn at b, which on a counter-clockwise outline means a convex
        // corner; reflex and straight corners cannot be ears.
        const double turn = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
        bool ear = turn > 0.0;
        if (ear) {
            for (int idx = 0; idx < m; ++idx) {
                const int k = poly[std::size_t(idx)];
                if (k == prev || k == cur || k == next)
                    continue;
                const QPointF &q = pts[k];
                const double d1 = (q.x() - b.x()) * (a.y() - b.y()) - (a.x() - b.x()) * (q.y() - b.y());
                const double d2 = (q.x() - c.x()) * (b.y() - c.y()) - (b.x() - c.x()) * (q.y() - c.y());
                const double d3 = (q.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (q.y() - a.y());
                const bool hasNeg = d1 < 0.0 || d2 < 0.0 || d3 < 0.0;
                const bool hasPos = d1 > 0.0 || d2 > 0.0 || d3 > 0.0;
                // Without mixed signs q lies inside the triangle or on its border. Border points
                // block the ear as well, including a different vertex at the same place as a
                // corner.
                if (!(hasNeg && hasPos)) {
                    ear = false;
                    break;
                }
            }
        }
        if (ear) {
            triples.push_back({prev, cur, next});
            poly.erase(poly.begin() + pos);
            --m;
            // The erase moved the following vertex into this position, so the search goes on from
            // there, and the failure count restarts because the neighbours have new corners.
            cursor = pos;
            failures = 0;
        } else {
            ++failures;
        }

        if (m <= 3) {
            if (m == 3)
                triples.push_back({poly[0], poly[1], poly[2]});
            break;
        }
        // As many failures in a row as there are vertices left means that each has been tried on
        // the same polygon, so another round would change nothing. The ears found so far are
        // discarded, and five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        if (failures >= m) {
            triples.clear();
            for (int k = 1; k <= n - 2; ++k)
                triples.push_back({0, k, k + 1});
            break;
        }
    }
    return triples;
}

QList<QPointF> counterClockwise(const QList<QPointF> &outline)
{
    const qsizetype n = outline.size();
    double area2 = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &p = outline[i];
        const QPointF &q = outline[(i + 1) % n];
        // Sums to twice the signed area: the unit square gives 2 counter-clockwise and -2
        // clockwise. An area of zero leaves the order alone.
        area2 += p.x() * q.y() - q.x() * p.y();
    }
    QList<QPointF> pts = outline;
    if (area2 < 0.0)
        std::reverse(pts.begin(), pts.end());
    return pts;
}

} // namespace

std::vector<glm::dvec3> buildCap(const QList<QPointF> &outline, double z)
{
    std::vector<glm::dvec3> out;
    if (outline.size() < 3)
        return out;
    const QList<QPointF> pts = counterClockwise(outline);
    const std::vector<Triple> triples = triangulate(pts);
    out.reserve(triples.size() * 3);
    for (const Triple &t : triples) {
        out.push_back(at(pts[t[0]], z));
        out.push_back(at(pts[t[1]], z));
        out.push_back(at(pts[t[2]], z));
    }
    return out;
}

std::vector<glm::dvec3> build(const QList<QPointF> &outline, double base, double height, bool closed)
{
    std::vector<glm::dvec3> out;
    const qsizetype n = outline.size();
    if (n < 2 || height == 0.0)
        return out;

    // Two points flagged as closed enclose nothing and are built as a single open wall.
    const bool capped = closed && n > 2;
    const QList<QPointF> pts = capped ? counterClockwise(outline) : outline;

    const double top = base + height;
    const int segments = segmentCount(n, closed);
    std::vector<Triple> triples;
    if (capped)
        triples = triangulate(pts);

    // Six vertices for each wall, and three for each triple in each of the two caps: a square
    // takes 4 * 6 + 2 * 6 = 36.
    out.reserve(std::size_t(segments) * 6 + triples.size() * 6);
    for (int i = 0; i < segments; ++i) {
        const QPointF &a = pts[i];
        const QPointF &b = pts[(i + 1) % n];
        // Two triangles share the diagonal from a at the base to b at the top. Going from a to b
        // before going up makes them face right of the direction of travel, which is outside on a
        // counter-clockwise outline.
        out.push_back(at(a, base));
        out.push_back(at(b, base));
        out.push_back(at(b, top));
        out.push_back(at(a, base));
        out.push_back(at(b, top));
        out.push_back(at(a, top));
    }
    for (const Triple &t : triples) {
        out.push_back(at(pts[t[0]], top));
        out.push_back(at(pts[t[1]], top));
        out.push_back(at(pts[t[2]], top));
    }
    for (const Triple &t : triples) {
        // The second and third corners are swapped so that the bottom faces down.
        out.push_back(at(pts[t[0]], base));
        out.push_back(at(pts[t[2]], base));
        out.push_back(at(pts[t[1]], base));
    }
    return out;
}

std::vector<glm::dvec3> buildEdges(const QList<QPointF> &outline, double base, double height, bool closed)
{
    std::vector<glm::dvec3> out;
    const qsizetype n = outline.size();
    if (n < 2 || height == 0.0)
        return out;

    const double top = base + height;
    const int segments = segmentCount(n, closed);
    // An upper bound, as if every vertex had a vertical edge.
    out.reserve(std::size_t(segments) * 4 + std::size_t(n) * 2);
    for (int i = 0; i < segments; ++i) {
        const QPointF &a = outline[i];
        const QPointF &b = outline[(i + 1) % n];
        out.push_back(at(a, top));
        out.push_back(at(b, top));
        out.push_back(at(a, base));
        out.push_back(at(b, base));
    }

    for (qsizetype v = 0; v < n; ++v) {
        const QPointF &p = outline[v];
        bool vertical;
        // The ends of an open outline have just one neighbour, so there is no turn to measure.
        if (!closed && (v == 0 || v == n - 1)) {
            vertical = true;
        } else {
            const QPointF &prev = outline[(v + n - 1) % n];
            const QPointF &next = outline[(v + 1) % n];
            const double inX = p.x() - prev.x(), inY = p.y() - prev.y();
            const double outX = next.x() - p.x(), outY = next.y() - p.y();
            const double inLen = std::hypot(inX, inY);
            const double outLen = std::hypot(outX, outY);
            // A segment this short has no dependable direction, and a repeated point would make
            // the division below 0 / 0.
            if (inLen < kShortestCornerSegment || outLen < kShortestCornerSegment)
                vertical = false;
            else
                vertical = (inX * outX + inY * outY) / (inLen * outLen) < kCornerCosine;
        }
        // The cosine falls as the turn grows: a square's corner gives 0 and gets an edge, while
        // the 11.25° turns of a regular 32-gon give about 0.98 and stay smooth.
        if (vertical) {
            out.push_back(at(p, base));
            out.push_back(at(p, top));
        }
    }
    return out;
}

} // namespace VRO::ExtrusionMesh
