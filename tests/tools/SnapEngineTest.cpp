/*
 * Tests the 2D snapping engine against small scenes built record by record in a Scene2DRenderer.
 * Helpers add lines, paths and centre points, and snapAt runs the engine at zoom 1 with a 12 px
 * tolerance. Candidates compete by weight times opacity over distance, and the expected winners
 * follow from that. Worked cases cover candidate kinds, sheet, filters, acquired points and the
 * budget; a randomised test then compares the engine with an independent scan. An engine keeps its
 * acquired points between calls, so tests that need a clean state build a new one.
 */
#include "tools/SnapEngine.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <vector>

using namespace VRO;

namespace {

using Kind = SnapEngine::SnapKind;

// Adds one record under a fresh id. touch comes after the path is set; tests that change a
// record's geometry later call it again, while opacity and visibility are changed without it.
Renderable2D *addPath(Scene2DRenderer &renderer, const QPainterPath &path)
{
    const UniqueId id;
    Renderable2D *record = renderer.renderable(id, true);
    record->setWorldPath(path);
    renderer.touch(id);
    return record;
}

Renderable2D *addLine(Scene2DRenderer &renderer, QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return addPath(renderer, path);
}

// The record has no path to take bounds from, so a 2 × 2 box around the centre is set by hand.
Renderable2D *addCenter(Scene2DRenderer &renderer, QPointF c)
{
    const UniqueId id;
    Renderable2D *record = renderer.renderable(id, true);
    record->hasCenterPoint = true;
    record->centerPoint = c;
    record->worldBounds = QRectF(c - QPointF(1, 1), c + QPointF(1, 1));
    renderer.touch(id);
    return record;
}

SnapEngine enabledEngine()
{
    SnapEngine engine;
    engine.enabled = true;
    return engine;
}

// At zoom 1 a pixel equals a scene unit, so distances in these tests can be read as either. Mind
// the order: originAxes comes last here but before exclude in the engine's own call.
SnapEngine::SnapResult snapAt(const SnapEngine &engine, const Scene2DRenderer &renderer, QPointF at,
                              const QRectF *sheet = nullptr, SnapEngine::SnapStats *stats = nullptr,
                              const QSet<UniqueId> *only = nullptr, const QSet<UniqueId> *exclude = nullptr,
                              bool originAxes = false)
{
    return engine.snap(&renderer, at, 1.0, 12, sheet, stats, 1000.0, only, originAxes, exclude);
}

} // namespace

// The groups of objects lie so far apart that a cursor has only one of them within its 12 px.
TEST(SnapEngineTest, EveryCandidateKind)
{
    Scene2DRenderer renderer;
    Renderable2D *line = addLine(renderer, {0, 0}, {1000, 0});
    Renderable2D *centre = addCenter(renderer, {2000, 2000});
    // The diagonals cross at (5000, 5000), which is also the middle of both. From a cursor 5 px
    // away the crossing scores 80 / 5 = 16 against 50 / 5 = 10 for a midpoint, so Intersection
    // wins.
    Renderable2D *crossA = addLine(renderer, {4000, 4000}, {6000, 6000});
    Renderable2D *crossB = addLine(renderer, {4000, 6000}, {6000, 4000});
    // The middle of this line, (30500, 30000), is also where the acquired point's horizontal axis
    // cuts it, so the case shows that AxisOnObject beats Midpoint at the same place.
    Renderable2D *post = addLine(renderer, {30500, 29000}, {30500, 31000});
    QPainterPath curve(QPointF(8000, 0));
    // At t = 1/2 the four points weigh 1, 3, 3 and 1 eighths: x = (8000 + 24000 + 27000 + 9000) /
    // 8 = 8500, y = (3000 + 3000) / 8 = 750.
    curve.cubicTo(QPointF(8000, 1000), QPointF(9000, 1000), QPointF(9000, 0));
    Renderable2D *arc = addPath(renderer, curve);
    // The curve's middle after flattening (t = 1/2 of the cubic).
    const QPointF curveMiddle(8500, 750);

    struct Case
    {
        const char *name;
        std::vector<SnapEngine::AcquiredPoint> acquired;
        QPointF cursor;
        int kind;
        QPointF point;
        UniqueId source;
        UniqueId other;
        // Index 0 is the horizontal line through a point, 1 the vertical one and -1 no axis. The
        // axis crossing takes x = 20000 from the first point's vertical and y = 21500 from the
        // second's horizontal, hence 1 and 0.
        int axisIndexA;
        int axisIndexB;
    };
    const UniqueId none = UniqueId::createNull();
    const Case cases[] = {
        {"line start", {}, {2, 3}, Kind::Endpoint, {0, 0}, line->id, none, -1, -1},
        {"line middle", {}, {501, 2}, Kind::Midpoint, {500, 0}, line->id, none, -1, -1},
        {"on the line", {}, {300, 5}, Kind::OnLine, {300, 0}, line->id, none, -1, -1},
        {"centre", {}, {2003, 2000}, Kind::Center, {2000, 2000}, centre->id, none, -1, -1},
        {"crossing", {}, {5003, 5004}, Kind::Intersection, {5000, 5000}, crossA->id, crossB->id, -1, -1},
        {"curve end", {}, {9001, 2}, Kind::Endpoint, {9000, 0}, arc->id, none, -1, -1},
        {"curve middle", {}, curveMiddle + QPointF(1, -2), Kind::Midpoint, curveMiddle, arc->id, none, -1, -1},
        {"axis extension", {{{10000, 10000}, 100, none, none}}, {10500, 10003}, Kind::AxisExtension,
         {10500, 10000}, none, none, 0, -1},
        {"axis crossing",
         {{{20000, 20000}, 100, none, none}, {{21000, 21500}, 100, none, none}},
         {20002, 21503},
         Kind::AxisCrossing,
         {20000, 21500},
         none,
         none,
         1,
         0},
        {"axis on object", {{{30000, 30000}, 100, none, none}}, {30502, 30003}, Kind::AxisOnObject, {30500, 30000},
         post->id, none, 0, -1},
    };
    for (const Case &c : cases) {
        // A new engine per case, or points acquired by one case would offer their axes to the
        // next.
        SnapEngine engine = enabledEngine();
        for (const auto &p : c.acquired)
            engine.acquirePoint(p);
        const SnapEngine::SnapResult result = snapAt(engine, renderer, c.cursor);
        EXPECT_EQ(result.kind, c.kind) << c.name;
        EXPECT_NEAR(result.point.x(), c.point.x(), 1e-9) << c.name;
        EXPECT_NEAR(result.point.y(), c.point.y(), 1e-9) << c.name;
        // The two records of a crossing come in the spatial index's order.
        const bool same = result.sourceId == c.source && result.otherId == c.other;
        const bool swapped = !c.other.isNull() && result.sourceId == c.other && result.otherId == c.source;
        EXPECT_TRUE(same || swapped) << c.name;
        EXPECT_EQ(result.axisIndexA, c.axisIndexA) << c.name;
        EXPECT_EQ(result.axisIndexB, c.axisIndexB) << c.name;
    }
    SnapEngine engine = enabledEngine();
    EXPECT_DOUBLE_EQ(snapAt(engine, renderer, {501, 2}).angle, 0.0);
    // Runs straight along y, so its angle is π/2 where the first line gives 0.
    Renderable2D *slanted = addLine(renderer, {50000, 50000}, {50000, 51000});
    const SnapEngine::SnapResult mid = snapAt(engine, renderer, {50002, 50501});
    EXPECT_EQ(mid.kind, Kind::Midpoint);
    EXPECT_EQ(mid.sourceId, slanted->id);
    EXPECT_DOUBLE_EQ(mid.angle, M_PI / 2);
}

TEST(SnapEngineTest, SheetOriginAndTheMasterSwitch)
{
    Scene2DRenderer renderer;
    // The middle of this line, (99990, 0), is 1 px from a cursor used below, so the None found
    // there comes from the switch and not from distance.
    addLine(renderer, {99990, -50}, {99990, 50});
    const QRectF sheet(0, 0, 100000, 50000);
    SnapEngine off;
    const SnapEngine::SnapResult corner = snapAt(off, renderer, {100002, 3}, &sheet);
    EXPECT_EQ(corner.kind, Kind::Endpoint) << "the sheet snaps with snapping off";
    EXPECT_EQ(corner.point, QPointF(100000, 0));
    EXPECT_TRUE(corner.sourceId.isNull());
    EXPECT_EQ(snapAt(off, renderer, {100002, 3}).kind, Kind::None);
    EXPECT_EQ(snapAt(off, renderer, {99991, 0}).kind, Kind::None) << "objects do not snap with snapping off";
    const SnapEngine::SnapResult edge = snapAt(off, renderer, {50003, 49995}, &sheet);
    EXPECT_EQ(edge.kind, Kind::Midpoint);
    EXPECT_EQ(edge.point, QPointF(50000, 50000));
    // A sheet without height offers nothing, not even the corner this cursor would reach.
    const QRectF flat(0, 0, 100000, 0);
    EXPECT_EQ(snapAt(off, renderer, {100002, 3}, &flat).kind, Kind::None);

    SnapEngine on = enabledEngine();
    // The origin is 5 px from (3, 4) and counts as an Endpoint. Farther out the x axis acts as a
    // line, and both are offered only when the call asks for them.
    EXPECT_EQ(snapAt(on, renderer, {3, 4}, nullptr, nullptr, nullptr, nullptr, true).kind, Kind::Endpoint);
    const SnapEngine::SnapResult axis = snapAt(on, renderer, {700, 4}, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(axis.kind, Kind::OnLine);
    EXPECT_EQ(axis.point, QPointF(700, 0));
    EXPECT_EQ(snapAt(on, renderer, {700, 4}).kind, Kind::None);
}

TEST(SnapEngineTest, ToleranceOpacityFiltersAndSnapVertices)
{
    // The centre and the line are both exactly 12 px from (0, 0). Moving the cursor by 0.1 brings
    // the centre to 11.9 px, which is enough for it to count.
    Scene2DRenderer renderer;
    addCenter(renderer, {12, 0});
    Renderable2D *edge = addLine(renderer, {-100, 12}, {100, 12});
    SnapEngine engine = enabledEngine();
    SnapEngine::SnapStats stats;
    EXPECT_EQ(snapAt(engine, renderer, {0, 0}, nullptr, &stats).kind, Kind::None)
        << "a candidate exactly at the tolerance does not count";
    EXPECT_EQ(stats.segmentsCollected, 1) << "a segment exactly at the tolerance is still collected";
    EXPECT_EQ(snapAt(engine, renderer, {0.1, 0}).kind, Kind::Center);

    // Opacity 0: nothing offered, the walk still counted.
    edge->opacity = 0.0;
    EXPECT_EQ(snapAt(engine, renderer, {50, 11}, nullptr, &stats).kind, Kind::None);
    EXPECT_EQ(stats.segmentsWalked, 1);
    edge->opacity = 1.0;

    // A dimmed endpoint at 2 px loses to a full one at 3 px.
    Scene2DRenderer pair;
    // From (1002, 1000) the dimmed end scores 100 * 0.5 / 2 = 25 and the full one 100 / 3 = 33.3.
    // At full opacity the nearer end scores 50 and wins.
    Renderable2D *dim = addLine(pair, {1000, 1000}, {1000, 2000});
    Renderable2D *full = addLine(pair, {1005, 1000}, {1005, 0});
    dim->opacityScale = 0.5;
    EXPECT_EQ(snapAt(engine, pair, {1002, 1000}).sourceId, full->id);
    dim->opacityScale = 1.0;
    EXPECT_EQ(snapAt(engine, pair, {1002, 1000}).sourceId, dim->id);

    // Filters: an empty admit set admits nothing; exclusion reaches chrome
    // records through their owner.
    const QSet<UniqueId> empty;
    EXPECT_EQ(snapAt(engine, pair, {1002, 1000}, nullptr, nullptr, &empty).kind, Kind::None);
    const UniqueId owner;
    // A chrome record is filtered by its owner's id and reports that id as the source instead of
    // its own.
    full->isChrome = true;
    full->hitOwnerId = owner;
    const QSet<UniqueId> admitOwner{owner};
    EXPECT_EQ(snapAt(engine, pair, {1002, 1000}, nullptr, nullptr, &admitOwner).sourceId, owner);
    const QSet<UniqueId> dropOwner{owner};
    EXPECT_EQ(snapAt(engine, pair, {1002, 1000}, nullptr, nullptr, nullptr, &dropOwner).sourceId, dim->id);
    // The cursor is 1 px from this line's middle and the other line starts only at y = 1000, so
    // nothing else can answer once this record is excluded or hidden.
    full->snapExcluded = true;
    EXPECT_EQ(snapAt(engine, pair, {1006, 500}).kind, Kind::None);
    full->snapExcluded = false;
    full->visible = false;
    EXPECT_EQ(snapAt(engine, pair, {1006, 500}).kind, Kind::None);

    // Explicit snap points replace vertices and middles, not the outline.
    Scene2DRenderer named;
    Renderable2D *box = addLine(named, {0, 0}, {1000, 0});
    box->hasSnapVertices = true;
    box->snapVertices = {QPointF(400, 300)};
    // The snap point lies 300 units off the path, so the bounds are widened to contain it and the
    // record is touched again. With the old bounds a search near that point could miss the record.
    box->worldBounds = QRectF(0, 0, 1000, 300);
    named.touch(box->id);
    EXPECT_EQ(snapAt(engine, named, {2, 3}).kind, Kind::OnLine);
    EXPECT_EQ(snapAt(engine, named, {501, 2}).kind, Kind::OnLine);
    EXPECT_EQ(snapAt(engine, named, {402, 302}).kind, Kind::Endpoint);
}

TEST(SnapEngineTest, AcquiredPointsAndAxisOnly)
{
    SnapEngine engine = enabledEngine();
    const UniqueId a;
    const UniqueId b;
    engine.acquirePoint({{0, 0}, 100, a, UniqueId::createNull()});
    // Only 1e-7 from the first point, so it counts as the same one: nothing is added and the
    // earlier weight stays.
    engine.acquirePoint({{1e-7, 0}, 50, b, UniqueId::createNull()});
    ASSERT_EQ(engine.acquired.size(), 1);
    EXPECT_EQ(engine.acquired.first().weight, 100);
    // Here a is the second id, and removal by a must still find the point. The next distinct point
    // makes three, so the oldest, (0, 0), is dropped to keep two.
    engine.acquirePoint({{100, 0}, 50, b, a});
    engine.acquirePoint({{200, 0}, 50, b, UniqueId::createNull()});
    ASSERT_EQ(engine.acquired.size(), 2);
    EXPECT_EQ(engine.acquired.first().point, QPointF(100, 0));
    // The point at (200, 0) has a null second id, yet asking for a null source must not match it.
    EXPECT_FALSE(engine.removeAcquiredPointsForSource(UniqueId::createNull()));
    EXPECT_TRUE(engine.removeAcquiredPointsForSource(a));
    EXPECT_EQ(engine.acquired.size(), 1);
    EXPECT_FALSE(engine.removeAcquiredPointsForSource(a));

    // One point's own lines never cross each other.
    SnapEngine single = enabledEngine();
    // From (1, 1) both axes of the point are 1 px away and meet at (0, 0), but only one axis may
    // be reported.
    single.acquirePoint({{0, 0}, 100, a, UniqueId::createNull()});
    EXPECT_EQ(single.snapAxisOnly({1, 1}, 1.0, 12).kind, Kind::AxisExtension);
    single.enabled = false;
    EXPECT_EQ(single.snapAxisOnly({1, 1}, 1.0, 12).kind, Kind::None);

    SnapEngine from = enabledEngine();
    // axisFrom has axes of its own without being in the acquired list, and source 2 identifies it
    // even when that list is empty. From (503, 900) its vertical is 3 px away and its horizontal
    // 400, so the axis index is 1.
    from.axisFromActive = true;
    from.axisFrom = QPointF(500, 500);
    from.axisFromWeight = 100;
    const SnapEngine::SnapResult r = from.snapAxisOnly({503, 900}, 1.0, 12);
    EXPECT_EQ(r.kind, Kind::AxisExtension);
    EXPECT_EQ(r.axisSourceA, 2);
    EXPECT_EQ(r.axisIndexA, 1);
    from.axisExtensions = false;
    EXPECT_EQ(from.snapAxisOnly({503, 900}, 1.0, 12).kind, Kind::None);
}

TEST(SnapEngineTest, TheBudgetStopsTheWalk)
{
    Scene2DRenderer renderer;
    // The lines are vertical, stand at x = 0 to 6 and span y = 0, so each passes within 3 px of
    // (3, 0) and none can be ruled out by distance.
    for (int i = 0; i < 2000; ++i)
        addLine(renderer, {double(i % 7), -50.0 - i}, {double(i % 7), 50.0 + i});
    SnapEngine engine = enabledEngine();
    SnapEngine::SnapStats stats;
    // A negative budget is used up from the start, yet 256 segments are still handled: the budget
    // is checked between batches, and rejected segments count towards a batch.
    engine.snap(&renderer, {3, 0}, 1.0, 12, nullptr, &stats, -1.0, nullptr, false, nullptr);
    EXPECT_TRUE(stats.budgetHit);
    EXPECT_EQ(stats.segmentsWalked + stats.segmentsRejected, 256);
    EXPECT_EQ(stats.pairsTested, 0) << "the crossing pass is skipped after a stop";
    // The same stats object goes in again; budgetHit turning false shows that a call overwrites
    // earlier results.
    engine.snap(&renderer, {3, 0}, 1.0, 12, nullptr, &stats, 1e9, nullptr, false, nullptr);
    EXPECT_FALSE(stats.budgetHit);
    EXPECT_EQ(stats.renderablesTested, 2000);
    EXPECT_EQ(stats.segmentsCollected, 2000);
    // That is 8128 pairs. The lines are parallel, so this counts pairs examined and not crossings
    // found.
    EXPECT_EQ(stats.pairsTested, 128 * 127 / 2 - 0) << "only the 128 nearest segments pair";
}

namespace {

// Independent scan of every record: the same scores without index, boxes
// or budget, so the engine's shortcuts must not change the answer.
struct BruteForce
{
    // In pixels, like the points given to offer, so that distances and tolSq share a unit.
    QPointF cursor;
    double tolSq;
    double best = 0.0;
    QPointF point;
    // 0 means no candidate and must equal Kind::None, because the two kinds are compared directly.
    int kind = 0;

    void offer(QPointF p, double w, int k)
    {
        const double d2 = (p.x() - cursor.x()) * (p.x() - cursor.x()) + (p.y() - cursor.y()) * (p.y() - cursor.y());
        if (d2 >= tolSq)
            return;
        // The small term avoids a division by zero when the cursor is right on a candidate; an
        // endpoint then scores 1e8.
        const double score = w / (std::sqrt(d2) + 0.000001);
        // Strictly greater: on a tie the first offer stays, so offering a shared vertex twice
        // changes nothing.
        if (score > best) {
            best = score;
            point = p;
            kind = k;
        }
    }
};

// Projects c onto the line and clamps to the segment. For p (0, 0), q (10, 0) and c (15, 3) the
// factor 1.5 becomes 1 and the result is q.
QPointF nearest(QPointF p, QPointF q, QPointF c)
{
    const QPointF d = q - p;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    if (len2 < 1e-12)
        return p;
    return p + d * std::clamp(QPointF::dotProduct(c - p, d) / len2, 0.0, 1.0);
}

} // namespace

TEST(SnapEngineTest, RandomScenesAgreeWithABruteForceScan)
{
    QRandomGenerator rng(22);
    for (int scene = 0; scene < 20; ++scene) {
        Scene2DRenderer renderer;
        struct Seg
        {
            QPointF a, b;
            int record;
        };
        std::vector<Seg> segs;
        std::vector<QPointF> starts;
        for (int r = 0; r < 60; ++r) {
            QPointF p(rng.bounded(1000.0), rng.bounded(1000.0));
            QPainterPath path(p);
            starts.push_back(p);
            const int n = 1 + rng.bounded(3);
            for (int k = 0; k < n; ++k) {
                const QPointF q(rng.bounded(1000.0), rng.bounded(1000.0));
                path.lineTo(q);
                segs.push_back({p, q, r});
                p = q;
            }
            addPath(renderer, path);
        }
        SnapEngine engine = enabledEngine();
        for (int probe = 0; probe < 50; ++probe) {
            const QPointF cursor(rng.bounded(1000.0), rng.bounded(1000.0));
            const double zoom = 0.5;
            // 12 px at zoom 0.5 reach 24 scene units; the scan's squared limit in pixels is 24 *
            // 24 * 0.25 = 144.
            const double tol = 12 / zoom;
            BruteForce brute{cursor * zoom, tol * tol * zoom * zoom};
            const auto offer = [&](QPointF p, double w, int k) { brute.offer(p * zoom, w, k); };
            for (const QPointF &s : starts)
                offer(s, 100, Kind::Endpoint);
            // A crossing lies on both its segments, so if it is within the tolerance they are too,
            // and pairing only these loses none. The engine pairs just the 128 nearest, so the
            // scenes must stay sparse enough for that limit not to matter.
            std::vector<const Seg *> near;
            for (const Seg &s : segs) {
                offer(s.a, 100, Kind::Endpoint);
                offer(s.b, 100, Kind::Endpoint);
                offer((s.a + s.b) / 2, 50, Kind::Midpoint);
                const QPointF n = nearest(s.a, s.b, cursor);
                offer(n, 2, Kind::OnLine);
                const QPointF dn = n - cursor;
                if (dn.x() * dn.x() + dn.y() * dn.y() <= tol * tol)
                    near.push_back(&s);
            }
            for (size_t i = 0; i < near.size(); ++i) {
                for (size_t j = i + 1; j < near.size(); ++j) {
                    if (near[i]->record == near[j]->record)
                        continue;
                    const QPointF r = near[i]->b - near[i]->a;
                    const QPointF s = near[j]->b - near[j]->a;
                    const double den = r.x() * s.y() - r.y() * s.x();
                    if (std::abs(den) < 1e-12)
                        continue;
                    const QPointF w = near[j]->a - near[i]->a;
                    // Cross products give the position along each segment. For (0, 0)-(200, 200)
                    // and (0, 100)-(200, -100), den is -80000 and t = u = -20000 / -80000 = 0.25,
                    // the point (50, 50).
                    const double t = (w.x() * s.y() - w.y() * s.x()) / den;
                    const double u = (w.x() * r.y() - w.y() * r.x()) / den;
                    if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
                        offer(near[i]->a + r * t, 80, Kind::Intersection);
                }
            }
            const SnapEngine::SnapResult got =
                engine.snap(&renderer, cursor, zoom, 12, nullptr, nullptr, 1e9, nullptr, false, nullptr);
            // With different kinds the points can't be compared, so the test stops here.
            ASSERT_EQ(got.kind, brute.kind) << "scene " << scene << " probe " << probe;
            if (brute.kind != 0) {
                EXPECT_NEAR(got.point.x() * zoom, brute.point.x(), 1e-6);
                EXPECT_NEAR(got.point.y() * zoom, brute.point.y(), 1e-6);
            }
        }
    }
}

TEST(SnapEngineTest, CrossingsPairOnlyRecordsAndFollowTheirOpacity)
{
    SnapEngine engine = enabledEngine();
    // One record drawn as an X: its own strokes never make a crossing.
    Scene2DRenderer single;
    QPainterPath x(QPointF(0, 0));
    x.lineTo(200, 200);
    x.moveTo(0, 100);
    x.lineTo(200, -100);
    addPath(single, x);
    EXPECT_EQ(snapAt(engine, single, {52, 50}).kind, Kind::OnLine);

    // Crossing 5 px away against a centre 10 px away (score 10): at full
    // opacity the crossing scores 16 and wins, halved it scores 8 and loses.
    struct Case
    {
        double scale;
        int kind;
    };
    const Case cases[] = {{1.0, Kind::Intersection}, {0.5, Kind::Center}};
    for (const Case &c : cases) {
        Scene2DRenderer renderer;
        // Long strokes, so their middles lie far from the crossing.
        Renderable2D *a = addLine(renderer, {0, 0}, {200, 200});
        addLine(renderer, {0, 100}, {200, -100});
        addCenter(renderer, {53, 64});
        // Only one of the two records is dimmed, and that alone has to lower the crossing's score.
        a->opacityScale = c.scale;
        EXPECT_EQ(snapAt(engine, renderer, {53, 54}).kind, c.kind) << c.scale;
    }

    // An axis line is also cut with the sheet's edges; such a point has no object.
    SnapEngine axes = enabledEngine();
    // The vertical x = 1000 meets the sheet's edge y = 0 about 3.6 px from the cursor, while the
    // horizontal y = 500 is out of reach.
    axes.acquirePoint({{1000, 500}, 100, UniqueId::createNull(), UniqueId::createNull()});
    Scene2DRenderer empty;
    const QRectF sheet(0, 0, 4200, 2970);
    const SnapEngine::SnapResult cut = snapAt(axes, empty, {1002, 3}, &sheet);
    EXPECT_EQ(cut.kind, Kind::AxisOnObject);
    EXPECT_EQ(cut.point, QPointF(1000, 0));
    EXPECT_EQ(cut.axisIndexA, 1);
    EXPECT_TRUE(cut.sourceId.isNull());
    EXPECT_EQ(snapAt(axes, empty, {1002, 3}).kind, Kind::AxisExtension) << "without a sheet only the axis pass is left";
}
