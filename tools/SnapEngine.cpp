/*
 * Scores candidate points around the cursor and keeps one winner, the score being strength divided
 * by distance in pixels. snap walks the paths of the records found by the spatial index, crosses
 * the pieces it collected, then tries the sheet, the origin and axes, and the cuts of axis lines;
 * applyAxisPass follows only when nothing has scored. These steps share one best score and one
 * result, so their order settles ties. A time budget can end the record walk and the crossing
 * early, and what was found until then still counts. acquirePoint and
 * removeAcquiredPointsForSource maintain the short list of points that axis lines run through.
 */
#include "tools/SnapEngine.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include <QElapsedTimer>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace VRO {

namespace {

// Half the square root of two, which gives the diagonal directions length one like the other two.
// applyAxisPass relies on unit length when it turns a dot product into a foot point.
constexpr double kDiagonal = 0.7071067811865476;
// Bounds the crossing loop at 128 * 127 / 2 = 8128 pairs, however dense the drawing is around the
// cursor.
constexpr int kMaxCrossingSegments = 128;

struct AxisLine
{
    QPointF origin;
    QPointF direction;
    // Position in the acquired list, or 2 for the active from point. acquirePoint keeps at most
    // two entries, so 0 and 1 belong to the list and 2 stays free.
    int sourceIndex = 0;
    int axisIndex = 0;
    double weight = 0.0;
};

struct Segment
{
    QPointF start;
    QPointF end;
    // Identifies the record the piece came from, so that a record is not crossed with itself.
    // sourceId is what a result reports, and for chrome that can be the owner instead.
    UniqueId keyId;
    UniqueId sourceId;
    double opacity = 1.0;
    double distanceSq = 0.0;
};

// Zero for parallel vectors, and the sign flips when the arguments are swapped, so the order
// matters in the quotients below.
double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double lengthSq(const QPointF &v)
{
    return v.x() * v.x() + v.y() * v.y();
}

// Clamping keeps the answer between the ends: for p (0,0), q (10,0) and c (13,4), t is 1.3,
// becomes 1 and yields (10,0). A segment of almost no length returns p, which avoids dividing by
// zero.
QPointF nearestOnSegment(const QPointF &p, const QPointF &q, const QPointF &c)
{
    const QPointF d = q - p;
    const double len2 = lengthSq(d);
    if (len2 < 1e-12)
        return p;
    const double t = std::clamp(QPointF::dotProduct(c - p, d) / len2, 0.0, 1.0);
    return p + d * t;
}

QPointF bezierAt(const QPointF &p0, const QPointF &c1, const QPointF &c2, const QPointF &p3, double t)
{
    const double u = 1.0 - t;
    return p0 * (u * u * u) + c1 * (3.0 * u * u * t) + c2 * (3.0 * u * t * t) + p3 * (t * t * t);
}

// A box that merely touches is kept. This is only a coarse test on bounds: a long diagonal can
// pass it and still be out of reach, which the distance tests in offer and collect then settle.
bool boxMisses(const QRectF &box, double minX, double minY, double maxX, double maxY)
{
    return maxX < box.left() || minX > box.right() || maxY < box.top() || minY > box.bottom();
}

// Gives four lines per point, with axisIndex 0 horizontal, 1 vertical, 2 and 3 diagonal. Two
// acquired points and the from point make 12 lines.
std::vector<AxisLine> buildAxisLines(const QList<SnapEngine::AcquiredPoint> &acquired, bool withFrom,
                                     const QPointF &from, double fromWeight)
{
    static const QPointF directions[4] = {{1.0, 0.0}, {0.0, 1.0}, {kDiagonal, kDiagonal}, {kDiagonal, -kDiagonal}};
    std::vector<AxisLine> lines;
    const auto addFour = [&lines](const QPointF &origin, int source, double weight) {
        for (int axis = 0; axis < 4; ++axis)
            lines.push_back(AxisLine{origin, directions[axis], source, axis, weight});
    };
    for (int i = 0; i < acquired.size(); ++i)
        addFour(acquired.at(i).point, i, acquired.at(i).weight);
    if (withFrom)
        addFour(from, 2, fromWeight);
    return lines;
}

// Holds the best candidate so far; a candidate replaces it only with a
// strictly higher score, so of equal ones the first examined wins.
struct Scorer
{
    QPointF cursor;
    double zoom = 1.0;
    double toleranceSq = 0.0;
    // Both references point at the caller's variables, so separate scorers bound to the same pair
    // compete with each other and must not outlive them.
    double &best;
    SnapEngine::SnapResult &result;

    bool offer(const QPointF &point, double weight, int kind, double angle = 0.0)
    {
        const double d2 = lengthSq(point - cursor);
        // Written as a negation so that a NaN distance is turned away too. The limit is strict:
        // with a tolerance of zero even a point right under the cursor fails.
        if (!(d2 < toleranceSq))
            return false;
        // Distance times zoom is in pixels, so the ranking does not depend on the zoom level. An
        // endpoint of strength 100 at 10 px scores about 10 and beats an outline of strength 2 at
        // 1 px, which scores about 2. The small term avoids dividing by zero.
        const double score = weight / (std::sqrt(d2) * zoom + 0.000001);
        if (!(score > best))
            return false;
        best = score;
        // Starts from a blank result so that no angle, axis or source of the previous winner
        // survives. Callers must therefore fill in ids after a successful offer, not before.
        result = SnapEngine::SnapResult();
        result.point = point;
        result.kind = kind;
        result.angle = angle;
        return true;
    }

    // The axis details are written only after the offer wins; otherwise they would overwrite those
    // of the candidate still leading. With b null, the B indices keep their -1.
    void offerAxis(const QPointF &point, double weight, int kind, const AxisLine &a, const AxisLine *b,
                   const UniqueId &sourceId)
    {
        if (!offer(point, weight, kind))
            return;
        result.axisSourceA = a.sourceIndex;
        result.axisIndexA = a.axisIndex;
        result.axisOriginA = a.origin;
        if (b) {
            result.axisSourceB = b->sourceIndex;
            result.axisIndexB = b->axisIndex;
            result.axisOriginB = b->origin;
        }
        result.sourceId = sourceId;
    }
};

// Settings of one record: strengths dimmed by its opacity, vertices and
// middles off when the record names its own snap points.
struct RecordSettings
{
    bool endpoints;
    bool midpoints;
    bool onLine;
    double endpointStrength;
    double midpointStrength;
    double onLineStrength;
};

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

SnapEngine::SnapResult SnapEngine::snap(const Scene2DRenderer *renderer, const QPointF &worldPoint, double zoom,
                                        int tolerancePx, const QRectF *sheetRect, SnapStats *stats, double budgetMs,
                                        const QSet<UniqueId> *onlyIds, bool originAxes,
                                        const QSet<UniqueId> *excludeIds) const
{
    QElapsedTimer timer;
    timer.start();
    SnapStats localStats;
    // The caller's stats are cleared on entry, so counts never add up across calls. Without a
    // stats object the counting goes to a local one and needs no null checks.
    SnapStats &st = stats ? *stats : localStats;
    st = SnapStats();

    SnapResult result;
    double best = 0.0;
    // Converts the pixel radius to world units: 10 px at zoom 2 is 5 units. The zoom is expected
    // to be above zero.
    const double tolerance = double(tolerancePx) / zoom;
    const double toleranceSq = tolerance * tolerance;
    Scorer scorer{worldPoint, zoom, toleranceSq, best, result};
    const bool sheetGiven = sheetRect && sheetRect->width() > 0.0 && sheetRect->height() > 0.0;

    // Offers the sheet's corners, edge middles and edge outlines. It uses the strengths but
    // ignores the endpoints, midpoints and onLine switches, and it leaves sourceId null.
    const auto sheetStep = [&] {
        if (!sheetGiven)
            return;
        const QRectF &r = *sheetRect;
        const QPointF corners[4] = {r.topLeft(), QPointF(r.x() + r.width(), r.y()),
                                    QPointF(r.x() + r.width(), r.y() + r.height()), QPointF(r.x(), r.y() + r.height())};
        for (const QPointF &corner : corners)
            scorer.offer(corner, endpointStrength, Endpoint);
        for (int k = 1; k <= 4; ++k) {
            const QPointF &a = corners[k - 1];
            // The remainder closes the outline: at k = 4 the edge runs from corner 3 back to
            // corner 0.
            const QPointF &b = corners[k % 4];
            scorer.offer((a + b) / 2.0, midpointStrength, Midpoint);
            scorer.offer(nearestOnSegment(a, b, worldPoint), onLineStrength, OnLine);
        }
    };

    // Turning the engine off stops snapping to objects and axes, but the sheet still attracts the
    // cursor.
    if (!enabled) {
        sheetStep();
        st.totalMs = elapsedMs(timer);
        return result;
    }

    const bool axisInUse = axisExtensions && (!acquired.isEmpty() || axisFromActive);
    // Axis lines are cut against the same pieces that crossings use, so pieces are gathered even
    // when intersections are off.
    const bool collecting = intersections || axisInUse;
    // The box reaches a quarter further than the tolerance, so a piece within reach is not lost at
    // its edge; offer applies the exact limit.
    const double half = 1.25 * tolerance;
    const QRectF queryBox(worldPoint.x() - half, worldPoint.y() - half, 2.0 * half, 2.0 * half);

    QList<UniqueId> ids;
    // Without a renderer the id list stays empty, so the loop that dereferences it never runs.
    if (renderer)
        ids = renderer->spatialIndex.query(queryBox);
    const double t0 = elapsedMs(timer);

    std::vector<Segment> segments;
    bool budgetHit = false;
    qint64 pieceCounter = 0;
    // Every line or curve counts; the clock is read every 256 of them.
    const auto advance = [&]() {
        ++pieceCounter;
        // Once raised, the flag ends both the element loop and the record loop. A walk of fewer
        // than 256 pieces never checks the budget here.
        if (pieceCounter % 256 == 0 && elapsedMs(timer) > budgetMs)
            budgetHit = true;
        return !budgetHit;
    };

    for (const UniqueId &id : std::as_const(ids)) {
        if (budgetHit)
            break;
        const Renderable2D *record = renderer->records.value(id, nullptr);
        if (!record || !record->visible || record->snapExcluded)
            continue;
        // Chrome with an owner passes or fails the id filters by its own id or the owner's, and
        // snaps to it are reported under the owner.
        const UniqueId ownerId = record->isChrome ? record->hitOwnerId : UniqueId::createNull();
        const bool hasOwner = !ownerId.isNull();
        if (onlyIds && !(onlyIds->contains(record->id) || (hasOwner && onlyIds->contains(ownerId))))
            continue;
        if (excludeIds && (excludeIds->contains(record->id) || (hasOwner && excludeIds->contains(ownerId))))
            continue;
        ++st.renderablesTested;

        const double opacity = record->alpha();
        // Opacity 0.5 turns an endpoint strength of 100 into 50. At opacity 0 the score is 0,
        // which cannot exceed the starting best, so an invisible record never wins.
        const double dim = opacity < 1.0 ? opacity : 1.0;
        const RecordSettings rs{endpoints && !record->hasSnapVertices, midpoints && !record->hasSnapVertices, onLine,
                                endpointStrength * dim, midpointStrength * dim, onLineStrength * dim};
        const UniqueId sourceId = hasOwner ? ownerId : record->id;
        const double bestBefore = best;

        if (endpoints) {
            // The centre follows the endpoints switch and strength, and unlike path vertices it is
            // offered even when the record names its own snap points.
            if (record->hasCenterPoint)
                scorer.offer(record->centerPoint, rs.endpointStrength, Center);
            if (record->hasSnapVertices) {
                for (const QPointF &p : record->snapVertices)
                    scorer.offer(p, rs.endpointStrength, Endpoint);
            }
        }

        const QPainterPath path = record->hitPath();
        const int count = path.elementCount();
        QPointF current(0.0, 0.0);
        const auto collect = [&](const QPointF &a, const QPointF &b, const QPointF &nearest) {
            const double d2 = lengthSq(nearest - worldPoint);
            // A crossing within tolerance lies on both pieces, so each of them has a nearest point
            // at least that close. Leaving out farther pieces therefore loses no usable crossing.
            if (collecting && d2 <= toleranceSq) {
                segments.push_back(Segment{a, b, record->id, sourceId, opacity, d2});
                ++st.segmentsCollected;
            }
        };
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.type == QPainterPath::MoveToElement) {
                current = QPointF(e.x, e.y);
                if (rs.endpoints)
                    scorer.offer(current, rs.endpointStrength, Endpoint);
            } else if (e.type == QPainterPath::LineToElement) {
                const QPointF p = current;
                const QPointF q(e.x, e.y);
                current = q;
                if (boxMisses(queryBox, std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::max(p.x(), q.x()),
                              std::max(p.y(), q.y()))) {
                    ++st.segmentsRejected;
                } else {
                    if (rs.endpoints) {
                        scorer.offer(p, rs.endpointStrength, Endpoint);
                        scorer.offer(q, rs.endpointStrength, Endpoint);
                    }
                    if (rs.midpoints)
                        scorer.offer((p + q) / 2.0, rs.midpointStrength, Midpoint,
                                     std::atan2(q.y() - p.y(), q.x() - p.x()));
                    const QPointF nearest = nearestOnSegment(p, q, worldPoint);
                    if (rs.onLine)
                        scorer.offer(nearest, rs.onLineStrength, OnLine);
                    collect(p, q, nearest);
                    ++st.segmentsWalked;
                }
                if (!advance())
                    break;
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
                const QPointF p = current;
                const QPointF c1(e.x, e.y);
                const QPainterPath::Element e2 = path.elementAt(i + 1);
                const QPainterPath::Element e3 = path.elementAt(i + 2);
                const QPointF c2(e2.x, e2.y);
                const QPointF end(e3.x, e3.y);
                // Qt stores a cubic as three consecutive elements; the two already read are
                // skipped here, while the loop's own increment passes the first.
                i += 2;
                current = end;
                // A cubic stays inside the hull of its four control points, so their bounds can
                // reject it before any flattening.
                const double minX = std::min({p.x(), c1.x(), c2.x(), end.x()});
                const double minY = std::min({p.y(), c1.y(), c2.y(), end.y()});
                const double maxX = std::max({p.x(), c1.x(), c2.x(), end.x()});
                const double maxY = std::max({p.y(), c1.y(), c2.y(), end.y()});
                if (boxMisses(queryBox, minX, minY, maxX, maxY)) {
                    ++st.segmentsRejected;
                } else {
                    // Sixteen chords need 17 points. flat[8] is the curve at t = 0.5, which serves
                    // as its middle and need not be half the arc length.
                    QPointF flat[17];
                    flat[0] = p;
                    for (int k = 1; k <= 16; ++k)
                        flat[k] = bezierAt(p, c1, c2, end, double(k) / 16.0);
                    // Only the end is offered, because the start is the end point of the element
                    // before it and had its turn there.
                    if (rs.endpoints)
                        scorer.offer(end, rs.endpointStrength, Endpoint);
                    if (rs.midpoints)
                        scorer.offer(flat[8], rs.midpointStrength, Midpoint,
                                     std::atan2(end.y() - p.y(), end.x() - p.x()));
                    for (int k = 0; k < 16; ++k) {
                        const QPointF nearest = nearestOnSegment(flat[k], flat[k + 1], worldPoint);
                        if (rs.onLine)
                            scorer.offer(nearest, rs.onLineStrength, OnLine);
                        collect(flat[k], flat[k + 1], nearest);
                    }
                    ++st.segmentsWalked;
                }
                if (!advance())
                    break;
            }
        }
        // offer does not know the record, so the id is added once the best score has grown during
        // this record's turn. It also runs after a budget break, which keeps a partial walk
        // correctly attributed.
        if (best > bestBefore)
            result.sourceId = sourceId;
    }

    st.budgetHit = budgetHit;
    st.phaseAMs = elapsedMs(timer) - t0;

    // Keeps the 128 pieces nearest the cursor; the stable sort leaves equally near ones in walk
    // order. The shortened list also serves the axis cuts below.
    if (int(segments.size()) > kMaxCrossingSegments) {
        std::stable_sort(segments.begin(), segments.end(),
                         [](const Segment &a, const Segment &b) { return a.distanceSq < b.distanceSq; });
        segments.resize(kMaxCrossingSegments);
    }

    if (!budgetHit && intersections && !segments.empty()) {
        const double phaseStart = elapsedMs(timer);
        const int n = int(segments.size());
        qint64 pairs = 0;
        for (int i = 0; i < n && !budgetHit; ++i) {
            const Segment &a = segments[size_t(i)];
            const QPointF r = a.end - a.start;
            for (int j = i + 1; j < n; ++j) {
                const Segment &b = segments[size_t(j)];
                // Adjacent pieces of one path share an end, and without this test each such joint
                // would count as an intersection.
                if (a.keyId == b.keyId)
                    continue;
                ++st.pairsTested;
                if (++pairs % 1024 == 0 && elapsedMs(timer) > budgetMs) {
                    budgetHit = true;
                    break;
                }
                const QPointF s = b.end - b.start;
                const double denom = cross(r, s);
                if (std::abs(denom) < 1e-12)
                    continue;
                const QPointF w = b.start - a.start;
                // Solves a.start + r * t = b.start + s * u. For a from (0,0) to (4,0) and b from
                // (1,-1) to (1,1), denom is 8, t is 2 / 8 = 0.25 and u is 4 / 8 = 0.5, so they
                // meet at (1,0). Values outside 0 to 1 lie beyond an end.
                const double t = cross(w, s) / denom;
                const double u = cross(w, r) / denom;
                if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
                    continue;
                if (scorer.offer(a.start + r * t, intersectionStrength * std::min(a.opacity, b.opacity),
                                 Intersection)) {
                    result.sourceId = a.sourceId;
                    result.otherId = b.sourceId;
                }
            }
        }
        st.budgetHit = budgetHit;
        st.phaseBMs = elapsedMs(timer) - phaseStart;
    }

    // Coming after the records, a sheet point loses a tie against an object. It runs even when the
    // budget is spent, as its work is small and fixed.
    sheetStep();

    if (originAxes) {
        if (endpoints)
            scorer.offer(QPointF(0.0, 0.0), endpointStrength, Endpoint);
        if (onLine) {
            scorer.offer(QPointF(worldPoint.x(), 0.0), onLineStrength, OnLine);
            scorer.offer(QPointF(0.0, worldPoint.y()), onLineStrength, OnLine);
        }
    }

    if (axisInUse && !budgetHit) {
        const std::vector<AxisLine> lines = buildAxisLines(acquired, axisFromActive, axisFrom, axisFromWeight);
        const auto cutLine = [&](const AxisLine &line, const QPointF &p, const QPointF &q, double weight,
                                 const UniqueId &sourceId) {
            const QPointF s = q - p;
            const double denom = cross(line.direction, s);
            if (std::abs(denom) < 1e-12)
                return;
            // The axis line is endless, so only the position along the piece is limited. With
            // origin (0,2), direction (1,0) and a piece from (3,0) to (3,4), u is -2 / -4 = 0.5
            // and the cut is (3,2). The divisor is denom with its sign flipped, so the check above
            // covers it.
            const double u = cross(line.origin - p, line.direction) / cross(s, line.direction);
            if (u < 0.0 || u > 1.0)
                return;
            scorer.offerAxis(p + s * u, weight, AxisOnObject, line, nullptr, sourceId);
        };
        for (const AxisLine &line : lines) {
            for (const Segment &segment : segments)
                cutLine(line, segment.start, segment.end, intersectionStrength * segment.opacity, segment.sourceId);
            if (sheetGiven) {
                const QRectF &r = *sheetRect;
                const QPointF corners[4] = {r.topLeft(), QPointF(r.x() + r.width(), r.y()),
                                            QPointF(r.x() + r.width(), r.y() + r.height()),
                                            QPointF(r.x(), r.y() + r.height())};
                for (int k = 1; k <= 4; ++k)
                    cutLine(line, corners[k - 1], corners[k % 4], intersectionStrength, UniqueId::createNull());
            }
        }
    }

    // Plain extensions and their crossings are a fallback: one accepted candidate of any other
    // kind, however weak, keeps them out.
    if (best == 0.0)
        applyAxisPass(worldPoint, zoom, toleranceSq, result, best);

    st.totalMs = elapsedMs(timer);
    return result;
}

// Needs no renderer, sheet or budget. When disabled, or when no axis line is in reach, the result
// has kind None.
SnapEngine::SnapResult SnapEngine::snapAxisOnly(const QPointF &worldPoint, double zoom, int tolerancePx) const
{
    SnapResult result;
    if (!enabled)
        return result;
    const double tolerance = double(tolerancePx) / zoom;
    double best = 0.0;
    applyAxisPass(worldPoint, zoom, tolerance * tolerance, result, best);
    return result;
}

void SnapEngine::applyAxisPass(const QPointF &worldPoint, double zoom, double toleranceSq, SnapResult &result,
                               double &bestScore) const
{
    if (!axisExtensions || (acquired.isEmpty() && !axisFromActive))
        return;
    const std::vector<AxisLine> lines = buildAxisLines(acquired, axisFromActive, axisFrom, axisFromWeight);
    Scorer scorer{worldPoint, zoom, toleranceSq, bestScore, result};
    for (const AxisLine &line : lines) {
        // Drops a perpendicular from the cursor onto the line: for a horizontal line through (0,0)
        // and cursor (7,1) the foot is (7,0).
        const QPointF foot = line.origin + line.direction * QPointF::dotProduct(worldPoint - line.origin, line.direction);
        scorer.offerAxis(foot, line.weight, AxisExtension, line, nullptr, UniqueId::createNull());
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const AxisLine &a = lines[i];
            const AxisLine &b = lines[j];
            // The four lines of one point meet at that point itself, which is no crossing between
            // two sources.
            if (a.sourceIndex == b.sourceIndex)
                continue;
            const double denom = cross(a.direction, b.direction);
            if (std::abs(denom) < 1e-9)
                continue;
            // For a horizontal line through (0,0) and a vertical one through (5,3), denom is 1 and
            // t is 5, giving (5,0). The weights are multiplied, so two lines of weight 10 cross
            // with 100.
            const double t = cross(b.origin - a.origin, b.direction) / denom;
            scorer.offerAxis(a.origin + a.direction * t, a.weight * b.weight, AxisCrossing, a, &b,
                             UniqueId::createNull());
        }
    }
}

void SnapEngine::acquirePoint(const AcquiredPoint &point)
{
    // A point within about 1e-6 of a held one is dropped; the held entry keeps its weight, sources
    // and place in the queue.
    for (const AcquiredPoint &held : std::as_const(acquired)) {
        if (lengthSq(held.point - point.point) <= 1e-12)
            return;
    }
    acquired.append(point);
    // The oldest goes first: after A, B and C the list holds B and C.
    while (acquired.size() > 2)
        acquired.removeFirst();
}

bool SnapEngine::removeAcquiredPointsForSource(const UniqueId &id)
{
    // Unset sources are null ids, so a null argument would match and remove points that merely
    // lack a source.
    if (id.isNull())
        return false;
    return acquired.removeIf([&id](const AcquiredPoint &p) { return p.sourceA == id || p.sourceB == id; }) > 0;
}

} // namespace VRO
