// Side drags on polylines: the smooth run of edges around the dragged one is
// offset as one wall, its ends fitted back onto the neighbouring edges, and
// the largest valid fraction of the offset is applied when the whole would
// break the outline.
#include "tools/PushPullTool.h"

#include "scene/data/drawing/PolylineObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VRO {

namespace {

// Cosine of the sharpest corner that still reads as one wall: two edges turning by less than 15
// degrees continue each other.
const double kContinueCos = std::cos(15.0 * M_PI / 180.0);
// Below this sine, 5 degrees, a neighbouring edge counts as parallel to the run and fitRunEnd
// leaves the end unfitted.
const double kParallelSin = std::sin(5.0 * M_PI / 180.0);

double dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// Positive when b lies counter-clockwise of a, zero when they are parallel. The side tests and
// line intersections below rest on this sign.
double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double norm(const QPointF &a)
{
    return std::hypot(a.x(), a.y());
}

// Counter-clockwise by the angle.
QPointF rotated(const QPointF &v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x() - s * v.y(), s * v.x() + c * v.y()};
}

// Where segment a→b meets the line through p along d; false when either is
// degenerate or they run parallel.
bool meetLine(const QPointF &a, const QPointF &b, const QPointF &p, const QPointF &d, QPointF &out)
{
    const QPointF seg = b - a;
    const double ls = norm(seg), ld = norm(d);
    if (ls < 1e-12 || ld < 1e-12)
        return false;
    const double denom = cross(seg, d);
    if (std::abs(denom) < 1e-9 * ls * ld)
        return false;
    // Solves cross(a + t * seg - p, d) = 0. With a (0,0), b (10,0), p (4,-5) and d (0,1), t is 4 /
    // 10 and out is (4,0). Since t isn't clamped to 0..1, the caller must already know that a and
    // b lie on opposite sides of the line.
    const double t = cross(p - a, d) / denom;
    out = a + t * seg;
    return true;
}

// Twice the signed shoelace area, positive for counter-clockwise points: a 10 by 10 square gives
// 200 or -200. Bulges aren't counted.
double area2(const QList<QPointF> &points)
{
    double sum = 0.0;
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) {
        const QPointF &a = points.at(i);
        const QPointF &b = points.at((i + 1) % n);
        sum += a.x() * b.y() - a.y() * b.x();
    }
    return sum;
}

} // namespace

void PushPullTool::clearRunState()
{
    runEdges.clear();
    runVertices.clear();
    runNormals.clear();
    initialPoints.clear();
    initialZ.clear();
    initialBulges.clear();
    initialArea2 = 0.0;
    closedOutline = false;
    wholeLoop = false;
    normalScale = 1.0;
    appliedOffset = 0.0;
}

// Anything but a polyline gets its single edge back. An outline counts as closed when it has as
// many edges as points, and an edge beyond the end of the bulge list counts as straight.
QList<int> PushPullTool::sideFaceRun(const SceneObject2D *shape, int edge)
{
    const auto *polyline = qobject_cast<const PolylineObject *>(shape);
    if (!polyline)
        return {edge};
    const QList<QLineF> edges = polyline->editEdgesLocal();
    const int n = int(polyline->points().size());
    const bool closed = n > 2 && n == edges.size();
    const std::vector<double> &bulges = polyline->bulges();
    QList<bool> straight;
    straight.reserve(edges.size());
    for (int i = 0; i < edges.size(); ++i)
        straight.append(std::size_t(i) < bulges.size() ? std::abs(bulges[std::size_t(i)]) <= 1e-9 : true);
    return smoothSideRun(edges, edge, closed, straight);
}

// Grows a run from the start edge, backwards first and then forwards, for as long as neighbouring
// edges are straight and turn gently. Just the turn from one edge to the next is compared, so a
// 36-sided circle with 10 degree turns becomes one run. The indices come back in outline order and
// may wrap past the last edge. An invalid start gives an empty list.
QList<int> PushPullTool::smoothSideRun(const QList<QLineF> &edges, int start, bool closed, const QList<bool> &straight)
{
    const int m = int(edges.size());
    if (start < 0 || start >= m)
        return {};
    const auto eligible = [&](int i) {
        const bool isStraight = straight.isEmpty() || i >= straight.size() || straight.at(i);
        // The length check also keeps the division in continues away from zero.
        return isStraight && edges.at(i).length() > 1e-9;
    };
    const auto continues = [&](int i, int j) {
        if (!eligible(i) || !eligible(j))
            return false;
        const QLineF &a = edges.at(i);
        const QLineF &b = edges.at(j);
        const double c = (a.dx() * b.dx() + a.dy() * b.dy()) / (a.length() * b.length());
        return c > kContinueCos;
    };
    if (!eligible(start) || m == 1)
        return {start};

    // Both walks share this count of added edges. The limit of m - 1 stops a closed loop from
    // taking an edge twice.
    int count = 0;
    int first = start;
    int current = start;
    while (count < m - 1) {
        if (!closed && current == 0)
            break;
        const int previous = (current - 1 + m) % m;
        if (!continues(previous, current))
            break;
        current = previous;
        ++count;
    }
    first = current;
    current = start;
    while (count < m - 1) {
        if (!closed && current == m - 1)
            break;
        const int next = (current + 1) % m;
        if (!continues(current, next))
            break;
        current = next;
        ++count;
    }
    // Fewer than three edges don't make a run, so the dragged edge is then moved by itself.
    if (count + 1 <= 2)
        return {start};
    QList<int> run;
    run.reserve(count + 1);
    for (int i = 0; i <= count; ++i)
        run.append((first + i) % m);
    return run;
}

// Takes a snapshot of the outline that every later offset is built from, so successive updates
// don't accumulate. On an early return runEdges stays empty, which is how updateFaceDrag knows to
// move the single edge instead.
void PushPullTool::prepareRun()
{
    clearRunState();
    auto *polyline = qobject_cast<PolylineObject *>(target);
    const QList<int> run = sideFaceRun(target, edgeIndex);
    if (!polyline || run.size() <= 2 || norm(edgeNormal) <= 1e-12)
        return;
    const std::vector<glm::dvec3> &points = polyline->points();
    const int n = int(points.size());
    const int edgeCount = int(polyline->editEdgesLocal().size());
    for (const glm::dvec3 &p : points) {
        initialPoints.append(QPointF(p.x, p.y));
        initialZ.append(p.z);
    }
    for (double b : polyline->bulges())
        initialBulges.append(b);
    initialArea2 = area2(initialPoints);
    closedOutline = n > 2 && edgeCount == n;
    wholeLoop = closedOutline && run.size() == edgeCount;
    runEdges = run;
    for (int e : run)
        runVertices.append(e);
    // An open run of k edges has k + 1 vertices. On a whole loop the last edge ends at the first
    // vertex, which is already listed.
    if (!wholeLoop)
        runVertices.append((run.last() + 1) % n);

    const QPointF d = initialPoints.at((edgeIndex + 1) % n) - initialPoints.at(edgeIndex);
    const double length = norm(d);
    // (dy, -dx) is the normal to the right of the edge. The sign turns it to the side edgeNormal
    // points to, and the same sign serves the whole run because its edges follow one direction.
    const double sign = length > 1e-12 && dot(QPointF(d.y() / length, -d.x() / length), edgeNormal) < 0.0 ? -1.0 : 1.0;
    for (int e : run) {
        const QPointF v = initialPoints.at((e + 1) % n) - initialPoints.at(e);
        const double l = norm(v);
        runNormals.append(l > 1e-12 ? sign * QPointF(v.y() / l, -v.x() / l) : QPointF(0.0, 0.0));
    }
    appliedOffset = 0.0;
    // The run normals have unit length, so the length of edgeNormal is kept apart. With an
    // edgeNormal of length 2, a drag of 3 becomes an offset of 6.
    normalScale = norm(edgeNormal);
}

// Fits one end of the offset chain onto the line of the neighbouring edge, which goes from outer
// to endVertex. The chain is given from that end inwards. On success, out holds the points to put
// before chain[skip]; empty with a skip of 0 means the chain stays as it is. False means no fit
// exists at this offset.
bool PushPullTool::fitRunEnd(const QList<QPointF> &chain, const QPointF &outer, const QPointF &endVertex,
                             const QPointF &inner, double meanStep, double meanTurn, QList<QPointF> &out, int &skip)
{
    out.clear();
    skip = 0;
    if (chain.size() < 2)
        return true;
    const QPointF D = endVertex - outer;
    const QPointF S = chain.at(1) - chain.at(0);
    const double ld = norm(D), ls = norm(S);
    // A nearly parallel neighbour would meet the chain far away or not at all, so the end keeps
    // its plain perpendicular offset.
    if (ld < 1e-12 || ls < 1e-12 || std::abs(cross(D, S)) < kParallelSin * ld * ls)
        return true;
    // Makes the signed distance positive on the side of the neighbour's line where the run lies. A
    // negative d0 then means the offset end went across the line, a positive one that it falls
    // short.
    const double side = cross(D, inner - outer) < 0.0 ? -1.0 : 1.0;
    const auto signedDistance = [&](const QPointF &x) { return side * cross(D, x - outer) / ld; };
    const double d0 = signedDistance(chain.at(0));
    if (std::abs(d0) < 1e-9)
        return true;

    if (d0 < 0.0) {
        // Overshoot: trim where the chain comes back across the line.
        for (int i = 1; i < chain.size(); ++i) {
            if (signedDistance(chain.at(i)) < 0.0)
                continue;
            QPointF x;
            if (!meetLine(chain.at(i - 1), chain.at(i), outer, D, x))
                return false;
            out = {x};
            // When the cut lands within 0.001 of the next vertex, that vertex is dropped too, so
            // no tiny edge appears. It stays if it is the last one.
            skip = norm(x - chain.at(i)) <= 0.001 && i + 1 < chain.size() ? i + 1 : i;
            return true;
        }
        // The whole chain lies across the line, so nothing of the run would be left.
        return false;
    }

    // Gap: continue the run's curvature backwards until it meets the line.
    if (meanStep > 1e-9) {
        const QPointF u = S / ls;
        QPointF q = chain.at(1);
        QPointF last = chain.at(0);
        QList<QPointF> kept;
        bool considered = false;
        for (int i = 0; i < 256; ++i) {
            // Steps backwards from chain[1], undoing one more mean turn each time, so the added
            // points carry on the arc the run describes.
            q = q - meanStep * rotated(u, -i * meanTurn);
            if (!considered) {
                // Steps that land level with chain[0] or ahead of it would double back over the
                // chain and are skipped.
                if (dot(q - chain.at(0), S) >= 0.0)
                    continue;
                considered = true;
            }
            if (signedDistance(q) < 0.0) {
                QPointF x;
                if (!meetLine(last, q, outer, D, x))
                    break;
                const bool nothingKept = kept.isEmpty();
                // A kept point almost on top of the intersection would leave a tiny edge, so the
                // intersection replaces it.
                if (!kept.isEmpty() && norm(x - kept.last()) <= 0.001)
                    kept.removeLast();
                out = {x};
                // The points were found going away from the chain, but out must lead towards it,
                // hence the reversed order.
                for (int k = int(kept.size()) - 1; k >= 0; --k)
                    out.append(kept.at(k));
                if (nothingKept && norm(x - chain.at(0)) <= 0.001)
                    skip = 1;
                return true;
            }
            kept.append(q);
            last = q;
        }
    }

    // Straight on along the first offset segment.
    if (ls < 1e-12 || ld < 1e-12 || std::abs(cross(S, D)) < 1e-9 * ls * ld)
        return false;
    // With chain[0] (2,3), S (0,1), outer (0,0) and D (10,0), t is 30 / -10 = -3 and w is (2,0). A
    // positive t would meet the line ahead of chain[0], inside the run, and is refused as an
    // extension.
    const double t = cross(outer - chain.at(0), D) / cross(S, D);
    const QPointF w = chain.at(0) + t * S;
    if (dot(w - chain.at(0), S) > 0.0)
        return false;
    out = {w};
    return true;
}

// Builds the whole outline for one offset from the snapshot, without touching the polyline. The
// five lists are parallel, one entry per point. An entry in directions is the original direction
// of the edge leaving that point, which runPolygonValid compares against; a null one means there
// is nothing to compare. False means the end fits failed or the state is unusable.
bool PushPullTool::buildRunPolygon(double offset, QList<QPointF> &points, QList<bool> &moved,
                                   QList<QPointF> &directions, QList<double> &bulges, QList<double> &zValues) const
{
    points.clear();
    moved.clear();
    directions.clear();
    bulges.clear();
    zValues.clear();
    const QList<QPointF> &V = initialPoints;
    const int n = int(V.size());
    const int k = int(runEdges.size());
    const QList<int> &rv = runVertices;
    const int r = int(rv.size());
    const QList<QPointF> &N = runNormals;
    if (n < 2 || k < 1 || r < 2 || N.size() != k || initialZ.size() != n)
        return false;
    const auto bulgeAt = [&](int i) { return i < initialBulges.size() ? initialBulges.at(i) : 0.0; };

    QList<QPointF> E;
    E.reserve(k);
    for (int i = 0; i < k; ++i)
        E.append(V.at(rv.at((i + 1) % r)) - V.at(rv.at(i)));

    // Moves a corner so that both edges beside it end up at the full offset. Normals (1,0) and
    // (0,1) with offset 10 give (10,10). For nearly opposite normals the division would throw the
    // corner far out, so the second normal is used alone.
    const auto mitre = [offset](const QPointF &a, const QPointF &b) {
        const double c = 1.0 + dot(a, b);
        return c < 0.001 ? b * offset : (a + b) * offset / c;
    };
    QList<QPointF> O;
    O.reserve(r);
    for (int j = 0; j < r; ++j) {
        QPointF w;
        if (wholeLoop)
            w = mitre(N.at((k + j - 1) % k), N.at(j % k));
        else if (j == 0)
            w = N.at(0) * offset;
        else if (j == k)
            w = N.at(k - 1) * offset;
        else
            w = mitre(N.at(j - 1), N.at(j));
        O.append(V.at(rv.at(j)) + w);
    }

    // A whole loop has no ends to fit, so the point count, bulges and heights stay as they were.
    if (wholeLoop) {
        points = V;
        for (int j = 0; j < r; ++j)
            points[rv.at(j)] = O.at(j);
        for (int i = 0; i < n; ++i) {
            moved.append(true);
            bulges.append(bulgeAt(i));
            zValues.append(initialZ.at(i));
            directions.append(V.at((i + 1) % n) - V.at(i));
        }
        return true;
    }

    double meanStep = 0.0;
    {
        // With more than two edges the first and last are left out, so an odd-sized end edge
        // doesn't distort the step used to extend the curve.
        const int from = k > 2 ? 1 : 0;
        const int to = k > 2 ? k - 2 : k - 1;
        int count = 0;
        for (int j = from; j <= to; ++j, ++count)
            meanStep += norm(O.at(j + 1) - O.at(j));
        meanStep = count > 0 ? meanStep / count : 0.0;
    }
    double meanTurn = 0.0;
    for (int i = 0; i + 1 < k; ++i)
        meanTurn += std::atan2(cross(E.at(i), E.at(i + 1)), dot(E.at(i), E.at(i + 1)));
    // The mean signed turn per corner; k edges have k - 1 corners between them.
    meanTurn /= k < 2 ? 1.0 : double(k - 1);

    const int first = rv.first();
    const int last = rv.last();
    int prev = -1;
    int next = -1;
    if (closedOutline) {
        prev = (first - 1 + n) % n;
        next = (last + 1) % n;
    } else {
        prev = first - 1;
        // On an open polyline -1 marks an end without a neighbour, and that end isn't fitted.
        next = last + 1 < n ? last + 1 : -1;
    }

    QList<QPointF> startPoints, endPoints;
    int startSkip = 0, endSkip = 0;
    if (prev >= 0 && !fitRunEnd(O, V.at(prev), V.at(first), V.at(rv.at(1)), meanStep, meanTurn, startPoints, startSkip))
        return false;
    if (next >= 0) {
        // fitRunEnd works from the end inwards, so the far end is passed reversed. Travelling the
        // other way also flips the sign of the turn.
        QList<QPointF> reversed(O.crbegin(), O.crend());
        if (!fitRunEnd(reversed, V.at(next), V.at(last), V.at(rv.at(r - 2)), meanStep, -meanTurn, endPoints, endSkip))
            return false;
    }
    // Together the two trims used up more vertices than the run has. Exactly r is still allowed:
    // the chain then consists of the fitted points alone.
    if (startSkip + endSkip > r)
        return false;

    QList<QPointF> chain, chainDirections;
    for (int i = 0; i < startPoints.size(); ++i) {
        chain.append(startPoints.at(i));
        // After a trim, the edge from the cut to the next vertex is a remainder of an original
        // edge, so it must keep that edge's direction. Extension points have no original edge.
        const bool lastOfStart = i == startPoints.size() - 1 && startSkip > 0;
        chainDirections.append(lastOfStart ? E.at(startSkip - 1) : QPointF());
    }
    for (int j = startSkip; j <= k - endSkip; ++j) {
        chain.append(O.at(j));
        chainDirections.append(j < k ? E.at(j) : QPointF());
    }
    // endPoints was built from the far end inwards, so it is appended backwards to keep outline
    // order.
    for (int i = int(endPoints.size()) - 1; i >= 0; --i) {
        chain.append(endPoints.at(i));
        chainDirections.append(QPointF());
    }
    if (chain.size() < 2)
        return false;
    // The last chain point leads into the neighbouring edge. Its original direction lets the check
    // notice when the offset pushes past that edge's far vertex.
    chainDirections.last() = next >= 0 ? V.at(next) - V.at(last) : QPointF();

    QList<bool> isRunVertex(n, false);
    for (int v : rv)
        isRunVertex[v] = true;
    // The chain replaces all run vertices at the place of the first one. If the run is 8, 9, 0, 1
    // of ten points, the result is 2 to 7 followed by the chain, so point indices can shift during
    // a drag.
    for (int i = 0; i < n; ++i) {
        if (i == first) {
            for (int c = 0; c < chain.size(); ++c) {
                points.append(chain.at(c));
                moved.append(true);
                zValues.append(initialZ.at(first));
                // Edges inside the chain are straight. The last point starts the edge after the
                // run and so takes over its bulge.
                bulges.append(c == chain.size() - 1 ? bulgeAt(last) : 0.0);
                directions.append(chainDirections.at(c));
            }
            continue;
        }
        if (isRunVertex.at(i))
            continue;
        points.append(V.at(i));
        moved.append(false);
        zValues.append(initialZ.at(i));
        bulges.append(bulgeAt(i));
        directions.append(i == prev ? V.at(first) - V.at(prev) : QPointF());
    }
    return true;
}

// Checks the edges for collapse or reversal, then for crossings, then the area of a closed
// outline. Edges with no moved end aren't tested by themselves, so flaws already in the untouched
// part don't block a drag.
bool PushPullTool::runPolygonValid(const QList<QPointF> &points, const QList<bool> &moved,
                                   const QList<QPointF> &directions) const
{
    const int p = int(points.size());
    if (moved.size() != p || directions.size() != p)
        return false;
    if (closedOutline ? p < 3 : p < 2)
        return false;
    const int segments = closedOutline ? p : p - 1;
    const auto touchesMoved = [&](int j) { return moved.at(j) || moved.at((j + 1) % p); };
    for (int j = 0; j < segments; ++j) {
        if (!touchesMoved(j))
            continue;
        const QPointF v = points.at((j + 1) % p) - points.at(j);
        const double length = norm(v);
        const QPointF &ref = directions.at(j);
        if (!ref.isNull()) {
            // An edge may shrink to half its original length or to 0.1, whichever is smaller: one
            // of 0.05 may go down to 0.025, one of 50 down to 0.1. A dot product of zero or less
            // means it has turned around.
            if (length < std::min(0.5 * norm(ref), 0.1) || dot(v, ref) <= 0.0)
                return false;
        } else if (length < 1e-6) {
            return false;
        }
    }

    // Crossings, by a sweep over the segments' boxes along x: only pairs
    // whose boxes overlap can cross, and a pair counts when either side
    // has a moved end.
    struct Box
    {
        double x0, x1, y0, y1;
    };
    std::vector<Box> boxes(static_cast<std::size_t>(segments));
    std::vector<int> order(static_cast<std::size_t>(segments));
    for (int j = 0; j < segments; ++j) {
        const QPointF &a = points.at(j);
        const QPointF &b = points.at((j + 1) % p);
        boxes[std::size_t(j)] = {std::min(a.x(), b.x()), std::max(a.x(), b.x()), std::min(a.y(), b.y()),
                                 std::max(a.y(), b.y())};
        order[std::size_t(j)] = j;
    }
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return boxes[std::size_t(a)].x0 < boxes[std::size_t(b)].x0; });
    for (std::size_t m = 0; m < order.size(); ++m) {
        const int j = order[m];
        const Box &bj = boxes[std::size_t(j)];
        for (std::size_t n = m + 1; n < order.size(); ++n) {
            const int k = order[n];
            const Box &bk = boxes[std::size_t(k)];
            // The boxes are sorted by their left side, so all later ones start even further right.
            if (bk.x0 > bj.x1)
                break;
            if (bk.y0 > bj.y1 || bj.y0 > bk.y1 || (!touchesMoved(j) && !touchesMoved(k)))
                continue;
            // Neighbouring segments share an end point, which is no crossing.
            if ((k + 1) % p == j || (j + 1) % p == k)
                continue;
            const QPointF a = points.at(j);
            const QPointF v = points.at((j + 1) % p) - a;
            const QPointF b = points.at(k);
            const QPointF w = points.at((k + 1) % p) - b;
            const double denom = cross(v, w);
            if (std::abs(denom) < 1e-12)
                continue;
            // Solves a + t * v = b + u * w. The diagonals (0,0)-(10,10) and (0,10)-(10,0) give t =
            // u = 0.5. Meeting at an end point doesn't count as crossing.
            const double t = cross(b - a, w) / denom;
            const double u = cross(b - a, v) / denom;
            if (t > 1e-9 && t < 1.0 - 1e-9 && u > 1e-9 && u < 1.0 - 1e-9)
                return false;
        }
    }
    if (closedOutline) {
        const double a2 = area2(points);
        // Refuses an outline that shrinks below a thousandth of its area or changes its winding.
        if (std::abs(a2) < 0.001 * std::abs(initialArea2) || (a2 < 0.0) != (initialArea2 < 0.0))
            return false;
    }
    return true;
}

void PushPullTool::applyRunOffset(double offset)
{
    auto *polyline = qobject_cast<PolylineObject *>(target);
    if (!polyline)
        return;
    QList<QPointF> points;
    QList<bool> moved;
    QList<QPointF> directions;
    QList<double> bulges, zValues;
    // Each call overwrites the shared lists, so they describe the last value tried, valid or not.
    const auto validAt = [&](double value) {
        return buildRunPolygon(value, points, moved, directions, bulges, zValues)
               && runPolygonValid(points, moved, directions);
    };
    if (!validAt(offset)) {
        double lo = 0.0, hi = 1.0;
        // Halves the range 24 times, down to about 6e-8 of the offset, with lo as the last
        // fraction that passed. If 100 is asked for and 62 is the limit, 0.5 passes, 0.75 and
        // 0.625 fail, and lo closes in on 0.62.
        for (int i = 0; i < 24; ++i) {
            const double mid = (lo + hi) / 2.0;
            if (validAt(offset * mid))
                lo = mid;
            else
                hi = mid;
        }
        offset *= lo;
        // The last probe may have failed, so the lists are rebuilt for the final offset before
        // they are written. If even this fails, the polyline and appliedOffset keep their previous
        // values.
        if (!validAt(offset))
            return;
    }
    appliedOffset = offset;
    // A polyline that had no bulges when the drag began isn't given any.
    if (!initialBulges.isEmpty())
        polyline->setBulges(std::vector<double>(bulges.cbegin(), bulges.cend()));
    std::vector<glm::dvec3> written;
    written.reserve(std::size_t(points.size()));
    for (int i = 0; i < points.size(); ++i)
        written.emplace_back(points.at(i).x(), points.at(i).y(), zValues.at(i));
    polyline->setPoints(written);
}

} // namespace VRO
