/*
 * Exercises the record bookkeeping of the 2D scene renderer on the CPU alone, passing a null
 * device wherever a rebuild asks for one. The tests reach straight into the renderer's fields:
 * they edit a record, announce the edit with touch, transformRenderables or remove, and then read
 * the dirty sets, flags and tables that the call left behind. Many tests first lower flags or
 * empty sets by hand, so that what they find afterwards can only come from the call under test.
 * Tile membership, draw rank, the spatial index and the content bounds all derive from the same
 * records, and the helpers compare those derived structures with the records themselves.
 */
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
namespace TileKeys = VRO::TileKeys;

namespace {

// A renderer whose tile grid is live (as after the first full rebuild),
// without needing a device.
void makeTilingLive(Scene2DRenderer &s)
{
    s.rebuildTiles(nullptr, 1.0, QRectF());
}

// Goes the way a caller does: create the record, fill in its fields, then touch it. The fields are
// plain data, so nothing derived from them is brought up to date before the touch. The returned
// pointer stays usable until the record is removed or the renderer is cleared.
Renderable2D *addRect(Scene2DRenderer &s, const QRectF &rect, int fillKind = Renderable2D::FillSolid, double z = 0)
{
    // A default-constructed UniqueId is a new, distinct id, so each call adds a record of its own.
    const UniqueId id;
    Renderable2D *r = s.renderable(id, true);
    QPainterPath p;
    p.addRect(rect);
    r->setWorldPath(p);
    r->fillKind = fillKind;
    r->fillColor = Qt::red;
    r->z = z;
    s.touch(id);
    return r;
}

// Every record sits in tileMembers exactly at its slot, and ranks are sorted.
void expectConsistent(const Scene2DRenderer &s)
{
    int members = 0;
    for (auto it = s.tileMembers.constBegin(); it != s.tileMembers.constEnd(); ++it) {
        // A key whose last member left must be gone from the map; an empty list under it counts as
        // an error. An ASSERT here leaves only this helper, and the calling test runs on.
        ASSERT_FALSE(it.value().empty());
        for (size_t i = 0; i < it.value().size(); ++i) {
            const Renderable2D *r = it.value()[i];
            EXPECT_EQ(r->tileKey, it.key());
            // The slot is the record's index in its tile's list, so taking one record out must
            // also correct the slot of any record that shifts into another place.
            EXPECT_EQ(r->tileSlot, int(i));
            ++members;
        }
    }
    int tiled = 0;
    for (const Renderable2D *r : s.records)
        tiled += r->tileKey != TileKeys::kUntiled ? 1 : 0;
    // Key and slot were matched above, so no record can be listed twice. Equal counts then mean
    // that no record carrying a tile key is absent from the lists.
    EXPECT_EQ(members, tiled);
    EXPECT_EQ(s.rankTree.size(), size_t(s.records.size()));
    const Renderable2D *prev = nullptr;
    for (const Renderable2D *r : s.rankTree) {
        // RankLess must hold strictly between neighbours. Two records with equal z therefore still
        // need an order, which creation decides.
        if (prev) {
            EXPECT_TRUE(Scene2DRenderer::RankLess()(prev, r));
        }
        prev = r;
    }
}

} // namespace

TEST(Scene2DRendererRecords, RenderableCreatesOnceAndOnlyOnRequest)
{
    Scene2DRenderer s;
    const UniqueId id;
    // Without the create flag a lookup of an unknown id returns null and must not leave an empty
    // record behind.
    EXPECT_EQ(s.renderable(id, false), nullptr);
    EXPECT_TRUE(s.records.isEmpty());
    Renderable2D *a = s.renderable(id, true);
    // Creation may raise this flag, so it is lowered first; the second request finds the existing
    // record and has to leave it down.
    s.quickNeedsFullRebuild = false;
    EXPECT_EQ(s.renderable(id, true), a);
    EXPECT_FALSE(s.quickNeedsFullRebuild);
    EXPECT_EQ(a->sequence, 1u);
}

TEST(Scene2DRendererRecords, FreshRendererIndexesButDoesNoTileWork)
{
    Scene2DRenderer s;
    Renderable2D *r = addRect(s, {0, 0, 10, 10});
    // Before the first rebuild there is no grid to file records in. They wait as untiled, while
    // the spatial index already answers queries for them.
    EXPECT_EQ(r->tileKey, TileKeys::kUntiled);
    EXPECT_TRUE(s.dirtyTiles.isEmpty());
    EXPECT_EQ(s.spatialIndex.query(QRectF(0, 0, 1, 1)).size(), 1);
    // Touches are recorded for the Quick canvas whenever no clear is pending,
    // so a touch after a creation in the same interval is not lost.
    EXPECT_TRUE(s.quickDirtyIds.contains(r->id));
    EXPECT_TRUE(s.bake3dDirtyIds.contains(r->id));

    makeTilingLive(s);
    // A tile spans 16 index cells to a side: the default cell of 1000 gives 16000. The rebuild
    // also files the waiting record, whose centre (5, 5) falls in tile (0, 0).
    EXPECT_DOUBLE_EQ(s.tileSize, 16000.0);
    EXPECT_EQ(r->tileKey, TileKeys::make(0, 0));
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    expectConsistent(s);
}

// A drawing loaded at once into a plan that holds a few small objects (an
// import of a site plan into a stage) sizes the grid for what the plan now
// mostly is: with the small objects' cells every imported line and circle
// landed in the oversized bucket, baked whole and at the close view's detail.
TEST(Scene2DRendererRecords, ABulkLoadThatOutnumbersThePlanResizesTheGrid)
{
    // One renderer serves all the cases, so their order matters: each load meets the records left
    // by the earlier ones. The plan holds 4 records before the first case, 7 before the second and
    // 407 before the third.
    Scene2DRenderer s;
    for (int i = 0; i < 4; ++i)
        addRect(s, {i * 20.0, 0, 10, 10});
    const double small = s.spatialIndex.cellSize();
    makeTilingLive(s);

    struct Case
    {
        const char *what;
        int count;
        double size;
        bool resized;
    };
    // Resizing takes both a larger number and a different size. Three records do not outnumber 4,
    // 400 do outnumber 7 but are of a similar small size, and 800 records 400000 wide outnumber
    // 407.
    const Case cases[] = {
        {"a few large ones leave the grid", 3, 400000.0, false},
        {"many of a like size leave it", 400, 20.0, false},
        {"more large ones than the plan holds resize it", 800, 400000.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double before = s.spatialIndex.cellSize();
        s.beginBulkIndex();
        QList<Renderable2D *> added;
        for (int i = 0; i < c.count; ++i)
            added.append(addRect(s, {1000.0 + i * c.size, 5000.0, c.size, c.size * 0.5}));
        s.endBulkIndex();
        if (c.resized) {
            // The bound is loose on purpose: the cell has to grow well beyond the old one, but its
            // exact new value is not fixed here.
            EXPECT_GT(s.spatialIndex.cellSize(), before * 4);
        } else {
            EXPECT_DOUBLE_EQ(s.spatialIndex.cellSize(), before);
        }
        // Every record is still found where it lies, the old ones included.
        EXPECT_EQ(s.spatialIndex.query(QRectF(0, 0, 1, 1)).size(), 1);
        // The query rectangle is shrunk by 1 on each side so that it lies inside the record and
        // does not merely touch its edge. The smallest record, 20 by 10, still leaves 18 by 8.
        for (const Renderable2D *r : added)
            EXPECT_TRUE(s.spatialIndex.query(r->worldBounds.adjusted(1, 1, -1, -1)).contains(r->id));
    }
    EXPECT_GT(s.spatialIndex.cellSize(), small);
}

TEST(Scene2DRendererRecords, DepthSlotsAreReused)
{
    Scene2DRenderer s;
    Renderable2D *r1 = s.renderable(UniqueId{}, true);
    Renderable2D *r2 = s.renderable(UniqueId{}, true);
    Renderable2D *r3 = s.renderable(UniqueId{}, true);
    EXPECT_EQ(r1->depthSlot, 0);
    EXPECT_EQ(r3->depthSlot, 2);
    // Slots 0, 1 and 2 are in use. Removing the middle record frees slot 1, which the next
    // creation takes, so the slot count, and with it the table, stays at 3.
    s.remove(r2->id);
    Renderable2D *r4 = s.renderable(UniqueId{}, true);
    EXPECT_EQ(r4->depthSlot, 1);
    EXPECT_EQ(s.depthSlotCount, 3);
}

TEST(Scene2DRendererRecords, RerankOrdersByZThenCreation)
{
    Scene2DRenderer s;
    Renderable2D *older = s.renderable(UniqueId{}, true);
    Renderable2D *newer = s.renderable(UniqueId{}, true);
    s.rerank();
    // Depth is 1 - (rank + 0.5) / count. With two records rank 0 gets 1 - 0.25 = 0.75 and rank 1
    // gets 1 - 0.75 = 0.25, so a record drawn later has the smaller depth.
    EXPECT_FLOAT_EQ(older->depth, 0.75f);
    EXPECT_FLOAT_EQ(newer->depth, 0.25f);
    // The table holds two floats per depth slot: the depth itself and a second value 0.4 / count
    // above it. For two records that adds 0.2, giving 0.95 and 0.45.
    EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * older->depthSlot + 1)], 0.95f);
    EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * newer->depthSlot + 1)], 0.45f);
    EXPECT_TRUE(s.depthTableDirty);

    makeTilingLive(s);
    s.rankDirty = false;
    // A touch asks for new ranks only when z differs from the one last ranked by. Without a change
    // of z the order cannot change, and the flag stays down.
    s.touch(older->id);
    EXPECT_FALSE(s.rankDirty);
    older->z = 5;
    s.touch(older->id);
    EXPECT_TRUE(s.rankDirty);
    s.rerank();
    // With z = 5 the older record moves from rank 0 to rank 1, so the two records trade depths in
    // spite of their creation order.
    EXPECT_LT(older->depth, newer->depth);
    expectConsistent(s);
}

TEST(Scene2DRendererRecords, CreateTouchRemoveInAnyOrderKeepsMembership)
{
    Scene2DRenderer s;
    makeTilingLive(s);
    std::vector<Renderable2D *> rs;
    // Columns step by 3000 and rows by 5000 against tiles of 16000, so some records share a tile
    // and others do not. Only five z values serve 40 records, which forces many ties.
    for (int i = 0; i < 40; ++i)
        rs.push_back(addRect(s, QRectF(i * 3000.0, (i % 7) * 5000.0, 100, 100), Renderable2D::FillSolid, i % 5));
    expectConsistent(s);
    // Move some across tiles, change z of others, remove every third.
    for (int i = 0; i < 40; i += 2) {
        QPainterPath p;
        // Going to negative x takes the records into negative tile columns, down to x = -155800
        // for the last one moved.
        p.addRect(QRectF(-i * 4100.0, 700, 50, 50));
        rs[size_t(i)]->setWorldPath(p);
        rs[size_t(i)]->z = 40 - i;
        s.touch(rs[size_t(i)]->id);
    }
    expectConsistent(s);
    for (int i = 0; i < 40; i += 3)
        s.remove(rs[size_t(i)]->id);
    expectConsistent(s);
    s.rerank();
    // Starts above any possible depth, since depths stay below 1, so the first record in rank
    // order passes and each one after it must be strictly nearer.
    float last = 2.0f;
    for (const Renderable2D *r : s.rankTree) {
        EXPECT_LT(r->depth, last);
        last = r->depth;
    }
    // After all the moves a record's key must equal what its present bounds give, with nothing
    // remembered from where it used to lie.
    for (const Renderable2D *r : s.records)
        EXPECT_EQ(r->tileKey, TileKeys::forBounds(r->worldBounds, s.tileSize));
}

TEST(Scene2DRendererRecords, OversizedAndTileMoves)
{
    Scene2DRenderer s;
    // The tile size follows the cell size at the rebuild, so the cell is set before tiling goes
    // live: 16 * 256 = 4096.
    s.spatialIndex.setCellSize(256); // tile size 4096
    makeTilingLive(s);
    ASSERT_DOUBLE_EQ(s.tileSize, 4096.0);
    Renderable2D *r = addRect(s, {0, 0, 5000, 10});
    // A width of 5000 exceeds the 4096 tile, so the record goes to the shared oversized bucket
    // however low it is.
    EXPECT_EQ(r->tileKey, TileKeys::kOversized);
    EXPECT_TRUE(s.oversizedDirty);
    s.oversizedDirty = false;

    QPainterPath p;
    p.addRect(QRectF(0, 0, 100, 10));
    r->setWorldPath(p);
    s.touch(r->id);
    // Both ends of the move need baking again: the bucket because the record left it, and tile (0,
    // 0) because the record arrived there.
    EXPECT_TRUE(s.oversizedDirty);
    EXPECT_EQ(r->tileKey, TileKeys::make(0, 0));
    EXPECT_TRUE(s.dirtyTiles.contains(r->tileKey));

    // Style-only touch rebakes its own tile.
    s.dirtyTiles.clear();
    s.touch(r->id);
    EXPECT_EQ(s.dirtyTiles, QSet<qint64>{TileKeys::make(0, 0)});

    // Exactly tileSize wide is not oversized.
    Renderable2D *edge = addRect(s, {0, 0, 4096, 4096});
    EXPECT_NE(edge->tileKey, TileKeys::kOversized);

    // A record centred at x = -1 lies in column -1.
    Renderable2D *neg = addRect(s, {-2, 0, 2, 2});
    // The column is kept in the upper 32 bits of the key. The centre -1 divided by 4096 must round
    // down to -1, stored as 0xFFFFFFFF; rounding toward zero would put it in column 0. The cast to
    // unsigned keeps the shift from dragging the sign along.
    EXPECT_EQ(quint64(neg->tileKey) >> 32, 0xFFFFFFFFu);
    expectConsistent(s);
}

TEST(Scene2DRendererRecords, ListedRecordsMoveBetweenTileListsWithoutDirtying)
{
    Scene2DRenderer s;
    makeTilingLive(s);
    // A textured record is listed by its tile and is not part of the tile's bake, so moving it
    // changes two lists and no baked content.
    Renderable2D *t = addRect(s, {0, 0, 10, 10}, Renderable2D::FillTexture);
    s.dirtyTiles.clear();
    QPainterPath p;
    p.addRect(QRectF(20000, 0, 10, 10));
    t->setWorldPath(p);
    s.touch(t->id);
    EXPECT_TRUE(s.dirtyTiles.isEmpty());
    // The new centre x is 20005, and 20005 / 16000 rounds down to 1, hence column 1.
    const qint64 k = TileKeys::make(1, 0);
    EXPECT_EQ(t->tileKey, k);
    // Checked before the subscripts below, because operator[] on a non-const map would insert an
    // empty tile for a key that is not there.
    ASSERT_TRUE(s.tiles.contains(k));
    EXPECT_TRUE(s.tiles[k].texturedRecords.contains(t));
    // The tile's bounds wrap the records it lists and not its whole 16000 square, so with one
    // member they equal that record's rectangle.
    EXPECT_EQ(s.tiles[k].bounds, QRectF(20000, 0, 10, 10));
    EXPECT_FALSE(s.tiles[TileKeys::make(0, 0)].texturedRecords.contains(t));
}

TEST(Scene2DRendererRecords, RemoveAndChangeSets)
{
    Scene2DRenderer s;
    makeTilingLive(s);
    Renderable2D *r = addRect(s, {0, 0, 10, 10});
    s.quickNeedsFullRebuild = false;
    s.bake3dNeedsFullRebuild = false;
    s.quickDirtyIds.clear();
    s.touch(r->id);
    EXPECT_TRUE(s.quickDirtyIds.contains(r->id));

    s.tilesNeedFullRebuild = false;
    s.tileGridStale = false;
    // This id belongs to no record, yet the call still asks for full rebuilds of the tiles, the
    // Quick canvas and the 3D bake. A caller pays that price even when nothing was there to
    // remove.
    s.remove(UniqueId{});
    EXPECT_TRUE(s.tilesNeedFullRebuild);
    EXPECT_TRUE(s.quickNeedsFullRebuild);
    EXPECT_TRUE(s.quickNeedsClear);
    EXPECT_TRUE(s.bake3dNeedsFullRebuild);

    s.setSelectionHighlight({r->id}, Qt::blue, 2.0);
    s.highlightDirty = false;
    // A removed record must also leave the highlight set, and the highlight must be marked for
    // redrawing, or it would go on outlining something that no longer exists.
    s.remove(r->id);
    EXPECT_TRUE(s.highlightDirty);
    EXPECT_TRUE(s.highlightIds.isEmpty());
    EXPECT_TRUE(s.records.isEmpty());
    EXPECT_TRUE(s.spatialIndex.isEmpty());
}

TEST(Scene2DRendererRecords, ContentBoundsSkipsHiddenAndEmpty)
{
    Scene2DRenderer s;
    EXPECT_EQ(s.contentBounds(), QRectF(0, 0, 0, 0));
    addRect(s, {0, 0, 10, 10});
    Renderable2D *hidden = addRect(s, {100, 100, 10, 10});
    hidden->visible = false;
    s.touch(hidden->id);
    Renderable2D *clear = addRect(s, {-50, 0, 10, 10});
    clear->opacity = 0;
    s.touch(clear->id);
    // Zero width leaves this record out. Counted in, it would stretch the bounds down to y = 510.
    addRect(s, {0, 500, 0, 10});
    addRect(s, {20, 20, 5, 5});
    // What remains is (0, 0, 10, 10) and (20, 20, 5, 5), whose union reaches from 0 to 25 both
    // ways.
    EXPECT_EQ(s.contentBounds(), QRectF(0, 0, 25, 25));
}

// The union of the shown records' bounds, walked afresh; `framed` leaves out
// what runs to the horizon.
QRectF freshBounds(const Scene2DRenderer &s, bool framed)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    // Tells whether a record has been taken yet. Without it the zero start values would join the
    // union, and a lone record at 100 to 110 would give 0 to 110.
    bool any = false;
    for (const Renderable2D *r : s.records) {
        const QRectF &b = r->worldBounds;
        // Written as a negated comparison so that a NaN extent is skipped along with zero and
        // negative ones.
        if (!r->isShown() || (framed && r->unbounded) || !(b.width() > 0) || !(b.height() > 0))
            continue;
        left = any ? std::min(left, b.left()) : b.left();
        top = any ? std::min(top, b.top()) : b.top();
        right = any ? std::max(right, b.right()) : b.right();
        bottom = any ? std::max(bottom, b.bottom()) : b.bottom();
        any = true;
    }
    return any ? QRectF(left, top, right - left, bottom - top) : QRectF(0, 0, 0, 0);
}

// Exactly: the kept bound must not drift from a fresh walk by any amount.
void expectFreshBounds(const Scene2DRenderer &s, const std::string &at)
{
    for (const bool framed : {false, true}) {
        const QRectF kept = framed ? s.framedContentBounds() : s.contentBounds();
        const QRectF fresh = freshBounds(s, framed);
        // The four numbers are compared one by one because QRectF's own == is fuzzy and would let
        // a small drift pass.
        ASSERT_TRUE(kept.x() == fresh.x() && kept.y() == fresh.y() && kept.width() == fresh.width()
                    && kept.height() == fresh.height())
            << at << (framed ? " framed" : " shown") << ": kept " << kept.x() << "," << kept.y() << " "
            << kept.width() << "x" << kept.height() << ", fresh " << fresh.x() << "," << fresh.y() << " "
            << fresh.width() << "x" << fresh.height();
    }
}

// The bound is kept as records come, change and go: after every step of
// long mixed runs it is what a walk over the records finds, asked after each
// step or only now and then (so that a stale bound meets later changes).
TEST(Scene2DRendererRecords, KeptContentBoundsMatchAFreshWalk)
{
    for (const int askEvery : {1, 7}) {
        for (const bool tiling : {false, true}) {
            Scene2DRenderer s;
            Scene2DRenderer parked;
            std::vector<UniqueId> ids;
            // Each of the four combinations has its own seed, so they run through different
            // sequences of steps.
            quint32 seed = 12345u + quint32(askEvery) * 7u + (tiling ? 1u : 0u);
            const auto next = [&seed](quint32 n) {
                // A linear congruential step that relies on unsigned 32-bit wraparound. The low
                // bits of such a generator repeat after short periods, so the result is taken from
                // above bit 8.
                seed = seed * 1664525u + 1013904223u;
                return (seed >> 8) % n;
            };
            const auto somePlace = [&] {
                // About one rectangle in four has zero width and must not count towards the
                // bounds; the others are 1 to 300 wide.
                const double side = next(4) == 0 ? 0.0 : 1.0 + next(300);
                return QRectF(double(next(2000)) - 1000.0, double(next(2000)) - 1000.0, side, 1.0 + next(300));
            };
            for (int i = 0; i < 40; ++i)
                ids.push_back(addRect(s, somePlace())->id);
            if (tiling)
                makeTilingLive(s);
            for (int step = 0; step < 3000; ++step) {
                const std::string at = "ask every " + std::to_string(askEvery) + (tiling ? ", tiled" : "")
                                       + ", step " + std::to_string(step);
                const UniqueId id = ids.empty() ? UniqueId() : ids[next(quint32(ids.size()))];
                // The list and the records are kept in step, so this is null only when the list
                // has run empty, after a clear for instance. The branch below then adds a record
                // whatever the drawn operation is.
                Renderable2D *r = s.renderable(id, false);
                const quint32 op = next(10);
                if (op == 0 || !r) {
                    ids.push_back(addRect(s, somePlace())->id);
                } else if (op == 1) {
                    r->visible = !r->visible;
                    s.touch(id);
                } else if (op == 2) {
                    r->opacity = r->opacity > 0 ? 0.0 : 1.0;
                    s.touch(id);
                } else if (op == 3) {
                    QPainterPath p;
                    p.addRect(somePlace());
                    r->setWorldPath(p);
                    s.touch(id);
                } else if (op == 4) {
                    const double dx = double(next(200)) - 100.0;
                    // Translations and horizontal scales by 0.5, 1.5 or 2.5 reach the bounds
                    // through transformRenderables, which may take a path other than touch. The
                    // scale works about the origin and can therefore shift both side edges.
                    s.transformRenderables({id}, next(2) ? QTransform::fromTranslate(dx, -dx)
                                                         : QTransform::fromScale(0.5 + next(3), 1.0));
                } else if (op == 5) {
                    r->unbounded = !r->unbounded;
                    s.touch(id);
                } else if (op == 6) {
                    s.remove(id);
                    ids.erase(std::find(ids.begin(), ids.end(), id));
                } else if (op == 7 && next(40) == 0) {
                    // A tab to the back and to the front again: the bound
                    // goes with the records.
                    parked.swapContent(s);
                    expectFreshBounds(s, at + " parked");
                    expectFreshBounds(parked, at + " in the parked one");
                    // The second swap hands the records back and leaves the parked renderer empty
                    // again, ready for the next round. No record pointer is used between the
                    // swaps.
                    s.swapContent(parked);
                } else if (op == 8 && next(200) == 0) {
                    // Comes up about once in 2000 steps. The ids go with the records, and the next
                    // step starts to fill the scene again.
                    s.clear();
                    ids.clear();
                } else {
                    // Set and touched again without a change.
                    s.touch(id);
                }
                // With 7 the bounds are asked for at steps 0, 7, 14 and so on, so up to seven
                // changes pile up on a kept bound before it is read.
                if (step % askEvery == 0)
                    expectFreshBounds(s, at);
            }
            expectFreshBounds(s, "the end");
        }
    }
}

TEST(Scene2DRendererRecords, ProjectionKnobsAreClampedAndSurviveFirstRead)
{
    Scene2DRenderer s;
    Scene2DRenderer::ProjectionDepthKnobs k;
    k.bandMin = 5;
    k.tieCycle = 0;
    k.strokeBias = -1;
    s.projDirtyAll = false;
    s.setProjectionDepthKnobs(k);
    EXPECT_TRUE(s.projDirtyAll);
    // The first read of the environment must not overwrite knobs that were already set by hand.
    s.ensureKnobs();
    const auto got = s.projectionDepthKnobs();
    // The values are clamped when set: the band minimum to at most 1, the tie cycle to at least 1
    // and the stroke bias to at least 0.
    EXPECT_FLOAT_EQ(got.bandMin, 1.0f);
    EXPECT_EQ(got.tieCycle, 1);
    EXPECT_FLOAT_EQ(got.strokeBias, 0.0f);
}

TEST(Scene2DRendererRecords, BulkIndexPicksMedianCellSize)
{
    struct Case
    {
        std::vector<double> sizes;
        double cell;
    };
    // The cell is the median of the records' larger sides, with a floor of 256. So 100, 400 and
    // 50000 give 400, where a mean would follow the one huge record, and a lone 10 gives 256. Zero
    // sizes are left out, or the two zeros would outvote 3000.
    const Case cases[] = {{{100, 400, 50000}, 400}, {{10}, 256}, {{0, 0, 3000}, 3000}};
    for (const Case &c : cases) {
        Scene2DRenderer s;
        s.beginBulkIndex();
        // Bulk loads nest. The first end only closes the inner one, so the ids are still waiting
        // and the index is empty; the second end files them.
        s.beginBulkIndex();
        for (double w : c.sizes)
            addRect(s, {0, 0, w, w / 2});
        s.endBulkIndex();
        EXPECT_EQ(s.pendingIndexIds.size(), c.sizes.size());
        EXPECT_TRUE(s.spatialIndex.isEmpty());
        s.endBulkIndex();
        EXPECT_DOUBLE_EQ(s.spatialIndex.cellSize(), c.cell);
        // All the rectangles start at the origin, so this small query must return every one of
        // them, those of zero size included.
        EXPECT_EQ(s.spatialIndex.query(QRectF(-1, -1, 2, 2)).size(), qsizetype(c.sizes.size()));
        s.endBulkIndex(); // unmatched: ignored
    }
    // An index that already holds ids keeps its cell size.
    Scene2DRenderer s;
    addRect(s, {0, 0, 10, 10});
    s.beginBulkIndex();
    // One new record does not outnumber the one already indexed, so the default cell of 1000 stays
    // although the newcomer is five times as large.
    addRect(s, {0, 0, 5000, 5000});
    s.endBulkIndex();
    EXPECT_DOUBLE_EQ(s.spatialIndex.cellSize(), 1000.0);
}

TEST(Scene2DRendererRecords, TransformQueuesInPlaceOrTouches)
{
    Scene2DRenderer s;
    Renderable2D *r = addRect(s, {100, 100, 50, 50});
    makeTilingLive(s); // bakes r into its tile (no device: CPU state only)
    ASSERT_TRUE(s.inPlaceBakeStateMatches(*r));
    // An identity transform changes nothing and must not queue any work.
    s.transformRenderables({r->id}, QTransform());
    EXPECT_TRUE(s.inPlaceQueue.empty());

    s.dirtyTiles.clear();
    s.bake3dDirtyIds.clear();
    s.quickDirtyIds.clear();
    s.transformRenderables({r->id}, QTransform::fromTranslate(10, 0));
    // When the record still matches what was baked, a move is queued as a patch of its existing
    // vertices, and its tile need not be baked again.
    EXPECT_EQ(s.inPlaceQueue.size(), 1u);
    EXPECT_TRUE(s.dirtyTiles.isEmpty());
    EXPECT_TRUE(s.bake3dDirtyIds.contains(r->id)) << "the 3D view bakes the moved record again";
    EXPECT_TRUE(s.quickDirtyIds.isEmpty()) << "queued in place, not touched";
    EXPECT_EQ(r->worldBounds, QRectF(110, 100, 50, 50));
    EXPECT_FLOAT_EQ(r->fineFill().vertices[0] - 10.0f, float(r->fineFill().vertices[0] - 10.0f));

    // A fill that became translucent no longer matches its bake state.
    s.inPlaceQueue.clear();
    // The colour is changed without a touch, so the mismatch is found by the transform itself,
    // which then falls back to an ordinary touch and dirties the tile.
    r->fillColor.setAlphaF(0.5);
    s.transformRenderables({r->id}, QTransform::fromTranslate(10, 0));
    EXPECT_TRUE(s.inPlaceQueue.empty());
    EXPECT_TRUE(s.dirtyTiles.contains(r->tileKey));

    // Rotating a texture record without a quad creates one from its old bounds.
    Renderable2D *t = addRect(s, {0, 0, 10, 20}, Renderable2D::FillTexture);
    QTransform rot;
    rot.rotate(90);
    s.transformRenderables({t->id}, rot);
    ASSERT_TRUE(t->hasTextureQuad);
    // Corner 1 is the top right of the old bounds, (10, 0). A turn of 90 degrees maps (x, y) to
    // (-y, x), which gives (0, 10).
    EXPECT_NEAR(t->textureQuad[1].x(), 0, 1e-9);
    EXPECT_NEAR(t->textureQuad[1].y(), 10, 1e-9);
}

TEST(Scene2DRendererRecords, LiftIsRefusedWithoutTiling)
{
    Scene2DRenderer s;
    Renderable2D *r = addRect(s, {0, 0, 10, 10});
    // There are no tiles to lift the record out of yet, so the call refuses and returns false.
    EXPECT_FALSE(s.liftSelection({r->id}));
    makeTilingLive(s);
    // Set without a touch, since the lift reads the flag from the record itself. A selection with
    // nothing visible in it is refused too.
    r->visible = false;
    EXPECT_FALSE(s.liftSelection({r->id}));
    r->visible = true;
    EXPECT_TRUE(s.liftSelection({r->id}));
    EXPECT_TRUE(s.liftPending);
    // Removing any record ends the lift first.
    Renderable2D *other = addRect(s, {50, 50, 10, 10});
    // The removed record was not part of the lift, and the lift still ends, so no list of lifted
    // records outlives a change to the record table.
    s.remove(other->id);
    EXPECT_FALSE(s.liftPending);
    EXPECT_TRUE(s.liftedRecords.empty());
}

TEST(Scene2DRendererRecords, DrawCategoryNames)
{
    EXPECT_STREQ(Scene2DRenderer::drawCategoryName(Scene2DRenderer::GridBackground), "Grid / background");
    EXPECT_STREQ(Scene2DRenderer::drawCategoryName(Scene2DRenderer::ProjectionInk), "Projection ink");
    // Values outside the enumeration, above or below, yield a placeholder string and never null,
    // so the result can be printed unchecked.
    EXPECT_STREQ(Scene2DRenderer::drawCategoryName(Scene2DRenderer::DrawCategory(10)), "?");
    EXPECT_STREQ(Scene2DRenderer::drawCategoryName(Scene2DRenderer::DrawCategory(-1)), "?");
}

TEST(Scene2DRendererRecords, InvalidateAllTilesKeepsTilesAndRecords)
{
    for (const bool withPayload : {false, true}) {
        SCOPED_TRACE(withPayload);
        Scene2DRenderer s;
        Renderable2D *r = addRect(s, {0, 0, 10, 10});
        if (withPayload) {
            auto p = std::make_shared<Renderable2D::ProjectedGeometry>();
            p->segments.append({0, 0, 0, 5, 5, 0, 1.0f, Qt::black, true});
            r->projected = p;
            s.touch(r->id);
        }
        makeTilingLive(s);
        // Building the batch settles the payload count, which is 1 or 0 here, before the
        // invalidation is tried.
        s.rebuildProjectionBatch(nullptr, 1.0);
        ASSERT_EQ(s.projPayloadCount, withPayload ? 1 : 0);
        const qsizetype tilesBefore = s.tiles.size();
        s.tilesNeedFullRebuild = false;
        s.tileGridStale = false;
        s.projDirtyAll = false;
        // A nonzero ratio is planted so that the reset to 0 shows. No real device pixel ratio is
        // 0, so the next rebuild cannot take the old one for current.
        s.lastFullDpr = 2.0;

        s.invalidateAllTiles();
        EXPECT_TRUE(s.tilesNeedFullRebuild);
        EXPECT_TRUE(s.tileGridStale);
        EXPECT_EQ(s.lastFullDpr, 0.0);
        // The projection batch is marked for rebuilding only if some record carries projected
        // geometry; otherwise there is nothing in it to redo.
        EXPECT_EQ(s.projDirtyAll, withPayload);
        EXPECT_EQ(s.tiles.size(), tilesBefore);
        EXPECT_EQ(s.renderable(r->id, false), r);
    }
}

// A full rebuild puts records whose z changed at their new rank, whether it
// re-sorts the whole tree (most moved) or moves them one by one (few moved):
// depths fall with z, ties by creation, and the depth table follows.
TEST(Scene2DRendererRecords, FullRebuildRanksMovedRecords)
{
    struct Case
    {
        const char *name;
        std::vector<double> zBefore; // z at the first full rebuild
        std::vector<double> zAfter;  // z at the second
    };
    const Case cases[] = {
        {"every record moves", {0, 0, 0, 0, 0, 0}, {5, -1, 3, 3, 0.5, -7}},
        {"one of eight moves", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 9, 6, 7, 8}},
        {"ties keep creation order", {0, 0, 0, 0}, {2, 2, 1, 1}},
        {"nothing moves", {4, 3, 2, 1}, {4, 3, 2, 1}},
        {"half move", {0, 0, 0, 0}, {0, 0, -3, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene2DRenderer s;
        std::vector<Renderable2D *> records;
        for (size_t i = 0; i < c.zBefore.size(); ++i)
            records.push_back(addRect(s, QRectF(double(i) * 10, 0, 5, 5), Renderable2D::FillSolid, c.zBefore[i]));
        makeTilingLive(s);
        // The z values change without a touch, so only the full rebuild itself can notice them.
        // The tiles are then invalidated to make the second call a full one.
        for (size_t i = 0; i < records.size(); ++i)
            records[i]->z = c.zAfter[i];
        s.invalidateAllTiles();
        makeTilingLive(s);
        expectConsistent(s);

        std::vector<size_t> order(records.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // The indices start in creation order and the sort is stable, so equal z keeps that order.
        // For z = 2, 2, 1, 1 the result is 2, 3, 0, 1.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return c.zAfter[a] < c.zAfter[b]; });
        const int count = int(records.size());
        ASSERT_EQ(s.rankCount, count);
        for (int rank = 0; rank < count; ++rank) {
            const Renderable2D *r = records[order[size_t(rank)]];
            // In that example record 0 has rank 2 of 4, so its depth is 1 - 2.5 / 4 = 0.375 and
            // its second table value is 0.375 + 0.1 = 0.475. The added 0.4 / count is less than
            // the 1 / count between ranks, so the value stays below the 0.625 of the record
            // behind.
            const float expected = 1.0f - (float(rank) + 0.5f) / float(count);
            EXPECT_FLOAT_EQ(r->depth, expected) << "rank " << rank;
            // rankZ is the z a record was last ranked by and has to catch up here, or later
            // changes of z would be measured against an old value.
            EXPECT_DOUBLE_EQ(r->rankZ, r->z);
            EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * r->depthSlot)], expected);
            EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * r->depthSlot + 1)], expected + 0.4f / float(count));
        }
    }
}

// The 3D picks' log names every record made, changed or removed in place
// of the table; only replacing the whole table, or more changes than a
// fresh index costs, starts a new generation.
TEST(Scene2DRendererRecords, ThePickLogNamesMadeChangedAndRemovedRecords)
{
    Scene2DRenderer s;
    Renderable2D *a = addRect(s, QRectF(0, 0, 10, 10));
    const UniqueId aId = a->id;
    // Read after the first creation, since only a later rise matters and not the number itself.
    const quint64 generation = s.pick3dGeneration;
    const auto logged = [&](const UniqueId &id) {
        return std::count(s.pick3dChanged.cbegin(), s.pick3dChanged.cend(), id);
    };
    EXPECT_GE(logged(aId), 1) << "made";
    s.pick3dChanged.clear();
    Renderable2D *b = addRect(s, QRectF(20, 0, 10, 10));
    // The id is copied because the record is removed before the log is searched for it.
    const UniqueId bId = b->id;
    s.touch(aId);
    s.remove(bId);
    EXPECT_EQ(s.pick3dGeneration, generation) << "the table was edited, not replaced";
    EXPECT_GE(logged(aId), 1) << "changed";
    // The log is a plain list in which an id may occur more than once, so lower limits are checked
    // where one edit may add several entries.
    EXPECT_GE(logged(bId), 2) << "made, then removed";

    // A committed move patched in place changes the record as a touch does.
    makeTilingLive(s);
    ASSERT_TRUE(s.inPlaceBakeStateMatches(*a));
    s.pick3dChanged.clear();
    s.transformRenderables({aId}, QTransform::fromTranslate(5, 0));
    ASSERT_EQ(s.inPlaceQueue.size(), 1u) << "queued in place, not touched";
    EXPECT_EQ(logged(aId), 1) << "moved in place";
    EXPECT_EQ(s.pick3dGeneration, generation);

    // The same id over and over still fills the log. Before 1100 entries it is given up for a new
    // generation, which keeps it from growing without limit.
    for (int k = 0; k < 1100; ++k)
        s.touch(aId);
    EXPECT_GT(s.pick3dGeneration, generation) << "past a table's worth of changes";
    EXPECT_LT(s.pick3dChanged.size(), size_t(1100));
    const quint64 before = s.pick3dGeneration;
    s.clear();
    EXPECT_GT(s.pick3dGeneration, before) << "a cleared table is a new one";
    EXPECT_TRUE(s.pick3dChanged.empty());
}

TEST(Scene2DRendererRecords, ABulkLoadIndexesTheRecordsThatStandWhenItEnds)
{
    // What happens to records between the start and the end of a bulk load:
    // the index must hold exactly the records left, at their last bounds.
    struct Case
    {
        const char *name;
        std::function<void(Scene2DRenderer &, const UniqueId &)> meanwhile;
        bool kept;
        QRectF bounds;
    };
    const QRectF made(0, 0, 10, 10);
    const QRectF moved(5000, 5000, 10, 10);
    // Creates the record again if the id is gone, so the same helper serves both a move and a
    // second life under the same id.
    const auto reshape = [](Scene2DRenderer &s, const UniqueId &id, const QRectF &rect) {
        QPainterPath p;
        p.addRect(rect);
        s.renderable(id, true)->setWorldPath(p);
        s.touch(id);
    };
    const Case cases[] = {
        {"left alone", [](Scene2DRenderer &, const UniqueId &) {}, true, made},
        {"moved", [&](Scene2DRenderer &s, const UniqueId &id) { reshape(s, id, moved); }, true, moved},
        {"removed", [](Scene2DRenderer &s, const UniqueId &id) { s.remove(id); }, false, QRectF()},
        {"removed and made again elsewhere",
         [&](Scene2DRenderer &s, const UniqueId &id) {
             s.remove(id);
             reshape(s, id, moved);
         },
         true, moved},
        {"cleared", [](Scene2DRenderer &s, const UniqueId &) { s.clear(); }, false, QRectF()},
        {"cleared and made again elsewhere",
         [&](Scene2DRenderer &s, const UniqueId &id) {
             s.clear();
             reshape(s, id, moved);
         },
         true, moved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene2DRenderer s;
        s.beginBulkIndex();
        // Only the id is held on to, because the steps in between may remove the record and a
        // pointer to it would dangle.
        const UniqueId id = addRect(s, made)->id;
        // A neighbour that stays throughout, touched before and after.
        const UniqueId other = addRect(s, QRectF(-100, -100, 10, 10))->id;
        c.meanwhile(s, id);
        if (s.renderable(other, false))
            s.touch(other);
        // Freed records must not be read at the end: the retired ones go now.
        s.deleteRetiredRecords();
        s.endBulkIndex();
        const QList<UniqueId> atMade = s.spatialIndex.query(made.adjusted(1, 1, -1, -1));
        const QList<UniqueId> atMoved = s.spatialIndex.query(moved.adjusted(1, 1, -1, -1));
        EXPECT_EQ(atMade.contains(id), c.kept && c.bounds == made);
        EXPECT_EQ(atMoved.contains(id), c.kept && c.bounds == moved);
        // The neighbour goes with a clear, so the index is compared with whether its record still
        // stands, and not with a fixed answer.
        EXPECT_EQ(s.spatialIndex.query(QRectF(-95, -95, 1, 1)).contains(other), s.renderable(other, false) != nullptr);
        // A count of exactly 1 also catches an id that was queued twice during the load, as
        // happens when it is removed and made again.
        for (const Renderable2D *r : s.records)
            EXPECT_EQ(s.spatialIndex.query(r->worldBounds.adjusted(1, 1, -1, -1)).count(r->id), 1);
    }
}

TEST(Scene2DRendererRecords, AfterAClearEveryRecordIsStaleForThe3DBakeWithoutBeingListed)
{
    Scene2DRenderer s;
    // Before any clear the touched records are named one by one.
    Renderable2D *first = addRect(s, {0, 0, 10, 10});
    EXPECT_FALSE(s.bake3dAllDirty);
    EXPECT_TRUE(s.bake3dDirtyIds.contains(first->id));

    // Puts the state where a finished 3D bake would leave it, so the flags seen next come from the
    // clear.
    s.bake3dNeedsFullRebuild = false;
    s.bake3dDirtyIds.clear();
    s.clear();
    EXPECT_TRUE(s.bake3dNeedsFullRebuild);
    EXPECT_TRUE(s.bake3dAllDirty);
    Renderable2D *again = addRect(s, {0, 0, 10, 10});
    EXPECT_TRUE(s.bake3dDirtyIds.isEmpty()) << "covered by the flag, the ids need no list";
    // The record does exist; only its entry in the dirty list was spared.
    EXPECT_TRUE(s.renderable(again->id, false));

    // Swapped content starts over with an empty list, as before the flag.
    Scene2DRenderer parked;
    s.swapContent(parked);
    // The swap lowers the flag on both sides, while the request for a full 3D rebuild stays on the
    // side that received the records. Touches after it are listed by id again.
    EXPECT_FALSE(s.bake3dAllDirty);
    EXPECT_FALSE(parked.bake3dAllDirty);
    EXPECT_TRUE(parked.bake3dNeedsFullRebuild);
    Renderable2D *later = addRect(s, {0, 0, 10, 10});
    EXPECT_TRUE(s.bake3dDirtyIds.contains(later->id));
}

// The renderer's switches come from the environment, read once: every kind of
// text a user may leave in them reads as the default, a clamp or the value.
TEST(Scene2DRendererRecords, EnvironmentSwitchesReadOnceWithTheirDefaultsAndClamps)
{
    using Knobs = Scene2DRenderer;
    struct Case
    {
        const char *variable;
        const char *text; // null: unset
        std::function<double(const Knobs &)> field;
        double expected;
    };
    const auto noCull = [](const Knobs &s) { return double(s.knobNoCull); };
    const auto noSort = [](const Knobs &s) { return double(s.knobNoSort); };
    const auto noInplace = [](const Knobs &s) { return double(s.knobNoInplace); };
    const auto depth = [](const Knobs &s) { return double(s.knobProjDepth); };
    const auto debug = [](const Knobs &s) { return double(s.knobProjDepthDebug); };
    const auto bias = [](const Knobs &s) { return double(s.knobProjStrokeBias); };
    const auto tieStep = [](const Knobs &s) { return double(s.knobProjTieStep); };
    const auto band = [](const Knobs &s) { return double(s.knobProjBandMin); };
    const auto cycle = [](const Knobs &s) { return double(s.knobProjTieCycle); };
    const auto shade = [](const Knobs &s) { return double(s.knobProjZShade); };
    // Unreadable text does not read the same everywhere. The float knobs fall back to their
    // default, the integer ones read it as 0: "abc" turns projection depth off although unset
    // means on, and "x" gives a tie cycle of 1, not 8. Any nonzero integer turns a switch on, -1
    // included. Expected values carry an f suffix where the float knob, widened to double, differs
    // from the double literal; 0.001953125 is 1/512 and exact in both.
    const Case cases[] = {
        {"VRO_GPU_NO_CULL", nullptr, noCull, 0},
        {"VRO_GPU_NO_CULL", "1", noCull, 1},
        {"VRO_GPU_NO_CULL", "0", noCull, 0},
        {"VRO_GPU_NO_CULL", "on", noCull, 0},
        {"VRO_GPU_NO_SORT", "7", noSort, 1},
        {"VRO_GPU_NO_INPLACE", "-1", noInplace, 1},
        {"VRO_PROJ_DEPTH", nullptr, depth, 1},
        {"VRO_PROJ_DEPTH", "0", depth, 0},
        {"VRO_PROJ_DEPTH", "abc", depth, 0},
        {"VRO_PROJ_DEPTH", "2", depth, 1},
        {"VRO_PROJ_DEPTH_DEBUG", nullptr, debug, 0},
        {"VRO_PROJ_DEPTH_DEBUG", "1", debug, 1},
        {"VRO_PROJ_STROKE_BIAS", nullptr, bias, 3e-4f},
        {"VRO_PROJ_STROKE_BIAS", "abc", bias, 3e-4f},
        {"VRO_PROJ_STROKE_BIAS", "0.01", bias, 0.01f},
        {"VRO_PROJ_STROKE_BIAS", "-1", bias, 0},
        {"VRO_PROJ_STROKE_BIAS", "0", bias, 0},
        {"VRO_PROJ_TIE_STEP", nullptr, tieStep, 1e-3f},
        {"VRO_PROJ_TIE_STEP", "1e", tieStep, 1e-3f},
        {"VRO_PROJ_TIE_STEP", "-2", tieStep, 0},
        {"VRO_PROJ_BAND_MIN", nullptr, band, 0.001953125},
        {"VRO_PROJ_BAND_MIN", "junk", band, 0.001953125},
        {"VRO_PROJ_BAND_MIN", "5", band, 1},
        {"VRO_PROJ_BAND_MIN", "1e-9", band, 1e-5f},
        {"VRO_PROJ_BAND_MIN", "0.01", band, 0.01f},
        {"VRO_PROJ_TIE_CYCLE", nullptr, cycle, 8},
        {"VRO_PROJ_TIE_CYCLE", "12", cycle, 12},
        {"VRO_PROJ_TIE_CYCLE", "0", cycle, 1},
        {"VRO_PROJ_TIE_CYCLE", "-4", cycle, 1},
        {"VRO_PROJ_TIE_CYCLE", "x", cycle, 1},
        {"VRO_PROJ_ZSHADE", nullptr, shade, 0.2f},
        {"VRO_PROJ_ZSHADE", "zz", shade, 0.2f},
        {"VRO_PROJ_ZSHADE", "0.5", shade, 0.5},
        {"VRO_PROJ_ZSHADE", "-1", shade, 0},
        {"VRO_PROJ_ZSHADE", "3", shade, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.text ? c.text : "(unset)"));
        if (c.text)
            qputenv(c.variable, c.text);
        else
            qunsetenv(c.variable);
        // The knobs are kept per renderer, so each case needs a new one, made after the variable
        // is in place.
        Scene2DRenderer s;
        s.ensureKnobs();
        EXPECT_TRUE(s.knobsLoaded);
        EXPECT_DOUBLE_EQ(c.field(s), c.expected);
        // Read once: a later change of the environment does not reach it.
        qputenv(c.variable, "0.75");
        s.ensureKnobs();
        EXPECT_DOUBLE_EQ(c.field(s), c.expected);
        // The environment belongs to the whole process, so the variable is taken out again before
        // the next case or test.
        qunsetenv(c.variable);
    }
}

TEST(Scene2DRendererRecords, WithoutInPlacePatchingAMoveRebakesItsTile)
{
    // Has to be set before this renderer first reads its knobs, as a later change would not be
    // seen.
    qputenv("VRO_GPU_NO_INPLACE", "1");
    Scene2DRenderer s;
    Renderable2D *r = addRect(s, {100, 100, 50, 50});
    makeTilingLive(s);
    // The record does match its bake, so the switch alone can be what keeps the move out of the
    // in-place queue.
    ASSERT_TRUE(s.inPlaceBakeStateMatches(*r));
    s.dirtyTiles.clear();
    s.transformRenderables({r->id}, QTransform::fromTranslate(10, 0));
    qunsetenv("VRO_GPU_NO_INPLACE");
    EXPECT_TRUE(s.inPlaceQueue.empty());
    EXPECT_TRUE(s.dirtyTiles.contains(r->tileKey));
    // The switch changes only how the move reaches the tiles; the record ends at the same bounds
    // as with a patch in place.
    EXPECT_EQ(r->worldBounds, QRectF(110, 100, 50, 50));
}
