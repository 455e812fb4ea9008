#include "tools/SnapEngine.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include <QElapsedTimer>
#include <QLineF>

#include <cmath>
#include <limits>
#include <vector>

namespace VRO {

namespace {

constexpr int kBudgetCheckEvery = 256;
// Bounds the intersection pass, which is quadratic in the nearby segments.
constexpr int kMaxIntersectionSegments = 512;
constexpr double kMinZoom = 1e-9;

struct Segment
{
    QPointF a;
    QPointF b;
    UniqueId owner;
};

struct AxisLine
{
    QPointF origin;
    QPointF direction;
    int axis = -1;
    double weight = 0.0;
    UniqueId sourceId;
    UniqueId sourceId2;
};

QPointF closestOnSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    if (len2 < 1e-18)
        return a;
    double t = QPointF::dotProduct(p - a, d) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return a + d * t;
}

double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Intersection of two segments, or of an infinite line (when lineA) with a segment.
bool intersect(const QPointF &p, const QPointF &r, bool lineA, const QPointF &q, const QPointF &s, QPointF *out)
{
    const double denom = cross(r, s);
    if (std::abs(denom) < 1e-18)
        return false;
    const double t = cross(q - p, s) / denom;
    const double u = cross(q - p, r) / denom;
    if ((!lineA && (t < 0.0 || t > 1.0)) || u < 0.0 || u > 1.0)
        return false;
    *out = p + r * t;
    return true;
}

const QPointF kAxisDirections[4] = {{1.0, 0.0}, {0.0, 1.0}, {M_SQRT1_2, -M_SQRT1_2}, {M_SQRT1_2, M_SQRT1_2}};

class Scorer
{
public:
    Scorer(const QPointF &world, double zoom, double radiusPx, SnapEngine::SnapStats *stats, double budgetMs)
        : m_world(world)
        , m_zoom(zoom)
        , m_radiusPx(radiusPx)
        , m_stats(stats)
        , m_budgetMs(budgetMs)
    {
        m_timer.start();
    }

    // False once the time budget is spent.
    bool offer(const SnapEngine::SnapResult &candidate, double weight)
    {
        ++m_count;
        if (m_stats)
            ++m_stats->candidates;
        const double distPx = QLineF(m_world, candidate.point).length() * m_zoom;
        if (distPx <= m_radiusPx && weight > 0.0) {
            const double score = weight / (distPx + 1e-6);
            if (score > m_bestScore) {
                m_bestScore = score;
                m_best = candidate;
            }
        }
        if (m_count % kBudgetCheckEvery == 0 && m_timer.nsecsElapsed() / 1e6 > m_budgetMs) {
            m_exhausted = true;
            if (m_stats)
                m_stats->budgetExceeded = true;
        }
        return !m_exhausted;
    }

    bool exhausted() const { return m_exhausted; }
    const SnapEngine::SnapResult &best() const { return m_best; }
    double elapsedMs() const { return m_timer.nsecsElapsed() / 1e6; }

private:
    QPointF m_world;
    double m_zoom;
    double m_radiusPx;
    SnapEngine::SnapStats *m_stats;
    double m_budgetMs;
    QElapsedTimer m_timer;
    qint64 m_count = 0;
    bool m_exhausted = false;
    double m_bestScore = -1.0;
    SnapEngine::SnapResult m_best;
};

SnapEngine::SnapResult makeResult(const QPointF &point, int kind, const UniqueId &source)
{
    SnapEngine::SnapResult r;
    r.point = point;
    r.kind = kind;
    r.sourceId = source;
    return r;
}

std::vector<AxisLine> axisLines(const SnapEngine &engine)
{
    std::vector<AxisLine> lines;
    if (!engine.axisExtensions)
        return lines;
    auto addSource = [&](const QPointF &origin, double weight, const UniqueId &a, const UniqueId &b) {
        for (int axis = 0; axis < 4; ++axis)
            lines.push_back(AxisLine{origin, kAxisDirections[axis], axis, weight, a, b});
    };
    for (const SnapEngine::AcquiredPoint &p : engine.acquired)
        addSource(p.point, p.weight, p.sourceId, p.sourceId2);
    if (engine.anchorPresent)
        addSource(engine.anchorPoint, engine.anchorWeight, UniqueId::createNull(), UniqueId::createNull());
    return lines;
}

// Axis extensions and crossings of two axis lines from different sources.
void offerAxes(const std::vector<AxisLine> &lines, const QPointF &world, double reach, Scorer &scorer)
{
    for (const AxisLine &line : lines) {
        const QPointF rel = world - line.origin;
        const double along = QPointF::dotProduct(rel, line.direction);
        const QPointF foot = line.origin + line.direction * along;
        if (QLineF(foot, world).length() > reach)
            continue;
        SnapEngine::SnapResult r = makeResult(foot, SnapEngine::AxisExtension, line.sourceId);
        r.sourceId2 = line.sourceId2;
        r.axisIndexA = line.axis;
        r.auxA = line.origin;
        r.angle = std::atan2(line.direction.y(), line.direction.x());
        if (!scorer.offer(r, line.weight))
            return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const AxisLine &a = lines[i];
            const AxisLine &b = lines[j];
            if (a.origin == b.origin)
                continue;
            const double denom = cross(a.direction, b.direction);
            if (std::abs(denom) < 1e-12)
                continue;
            const double t = cross(b.origin - a.origin, b.direction) / denom;
            const QPointF at = a.origin + a.direction * t;
            if (QLineF(at, world).length() > reach)
                continue;
            SnapEngine::SnapResult r = makeResult(at, SnapEngine::AxisCrossing, a.sourceId);
            r.sourceId2 = b.sourceId;
            r.axisIndexA = a.axis;
            r.axisIndexB = b.axis;
            r.auxA = a.origin;
            r.auxB = b.origin;
            // A crossing lies on both lines, so it outweighs either line
            // alone; with one weight it could never beat the nearer foot.
            if (!scorer.offer(r, a.weight + b.weight))
                return;
        }
    }
}

void addPathSegments(const QPainterPath &path, const UniqueId &owner, std::vector<Segment> &out)
{
    for (const QPolygonF &poly : path.toSubpathPolygons())
        for (qsizetype i = 1; i < poly.size(); ++i)
            out.push_back(Segment{poly[i - 1], poly[i], owner});
}

} // namespace

SnapEngine::SnapResult SnapEngine::snap(const Scene2DRenderer *renderer, const QPointF &world, double zoom,
                                        int radiusPx, const QRectF *paper, SnapStats *stats, double budgetMs,
                                        const QSet<UniqueId> *candidates, bool originAndAxes,
                                        const QSet<UniqueId> *excluded) const
{
    if (!enabled)
        return SnapResult();
    const double z = std::max(zoom, kMinZoom);
    const double reach = radiusPx / z;
    Scorer scorer(world, z, radiusPx, stats, budgetMs);
    std::vector<Segment> near;

    if (renderer) {
        const double half = 1.25 * radiusPx / z;
        const QRectF box(world.x() - half, world.y() - half, 2.0 * half, 2.0 * half);
        for (const UniqueId &id : renderer->spatialIndex.query(box)) {
            if (scorer.exhausted())
                break;
            const Renderable2D *r = renderer->records.value(id);
            if (!r || !r->isShown() || r->snapExcluded)
                continue;
            const UniqueId owner = (r->isChrome && !r->hitOwnerId.isNull()) ? r->hitOwnerId : r->id;
            if (excluded && (excluded->contains(r->id) || excluded->contains(owner)))
                continue;
            if (candidates && !candidates->contains(r->id) && !candidates->contains(owner))
                continue;
            if (stats)
                ++stats->records;
            if (endpoints) {
                if (r->hasSnapVertices) {
                    for (const QPointF &v : r->snapVertices)
                        if (!scorer.offer(makeResult(v, Endpoint, owner), endpointWeight))
                            break;
                } else {
                    for (int i = 0; i < r->worldPath.elementCount(); ++i) {
                        const QPainterPath::Element e = r->worldPath.elementAt(i);
                        if (e.type == QPainterPath::CurveToDataElement)
                            continue;
                        QPointF v(e.x, e.y);
                        if (e.type == QPainterPath::CurveToElement && i + 2 < r->worldPath.elementCount()) {
                            const QPainterPath::Element end = r->worldPath.elementAt(i + 2);
                            v = QPointF(end.x, end.y);
                        }
                        if (!scorer.offer(makeResult(v, Endpoint, owner), endpointWeight))
                            break;
                    }
                }
                if (r->hasCenterPoint)
                    scorer.offer(makeResult(r->centerPoint, Centre, owner), endpointWeight);
            }
            if (midpoints) {
                for (int i = 1; i < r->worldPath.elementCount(); ++i) {
                    const QPainterPath::Element e = r->worldPath.elementAt(i);
                    if (e.type != QPainterPath::LineToElement)
                        continue;
                    const QPainterPath::Element p = r->worldPath.elementAt(i - 1);
                    if (p.type == QPainterPath::CurveToDataElement)
                        continue;
                    const QPointF mid((p.x + e.x) * 0.5, (p.y + e.y) * 0.5);
                    if (!scorer.offer(makeResult(mid, Midpoint, owner), midpointWeight))
                        break;
                }
            }
            if (onLine || intersections || axisExtensions)
                addPathSegments(r->worldPath, owner, near);
        }
    }
    if (paper && paper->width() > 0.0 && paper->height() > 0.0) {
        const QRectF p = paper->normalized();
        const QPointF corners[4] = {p.topLeft(), p.topRight(), p.bottomRight(), p.bottomLeft()};
        for (int i = 0; i < 4; ++i) {
            const QPointF a = corners[i];
            const QPointF b = corners[(i + 1) % 4];
            if (endpoints)
                scorer.offer(makeResult(a, Endpoint, UniqueId::createNull()), endpointWeight);
            if (midpoints)
                scorer.offer(makeResult((a + b) * 0.5, Midpoint, UniqueId::createNull()), midpointWeight);
            near.push_back(Segment{a, b, UniqueId::createNull()});
        }
    }
    if (originAndAxes) {
        if (endpoints)
            scorer.offer(makeResult(QPointF(0.0, 0.0), Endpoint, UniqueId::createNull()), endpointWeight);
        if (onLine) {
            scorer.offer(makeResult(QPointF(world.x(), 0.0), OnLine, UniqueId::createNull()), onLineWeight);
            scorer.offer(makeResult(QPointF(0.0, world.y()), OnLine, UniqueId::createNull()), onLineWeight);
        }
    }

    // Only segments within reach can give an edge or intersection target.
    std::vector<Segment> close;
    for (const Segment &s : near) {
        const QPointF foot = closestOnSegment(world, s.a, s.b);
        if (QLineF(foot, world).length() > reach)
            continue;
        close.push_back(s);
        if (onLine && !scorer.exhausted()) {
            SnapResult r = makeResult(foot, OnLine, s.owner);
            r.auxA = s.a;
            r.angle = std::atan2(s.b.y() - s.a.y(), s.b.x() - s.a.x());
            scorer.offer(r, onLineWeight);
        }
    }
    if (intersections) {
        const size_t n = std::min<size_t>(close.size(), kMaxIntersectionSegments);
        for (size_t i = 0; i < n && !scorer.exhausted(); ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                if (close[i].owner == close[j].owner)
                    continue;
                QPointF at;
                if (!intersect(close[i].a, close[i].b - close[i].a, false, close[j].a, close[j].b - close[j].a, &at))
                    continue;
                SnapResult r = makeResult(at, Intersection, close[i].owner);
                r.sourceId2 = close[j].owner;
                if (!scorer.offer(r, intersectionWeight))
                    break;
            }
        }
    }
    const std::vector<AxisLine> lines = axisLines(*this);
    if (!lines.empty() && !scorer.exhausted()) {
        offerAxes(lines, world, reach, scorer);
        for (const AxisLine &line : lines) {
            for (const Segment &s : close) {
                QPointF at;
                if (!intersect(line.origin, line.direction, true, s.a, s.b - s.a, &at))
                    continue;
                SnapResult r = makeResult(at, AxisOnEdge, line.sourceId);
                r.sourceId2 = s.owner;
                r.axisIndexA = line.axis;
                r.auxA = line.origin;
                if (!scorer.offer(r, std::max(line.weight, intersectionWeight)))
                    break;
            }
        }
    }
    if (stats)
        stats->scoreMs = scorer.elapsedMs();
    return scorer.best();
}

SnapEngine::SnapResult SnapEngine::snapAxisOnly(const QPointF &world, double zoom, int radiusPx) const
{
    if (!enabled)
        return SnapResult();
    const double z = std::max(zoom, kMinZoom);
    Scorer scorer(world, z, radiusPx, nullptr, std::numeric_limits<double>::infinity());
    offerAxes(axisLines(*this), world, radiusPx / z, scorer);
    return scorer.best();
}

void SnapEngine::acquirePoint(const AcquiredPoint &point)
{
    for (const AcquiredPoint &held : std::as_const(acquired))
        if (QLineF(held.point, point.point).length() < 1e-6)
            return;
    acquired.append(point);
    while (acquired.size() > 2)
        acquired.removeFirst();
}

bool SnapEngine::removeAcquiredPointsForSource(const UniqueId &id)
{
    if (id.isNull())
        return false;
    const qsizetype before = acquired.size();
    acquired.removeIf([&](const AcquiredPoint &p) { return p.sourceId == id || p.sourceId2 == id; });
    return acquired.size() != before;
}

} // namespace VRO
