#include "CanvasTestTarget.h"

#include "platform/rhi/OffscreenRhi.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;
using VRO::test::CanvasTestTarget;
namespace TileKeys = VRO::TileKeys;

namespace {

// Frames on the Null backend: resources are created, nothing is drawn.
class TileRebuild : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rhi = OffscreenRhi::create(OffscreenRhi::Backend::Null);
        ASSERT_TRUE(m_rhi);
        ASSERT_TRUE(m_target.create(m_rhi->rhi(), QSize(200, 200)));
        s.spatialIndex.setCellSize(256); // tiles of 4096
        s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
        ASSERT_TRUE(s.isInitialized());
        // A 4096-wide view around (2048, 2048): exactly tile (0, 0).
        m_camera = m_target.camera(QPointF(2048, 2048), 200.0 / 4096.0);
    }
    void TearDown() override { s.releaseResources(); }

    void frame(double dpr = 1.0) { m_target.frame(s, m_camera, false, {}, {}, dpr); }

    Renderable2D *add(const QRectF &rect, int fillKind = Renderable2D::FillSolid)
    {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
        r->fillKind = fillKind;
        r->fillColor = Qt::red;
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        s.touch(id);
        return r;
    }

    std::unique_ptr<OffscreenRhi> m_rhi;
    CanvasTestTarget m_target;
    VRO::CanvasCamera m_camera;
    Scene2DRenderer s;
};

// Two kinds of record that bake nothing into a tile.
void drawNothing(Renderable2D &r)
{
    r.fillKind = Renderable2D::FillNone;
    r.hasStroke = false;
}

void giveProjectedLineArt(Renderable2D &r)
{
    auto payload = std::make_shared<Renderable2D::ProjectedGeometry>();
    Renderable2D::ProjectedGeometry::Segment seg;
    seg.x1 = 10.0f;
    seg.width = 1.0f;
    payload->segments.append(seg);
    r.projected = payload;
}

} // namespace

TEST_F(TileRebuild, OffViewTilesAreDeferredThenBaked)
{
    Renderable2D *far = add({-2 * 4096 + 100, 100, 50, 50}); // two tiles left of the view
    Renderable2D *near = add({-4096 + 100, 100, 50, 50});    // the tile just outside
    Renderable2D *huge = add({-100000, 0, 9000, 10});         // oversized, far away
    frame();
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    EXPECT_TRUE(s.deferredTilesPending);
    EXPECT_TRUE(s.dirtyTiles.contains(far->tileKey));
    EXPECT_FALSE(s.tiles.contains(far->tileKey));
    EXPECT_TRUE(s.tiles.contains(near->tileKey));
    EXPECT_EQ(huge->tileKey, TileKeys::kOversized);
    EXPECT_GT(s.oversizedTile.fillIndexCount, 0);

    frame();
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_TRUE(s.tiles.contains(far->tileKey));
}

// Where the view may spread its work, the off-view tiles are baked a share
// of records a frame, the tiles in view at once, until every tile is baked
// as it is in one go.
TEST_F(TileRebuild, OffViewTilesAreBakedAShareAFrameWhereTheViewSpreadsItsWork)
{
    s.spreadWholeRedraws = true;
    s.deferredShareRecords = 3;
    std::vector<Renderable2D *> far;
    for (int t = 2; t < 8; ++t)
        for (int k = 0; k < 2; ++k)
            far.push_back(add({-t * 4096.0 + 100 + k * 200, 100, 50, 50}));
    Renderable2D *inView = add({1000, 1000, 50, 50});
    frame();
    ASSERT_TRUE(s.deferredTilesPending);
    ASSERT_EQ(s.dirtyTiles.size(), 6);

    // A record added in view meanwhile is baked with the next share.
    Renderable2D *added = add({2000, 2000, 50, 50});
    int frames = 0;
    while (s.deferredTilesPending && frames < 20) {
        const qsizetype before = s.dirtyTiles.size();
        frame();
        ++frames;
        EXPECT_EQ(s.frameStats.partialRebuild, 1);
        EXPECT_LT(s.dirtyTiles.size(), before);
        EXPECT_LE(before - s.dirtyTiles.size(), 2) << "more than a share of records baked in one frame";
        EXPECT_TRUE(s.tiles.contains(added->tileKey));
    }
    EXPECT_GE(frames, 3);
    EXPECT_FALSE(s.deferredTilesPending);
    for (const Renderable2D *r : far)
        EXPECT_TRUE(s.tiles.contains(r->tileKey));
    EXPECT_TRUE(s.tiles.contains(inView->tileKey));
    EXPECT_EQ(s.tiles.size(), 7);
}

// On a busy machine a share of off-view records took as long as the paint
// itself and the turn ran past 100 ms: where the view spreads its work, the
// share follows the time its records took, down to a tile a frame, and the
// tiles still all end baked.
TEST_F(TileRebuild, OffViewSharesShrinkToTheTimeTheirRecordsTake)
{
    s.spreadWholeRedraws = true;
    for (int t = 2; t < 10; ++t)
        for (int k = 0; k < 500; ++k)
            add({-t * 4096.0 + 100 + (k % 25) * 150, 100.0 + (k / 25) * 150, 50, 50});
    frame();
    ASSERT_TRUE(s.deferredTilesPending);
    ASSERT_EQ(s.dirtyTiles.size(), 8);
    // Records took far longer than a turn in the frames before: the quicker
    // frames after only halve that each.
    s.offViewPace.took(1, 10'000'000'000);
    int frames = 0;
    while (s.deferredTilesPending && frames < 30) {
        const qsizetype before = s.dirtyTiles.size();
        frame();
        ++frames;
        EXPECT_EQ(before - s.dirtyTiles.size(), 1) << "frame " << frames;
        EXPECT_LE(s.frameStats.rebuiltObjects, 500) << "frame " << frames;
    }
    EXPECT_EQ(frames, 8);
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_EQ(s.tiles.size(), 8);
}

// An import-sized change in view baked every tile in view and uploaded them
// all in one frame (a 100 000-entity drawing's took a third of a second):
// where the view spreads its work, the tiles in view are baked a share of
// records a frame, those nearest the middle first, and end as one go bakes
// them.
TEST_F(TileRebuild, TilesInViewWithNoBakeAreBakedAShareAFrameNearestTheMiddleFirst)
{
    s.spreadWholeRedraws = true;
    s.inViewShareRecords = 10;
    Scene2DRenderer oneGo;
    oneGo.spatialIndex.setCellSize(256);
    oneGo.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    ASSERT_TRUE(oneGo.isInitialized());
    // Seven by seven tiles of four records each, all in a view eight tiles wide.
    m_camera = m_target.camera(QPointF(2048, 2048), 200.0 / (8 * 4096.0));
    Renderable2D *middle = nullptr;
    Renderable2D *corner = nullptr;
    for (int ty = -3; ty <= 3; ++ty) {
        for (int tx = -3; tx <= 3; ++tx) {
            for (int k = 0; k < 4; ++k) {
                const QRectF rect(tx * 4096.0 + 300 + k * 700, ty * 4096.0 + 500, 400, 300 + 200 * k);
                Renderable2D *r = add(rect);
                if (tx == 0 && ty == 0)
                    middle = r;
                if (tx == 3 && ty == 3)
                    corner = r;
                const UniqueId id;
                Renderable2D *twin = oneGo.renderable(id, true);
                QPainterPath p;
                p.addRect(rect);
                twin->setWorldPath(p);
                twin->fillKind = r->fillKind;
                twin->fillColor = r->fillColor;
                twin->hasStroke = true;
                twin->strokeColor = r->strokeColor;
                oneGo.touch(id);
            }
        }
    }
    frame();
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    EXPECT_LE(s.frameStats.rebuiltObjects, 10) << "more than a share of the view baked in the import's frame";
    EXPECT_TRUE(s.tiles.contains(middle->tileKey));
    EXPECT_FALSE(s.tiles.contains(corner->tileKey));
    int frames = 1;
    while (s.deferredTilesPending && frames < 200) {
        frame();
        ++frames;
        SCOPED_TRACE(frames);
        EXPECT_LE(s.frameStats.rebuiltObjects, 10) << "more than a share of the view baked in one frame";
    }
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_GE(frames, 196 / 10);
    EXPECT_LE(frames, 196 / 8 + 2);

    m_target.frame(oneGo, m_camera, false, {}, {}, 1.0);
    EXPECT_FALSE(oneGo.deferredTilesPending);
    ASSERT_EQ(s.tiles.size(), 49);
    ASSERT_EQ(oneGo.tiles.size(), 49);
    for (auto it = oneGo.tiles.constBegin(); it != oneGo.tiles.constEnd(); ++it) {
        SCOPED_TRACE(it.key());
        const auto spread = s.tiles.constFind(it.key());
        ASSERT_NE(spread, s.tiles.constEnd());
        EXPECT_EQ(spread->fillIndexCount, it->fillIndexCount);
        EXPECT_EQ(spread->strokeIndexCount, it->strokeIndexCount);
        EXPECT_EQ(spread->bounds, it->bounds);
    }
    oneGo.releaseResources();
}

// A large drawing landing out of a close view (an import seen from where the
// view was) is baked a share a frame, and only as finely as its tiles seen
// whole need; coming into view bakes it at the view's level.
TEST_F(TileRebuild, OffViewTilesBakeCoarselyAShareAFrame)
{
    m_camera = m_target.camera(QPointF(2048, 2048), 2.0);
    add({100, 100, 50, 50});
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 4000; ++i)
            add({-(t + 3) * 4096.0 + 100 + (i % 60) * 60, 100.0 + (i / 60) * 60, 20, 20});
    const UniqueId circleId;
    Renderable2D *circle = s.renderable(circleId, true);
    QPainterPath ring;
    ring.addEllipse(QPointF(-10 * 4096 + 2048, 2048), 1500, 1500);
    circle->setWorldPath(ring);
    circle->hasStroke = true;
    circle->strokeColor = Qt::black;
    s.touch(circleId);

    frame();
    EXPECT_TRUE(s.deferredTilesPending);
    int frames = 0;
    qint32 most = 0;
    while (s.deferredTilesPending && frames < 20) {
        frame();
        most = std::max(most, s.frameStats.rebuiltObjects);
        ++frames;
    }
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_GT(frames, 1);
    EXPECT_LE(most, 8192);
    ASSERT_TRUE(s.tiles.contains(circle->tileKey));

    using VRO::CurveLevel::forScale;
    using VRO::CurveLevel::tolerance;
    const auto indicesAt = [&](double pxPerUnit) {
        return VRO::PathTessellator::tessellateStroke(ring, tolerance(forScale(pxPerUnit))).indices.size();
    };
    ASSERT_LT(indicesAt(256.0 / 4096.0) * 4, indicesAt(2.0));
    EXPECT_EQ(circle->strokeIndices.size(), indicesAt(256.0 / 4096.0));

    m_camera = m_target.camera(QPointF(-10 * 4096 + 2048, 2048), 2.0);
    frame();
    EXPECT_EQ(circle->strokeIndices.size(), indicesAt(2.0));
}

// Selecting such a drawing at once outlines its records out of view at the
// level their tiles bake them at, not at the fine one.
TEST_F(TileRebuild, SelectedRecordsOutOfViewAreOutlinedAtTheirTilesLevel)
{
    // Tiles of 320 000 units: a site plan in millimetres.
    s.spatialIndex.setCellSize(20000);
    const double tile = 16 * 20000.0;
    m_camera = m_target.camera(QPointF(100, 100), 2.0);
    add({100, 100, 50, 50});
    frame();
    ASSERT_DOUBLE_EQ(s.tileSize, tile);
    QList<UniqueId> ids;
    QPainterPath ring;
    for (int i = 0; i < 20; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        ring = QPainterPath();
        ring.addEllipse(QPointF(-(i + 3) * tile + tile / 2, tile / 2), tile / 3, tile / 3);
        r->setWorldPath(ring);
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        s.touch(id);
        ids.append(id);
    }
    // As after an import that sizes the grid again: a full rebuild leaves
    // the tiles out of view for later frames.
    s.tilesNeedFullRebuild = true;
    // The whole outline in this one frame, however slow the machine: the
    // level is what is looked at here, not the frame's share.
    s.highlightShareNs = std::numeric_limits<qint64>::max();
    s.setSelectionHighlight(ids, Qt::blue, 2.0);
    frame();
    EXPECT_TRUE(s.dirtyTiles.contains(s.renderable(ids.front(), false)->tileKey));
    using VRO::CurveLevel::forScale;
    using VRO::CurveLevel::tolerance;
    const qsizetype seenWhole =
        VRO::PathTessellator::tessellateStroke(ring, tolerance(forScale(256.0 / tile))).indices.size();
    ASSERT_LT(seenWhole * 4, VRO::PathTessellator::tessellateStroke(ring).indices.size());
    EXPECT_EQ(s.highlightIndexCount, seenWhole * ids.size());
}

TEST_F(TileRebuild, GridChangesForceFullRebuildsButZoomDoesNot)
{
    add({100, 100, 50, 50});
    frame();
    frame();
    EXPECT_EQ(s.frameStats.fullRebuild, 0);
    m_camera.zoom *= 2;
    frame();
    EXPECT_EQ(s.frameStats.fullRebuild, 0);
    frame(1.5);
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    s.spatialIndex.setCellSize(100000);
    frame(1.5);
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    EXPECT_DOUBLE_EQ(s.tileSize, 1600000.0);
}

TEST_F(TileRebuild, InvisibleOnlyMemberErasesItsTile)
{
    Renderable2D *a = add({100, 100, 50, 50});
    QColor c(Qt::red);
    c.setAlphaF(0.5);
    a->fillColor = c;
    s.touch(a->id);
    frame();
    ASSERT_GE(a->transFillStart, 0);
    const qint64 key = a->tileKey;
    ASSERT_TRUE(s.tiles.contains(key));
    const qint64 deadBefore = s.transDeadFillVertices;
    a->visible = false;
    s.touch(a->id);
    frame();
    EXPECT_FALSE(s.tiles.contains(key));
    EXPECT_EQ(a->transFillStart, -1);
    EXPECT_GT(s.transDeadFillVertices, deadBefore);
    EXPECT_EQ(a->tileKey, key); // still a member of its tile
}

TEST_F(TileRebuild, AllTranslucentTileKeepsItsEntry)
{
    Renderable2D *a = add({100, 100, 50, 50});
    a->fillColor = QColor(255, 0, 0, 100);
    a->strokeColor = QColor(0, 0, 0, 100);
    s.touch(a->id);
    frame();
    ASSERT_TRUE(s.tiles.contains(a->tileKey));
    const VRO::Tile &t = s.tiles[a->tileKey];
    EXPECT_EQ(t.fillIndexCount, 0);
    EXPECT_EQ(t.strokeIndexCount, 0);
    EXPECT_EQ(t.transRecords.size(), 1);
    EXPECT_GT(s.transFillIndexCount, 0);
}

TEST_F(TileRebuild, OversizedChangesPatchInPlaceOrRebakeTheBucket)
{
    Renderable2D *big = add({0, 0, 9000, 100});
    frame();
    ASSERT_EQ(big->tileKey, TileKeys::kOversized);

    // Same shape, new colour: patched, no rebake.
    big->fillColor = Qt::blue;
    s.touch(big->id);
    EXPECT_EQ(s.oversizedInPlaceQueue.size(), 1u);
    frame();
    EXPECT_EQ(s.frameStats.inPlacePatches, 1);
    EXPECT_EQ(s.frameStats.partialRebuild, 0);

    // A path that gains vertices fails the check: rebaked in the same frame.
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(9000, 0);
    p.lineTo(9000, 100);
    p.lineTo(4000, 150);
    p.lineTo(0, 100);
    p.closeSubpath();
    big->setWorldPath(p);
    s.touch(big->id);
    frame();
    EXPECT_EQ(s.frameStats.inPlacePatches, 0);
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.frameStats.oversizedRebaked, 1);
    EXPECT_TRUE(s.inPlaceBakeStateMatches(*big));
}

TEST_F(TileRebuild, MoveAcrossTilesRebakesBothAndInsidePatches)
{
    Renderable2D *a = add({100, 100, 50, 50});
    add({300, 300, 50, 50});
    frame();
    const qint64 home = a->tileKey;
    s.transformRenderables({a->id}, QTransform::fromTranslate(20, 0));
    frame();
    EXPECT_EQ(s.frameStats.inPlacePatches, 1);
    EXPECT_EQ(s.frameStats.partialRebuild, 0);
    EXPECT_EQ(s.tiles[home].bounds.right(), 350); // bounds only grow

    s.transformRenderables({a->id}, QTransform::fromTranslate(4096, 0));
    frame();
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.frameStats.partialDirtyTiles, 2);
    EXPECT_NE(a->tileKey, home);
}

TEST_F(TileRebuild, LiftedRecordsStayOutOfRebakes)
{
    Renderable2D *a = add({100, 100, 50, 50});
    Renderable2D *b = add({300, 300, 50, 50});
    frame();
    ASSERT_TRUE(s.liftSelection({a->id}));
    frame();
    ASSERT_TRUE(a->lifted);
    EXPECT_GT(s.liftTile.fillIndexCount, 0);
    EXPECT_EQ(a->fillStart, -1);
    // Rebaking the tile leaves the lifted record alone.
    b->setWorldPath(QPainterPath(b->worldPath));
    s.touch(b->id);
    s.touch(a->id);
    frame();
    EXPECT_EQ(s.frameStats.rebuiltObjects, 1);
    EXPECT_EQ(a->fillStart, -1);
    s.dropSelection();
    frame();
    EXPECT_FALSE(a->lifted);
    EXPECT_GE(a->fillStart, 0);
}

TEST_F(TileRebuild, DebugSnapshotReportsTilesAndBucket)
{
    s.tileDebugEnabled = true;
    add({100, 100, 50, 50});
    add({5000, 100, 50, 50});
    frame();
    auto snap = s.tileDebugSnapshot();
    EXPECT_EQ(snap.tileCount, 2);
    EXPECT_FALSE(snap.hasOversized);
    EXPECT_TRUE(snap.lastRebuildFull);
    EXPECT_EQ(snap.rebuiltCount, 2);
    EXPECT_EQ(snap.visibleCount, 1); // few tiles: culled by their bounds, without the margin
    add({0, 0, 9000, 10});
    frame();
    snap = s.tileDebugSnapshot();
    ASSERT_TRUE(snap.hasOversized);
    EXPECT_TRUE(snap.tiles.last().oversized);
    EXPECT_EQ(snap.tiles.last().tileX, std::numeric_limits<qint32>::min());
    EXPECT_TRUE(snap.tiles.last().rebuilt);
    EXPECT_TRUE(snap.lastRebuildPartial);
    EXPECT_EQ(snap.rebuiltCount, 1);
}

TEST_F(TileRebuild, RasterCallbacksWaitForASteadyZoom)
{
    Renderable2D *t = add({100, 100, 500, 500}, Renderable2D::FillTexture);
    QImage img(2, 2, QImage::Format_RGBA8888);
    img.fill(Qt::green);
    t->setTextureImage(img);
    double calledWith = 0;
    t->rasterCallback = [&](double scale) { calledWith = scale; };
    t->rasterPending = true;
    frame(0.0);
    EXPECT_EQ(calledWith, 0);
    EXPECT_EQ(s.frameStats.buildsDeferred, 1);
    EXPECT_TRUE(s.moreFramesWanted);
    frame(0.0);
    EXPECT_DOUBLE_EQ(calledWith, m_camera.zoom); // a ratio <= 0 counts as 1
    EXPECT_FALSE(t->rasterPending);
    EXPECT_FALSE(s.moreFramesWanted);
    EXPECT_EQ(s.frameStats.visibleRecordCount, 1);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::TextureTextGradient].drawCalls, 2);

    // Sub-pixel textured records are culled and counted.
    QPainterPath tiny;
    tiny.addRect(QRectF(100, 100, 1, 1));
    t->setWorldPath(tiny);
    s.touch(t->id);
    frame();
    EXPECT_EQ(s.frameStats.subPixelCulled, 1);
    EXPECT_EQ(s.frameStats.visibleRecordCount, 0);
}

TEST_F(TileRebuild, RecordThatStopsBeingBakeableLeavesItsTileBatches)
{
    Renderable2D *a = add({100, 100, 50, 50});
    Renderable2D *b = add({300, 300, 50, 50});
    frame();
    const qint32 fillsBefore = s.tiles[a->tileKey].fillIndexCount;
    ASSERT_GT(fillsBefore, 0);
    // Neither fill nor stroke any more: a listed record, yet its old
    // triangles must go.
    a->fillKind = Renderable2D::FillNone;
    a->hasStroke = false;
    s.touch(a->id);
    frame();
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.tiles[b->tileKey].fillIndexCount, qint32(b->fineFill().indices.size()));
    EXPECT_EQ(a->fillCount, 0);

    // Becoming a texture record without a stroke puts it on its tile's list.
    QImage img(2, 2, QImage::Format_RGBA8888);
    img.fill(Qt::green);
    a->setTextureImage(img);
    a->fillKind = Renderable2D::FillTexture;
    a->geometryDirty = true;
    s.touch(a->id);
    frame();
    EXPECT_TRUE(s.tiles[a->tileKey].texturedRecords.contains(a));
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::TextureTextGradient].drawCalls, 2);
}

TEST_F(TileRebuild, TransPoolBuffersGrowByHalvesAndCompactWhenMostlyDead)
{
    QRhiResourceUpdateBatch *b = m_rhi->rhi()->nextResourceUpdateBatch();
    s.transFillVertices.resize(5000);
    s.flushTransPool(b);
    EXPECT_EQ(s.transFillVertexCapacity, 7500);
    s.transFillVertices.resize(7600);
    s.flushTransPool(b);
    EXPECT_EQ(s.transFillVertexCapacity, 11400);

    // 60000 dead of 100000 is below the threshold, 70000 is not.
    s.transFillVertices.resize(100000);
    s.transDeadFillVertices = 60000;
    s.flushTransPool(b);
    EXPECT_EQ(s.transDeadFillVertices, 60000);
    s.transDeadFillVertices = 70000;
    s.flushTransPool(b);
    EXPECT_EQ(s.transDeadFillVertices, 0);
    EXPECT_TRUE(s.transFillVertices.empty()); // no record holds a slot
    b->release();

    // After the GPU side is dropped the next flush uploads the pool whole.
    s.transStrokeVertices.resize(10);
    s.releaseTransPoolGpu();
    EXPECT_EQ(s.transStrokeVertexCapacity, 0);
    s.frameStats = {};
    b = m_rhi->rhi()->nextResourceUpdateBatch();
    s.flushTransPool(b);
    EXPECT_EQ(s.transStrokeVertexCapacity, 4096);
    EXPECT_EQ(s.frameStats.uploadBytes, 10 * 52);
    b->release();
}

// Drawn records are those the frame draws: the batches of every visible tile
// and of the oversized bucket, and the textured records drawn one by one;
// not the records of tiles out of view, nor hidden ones.
TEST_F(TileRebuild, DrawnRecordsCountTheVisibleTilesBatchesAndTheTexturedOnes)
{
    Renderable2D *opaque = add({100, 100, 50, 50});
    add({300, 300, 50, 50});
    add({500, 500, 50, 50});
    add({700, 700, 50, 50})->fillColor = QColor(255, 0, 0, 100); // translucent
    Renderable2D *textured = add({900, 900, 500, 500}, Renderable2D::FillTexture);
    QImage img(2, 2, QImage::Format_RGBA8888);
    img.fill(Qt::green);
    textured->setTextureImage(img);
    add({1500, 1500, 50, 50})->visible = false;
    add({-5 * 4096 + 100, 100, 50, 50}); // far out of view
    add({-100000, 0, 9000, 10});          // oversized: its bucket is always drawn
    const qint32 recordsInView = 6;

    frame();
    EXPECT_EQ(s.frameStats.visibleRecordCount, 1);
    EXPECT_EQ(s.frameStats.drawnRecords, recordsInView);
    frame(); // bakes the deferred far tile, still out of view
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.frameStats.drawnRecords, recordsInView);

    // A live drag draws its record from the lift tile instead of its own.
    ASSERT_TRUE(s.liftSelection({opaque->id}));
    frame();
    ASSERT_TRUE(s.liftActive);
    EXPECT_EQ(s.frameStats.drawnRecords, recordsInView);
    s.dropSelection();
    frame();
    EXPECT_EQ(s.frameStats.drawnRecords, recordsInView);

    m_camera = m_target.camera(QPointF(-5 * 4096 + 2048, 2048), 200.0 / 4096.0);
    frame();
    EXPECT_EQ(s.frameStats.visibleRecordCount, 0);
    EXPECT_EQ(s.frameStats.drawnRecords, 2); // the far record and the bucket's
}

TEST_F(TileRebuild, OnlyOpaqueTiledRecordsJoinTheLiftTile)
{
    const struct
    {
        const char *what;
        std::function<void(Renderable2D &)> make;
        bool liftable;
    } cases[] = {
        {"opaque fill and stroke", [](Renderable2D &) {}, true},
        {"translucent fill", [](Renderable2D &r) { r.fillColor.setAlphaF(0.5); }, false},
        {"fill opacity below one", [](Renderable2D &r) { r.fillOpacity = 0.99; }, false},
        {"record opacity below one", [](Renderable2D &r) { r.opacityScale = 0.5; }, false},
        {"translucent stroke", [](Renderable2D &r) { r.strokeColor.setAlphaF(0.5); }, false},
        {"stroke only", [](Renderable2D &r) { r.fillKind = Renderable2D::FillNone; }, true},
        {"nothing to draw", drawNothing, false},
        {"projected line art", giveProjectedLineArt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Renderable2D *r = add({100, 100, 50, 50});
        c.make(*r);
        s.touch(r->id);
        frame();
        ASSERT_TRUE(s.liftSelection({r->id}));
        frame();
        ASSERT_TRUE(s.liftActive);
        ASSERT_TRUE(r->lifted);
        EXPECT_EQ(s.liftTile.fillIndexCount + s.liftTile.strokeIndexCount > 0, c.liftable);
        // Not liftable: not drawn until the drop puts it back.
        EXPECT_EQ(r->fillStart, -1);
        EXPECT_EQ(r->strokeStart, -1);
        const qint64 home = r->tileKey;
        s.dropSelection();
        EXPECT_FALSE(r->lifted);
        EXPECT_TRUE(home == TileKeys::kOversized ? s.oversizedDirty : s.dirtyTiles.contains(home));
        frame();
        s.remove(r->id);
        frame();
    }
}

TEST_F(TileRebuild, ANewLiftDropsTheRunningOne)
{
    Renderable2D *a = add({100, 100, 50, 50});
    Renderable2D *b = add({300, 300, 50, 50});
    Renderable2D *hidden = add({500, 500, 50, 50});
    hidden->visible = false;
    s.touch(hidden->id);
    frame();
    ASSERT_TRUE(s.liftSelection({a->id}));
    frame();
    ASSERT_TRUE(a->lifted);
    // Only invisible ids: the old lift ends and no new one starts.
    EXPECT_FALSE(s.liftSelection({hidden->id}));
    EXPECT_FALSE(a->lifted);
    EXPECT_FALSE(s.liftActive);
    EXPECT_TRUE(s.dirtyTiles.contains(a->tileKey));
    ASSERT_TRUE(s.liftSelection({a->id}));
    frame();
    ASSERT_TRUE(s.liftSelection({b->id}));
    EXPECT_FALSE(a->lifted);
    EXPECT_TRUE(s.liftPending);
    frame();
    EXPECT_TRUE(b->lifted);
    EXPECT_GE(a->fillStart, 0); // back in its tile
}

TEST_F(TileRebuild, OnlyRecordsWiderThanATileGoToTheOversizedBucket)
{
    Renderable2D *exact = add({0, 100, 4096, 10});
    Renderable2D *wider = add({0, 300, 4096.5, 10});
    Renderable2D *taller = add({100, 0, 10, 4097});
    ASSERT_DOUBLE_EQ(exact->worldBounds.width(), 4096.0);
    frame();
    EXPECT_EQ(exact->tileKey, TileKeys::make(0, 0));
    EXPECT_EQ(wider->tileKey, TileKeys::kOversized);
    EXPECT_EQ(taller->tileKey, TileKeys::kOversized);

    // Blanking works on the bucket's buffers, and is a no-op for a record
    // whose tile went away meanwhile.
    QRhiResourceUpdateBatch *batch = m_rhi->rhi()->nextResourceUpdateBatch();
    const qint64 before = s.frameStats.uploadBytes;
    s.degenerateInTile(*wider, batch);
    EXPECT_GT(s.frameStats.uploadBytes, before);
    const qint64 key = exact->tileKey;
    s.releaseTileBuffers(s.tiles[key]);
    s.tiles.remove(key);
    const qint64 afterBucket = s.frameStats.uploadBytes;
    s.degenerateInTile(*exact, batch);
    EXPECT_EQ(s.frameStats.uploadBytes, afterBucket);
    batch->release();
}

// A large drawing's records wider than a tile, baked with the view's tiles,
// made its first frame one long step: where the view spreads its work, a
// bucket of more than a share follows on the next frames, a share a frame.
namespace {

struct BucketCase
{
    const char *name;
    bool spread;
    qint32 share;
    bool later;
};

class OversizedBucket : public TileRebuild, public testing::WithParamInterface<BucketCase>
{
};

} // namespace

TEST_P(OversizedBucket, FollowsTheFirstFrameWhenLargerThanAShareWhereTheViewSpreadsItsWork)
{
    const BucketCase &c = GetParam();
    s.spreadWholeRedraws = c.spread;
    s.deferredShareRecords = c.share;
    std::vector<Renderable2D *> wide;
    for (int k = 0; k < 5; ++k)
        wide.push_back(add({0, 100.0 + 200 * k, 9000, 100}));
    Renderable2D *inView = add({1000, 1000, 50, 50});
    frame();
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    EXPECT_TRUE(s.tiles.contains(inView->tileKey));
    // The record in view is baked in that first frame: the wide ones go to
    // their bucket, so its fill is the first of its tile's.
    const auto &inViewTile = s.tiles[inView->tileKey];
    EXPECT_GT(inView->fillCount, 0);
    EXPECT_EQ(inView->fillStart, 0);
    EXPECT_LE(inView->fillCount, qint32(inViewTile.fillIndexCount));
    EXPECT_TRUE(s.inPlaceBakeStateMatches(*inView));
    EXPECT_EQ(s.frameStats.rebuiltObjects, c.later ? 1 : 6);
    EXPECT_EQ(s.oversizedTile.hasContent(), !c.later);
    EXPECT_EQ(s.deferredTilesPending, c.later);
    EXPECT_EQ(s.oversizedDirty, c.later);
    // Then a share a frame, whole after as many frames as shares.
    qint32 rebaked = 0;
    for (int frames = 0; c.later && s.oversizedDirty && frames < 5 / c.share + 1; ++frames) {
        frame();
        EXPECT_EQ(s.frameStats.partialRebuild, 1);
        EXPECT_LE(s.frameStats.oversizedRebaked, c.share);
        EXPECT_EQ(s.oversizedTile.hasContent(), !s.oversizedDirty);
        rebaked += s.frameStats.oversizedRebaked;
    }
    EXPECT_EQ(rebaked, c.later ? 5 : 0);
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_FALSE(s.oversizedDirty);
    EXPECT_GT(s.oversizedTile.fillIndexCount, 0);
    for (const Renderable2D *r : wide) {
        EXPECT_EQ(r->tileKey, TileKeys::kOversized);
        EXPECT_TRUE(s.inPlaceBakeStateMatches(*r));
    }
}

INSTANTIATE_TEST_SUITE_P(TileRebuild, OversizedBucket,
                         testing::Values(BucketCase{"SpreadOverAShare", true, 3, true},
                                         BucketCase{"SpreadWithinAShare", true, 5, false},
                                         BucketCase{"NotSpread", false, 3, false}),
                         [](const testing::TestParamInfo<BucketCase> &info) { return std::string(info.param.name); });

// The finish of a bucket baked in shares sends all of it to the device:
// after a last share that took a turn's budget (here: any), it comes on a
// turn of its own, baking nothing, and gives what a finish at once gives.
TEST_F(TileRebuild, ABucketsFinishAfterALongLastShareComesOnTheNextTurn)
{
    const auto run = [this](Scene2DRenderer &into, qint64 finishAfterNs, std::vector<int> &rebakedPerFrame) {
        into.spreadWholeRedraws = true;
        into.deferredShareRecords = 3;
        into.bucketFinishAfterNs = finishAfterNs;
        for (int k = 0; k < 5; ++k) {
            const UniqueId id;
            Renderable2D *r = into.renderable(id, true);
            QPainterPath p;
            p.addRect(QRectF(-500.0 * k, 100.0 + 200 * k, 9000, 100));
            r->setWorldPath(p);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = Qt::red;
            r->hasStroke = true;
            r->strokeColor = Qt::black;
            into.touch(id);
        }
        m_target.frame(into, m_camera, false, {}, {}, 1.0);
        for (int frames = 0; into.oversizedDirty && frames < 10; ++frames) {
            EXPECT_FALSE(into.oversizedTile.hasContent()) << "shown before it was whole";
            m_target.frame(into, m_camera, false, {}, {}, 1.0);
            rebakedPerFrame.push_back(into.frameStats.oversizedRebaked);
        }
        EXPECT_FALSE(into.oversizedDirty);
        EXPECT_TRUE(into.oversizedTile.hasContent());
    };
    std::vector<int> atOnce, later;
    Scene2DRenderer other;
    other.spatialIndex.setCellSize(256);
    other.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    run(other, std::numeric_limits<qint64>::max(), atOnce);
    run(s, 0, later);
    EXPECT_EQ(atOnce, (std::vector<int>{3, 2}));
    EXPECT_EQ(later, (std::vector<int>{3, 2, 0})) << "the finish took a turn of its own";
    EXPECT_EQ(s.oversizedTile.fillIndexCount, other.oversizedTile.fillIndexCount);
    EXPECT_EQ(s.oversizedTile.strokeIndexCount, other.oversizedTile.strokeIndexCount);
    other.releaseResources();
}

// A large drawing's bucket of records wider than a tile, baked whole in the
// turn after the first, was the longest step of a tab switch: where the view
// spreads its work it is baked a share of records a turn and shown once
// whole, as one bake in one go gives it, however the bucket is edited
// meanwhile (an edit starts the shares over).
namespace {

struct BucketEdit
{
    const char *name;
    std::function<void(Scene2DRenderer &, std::vector<Renderable2D *> &)> edit;
};

class BucketShares : public TileRebuild, public testing::WithParamInterface<BucketEdit>
{
};

} // namespace

TEST_P(BucketShares, AreBakedAShareATurnAndEndAsOneBakeInOneGo)
{
    constexpr int kWide = 11;
    constexpr qint32 kShare = 3;
    const auto build = [](Scene2DRenderer &into, std::vector<Renderable2D *> &wide, bool spread) {
        into.spreadWholeRedraws = spread;
        into.deferredShareRecords = kShare;
        for (int k = 0; k < kWide; ++k) {
            const UniqueId id;
            Renderable2D *r = into.renderable(id, true);
            QPainterPath p;
            p.addRect(QRectF(-1000.0 * k, 100.0 + 150 * k, 9000 + 10 * k, 100));
            r->setWorldPath(p);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = k % 4 == 3 ? QColor(255, 0, 0, 100) : QColor(Qt::red); // some translucent
            r->hasStroke = k % 3 != 1;
            r->strokeColor = Qt::black;
            into.touch(id);
            wide.push_back(r);
        }
    };
    std::vector<Renderable2D *> wide;
    build(s, wide, true);
    frame();
    ASSERT_EQ(s.frameStats.fullRebuild, 1);
    ASSERT_TRUE(s.oversizedDirty);
    ASSERT_FALSE(s.oversizedTile.hasContent());

    // Two turns of shares, the edit, then shares until the bucket is whole.
    int turns = 0;
    for (; turns < 2; ++turns) {
        frame();
        EXPECT_LE(s.frameStats.oversizedRebaked, kShare);
        EXPECT_GT(s.frameStats.oversizedRebaked, 0);
        EXPECT_FALSE(s.oversizedTile.hasContent());
    }
    GetParam().edit(s, wide);
    const int bound = kWide / kShare + 2;
    int after = 0;
    while (s.oversizedDirty && after < bound) {
        frame();
        EXPECT_LE(s.frameStats.oversizedRebaked, kShare);
        ++after;
    }
    ASSERT_FALSE(s.oversizedDirty) << "not whole within " << bound << " turns";
    EXPECT_FALSE(s.deferredTilesPending);

    // The same records, edited the same way, baked in one go.
    Scene2DRenderer one;
    one.spatialIndex.setCellSize(256);
    one.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    ASSERT_TRUE(one.isInitialized());
    std::vector<Renderable2D *> oneWide;
    build(one, oneWide, false);
    GetParam().edit(one, oneWide);
    m_target.frame(one, m_camera, false, {}, {}, 1.0);
    ASSERT_FALSE(one.oversizedDirty);
    ASSERT_EQ(wide.size(), oneWide.size());
    EXPECT_EQ(s.oversizedTile.fillIndexCount, one.oversizedTile.fillIndexCount);
    EXPECT_EQ(s.oversizedTile.strokeIndexCount, one.oversizedTile.strokeIndexCount);
    EXPECT_EQ(s.oversizedTile.transRecords.size(), one.oversizedTile.transRecords.size());
    EXPECT_EQ(s.oversizedTile.streamRecords, one.oversizedTile.streamRecords);
    EXPECT_EQ(s.oversizedTile.bounds, one.oversizedTile.bounds);
    EXPECT_GT(s.oversizedTile.fillIndexCount, 0);
    for (size_t k = 0; k < wide.size(); ++k) {
        SCOPED_TRACE(k);
        const Renderable2D &a = *wide[k];
        const Renderable2D &b = *oneWide[k];
        EXPECT_EQ(a.tileKey, TileKeys::kOversized);
        EXPECT_EQ(a.fillStart, b.fillStart);
        EXPECT_EQ(a.fillCount, b.fillCount);
        EXPECT_EQ(a.strokeStart, b.strokeStart);
        EXPECT_EQ(a.strokeCount, b.strokeCount);
        EXPECT_EQ(a.transFillStart >= 0, b.transFillStart >= 0);
        EXPECT_EQ(a.transFillCount, b.transFillCount);
        EXPECT_EQ(s.inPlaceBakeStateMatches(a), one.inPlaceBakeStateMatches(b));
    }
    one.releaseResources();
}

INSTANTIATE_TEST_SUITE_P(
    TileRebuild, BucketShares,
    testing::Values(BucketEdit{"Unedited", [](Scene2DRenderer &, std::vector<Renderable2D *> &) {}},
                    // The first record is in the first share, baked already.
                    BucketEdit{"BakedRecordReshaped",
                               [](Scene2DRenderer &r, std::vector<Renderable2D *> &wide) {
                                   QPainterPath p;
                                   p.addRect(QRectF(0, 5000, 12000, 300));
                                   wide[0]->setWorldPath(p);
                                   r.touch(wide[0]->id);
                               }},
                    BucketEdit{"BakedRecordRemoved",
                               [](Scene2DRenderer &r, std::vector<Renderable2D *> &wide) {
                                   r.remove(wide[1]->id);
                                   wide.erase(wide.begin() + 1);
                               }},
                    BucketEdit{"BakedRecordHidden",
                               [](Scene2DRenderer &r, std::vector<Renderable2D *> &wide) {
                                   wide[2]->visible = false;
                                   r.touch(wide[2]->id);
                               }},
                    BucketEdit{"BakedRecordRestyled",
                               [](Scene2DRenderer &r, std::vector<Renderable2D *> &wide) {
                                   wide[0]->fillColor = Qt::blue;
                                   r.touch(wide[0]->id);
                               }},
                    BucketEdit{"RecordAdded",
                               [](Scene2DRenderer &r, std::vector<Renderable2D *> &wide) {
                                   const UniqueId id;
                                   Renderable2D *n = r.renderable(id, true);
                                   QPainterPath p;
                                   p.addRect(QRectF(-500, 7000, 20000, 40));
                                   n->setWorldPath(p);
                                   n->fillKind = Renderable2D::FillSolid;
                                   n->fillColor = Qt::green;
                                   r.touch(id);
                                   wide.push_back(n);
                               }}),
    [](const testing::TestParamInfo<BucketEdit> &info) { return std::string(info.param.name); });

// A turn takes about one share of records: the tiles out of view wait for a
// bucket baked in shares, which waits for the view's fresh tiles.
TEST_F(TileRebuild, ABucketInSharesTakesTurnsWithTheTilesInAndOutOfView)
{
    s.spreadWholeRedraws = true;
    s.deferredShareRecords = 3;
    s.inViewShareRecords = 3;
    for (int k = 0; k < 7; ++k)
        add({-2000.0 * k, 100.0 + 300 * k, 9000, 100});
    std::vector<Renderable2D *> inView, offView;
    // Three records in each of four tiles in and beside the view.
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k)
            inView.push_back(add({(t % 2) * 4096.0 + 100 + 300 * k, (t / 2) * 4096.0 + 100, 50, 50}));
    for (int t = 2; t < 6; ++t)
        for (int k = 0; k < 2; ++k)
            offView.push_back(add({-t * 4096.0 + 100 + k * 200, 100, 50, 50}));
    frame();
    ASSERT_EQ(s.frameStats.fullRebuild, 1);
    ASSERT_TRUE(s.oversizedDirty);
    const auto baked = [this](const std::vector<Renderable2D *> &rs) {
        return std::count_if(rs.begin(), rs.end(),
                             [this](const Renderable2D *r) { return s.tiles.contains(r->tileKey); });
    };
    bool bucketBegun = false;
    int frames = 0;
    while (s.deferredTilesPending && frames < 20) {
        const bool viewWhole = baked(inView) == qsizetype(inView.size());
        const bool bucketWhole = !s.oversizedDirty;
        frame();
        ++frames;
        SCOPED_TRACE(frames);
        EXPECT_LE(s.frameStats.rebuiltObjects, 3);
        if (s.frameStats.oversizedRebaked > 0) {
            EXPECT_TRUE(viewWhole) << "the bucket went before the view's fresh tiles";
            bucketBegun = true;
        }
        if (!bucketWhole)
            EXPECT_EQ(baked(offView), 0) << "a tile out of view went before the bucket";
    }
    EXPECT_TRUE(bucketBegun);
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_FALSE(s.oversizedDirty);
    EXPECT_TRUE(s.oversizedTile.hasContent());
    EXPECT_EQ(baked(inView), qsizetype(inView.size()));
    EXPECT_EQ(baked(offView), qsizetype(offView.size()));
}

// The bucket of records wider than a tile is baked in pieces side by side
// and joined: the join must give what one bake after the other gives, runs
// of every record and all.
TEST_F(TileRebuild, ABucketBakedInPiecesMatchesOneBakedInOneGo)
{
    std::vector<Renderable2D *> records;
    for (int k = 0; k < 23; ++k) {
        Renderable2D *r = add({-3000.0 * k, 100.0 * k, 9000.0 + k, 50.0 + k});
        switch (k % 5) {
        case 1:
            r->hasStroke = false; // fill only
            break;
        case 2:
            r->fillKind = Renderable2D::FillNone; // stroke only
            break;
        case 3:
            r->fillColor = QColor(255, 0, 0, 100); // a translucent fill
            break;
        case 4:
            drawNothing(*r);
            break;
        default:
            break;
        }
        s.touch(r->id);
        records.push_back(r);
    }
    frame();
    for (Renderable2D *r : records)
        ASSERT_EQ(r->tileKey, TileKeys::kOversized);

    struct Runs
    {
        qint32 fillStart, fillCount, strokeStart, strokeCount;
        bool inTileStream;
        bool operator==(const Runs &) const = default;
    };
    const auto runsOf = [&records] {
        std::vector<Runs> runs;
        for (const Renderable2D *r : records)
            runs.push_back({r->fillStart, r->fillCount, r->strokeStart, r->strokeCount, r->inTileStream});
        return runs;
    };
    VRO::TileBuild whole;
    Scene2DRenderer::bakeRecordsInPieces(records, whole, 1.0, 1);
    const std::vector<Runs> wholeRuns = runsOf();
    ASSERT_GT(whole.fillVerts.size(), 0);
    ASSERT_GT(whole.strokeVerts.size(), 0);
    for (const int pieces : {2, 3, 7, 23, 40}) {
        SCOPED_TRACE(pieces);
        VRO::TileBuild joined;
        Scene2DRenderer::bakeRecordsInPieces(records, joined, 1.0, pieces);
        EXPECT_TRUE(runsOf() == wholeRuns);
        EXPECT_EQ(joined.fillIdx, whole.fillIdx);
        EXPECT_EQ(joined.strokeIdx, whole.strokeIdx);
        ASSERT_EQ(joined.fillVerts.size(), whole.fillVerts.size());
        ASSERT_EQ(joined.strokeVerts.size(), whole.strokeVerts.size());
        EXPECT_EQ(std::memcmp(joined.fillVerts.constData(), whole.fillVerts.constData(),
                              size_t(whole.fillVerts.size()) * sizeof(VRO::TileFillVertex)),
                  0);
        EXPECT_EQ(std::memcmp(joined.strokeVerts.constData(), whole.strokeVerts.constData(),
                              size_t(whole.strokeVerts.size()) * sizeof(VRO::TileStrokeVertex)),
                  0);
        EXPECT_EQ(joined.transRecords, whole.transRecords);
        EXPECT_EQ(joined.texturedRecords, whole.texturedRecords);
        EXPECT_EQ(joined.styledRecords, whole.styledRecords);
        EXPECT_EQ(joined.streamRecords, whole.streamRecords);
        EXPECT_EQ(joined.bounds, whole.bounds);
    }
}

// A record moved into another tile keeps the slots of its last bake, which
// lie in the buffers of the tile it left; a lift before the rebake must not
// blank those ranges in the buffers of the tile it joined (past their end, or
// over a neighbour's vertices).
TEST_F(TileRebuild, ALiftRightAfterAMoveBlanksNothingInTheTileItJoined)
{
    const struct
    {
        const char *what;
        QRectF to;
    } cases[] = {
        {"into a neighbour tile", {4096 + 100, 100, 50, 50}},
        {"into the oversized bucket", {-9000, 100, 9000, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        s.clear();
        Renderable2D *big = add({100, 100, 2000, 1500});
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(100, 100, 2000, 1500)); // many vertices
        big->setWorldPath(ellipse);
        s.touch(big->id);
        add({4096 + 500, 500, 50, 50});   // the small neighbour tile
        add({-20000, 500, 9000, 50});     // an oversized bucket of four vertices
        frame();
        frame();
        ASSERT_GT(big->fillCount, 8);
        const qint64 home = big->tileKey;

        QPainterPath moved;
        moved.addEllipse(c.to);
        big->setWorldPath(moved);
        s.touch(big->id);
        ASSERT_NE(big->tileKey, home);
        ASSERT_TRUE(s.liftSelection({big->id}));
        s.frameStats = {};
        QRhiResourceUpdateBatch *batch = m_rhi->rhi()->nextResourceUpdateBatch();
        s.performLift(batch, 1.0);
        // Both tiles are rebaked this frame without the lifted record: the
        // lift uploads its own tile and writes no stale range anywhere.
        qint64 liftBytes = 0;
        for (QRhiBuffer *b : {s.liftTile.fillVertexBuffer, s.liftTile.fillIndexBuffer, s.liftTile.strokeVertexBuffer,
                              s.liftTile.strokeIndexBuffer})
            liftBytes += b ? b->size() : 0;
        EXPECT_GT(liftBytes, 0);
        EXPECT_EQ(s.frameStats.uploadBytes, liftBytes);
        batch->release();
        frame();
        EXPECT_TRUE(big->lifted);
        EXPECT_FALSE(s.dirtyTiles.contains(home));
        s.dropSelection();
        frame();
        // Dropped, it is baked into the tile it joined, its range there whole.
        EXPECT_FALSE(big->lifted);
        const auto joined = big->tileKey == TileKeys::kOversized ? s.oversizedTile : s.tiles.value(big->tileKey);
        EXPECT_GT(joined.fillIndexCount, 0);
        EXPECT_TRUE(big->fillInTile);
        EXPECT_GE(big->fillStart, 0);
        EXPECT_EQ(big->fillCount, qint32(big->drawnFill().vertices.size() / 2));
    }
}

// A tile lists for one-by-one drawing only its texture records, whether the
// record came by a move or by a bake; other records that bake nothing
// (projected, nothing to draw) are left to their own paths.
TEST_F(TileRebuild, MovedRecordsJoinTheTexturedListOnlyWithATextureFill)
{
    const struct
    {
        const char *what;
        std::function<void(Renderable2D &)> make;
        bool listed;
    } kinds[] = {
        {"texture fill", [](Renderable2D &r) { r.fillKind = Renderable2D::FillTexture; r.hasStroke = false; }, true},
        {"nothing to draw", drawNothing, false},
        {"projected line art", giveProjectedLineArt, false},
    };
    const struct
    {
        const char *what;
        QTransform move;
    } moves[] = {
        {"into another tile", QTransform::fromTranslate(4096, 0)},
        {"into the oversized bucket", QTransform::fromScale(100, 1)},
    };
    for (const auto &k : kinds) {
        for (const auto &m : moves) {
            SCOPED_TRACE(k.what);
            SCOPED_TRACE(m.what);
            Renderable2D *keep = add({200, 200, 50, 50}); // the home tile stays
            Renderable2D *r = add({100, 100, 50, 50});
            k.make(*r);
            s.touch(r->id);
            frame();
            s.transformRenderables({r->id}, m.move);
            frame();
            const QList<Renderable2D *> list = r->tileKey == TileKeys::kOversized
                                                    ? s.oversizedTile.texturedRecords
                                                    : s.tiles.value(r->tileKey).texturedRecords;
            EXPECT_EQ(list.contains(r), k.listed);
            s.remove(r->id);
            s.remove(keep->id);
            frame();
        }
    }
}
