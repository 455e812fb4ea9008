/*
 * Moves the fill of a wipeout polyline onto the candidate object whose outline it covers, then
 * removes the wipeouts that found a partner. Candidates are filed in a grid by the centre of their
 * bounds. A wipeout searches the nine cells round its own centre, keeps candidates of similar
 * place and size, and takes first one with the same rounded vertices, then one whose outline
 * agrees within a tolerance. For that second test the helpers turn shapes into world points, with
 * curves sampled into short straight pieces. A candidate takes one fill at most, so the order of
 * the wipeouts decides who gets it.
 */
#include "exchange/dwg/WipeoutCompression.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/geometry/SplineFit.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VRO {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwoDegrees = 0.03490658503988659;
constexpr double kCell = 256.0;

using Points = std::vector<QPointF>;

// One step per two degrees, rounded down, for a sweep of either sign. A sweep of 91 degrees gives
// 45 steps and one of 3 degrees gives 1, raised to 2 so that an arc keeps a middle point. The cap
// also catches a sweep that is not a number, whose conversion to int would be undefined.
int arcSteps(double sweep)
{
    const double steps = std::fabs(sweep) / kTwoDegrees;
    return std::max(2, steps < 1e6 ? int(steps) : 1000000);
}

QRectF boundsOfPoints(const Points &points)
{
    return QPolygonF(QList<QPointF>(points.begin(), points.end())).boundingRect();
}

// Packs the grid column and row of a point into one key. Flooring keeps negative coordinates apart
// from positive ones: x = 300 is column 1, y = -10 is row -1, not 0.
std::int64_t cellKey(double px, double py)
{
    const auto clampInt = [](double v) {
        const double f = std::floor(v / kCell);
        // Written as a negated comparison so that a NaN lands here too and never reaches the
        // conversion to int.
        if (!(f >= -2147483648.0))
            return std::int32_t(std::numeric_limits<std::int32_t>::min());
        if (f > 2147483647.0)
            return std::numeric_limits<std::int32_t>::max();
        return std::int32_t(f);
    };
    const std::int32_t kx = clampInt(px);
    const std::int32_t ky = clampInt(py);
    // The detour through unsigned 32 bits keeps a negative row from sign-extending over the
    // column: column 1, row -1 gives 0x00000001FFFFFFFF.
    return std::int64_t((std::uint64_t(std::uint32_t(kx)) << 32) | std::uint64_t(std::uint32_t(ky)));
}

// The object's key vertices rounded to whole units, sorted and without repeats. Two objects
// compare equal whatever vertex they start at, whichever way round they run, and whether or not
// the first point is repeated at the end.
std::vector<std::pair<std::int64_t, std::int64_t>> fingerprintOf(const SceneObject2D *object)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> print;
    for (const QPointF &p : object->keyVertices())
        print.emplace_back(std::int64_t(std::llround(p.x())), std::int64_t(std::llround(p.y())));
    std::sort(print.begin(), print.end());
    print.erase(std::unique(print.begin(), print.end()), print.end());
    return print;
}

// The arc's points in the world; empty for a non-positive radius.
Points arcCurveWorld(const ArcObject *arc)
{
    const double r = arc->radius();
    if (!(r > 0.0))
        return {};
    const double s = arc->startAngle();
    const double e = arc->endAngle();
    const int n = arcSteps(e - s);
    Points points;
    points.reserve(size_t(n) + 1);
    // Both ends are included, so n steps give n + 1 points. The minus on the sine follows the
    // plan's downward Y axis.
    for (int i = 0; i <= n; ++i) {
        const double a = s + i * (e - s) / n;
        points.push_back(arc->localToWorld(QPointF(r * std::cos(a), -r * std::sin(a))));
    }
    return points;
}

// The points of a bulged segment's arc at start + j * sweep / k, j in [first, last].
void appendBulgeArc(const glm::dvec3 &a, const glm::dvec3 &b, double bulge, int first, int lastOffset, Points &out)
{
    double cx = 0, cy = 0, r = 0, start = 0, end = 0;
    arcFromBulge(a.x, a.y, b.x, b.y, bulge, cx, cy, r, start, end);
    const double sweep = end - start;
    const int k = arcSteps(sweep);
    // `lastOffset` counts from the end point: -1 leaves it out, for callers that add the next
    // vertex themselves. A sweep of 3.0 radians has k = 85, so first 0 and offset -1 give the 85
    // points j = 0 to 84. Dividing by k is fine for a zero sweep, since arcSteps returns at least
    // 2.
    for (int j = first; j <= k + lastOffset; ++j) {
        const double angle = start + j * sweep / k;
        out.emplace_back(cx + r * std::cos(angle), cy - r * std::sin(angle));
    }
}

Points mapped(const SceneObject2D *object, const Points &local)
{
    Points world;
    world.reserve(local.size());
    for (const QPointF &p : local)
        world.push_back(object->localToWorld(p));
    return world;
}

// The ring a fill of the object would cover, in world coordinates, its last point joining the
// first without being repeated by most branches. Empty for a type not handled here and for a shape
// without a usable size or with too few points. The casts rely on typeName() naming the object's
// real class.
Points fillableOutlineWorld(const SceneObject2D *object)
{
    const QString type = object->typeName();
    Points local;
    if (type == QLatin1String("CircleObject")) {
        const double r = static_cast<const CircleObject *>(object)->radius();
        if (!(r > 0.0))
            return {};
        // With 256 points the chords stray from the circle by about 0.000075 of its radius: 0.75
        // units at radius 10000, well inside the match tolerance, which is at least 4.
        for (int i = 0; i < 256; ++i) {
            const double a = i * kTwoPi / 256.0;
            local.emplace_back(r * std::cos(a), -r * std::sin(a));
        }
    } else if (type == QLatin1String("EllipseObject")) {
        const auto *ellipse = static_cast<const EllipseObject *>(object);
        const double a = ellipse->semiMajor();
        const double b = ellipse->semiMinor();
        if (!(a > 0.0) || !(b > 0.0))
            return {};
        for (int i = 0; i < 256; ++i) {
            const double t = i * kTwoPi / 256.0;
            local.emplace_back(a * std::cos(t), -b * std::sin(t));
        }
    } else if (type == QLatin1String("RectangleObject")) {
        const auto *rectangle = static_cast<const RectangleObject *>(object);
        const glm::dvec3 c1 = rectangle->corner1();
        const glm::dvec3 c2 = rectangle->corner2();
        local = {{c1.x, c1.y}, {c2.x, c1.y}, {c2.x, c2.y}, {c1.x, c2.y}};
    } else if (type == QLatin1String("PolylineObject")) {
        const auto *polyline = static_cast<const PolylineObject *>(object);
        const std::vector<glm::dvec3> &points = polyline->points();
        const std::vector<double> &bulges = polyline->bulges();
        const size_t n = points.size();
        if (n < 3)
            return {};
        for (size_t i = 0; i < n; ++i) {
            const glm::dvec3 &from = points[i];
            // The index wraps, so the last vertex's bulge shapes the closing segment back to the
            // first. The bulge list may be shorter than the point list; segments past its end are
            // straight.
            const glm::dvec3 &to = points[(i + 1) % n];
            const double bulge = i < bulges.size() ? bulges[i] : 0.0;
            if (bulge != 0.0)
                appendBulgeArc(from, to, bulge, 0, -1, local);
            else
                local.emplace_back(from.x, from.y);
        }
    } else if (type == QLatin1String("SplineObject")) {
        const auto *spline = static_cast<const SplineObject *>(object);
        if (spline->fitPoints().size() < 3)
            return {};
        std::vector<QPointF> fit;
        for (const glm::dvec3 &p : spline->fitPoints())
            fit.emplace_back(p.x, p.y);
        const glm::dvec3 t0 = spline->beginTangent();
        const glm::dvec3 t1 = spline->endTangent();
        const std::vector<SplineSpan> spans =
            buildFitSplineBeziers(fit, true, QPointF(t0.x, t0.y), QPointF(t1.x, t1.y));
        // The check for three fit points above makes front() valid. The spline is built as a
        // closed one, and Qt then flattens its curves to polygons.
        QPainterPath path(fit.front());
        for (const SplineSpan &span : spans)
            path.cubicTo(span.c1, span.c2, span.p1);
        if (splineDedupePoints(fit, true).size() > 1)
            path.closeSubpath();
        for (const QPolygonF &polygon : path.toSubpathPolygons(QTransform()))
            for (const QPointF &p : polygon)
                local.push_back(p);
    } else {
        return {};
    }
    return mapped(object, local);
}

// The open path a candidate's own vertices trace, for the reverse test.
Points candidatePathWorld(const SceneObject2D *object, const Points &outline)
{
    const QString type = object->typeName();
    if (type == QLatin1String("PolylineObject")) {
        const auto *polyline = static_cast<const PolylineObject *>(object);
        const std::vector<glm::dvec3> &points = polyline->points();
        const std::vector<double> &bulges = polyline->bulges();
        if (points.size() < 2)
            return {};
        Points local;
        for (size_t i = 0; i < points.size(); ++i) {
            local.emplace_back(points[i].x, points[i].y);
            const double bulge = i < bulges.size() ? bulges[i] : 0.0;
            // The path is open, so the last vertex's bulge, which belongs to the closing segment,
            // is not used. Starting at 1 and stopping before the end adds just the inner arc
            // points, as the loop adds the vertices themselves.
            if (i + 1 < points.size() && bulge != 0.0)
                appendBulgeArc(points[i], points[i + 1], bulge, 1, -1, local);
        }
        return mapped(object, local);
    }
    if (type == QLatin1String("SplineObject")) {
        const auto *spline = static_cast<const SplineObject *>(object);
        if (spline->fitPoints().size() < 2)
            return {};
        Points local;
        for (const glm::dvec3 &p : spline->fitPoints())
            local.emplace_back(p.x, p.y);
        return mapped(object, local);
    }
    return outline;
}

// True when each vertex is within `tolerance` of the closed ring `outline`. Distances stay squared
// to avoid roots. With no vertices the answer is true, so the reverse test checks for an empty
// path first. An outline of fewer than three points encloses nothing and fails.
bool verticesLieOnOutline(const Points &vertices, const Points &outline, double tolerance)
{
    if (outline.size() < 3)
        return false;
    const double tolerance2 = tolerance * tolerance;
    for (const QPointF &v : vertices) {
        double best = std::numeric_limits<double>::infinity();
        // Stops at the first segment near enough; the exact nearest one does not matter.
        for (size_t i = 0; i < outline.size() && best > tolerance2; ++i) {
            const QPointF p = outline[i];
            const QPointF q = outline[(i + 1) % outline.size()];
            const QPointF d = q - p;
            const double length2 = d.x() * d.x() + d.y() * d.y();
            QPointF nearest = p;
            if (length2 > 0.0) {
                // Clamping keeps the nearest point on the segment and not on its endless line. For
                // a segment from (0,0) to (10,0) and a vertex at (13,4), t = 1.3 becomes 1, the
                // nearest point is (10,0) and the squared distance 25. The length check above
                // keeps repeated points from dividing by zero.
                const double t = std::clamp(((v.x() - p.x()) * d.x() + (v.y() - p.y()) * d.y()) / length2, 0.0, 1.0);
                nearest = p + t * d;
            }
            const double dx = v.x() - nearest.x();
            const double dy = v.y() - nearest.y();
            best = std::min(best, dx * dx + dy * dy);
        }
        if (best > tolerance2)
            return false;
    }
    return true;
}

// One filing of a candidate in the grid, with the bounds it was filed under. The pointer is
// borrowed, and an arc has two such entries.
struct Entry
{
    SceneObject2D *candidate;
    QRectF bounds;
};

} // namespace

// All outputs are set on both paths. A straight or zero-length segment gives the midpoint, half
// the length and a sweep of zero. The end angle is not brought back into one turn, because
// appendBulgeArc takes end minus start as the signed sweep.
void arcFromBulge(double x1, double y1, double x2, double y2, double b, double &centreX, double &centreY,
                  double &radius, double &startAngle, double &endAngle)
{
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (b == 0.0 || !(length > 0.0)) {
        centreX = (x1 + x2) / 2.0;
        centreY = (y1 + y2) / 2.0;
        radius = length / 2.0;
        startAngle = endAngle = 0.0;
        return;
    }
    // The polyline object's own bulge rule, so the arc is the one the plan draws.
    const QPointF from(x1, y1), to(x2, y2);
    const BulgeArc arc = bulgeArc(from, to, b);
    centreX = arc.centre.x();
    centreY = arc.centre.y();
    radius = arc.radius;
    startAngle = angleAboutCentre(from, arc.centre);
    endAngle = startAngle + bulgeSweep(arc, startAngle, angleAboutCentre(to, arc.centre), b);
}

// The pointers in both lists must be valid, and a wipeout must not be among the candidates: its
// vertices equal its own, so it could take its own fill and then be removed. Wipeouts without a
// match stay in the document untouched.
int compressWipeoutFills(Document *document, const QList<PolylineObject *> &wipeouts,
                         const QList<SceneObject2D *> &candidates)
{
    if (!document || wipeouts.isEmpty() || candidates.isEmpty())
        return 0;
    std::unordered_map<std::int64_t, std::vector<Entry>> cells;
    cells.reserve(size_t(candidates.size()) * 2);
    const auto file = [&](SceneObject2D *candidate, const QRectF &bounds) {
        cells[cellKey(bounds.x() + bounds.width() / 2.0, bounds.y() + bounds.height() / 2.0)].push_back(
            {candidate, bounds});
    };
    for (SceneObject2D *candidate : candidates) {
        const QString type = candidate->typeName();
        if (type == QLatin1String("ArcObject")) {
            Points curve = arcCurveWorld(static_cast<ArcObject *>(candidate));
            if (!curve.empty()) {
                // An arc can be filled as a sector through its centre or as the piece cut off by
                // its chord. The two have different bounds, so the arc is filed under both and
                // found from either.
                Points withCentre = curve;
                withCentre.push_back(candidate->localToWorld(QPointF(0.0, 0.0)));
                file(candidate, boundsOfPoints(withCentre));
                file(candidate, boundsOfPoints(curve));
                continue;
            }
        } else if (type == QLatin1String("EllipseObject")) {
            const Points outline = fillableOutlineWorld(candidate);
            if (!outline.empty()) {
                file(candidate, boundsOfPoints(outline));
                continue;
            }
        }
        // Also reached by arcs and ellipses without a positive radius, whose point lists are
        // empty.
        file(candidate, candidate->worldBounds());
    }

    std::unordered_set<SceneObject2D *> used;
    QList<UniqueId> removals;
    int merged = 0;
    for (PolylineObject *wipeout : wipeouts) {
        const QRectF box = wipeout->worldBounds();
        const double w = box.width();
        const double h = box.height();
        const double cx = box.x() + w / 2.0;
        const double cy = box.y() + h / 2.0;
        // One hundredth of the box's diagonal, but at least 4 units: a 300 by 400 box gives 5, a
        // 30 by 40 box stays at 4.
        const double tolerance = std::max(4.0, 0.01 * std::sqrt(w * w + h * h));
        std::vector<SceneObject2D *> list;
        // A matching centre may lie just across a cell border, so the eight neighbouring cells are
        // searched as well.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const auto cell = cells.find(cellKey(cx + kCell * dx, cy + kCell * dy));
                if (cell == cells.end())
                    continue;
                for (const Entry &entry : cell->second) {
                    const QRectF &e = entry.bounds;
                    const double mw = std::max(e.width(), w);
                    const double mh = std::max(e.height(), h);
                    // Bounds may differ by a twentieth of the larger diagonal, and by 64 units at
                    // least: 3000 by 4000 allows 250. This is only a coarse filter; the tests
                    // below decide.
                    const double s = std::max(64.0, 0.05 * std::sqrt(mw * mw + mh * mh));
                    if (std::fabs(cx - (e.x() + e.width() / 2.0)) <= s && std::fabs(cy - (e.y() + e.height() / 2.0)) <= s
                        && std::fabs(w - e.width()) <= s && std::fabs(h - e.height()) <= s
                        && !used.count(entry.candidate)
                        && std::find(list.begin(), list.end(), entry.candidate) == list.end())
                        list.push_back(entry.candidate);
                }
            }
        }
        if (list.empty())
            continue;

        SceneObject2D *match = nullptr;
        // Stays -1 unless the arc test below finds the ring through the centre (0) or the curve
        // closed by its chord (1). An arc matched by its vertices alone therefore keeps the fill
        // mode it had.
        int arcFillMode = -1;
        const auto print = fingerprintOf(wipeout);
        // Goes through the whole list before any tolerance is applied, so an exact match wins over
        // a merely close one that comes earlier.
        for (SceneObject2D *candidate : list) {
            if (fingerprintOf(candidate) == print) {
                match = candidate;
                break;
            }
        }
        if (!match) {
            const QList<QPointF> keys = wipeout->keyVertices();
            const Points vertices(keys.begin(), keys.end());
            for (SceneObject2D *candidate : list) {
                if (candidate->typeName() == QLatin1String("ArcObject")) {
                    const Points curve = arcCurveWorld(static_cast<ArcObject *>(candidate));
                    if (curve.size() < 2)
                        continue;
                    Points sector{candidate->localToWorld(QPointF(0.0, 0.0))};
                    sector.insert(sector.end(), curve.begin(), curve.end());
                    if (verticesLieOnOutline(vertices, sector, tolerance))
                        arcFillMode = 0;
                    else if (verticesLieOnOutline(vertices, curve, tolerance))
                        arcFillMode = 1;
                    if (arcFillMode >= 0) {
                        match = candidate;
                        break;
                    }
                    continue;
                }
                const Points outline = fillableOutlineWorld(candidate);
                // Tested in both directions: the wipeout's vertices on the candidate's outline, or
                // the candidate's own path on the wipeout's ring. The second admits open polylines
                // and splines that follow the ring without having a fillable outline themselves.
                const Points path = candidatePathWorld(candidate, outline);
                if (verticesLieOnOutline(vertices, outline, tolerance)
                    || (!path.empty() && verticesLieOnOutline(path, vertices, tolerance))) {
                    match = candidate;
                    break;
                }
            }
        }
        if (!match)
            continue;
        Appearance2D &from = wipeout->appearance();
        Appearance2D &to = match->appearance();
        // Only the fill moves over; the match keeps its own line settings. It must also be closed,
        // as the header promises.
        to.fillColor.setValue(from.fillColor.value());
        to.fillOpacity.setValue(from.fillOpacity.value());
        to.fillType.setValue(from.fillType.value());
        to.fillTextureId.setValue(from.fillTextureId.value());
        to.fillTextureFit.setValue(from.fillTextureFit.value());
        to.useClassFillColor.setValue(from.useClassFillColor.value());
        to.isClosed.setValue(true);
        used.insert(match);
        if (arcFillMode >= 0)
            static_cast<ArcObject *>(match)->setFillMode(arcFillMode);
        // Removal waits until the loop is done, so no wipeout leaves the document while the list
        // is still being walked.
        removals.append(wipeout->id());
        ++merged;
    }
    if (!removals.isEmpty())
        document->removeObjects(removals);
    return merged;
}

} // namespace VRO
