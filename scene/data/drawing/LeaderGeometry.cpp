/*
 * Turns a leader's settings and its host's world-space facts into drawable geometry.
 * buildLeaderGeometry() fixes the object end on the target outline, then the tag end on the frame,
 * then decides on hiding, and only after that lays out points and markers. leaderPaths() converts
 * the result into stroke and fill paths. The cache functions share one map, and the id functions
 * derive render ids from the owner's id.
 */
#include "scene/data/drawing/LeaderGeometry.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kParallelEpsilon = 1e-12;
constexpr double kDirectionEpsilon = 1e-9;
constexpr double kMinimumLength = 1e-6;
constexpr double kFallbackMarkerSize = 40.0;
constexpr int kCurveSamples = 20;

double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

// Both sizes must be zero; a frame of width 10 and height 0 still counts as one.
bool frameIsEmpty(const QRectF &frame)
{
    return frame.width() == 0.0 && frame.height() == 0.0;
}

// Closest crossing of the segment from `from` to `to` with the closed outline.
std::optional<QPointF> nearestCrossing(const QPointF &from, const QPointF &to, const QList<QPointF> &outline)
{
    // Solves from + t * r = a + u * s, where t and u must both lie in 0 to 1. Going from (0, 0) to
    // (10, 0) against the edge (4, -1) to (4, 1) gives t = 0.4, u = 0.5 and the point (4, 0).
    const QPointF r = to - from;
    std::optional<QPointF> best;
    double bestT = 0.0;
    const qsizetype n = outline.size();
    for (qsizetype i = 1; i <= n; ++i) {
        const QPointF &a = outline[i - 1];
        const QPointF s = outline[i % n] - a;
        const double denominator = cross(r, s);
        // Parallel and zero-length edges have no single crossing and would divide by almost zero.
        if (std::abs(denominator) < kParallelEpsilon)
            continue;
        const QPointF ac = a - from;
        const double t = cross(ac, s) / denominator;
        const double u = cross(ac, r) / denominator;
        if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
            continue;
        if (!best || t < bestT) {
            bestT = t;
            best = from + t * r;
        }
    }
    return best;
}

QPointF nearestOutlinePoint(const QPointF &p, const QList<QPointF> &outline)
{
    // front() needs a non-empty outline; buildLeaderGeometry() calls this only with two points or
    // more.
    QPointF best = outline.front();
    double bestDistance = -1.0;
    const qsizetype n = outline.size();
    for (qsizetype i = 1; i <= n; ++i) {
        const QPointF &a = outline[i - 1];
        const QPointF edge = outline[i % n] - a;
        const double squared = QPointF::dotProduct(edge, edge);
        QPointF candidate = a;
        // An edge shorter than about 1e-6 is treated as its start point, which avoids dividing by
        // a vanishing squared length.
        if (squared >= kParallelEpsilon) {
            const double t = std::clamp(QPointF::dotProduct(p - a, edge) / squared, 0.0, 1.0);
            candidate = a + t * edge;
        }
        const double distance = length(p - candidate);
        if (bestDistance < 0.0 || distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

bool containsWithEdges(const QRectF &r, const QPointF &p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// The unit vector of v, or `fallback` when v is too short.
QPointF unitOr(const QPointF &v, const QPointF &fallback)
{
    const double l = length(v);
    return l > kDirectionEpsilon ? v / l : fallback;
}

void addMarker(const LeaderMarker &marker, QPainterPath &stroke, QPainterPath &fill)
{
    const double l = length(marker.direction);
    // The negated comparison also rejects a NaN length.
    if (!(l >= kDirectionEpsilon) || marker.kind < 1 || marker.kind > 4)
        return;
    const QPointF g = marker.direction / l;
    const QPointF &p = marker.point;
    const double s = marker.size > 0.0 ? marker.size : kFallbackMarkerSize;
    // The arrow's base centre lies s behind the tip, and w reaches to one side of it. With s = 10,
    // the tip at (0, 0) and direction (1, 0), the base corners are (-10, 4) and (-10, -4).
    const QPointF b = p - s * g;
    const QPointF w = 0.4 * s * QPointF(-g.y(), g.x());
    switch (marker.kind) {
    case 1: {
        QPainterPath triangle;
        triangle.moveTo(p);
        triangle.lineTo(b + w);
        triangle.lineTo(b - w);
        triangle.closeSubpath();
        fill.addPath(triangle);
        break;
    }
    case 2:
        stroke.moveTo(b + w);
        stroke.lineTo(p);
        stroke.lineTo(b - w);
        break;
    case 3:
        fill.addEllipse(p, 0.35 * s, 0.35 * s);
        break;
    case 4: {
        // The direction turned by 45 degrees: s = 10 along (1, 0) draws the tick from (-5, -5) to
        // (5, 5) around the point.
        const QPointF v = 0.5 * s * QPointF(g.x() - g.y(), g.x() + g.y());
        stroke.moveTo(p - v);
        stroke.lineTo(p + v);
        break;
    }
    }
}

QHash<UniqueId, LeaderGeometry> &cacheMap()
{
    // Created on the first call; an entry stays until forget() removes it or publish() replaces
    // it.
    static QHash<UniqueId, LeaderGeometry> map;
    return map;
}

UniqueId withData1(const UniqueId &owner, uint mask)
{
    QUuid uuid = owner.toQUuid();
    // XOR with a fixed mask is one-to-one, so two different owners cannot collide under the same
    // mask, and an owner gets the same id each time.
    uuid.data1 ^= mask;
    return UniqueId(uuid);
}

} // namespace

LeaderGeometry buildLeaderGeometry(const LeaderSpec &spec, const LeaderInputs &inputs)
{
    LeaderGeometry geometry;
    const double m = spec.markerSize > 0.0 ? spec.markerSize : inputs.defaultMarkerSize;
    const bool noFrame = frameIsEmpty(inputs.frame);
    const QPointF c = noFrame ? inputs.anchor : inputs.frame.center();

    QPointF d = inputs.objectPoint;
    if (inputs.outline.size() >= 2) {
        // Aiming from the tag side makes the leader stop where it first meets the outline. If the
        // segment misses it, for example with both points inside, the outline point closest to the
        // object point is used.
        if (const std::optional<QPointF> hit = nearestCrossing(c, inputs.objectPoint, inputs.outline))
            d = *hit;
        else
            d = nearestOutlinePoint(inputs.objectPoint, inputs.outline);
    }

    QPointF e = inputs.anchor;
    if (spec.tagAttach != 1 && !noFrame) {
        const QPointF f = inputs.frame.center();
        const QPointF u = d - f;
        // Shortens the step from the frame's centre until it meets the first side. For a 40 by 20
        // frame and u = (40, 10), x limits t to 0.5 and y to 1, so e = f + (20, 5). The cap at 1
        // makes e equal d when d lies inside the frame, and the zero chord then hides the leader.
        double t = 1.0;
        if (std::abs(u.x()) > kDirectionEpsilon)
            t = std::min(t, (inputs.frame.width() / 2.0) / std::abs(u.x()));
        if (std::abs(u.y()) > kDirectionEpsilon)
            t = std::min(t, (inputs.frame.height() / 2.0) / std::abs(u.y()));
        e = f + t * u;
    }

    const double chord = length(e - d);
    // Written as a negation so that a NaN chord is hidden too; the second test catches infinity.
    bool hidden = !(chord >= kMinimumLength) || !std::isfinite(chord);
    if (!hidden && spec.autoHide && !noFrame) {
        // The frame grows by the marker size, at least 1, and the leader hides when the object end
        // or an outline vertex lies within it.
        const double g = std::max(1.0, m);
        const QRectF grown = inputs.frame.adjusted(-g, -g, g, g);
        hidden = containsWithEdges(grown, d)
                 || std::any_of(inputs.outline.cbegin(), inputs.outline.cend(),
                                [&grown](const QPointF &p) { return containsWithEdges(grown, p); });
    }
    if (hidden) {
        geometry.hidden = true;
        // The points stay empty, but the handles still get a position.
        geometry.objectHandle = geometry.midPoint = geometry.bendHandle = d;
        return geometry;
    }

    // The division relies on the early return above, which has ruled out a zero or non-finite
    // chord. n is h turned by 90 degrees.
    const QPointF h = (e - d) / chord;
    const QPointF n(-h.y(), h.x());
    QPointF objectDirection = -h;
    QPointF tagDirection = h;
    const QPointF mid = (d + e) / 2.0;

    switch (spec.shape) {
    case 1: {
        // The shoulder is a horizontal run into the tag end, on the side the object lies. For a
        // chord of 100, an unset shoulder becomes 35 and one of 120 is cut to 90.
        double s = spec.shoulder > 0.0 ? spec.shoulder : 0.35 * chord;
        s = std::min(s, 0.9 * chord);
        const QPointF k = d.x() < e.x() ? QPointF(e.x() - s, e.y()) : QPointF(e.x() + s, e.y());
        geometry.points = {d, k, e};
        objectDirection = unitOr(d - k, objectDirection);
        tagDirection = unitOr(e - k, tagDirection);
        geometry.midPoint = geometry.bendHandle = k;
        break;
    }
    case 2: {
        // The bend is relative to the chord's midpoint, x along the chord and y across it, so it
        // turns and moves with the ends. The control point is picked so that the curve passes
        // through p at t = 0.5: half of mid plus half of (2p - mid) is p.
        const QPointF p = mid + spec.bend.x() * h + spec.bend.y() * n;
        const QPointF control = 2.0 * p - mid;
        geometry.points.reserve(kCurveSamples + 1);
        for (int j = 0; j <= kCurveSamples; ++j) {
            const double t = double(j) / kCurveSamples;
            const double a = 1.0 - t;
            geometry.points.append(a * a * d + 2.0 * a * t * control + t * t * e);
        }
        // A quadratic curve leaves its ends along the lines to the control point, so the markers
        // follow those; the chord direction stands in when the two points coincide.
        objectDirection = unitOr(d - control, objectDirection);
        tagDirection = unitOr(e - control, tagDirection);
        geometry.midPoint = mid;
        geometry.bendHandle = p;
        break;
    }
    default:
        geometry.points = {d, e};
        geometry.midPoint = geometry.bendHandle = mid;
        break;
    }

    geometry.objectEnd = LeaderMarker{spec.objectEnd, d, objectDirection, m};
    geometry.tagEnd = LeaderMarker{spec.tagEnd, e, tagDirection, m};
    geometry.objectHandle = d;
    return geometry;
}

std::pair<QPainterPath, QPainterPath> leaderPaths(const LeaderGeometry &geometry)
{
    QPainterPath stroke;
    QPainterPath fill;
    if (geometry.hidden || geometry.points.size() < 2)
        return {stroke, fill};
    stroke.moveTo(geometry.points.front());
    for (qsizetype i = 1; i < geometry.points.size(); ++i)
        stroke.lineTo(geometry.points[i]);
    addMarker(geometry.objectEnd, stroke, fill);
    addMarker(geometry.tagEnd, stroke, fill);
    return {stroke, fill};
}

namespace LeaderGeometryCache {

void publish(const UniqueId &id, const LeaderGeometry &geometry)
{
    cacheMap().insert(id, geometry);
}

std::optional<LeaderGeometry> lookup(const UniqueId &id)
{
    const QHash<UniqueId, LeaderGeometry> &map = cacheMap();
    const auto it = map.constFind(id);
    if (it == map.cend())
        return std::nullopt;
    return *it;
}

void forget(const UniqueId &id)
{
    cacheMap().remove(id);
}

} // namespace LeaderGeometryCache

namespace LeaderChrome {

UniqueId strokeId(const UniqueId &owner)
{
    return withData1(owner, 0x1ead5701u);
}

UniqueId fillId(const UniqueId &owner)
{
    return withData1(owner, 0x1ead5702u);
}

} // namespace LeaderChrome

} // namespace VRO
