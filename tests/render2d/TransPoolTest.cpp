/*
 * Bakes single records into a TileBuild and follows translucent fills from there into a vertex
 * pool that the renderer shares between records. bakeObjectIntoBuild is static and works on one
 * record and one build; commitTransBuild then gives the listed records their place in the pool,
 * and rebuildTransStream sorts the records of the given tiles into one draw order. Each step reads
 * what the one before it left, so they run in that order. The last test covers the integer keys
 * that name tiles.
 */
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::TileBuild;
using VRO::UniqueId;

namespace {

// The alpha goes into the fill colour alone: the black stroke stays opaque, and 1.0 gives a record
// that is opaque throughout.
Renderable2D *translucent(Scene2DRenderer &s, const QRectF &rect, double alpha)
{
    const UniqueId id;
    Renderable2D *r = s.renderable(id, true);
    QPainterPath p;
    p.addRect(rect);
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillSolid;
    QColor c(Qt::red);
    c.setAlphaF(alpha);
    r->fillColor = c;
    r->hasStroke = true;
    r->strokeColor = Qt::black;
    // Comes after the shape is set, since the bake copies the finished mesh. Tests that later
    // change only colours, opacity or stroke width bake again without another call.
    Scene2DRenderer::tessellateMesh(*r);
    return r;
}

} // namespace

TEST(TransPool, BakeSplitsOpaqueAndTranslucentParts)
{
    Scene2DRenderer s;
    Renderable2D *r = translucent(s, {0, 0, 10, 10}, 0.5);
    TileBuild b;
    Scene2DRenderer::bakeObjectIntoBuild(*r, b, 1.0);
    EXPECT_FALSE(r->fillInTile);
    EXPECT_TRUE(r->strokeInTile);
    EXPECT_TRUE(b.fillIdx.isEmpty());
    EXPECT_FALSE(b.strokeIdx.isEmpty());
    EXPECT_EQ(b.transRecords, QList<Renderable2D *>{r});

    // 0.999 still counts as opaque, 0.998 does not.
    struct Case
    {
        double opacity;
        bool inTile;
    };
    for (const Case c : {Case{0.999, true}, Case{0.998, false}}) {
        Renderable2D *o = translucent(s, {0, 0, 10, 10}, 1.0);
        o->opacity = c.opacity;
        TileBuild ob;
        Scene2DRenderer::bakeObjectIntoBuild(*o, ob, 1.0);
        EXPECT_EQ(o->fillInTile, c.inTile) << c.opacity;
    }

    // The second record's indices are offset by the first's vertex count.
    Renderable2D *o1 = translucent(s, {0, 0, 10, 10}, 1.0);
    Renderable2D *o2 = translucent(s, {20, 0, 10, 10}, 1.0);
    TileBuild two;
    Scene2DRenderer::bakeObjectIntoBuild(*o1, two, 1.0);
    // Taken between the two bakes, because the second appends to the same arrays and the size
    // would then count both records.
    const quint32 n1 = quint32(two.fillVerts.size());
    Scene2DRenderer::bakeObjectIntoBuild(*o2, two, 1.0);
    EXPECT_EQ(two.fillIdx[o1->fineFill().indices.size()], n1 + o2->fineFill().indices[0]);
    // The union of x 0 to 10 and x 20 to 30 takes in the gap as well.
    EXPECT_EQ(two.bounds, QRectF(0, 0, 30, 10));

    // Stroke half widths are kept in device pixels, in the slot's style row
    // beside its colours; the tile vertices name the slot.
    o1->strokeWidthPx = 2.0;
    o1->strokeColor = QColor(10, 20, 30);
    TileBuild hidpi;
    Scene2DRenderer::bakeObjectIntoBuild(*o1, hidpi, 1.5);
    ASSERT_FALSE(hidpi.strokeVerts.isEmpty());
    // Slot 0 becomes -1 and slot 4 becomes -5: the added one keeps slot 0 negative like the rest.
    EXPECT_FLOAT_EQ(hidpi.strokeVerts[0].depth, -float(o1->depthSlot + 1));
    ASSERT_EQ(hidpi.styledRecords, QList<const Renderable2D *>{o1});
    ASSERT_EQ(s.styleDirtyBegin, -1) << "nothing is due for upload before a row is written";
    s.writeStyleRows(hidpi, 1.5);
    // The fill colour comes first, red at 0 and alpha at 3, then the stroke's red at 4 and blue at
    // 6, then the half width at 8.
    const float *row = s.styleTable.data() + size_t(o1->depthSlot) * VRO::StyleTable::kFloatsPerSlot;
    EXPECT_FLOAT_EQ(row[0], float(QColor(Qt::red).redF()));
    EXPECT_FLOAT_EQ(row[3], 1.0f);
    EXPECT_FLOAT_EQ(row[4], float(10 / 255.0));
    EXPECT_FLOAT_EQ(row[6], float(30 / 255.0));
    // Half of 2.0 is 1.0, times the pixel ratio 1.5.
    EXPECT_FLOAT_EQ(row[8], 1.5f);
    // Exactly the written slot is due for upload.
    EXPECT_EQ(s.styleDirtyBegin, o1->depthSlot);
    // The end is exclusive, so a single row spans slot to slot + 1.
    EXPECT_EQ(s.styleDirtyEnd, o1->depthSlot + 1);
}

TEST(TransPool, SlotsAreReusedAbandonedAndCompacted)
{
    Scene2DRenderer s;
    Renderable2D *r = translucent(s, {0, 0, 10, 10}, 0.5);
    TileBuild b;
    Scene2DRenderer::bakeObjectIntoBuild(*r, b, 1.0);
    s.commitTransBuild(b, 1.0);
    ASSERT_GE(r->transFillStart, 0);
    EXPECT_EQ(r->fillStart, r->transFillStart);
    const qint32 start = r->transFillStart;

    // Same vertex count: rewritten in place, nothing dead.
    r->fillColor.setAlphaF(0.4);
    TileBuild again;
    Scene2DRenderer::bakeObjectIntoBuild(*r, again, 1.0);
    s.commitTransBuild(again, 1.0);
    EXPECT_EQ(r->transFillStart, start);
    EXPECT_EQ(s.transDeadFillVertices, 0);

    // Becoming opaque abandons the slot and leaves the trans list.
    r->fillColor.setAlphaF(1.0);
    TileBuild opaque;
    Scene2DRenderer::bakeObjectIntoBuild(*r, opaque, 1.0);
    s.commitTransBuild(opaque, 1.0);
    EXPECT_EQ(r->transFillStart, -1);
    // The mesh is unchanged, so fillCount, which now describes the vertices in the tile, still
    // equals the length of the slot given up.
    EXPECT_EQ(s.transDeadFillVertices, r->fillCount);
    EXPECT_TRUE(opaque.transRecords.isEmpty());

    // Patches refuse other lengths.
    Renderable2D *t = translucent(s, {0, 0, 10, 10}, 0.5);
    TileBuild tb;
    Scene2DRenderer::bakeObjectIntoBuild(*t, tb, 1.0);
    s.commitTransBuild(tb, 1.0);
    QList<VRO::BatchedFillVertex> verts(t->transFillCount);
    EXPECT_TRUE(s.patchTransFill(*t, verts));
    verts.append(VRO::BatchedFillVertex{});
    EXPECT_FALSE(s.patchTransFill(*t, verts));

    // t is the only live record left, so the pool ends up exactly as long as its fill. Compaction
    // can move vertices, so everything from index 0 is due for upload again.
    s.compactTransPool();
    EXPECT_EQ(s.transDeadFillVertices, 0);
    EXPECT_EQ(t->transFillStart, 0);
    EXPECT_EQ(qint64(s.transFillVertices.size()), t->transFillCount);
    EXPECT_EQ(s.transFillDirtyBegin, 0);

    // Releasing does not shrink the array. The vertices only count as dead, here the whole pool,
    // until a compaction drops them.
    s.releaseTransPool(*t);
    EXPECT_EQ(t->transFillStart, -1);
    EXPECT_EQ(t->fillStart, -1);
    EXPECT_EQ(t->fillCount, 0);
    EXPECT_EQ(s.transDeadFillVertices, qint64(s.transFillVertices.size()));
}

TEST(TransPool, StreamOrdersBackToFrontAndSkipsLifted)
{
    Scene2DRenderer s;
    Renderable2D *back = translucent(s, {0, 0, 10, 10}, 0.5);
    Renderable2D *front = translucent(s, {0, 0, 10, 10}, 0.5);
    Renderable2D *tie = translucent(s, {0, 0, 10, 10}, 0.5);
    s.rerank();
    // Set after rerank, so that the copied depth is the one in force. The tie now has to come
    // ahead of front although it was created later.
    tie->depth = back->depth;
    TileBuild b;
    // Baked in neither creation nor depth order, so the order checked below can only come from the
    // stream's own sorting.
    for (Renderable2D *r : {front, back, tie})
        Scene2DRenderer::bakeObjectIntoBuild(*r, b, 1.0);
    s.commitTransBuild(b, 1.0);
    VRO::Tile tile;
    tile.transRecords = b.transRecords;
    s.rebuildTransStream(nullptr, {&tile});
    ASSERT_EQ(s.streamRecords.size(), 3u);
    EXPECT_EQ(s.streamRecords[0], back); // equal depth: older first
    EXPECT_EQ(s.streamRecords[1], tie);
    EXPECT_EQ(s.streamRecords[2], front);
    EXPECT_EQ(s.transFillIndexCount, 3 * back->transFillIndices.size());

    // Same tiles and generation: nothing rebuilt.
    const qint64 gen = s.streamGeneration;
    s.rebuildTransStream(nullptr, {&tile});
    EXPECT_EQ(s.streamGeneration, gen);

    front->lifted = true;
    // Lifting changes neither the tile list nor the generation that the stream is compared by.
    // Without this increment the old stream of three records would stay.
    ++s.transGeneration;
    s.rebuildTransStream(nullptr, {&tile});
    EXPECT_EQ(s.streamRecords.size(), 2u);
}

// Which parts of one record a bake puts into the tile, the pool lists and
// the bounds, across the cases that decide it.
TEST(TransPool, BakeDecidesPartsListsAndBoundsPerRecord)
{
    using Geometry = Renderable2D::ProjectedGeometry;
    // Each setup alters an opaque, stroked record that is already tessellated. Its meshes remain,
    // so the settings decide what is baked, not the presence of triangles.
    struct Case
    {
        const char *name;
        void (*setup)(Renderable2D &);
        bool fillInTile;
        bool strokeInTile;
        bool listedTrans;
        bool listedTextured;
        bool growsBounds;
    };
    const Case cases[] = {
        {"fill opacity leaves the stroke opaque", [](Renderable2D &r) { r.fillOpacity = 0.5; }, false, true, true,
         false, true},
        {"projection segments bake nothing",
         [](Renderable2D &r) {
             auto g = std::make_shared<Geometry>();
             g->segments.append(Geometry::Segment{});
             r.projected = g;
         },
         false, false, false, false, false},
        {"textured record without stroke",
         [](Renderable2D &r) {
             r.fillKind = Renderable2D::FillTexture;
             r.hasStroke = false;
         },
         false, false, false, true, true},
        {"textured record keeps its opaque stroke",
         [](Renderable2D &r) { r.fillKind = Renderable2D::FillTexture; }, false, true, false, true, true},
        {"nothing bakeable but a pool slot",
         [](Renderable2D &r) {
             r.fillKind = Renderable2D::FillNone;
             r.hasStroke = false;
             // A slot of three vertices at 0, a valid start, as -1 stands for none. Listing the
             // record lets commitTransBuild reach it and give the slot up.
             r.transFillStart = 0;
             r.transFillCount = 3;
         },
         false, false, true, false, false},
        {"nothing bakeable and no slot",
         [](Renderable2D &r) {
             r.fillKind = Renderable2D::FillNone;
             r.hasStroke = false;
         },
         false, false, false, false, false},
    };
    for (const Case &c : cases) {
        Scene2DRenderer s;
        Renderable2D *r = translucent(s, {0, 0, 10, 10}, 1.0);
        c.setup(*r);
        TileBuild b;
        Scene2DRenderer::bakeObjectIntoBuild(*r, b, 1.0);
        EXPECT_EQ(!b.fillIdx.isEmpty(), c.fillInTile) << c.name;
        EXPECT_EQ(!b.strokeIdx.isEmpty(), c.strokeInTile) << c.name;
        EXPECT_EQ(b.transRecords.contains(r), c.listedTrans) << c.name;
        EXPECT_EQ(b.texturedRecords.contains(r), c.listedTextured) << c.name;
        EXPECT_EQ(b.bounds, c.growsBounds ? r->worldBounds : QRectF()) << c.name;
        // Records listed for the pool are left out, as the commit settles their fillStart and none
        // runs here.
        if (!c.fillInTile && !c.listedTrans)
            EXPECT_EQ(r->fillStart, -1) << c.name;
    }

    // An odd last float is ignored; the indices are copied as they are.
    Scene2DRenderer s;
    Renderable2D *r = translucent(s, {0, 0, 10, 10}, 1.0);
    r->hasStroke = false;
    // Seven floats make three x, y pairs with 5 left over. The build is empty, so the offset added
    // to the indices is 0.
    r->fineFillStore.vertices = {0, 0, 10, 0, 0, 10, 5};
    r->fineFillStore.indices = {0, 1, 2, 2, 1, 7};
    TileBuild b;
    Scene2DRenderer::bakeObjectIntoBuild(*r, b, 1.0);
    EXPECT_EQ(r->fillCount, 3);
    EXPECT_EQ(b.fillVerts.size(), 3);
    EXPECT_EQ(b.fillIdx, (QList<quint32>{0, 1, 2, 2, 1, 7}));
}

TEST(TransPool, TileKeysPutTheColumnHighAndTheRowLow)
{
    using namespace VRO::TileKeys;
    // Centred at x = -1: column -1, its sign filling the high half.
    const qint64 left = forBounds(QRectF(-2, 5, 2, 2), 16000.0);
    EXPECT_EQ(quint64(left) >> 32, 0xFFFFFFFFu);
    EXPECT_EQ(quint32(quint64(left)), 0u);
    // A negative row stays in the low half only.
    EXPECT_EQ(make(3, -1), qint64((quint64(3) << 32) | 0xFFFFFFFFu));
    EXPECT_NE(make(0, -1), make(-1, -1));
    // Out of range or NaN centres take the lowest column rather than wrapping.
    EXPECT_EQ(floorToInt32(1e300), std::numeric_limits<qint32>::min());
    EXPECT_EQ(floorToInt32(std::nan("")), std::numeric_limits<qint32>::min());
    // Truncation would give 0 here and make the tile around zero twice as wide as the others.
    EXPECT_EQ(floorToInt32(-0.5), -1);
}
