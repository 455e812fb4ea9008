/*
 * Checks how a deck being placed is pulled flush against decks already there, and how the outlines
 * of those decks are collected from a document. The snap tests are pure geometry: tables of
 * polygons go straight into DeckEdgeSnap and the returned offset is compared. The cache tests put
 * real decks into a document and read them back through outlinesNear, which binds the cache to
 * that document and rebuilds its list when it is dirty. Both halves rest on the same figure, 35 %
 * of a deck's smaller side, as the depth in which a deck attracts others.
 */
#include "tools/DeckEdgeSnap.h"
#include "tools/StageObjectCache.h"

#include "ops/DimensionOps.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/StageObject.h"

#include "tests/ops/OpsTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Corners run round from (x, y), and the first is not repeated at the end; deckAt and circle leave
// their outlines open in the same way.
QPolygonF box(double x, double y, double w, double h)
{
    return QPolygonF({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)});
}

// A w × d deck centred on the point, turned by `degrees`.
QPolygonF deckAt(QPointF c, double w, double d, double degrees = 0.0)
{
    // The corners are turned around the origin first and then moved to `c`, so the deck turns
    // about its own middle.
    const double a = degrees * std::numbers::pi / 180.0;
    QPolygonF out;
    for (const QPointF &p : box(-w / 2, -d / 2, w, d))
        out.append(c + QPointF(p.x() * std::cos(a) - p.y() * std::sin(a), p.x() * std::sin(a) + p.y() * std::cos(a)));
    return out;
}

// A polygon of n straight edges, not a true curve: with r = 5000 and n = 64 each edge is about 491
// long.
QPolygonF circle(QPointF c, double r, int n)
{
    QPolygonF out;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        out.append(c + r * QPointF(std::cos(t), std::sin(t)));
    }
    return out;
}

} // namespace

// The offset is what must be added to the moving outline. In the first case the deck's left edge
// lies at x = 10050 and its upper corner at y = 100, so -50 brings it to the edge at 10000 and
// -100 slides the corner to the edge's end at 0, just within the tolerance of 100.
TEST(DeckEdgeSnap, FlushSlideCornerAndRefusals)
{
    const QPolygonF wide = box(0, 0, 10000, 5000);
    // An L: a 10 m × 5 m deck with a 4 m × 5 m deck under its left end.
    const QList<QPolygonF> ell = {wide, box(0, 5000, 4000, 5000)};
    struct Case
    {
        const char *name;
        QPolygonF moving;
        QPointF cursor;
        QList<QPolygonF> neighbours;
        double tolerance;
        bool found;
        QPointF offset;
    };
    // `wide` has bands 1750 deep, 35 % of 5000. A cursor at x = 9000 is 1000 inside the right edge
    // and still snaps outwards, while one at 12000 is 2000 away and does not. In the circle case,
    // the disc around (15000, 2500) covers x = 10000 from about y = 1070 to 3930, and the cursor's
    // y of 2500 falls in that part.
    const Case cases[] = {
        {"flush and slid so a corner meets the edge's end", deckAt({11050, 600}, 2000, 1000), {11050, 600}, {wide},
         100, true, {-50, -100}},
        {"reversed winding of the neighbour snaps the same", deckAt({11050, 600}, 2000, 1000), {11050, 600},
         {QPolygonF(wide.crbegin(), wide.crend())}, 100, true, {-50, -100}},
        {"corner too far from either end stays put along the edge", deckAt({11050, 2500}, 2000, 1000),
         {11050, 2500}, {wide}, 100, true, {-50, 0}},
        {"a wide tolerance reaches an end beyond 35 % of the edge", deckAt({11050, 2500}, 2000, 1000),
         {11050, 2500}, {wide}, 2100, true, {-50, -2000}},
        {"cursor deep inside the neighbour lands flush outside it", deckAt({9000, 2500}, 2000, 1000), {9000, 2500},
         {wide}, 100, true, {2000, 0}},
        {"inside corner of an L pushes against both decks", deckAt({5060, 5540}, 2000, 1000), {5060, 5540}, ell, 100,
         true, {-60, -40}},
        {"turned 10° against every neighbour", deckAt({11050, 600}, 2000, 1000, 10), {11050, 600}, {wide}, 100,
         false, {}},
        {"turned 1° still faces within 1.15°", deckAt({11050, 2500}, 2000, 1000, 1), {11050, 2500}, {wide}, 100,
         true, {}},
        {"cursor beyond the end of every edge", deckAt({10500, 5600}, 600, 600), {10500, 5600}, {wide}, 100, false,
         {}},
        {"cursor outside the band", deckAt({12000, 2500}, 1000, 1000), {12000, 2500}, {wide}, 100, false, {}},
        {"two decks edge to edge: the seam offers no band", deckAt({5100, 2500}, 1000, 1000), {5100, 2500},
         {box(0, 0, 5000, 5000), box(5000, 0, 5000, 5000)}, 100, false, {}},
        {"a circular deck gives no bands", deckAt({5400, 0}, 600, 600), {5400, 0}, {circle({0, 0}, 5000, 64)}, 100,
         false, {}},
        {"a circular deck hides the edge it covers", deckAt({11000, 2500}, 1000, 1000), {11000, 2500},
         {wide, circle({15000, 2500}, 5200, 64)}, 100, false, {}},
        {"a degenerate neighbour has no edges", deckAt({500, 100}, 100, 100), {500, 100},
         {QPolygonF({QPointF(0, 0), QPointF(1000, 0), QPointF(2000, 0)})}, 100, false, {}},
        {"no tolerance", deckAt({11050, 600}, 2000, 1000), {11050, 600}, {wide}, 0, false, {}},
        {"no neighbours", deckAt({11050, 600}, 2000, 1000), {11050, 600}, {}, 100, false, {}},
        {"moving outline of two points", QPolygonF({QPointF(0, 0), QPointF(1, 1)}), {11050, 600}, {wide}, 100, false,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DeckEdgeSnap::Result r = DeckEdgeSnap::snap(c.moving, c.cursor, c.neighbours, c.tolerance);
        EXPECT_EQ(r.found, c.found);
        // A refusal must also return a zero offset, so adding it unchecked moves nothing.
        if (!c.found) {
            EXPECT_EQ(r.offset, QPointF(0, 0));
            continue;
        }
        // A found case with a zero offset in the table means that no exact value is given; the
        // contact itself is checked instead. A new case whose true offset is zero would take that
        // branch too.
        if (!c.offset.isNull()) {
            EXPECT_NEAR(r.offset.x(), c.offset.x(), 1e-6);
            EXPECT_NEAR(r.offset.y(), c.offset.y(), 1e-6);
        } else {
            // Slightly turned: the facing edge's nearest corner touches x = 10000.
            double minX = 1e18;
            for (const QPointF &p : c.moving)
                minX = std::min(minX, p.x() + r.offset.x());
            // Over the edge's length of 1000, a turn of 1° moves one end about 17.5 further in x
            // than the other, so 20 covers contact at any point along it.
            EXPECT_NEAR(minX, 10000, 20);
        }
    }
}

// A deck put down beside another of its size: its cursor, the deck's middle,
// lies a whole deck away from the edge it meets, but the edge it brings lies
// within reach of that edge, so it goes flush and in line there.
TEST(DeckEdgeSnap, AnEdgeWithinReachOfAnotherDecksEdgeSnapsWhereverTheCursorIs)
{
    // Spans x from -10000 to 10000 and y from -5000 to 5000. Its bands are 3500 deep, while a
    // cursor at x = 19560 is 9560 away from the right edge, so the cursor alone could not cause a
    // snap there.
    const QPolygonF first = deckAt({0, 0}, 20000, 10000);
    struct Case
    {
        const char *name;
        QPointF centre;
        double tolerance;
        bool found;
        QPointF offset;
    };
    // In the first case the left edge lies at 19560 - 10000 = 9560, so it moves by 440 to reach
    // 10000, and -540 brings the decks in line. In the third a gap of 300 closes and the deck also
    // slides 3000 sideways, more than the tolerance of 600. Past the end, the gap of 500 is within
    // reach but the facing edges meet at no more than a point.
    const Case cases[] = {
        {"44 mm into it and 54 mm out of line", {20000 - 440, 540}, 600, true, {440, -540}},
        {"a gap of 50 mm closes", {20500, 0}, 600, true, {-500, 0}},
        {"below it, 30 mm apart", {3000, 10300}, 600, true, {-3000, -300}},
        {"overlapping by more than the reach", {20000 - 700, 0}, 600, false, {}},
        {"apart by more than the reach", {20700, 0}, 600, false, {}},
        {"beside it but past its end", {20000, 10500}, 600, false, {}},
        {"turned 10 degrees", {20000, 0}, 600, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The turn is read from the start of the case's name, so renaming that case changes its
        // geometry.
        const double turn = QByteArray(c.name).startsWith("turned") ? 10.0 : 0.0;
        const DeckEdgeSnap::Result r =
            DeckEdgeSnap::snap(deckAt(c.centre, 20000, 10000, turn), c.centre, {first}, c.tolerance);
        EXPECT_EQ(r.found, c.found);
        // Cases that find nothing hold a zero offset, so the comparison needs no branch.
        EXPECT_NEAR(r.offset.x(), c.offset.x(), 1e-6);
        EXPECT_NEAR(r.offset.y(), c.offset.y(), 1e-6);
    }
}

// The figure is 35 % of the smaller side: 0.35 × 5000 = 1750, unless the minimum is larger, as
// with 3000. Turning the deck by 33° changes nothing, so the sides are measured and not the
// bounding box. Outlines without any width fall back to the minimum.
TEST(DeckEdgeSnap, BandDepthIsTheLargerOfMinimumAndAThirdOfTheWidth)
{
    const struct
    {
        QPolygonF outline;
        double minimum;
        double depth;
    } cases[] = {
        {box(0, 0, 10000, 5000), 100, 1750},
        {box(0, 0, 10000, 5000), 3000, 3000},
        {deckAt({0, 0}, 10000, 5000, 33), 100, 1750},
        {QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(2, 0)}), 42, 42},
        {QPolygonF(), 7, 7},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(DeckEdgeSnap::bandDepth(c.outline, c.minimum), c.depth, 1e-6);
}

namespace {

class StageObjectCacheTest : public OpsTest
{
protected:
    // Places a 2000 × 1000 deck with its middle at `at`. The rotation is in radians, unlike the
    // degrees of deckAt.
    StageObject *deck(QPointF at, double rotation = 0.0)
    {
        Ops::StageDeckParams params;
        params.width = 2000;
        params.depth = 1000;
        params.rotation = rotation;
        StageObject *stage = Ops::placeStageDeck(&doc, params, at);
        EXPECT_NE(stage, nullptr);
        return stage;
    }

    // Bound to no document until the first query.
    StageObjectCache cache;
};

} // namespace

TEST_F(StageObjectCacheTest, OutlinesOfVisibleDecksNearTheRectangle)
{
    deck({0, 0});
    deck({10000, 0}, std::numbers::pi / 2);
    StageObject *hidden = deck({0, 5000});
    hidden->setVisible(false);
    StageObject *grouped = deck({5000, 5000});
    auto *group = doc.addObject<SceneGroup>();
    // The membership is set from both ends, the group's children and the deck's parent. The deck's
    // own visibility stays untouched, so only the group can hide it.
    group->childrenLink().addLink(grouped);
    grouped->parentGroupLink().setLink(group);
    group->setVisible(false);

    const QList<QPolygonF> all = cache.outlinesNear(&doc, QRectF(-1e6, -1e6, 2e6, 2e6), 0);
    ASSERT_EQ(all.size(), 2) << "hidden decks, also through a hidden group, are left out";
    EXPECT_EQ(all.at(0).boundingRect(), QRectF(-1000, -500, 2000, 1000));
    const QRectF t = all.at(1).boundingRect();
    EXPECT_NEAR(t.width(), 1000, 1e-6) << "the outline follows the deck's rotation";
    EXPECT_NEAR(t.height(), 2000, 1e-6);
    EXPECT_NEAR(t.center().x(), 10000, 1e-6);

    // Bounds grow by 35 % of the smaller side plus the margin: a's reach
    // ends at x = 1000 + 350 + margin; touching counts.
    const struct
    {
        QRectF rect;
        double margin;
        int count;
    } queries[] = {
        {QRectF(1350, -100, 10, 10), 0, 1},
        {QRectF(1351, -100, 10, 10), 0, 0},
        {QRectF(1400, -100, 10, 10), 50, 1},
        {QRectF(3000, 3000, 10, 10), 0, 0},
    };
    // Only the deck at the origin can answer these: the turned one starts at x = 9500 and its
    // reach at 9150.
    for (const auto &q : queries)
        EXPECT_EQ(cache.outlinesNear(&doc, q.rect, q.margin).size(), q.count) << q.rect.x() << " margin " << q.margin;
    EXPECT_TRUE(cache.outlinesNear(nullptr, QRectF(-1e6, -1e6, 2e6, 2e6), 0).isEmpty());
}

// Reads the dirty flag between changes to see which of them force a rebuild. A query clears the
// flag, so one has to come between two changes that are checked separately.
TEST_F(StageObjectCacheTest, RebuildsAfterAdditionsOfDecksAndAnyRemoval)
{
    deck({0, 0});
    const QRectF everywhere(-1e6, -1e6, 2e6, 2e6);
    ASSERT_EQ(cache.outlinesNear(&doc, everywhere, 0).size(), 1);
    ASSERT_FALSE(cache.isDirty());

    auto *r = doc.addObject<RectangleObject>();
    EXPECT_FALSE(cache.isDirty()) << "a single object of another kind keeps the list";
    StageObject *second = deck({5000, 0});
    EXPECT_TRUE(cache.isDirty());
    EXPECT_EQ(cache.outlinesNear(&doc, everywhere, 0).size(), 2);
    // The removed object is a plain rectangle, so the cache does not look at what kind of object
    // went away.
    doc.removeObjects({r->id()});
    EXPECT_TRUE(cache.isDirty()) << "any removal";
    EXPECT_EQ(cache.outlinesNear(&doc, everywhere, 0).size(), 2);
    doc.beginBulkAdd();
    doc.addObject<RectangleObject>();
    doc.endBulkAdd();
    EXPECT_TRUE(cache.isDirty()) << "any bulk addition";
    doc.removeObjects({second->id()});
    EXPECT_EQ(cache.outlinesNear(&doc, everywhere, 0).size(), 1);

    // Another document rebinds the cache; the first one's signals no longer reach it.
    Document other;
    // Querying `other` leaves the cache clean and bound to it, so the deck added to `doc` below
    // must not mark it dirty.
    EXPECT_TRUE(cache.outlinesNear(&other, everywhere, 0).isEmpty());
    EXPECT_FALSE(cache.isDirty());
    deck({9000, 0});
    EXPECT_FALSE(cache.isDirty());
}

TEST_F(StageObjectCacheTest, KeptOutlinesFollowEditsOfTheDecks)
{
    StageObject *stage = deck({0, 0});
    // The cases look the deck up by id each time instead of keeping the pointer across undo and
    // redo.
    const UniqueId id = stage->id();
    const QRectF everywhere(-1e6, -1e6, 2e6, 2e6);
    // Gives an empty rectangle unless there is exactly one outline, so a lost or doubled deck
    // fails the comparison as well.
    const auto bounds = [&] {
        const QList<QPolygonF> outlines = cache.outlinesNear(&doc, everywhere, 0);
        return outlines.size() == 1 ? outlines.first().boundingRect() : QRectF();
    };
    // This first query fills the cache. Without it the first change would come before any outline
    // was kept, and following an edit would not be tested.
    ASSERT_EQ(bounds(), QRectF(-1000, -500, 2000, 1000));
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QRectF expected;
    };
    // Each case starts from the result of the one before. Moved to 5000 the deck spans 4000 to
    // 6000; widened to 4000 it spans 3000 to 7000. Undo and redo switch between these two, and the
    // last move keeps the width, which gives -2000 to 2000.
    const Case cases[] = {
        {"deck moved in a step", [&] { setUpStep([&] { byId<StageObject>(id)->setLocation({5000, 0, 0}); }); },
         QRectF(4000, -500, 2000, 1000)},
        {"deck widened through its plan",
         [&] {
             setUpStep([&] { byId<StageObject>(id)->plan()->setSchemaFloat(QStringLiteral("width"), 4000); });
         },
         QRectF(3000, -500, 4000, 1000)},
        {"undone", [&] { doc.undo(); }, QRectF(4000, -500, 2000, 1000)},
        {"redone", [&] { doc.redo(); }, QRectF(3000, -500, 4000, 1000)},
        {"moved outside any step", [&] { byId<StageObject>(id)->setLocation({0, 0, 0}); },
         QRectF(-2000, -500, 4000, 1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const QRectF b = bounds();
        EXPECT_NEAR(b.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(b.y(), c.expected.y(), 1e-6);
        EXPECT_NEAR(b.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(b.height(), c.expected.height(), 1e-6);
    }
}
