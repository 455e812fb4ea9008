/*
 * Checks how the renderer turns projected geometry into batched fill vertices and edge instances,
 * and how it gives records their depths. Some tests bake a lone record with hand-made depth
 * parameters and read the output lists. Others register records, write their fields directly, call
 * touch, then rebuild the batch and read the renderer's counters and cache. The rebuild and the
 * depth upload get null for their first argument, so the checks rest on lists, flags and counts
 * and not on drawn pixels.
 */
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using Payload = VRO::Renderable2D::ProjectedGeometry;

namespace {

// A flat square at height h, as two triangles over four shared vertices, with a single edge along
// its y = 0 side. Two boxes with equal arguments differ in nothing but what the caller then
// changes, which the patch test relies on.
std::shared_ptr<Payload> box(float h, float x = 0, float size = 100)
{
    auto p = std::make_shared<Payload>();
    p->faceVertices = {{x, 0, h}, {x + size, 0, h}, {x + size, size, h}, {x, size, h}};
    p->faceIndices = {0, 1, 2, 0, 2, 3};
    p->fillColor = QColor(100, 150, 200);
    Payload::Segment s;
    s.x0 = x;
    s.x1 = x + size;
    s.z0 = s.z1 = h;
    s.width = 1.1f;
    s.color = Qt::black;
    p->segments = {s};
    return p;
}

Renderable2D *addProjected(Scene2DRenderer &s, std::shared_ptr<Payload> p, double z = 0)
{
    const UniqueId id;
    Renderable2D *r = s.renderable(id, true);
    r->projected = std::move(p);
    r->z = z;
    QPainterPath path;
    path.addRect(0, 0, 100, 100);
    r->setWorldPath(path);
    // Writing to a record's fields tells the renderer nothing by itself, so touch follows the
    // writes here and after each later change in the tests.
    s.touch(id);
    return r;
}

Scene2DRenderer::ProjRecordDepth defaultDepth(int groups, int group, int tie, double zmin, double zmax)
{
    Scene2DRenderer::ProjRecordDepth d;
    d.tieCycle = 8;
    d.tieStep = 0.001f;
    d.strokeBias = 0.0003f;
    // Eight tie steps plus the stroke bias, 0.0083 in all. The highest tie offset is seven steps,
    // so an edge at the top height still ends at 0.0083 - 0.007 - 0.0003 = 0.001, above zero.
    d.bandFloor = 0.001f * 8 + 0.0003f;
    d.groupCount = groups;
    d.groupIndex = group;
    d.tieIndex = tie;
    d.groupZMin = zmin;
    d.groupZMax = zmax;
    d.zShade = 0.2f;
    return d;
}

float faceDepthAt(const Scene2DRenderer &s, float h, const Scene2DRenderer::ProjRecordDepth &d)
{
    Renderable2D r(UniqueId{});
    auto p = std::make_shared<Payload>();
    p->faceVertices = {{0, 0, h}, {1, 0, h}, {0, 1, h}};
    p->faceIndices = {0, 1, 2};
    r.projected = p;
    QList<VRO::BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<VRO::ProjectedEdgeInstance> ev;
    s.bakeProjectedRecord(r, d, fv, fi, ev);
    // The triangle is level, so its first vertex speaks for all three. The -1 lies outside the
    // depths expected here, so a face that was not baked fails the comparison instead of reading
    // an empty list.
    return fv.isEmpty() ? -1.0f : fv[0].depth;
}

} // namespace

TEST(ProjectionBatch, WorkedDepthValues)
{
    Scene2DRenderer s;
    struct Case
    {
        float h;
        int groups, group, tie;
        float expected;
    };
    // Height 600 of 0 to 1200 gives 0.5 * 0.9917 + 0.0083 = 0.50415, and tie 1 takes off 0.001,
    // leaving 0.50315. With two groups that value is halved: group 1 gets 0.251575 and group 0 the
    // same plus 0.5. Tie 9 wraps round the cycle of 8 and equals tie 1.
    const Case cases[] = {
        {1200, 1, 0, 2, 0.0063f}, {0, 1, 0, 0, 1.0f},      {600, 1, 0, 1, 0.50315f},
        {600, 2, 1, 1, 0.251575f}, {600, 2, 0, 1, 0.751575f}, {600, 1, 0, 9, 0.50315f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(faceDepthAt(s, c.h, defaultDepth(c.groups, c.group, c.tie, 0, 1200)), c.expected, 1e-6)
            << c.h << " tie " << c.tie;

    // A line end at height 0 sits the stroke bias above the face.
    Renderable2D r(UniqueId{});
    auto p = std::make_shared<Payload>();
    Payload::Segment seg;
    seg.width = 2;
    p->segments = {seg};
    r.projected = p;
    QList<VRO::BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<VRO::ProjectedEdgeInstance> ev;
    auto d = defaultDepth(1, 0, 0, 0, 1200);
    // The ratio scales the stroke: width 2 at 1.5 is 3 pixels, so half the width is 1.5.
    d.dpr = 1.5;
    s.bakeProjectedRecord(r, d, fv, fi, ev);
    ASSERT_EQ(ev.size(), 1);
    EXPECT_NEAR(ev[0].depthA, 0.9997f, 1e-6);
    EXPECT_NEAR(ev[0].depthB, 0.9997f, 1e-6);
    EXPECT_FLOAT_EQ(ev[0].halfWidthPx, 1.5f);

    // One group at one height: n = 0.5.
    EXPECT_NEAR(faceDepthAt(s, 5, defaultDepth(1, 0, 0, 5, 5)), 0.5 * (1 - 0.0083) + 0.0083, 1e-6);
}

TEST(ProjectionBatch, OutOfRangeFaceIndexDropsFacesOnly)
{
    Scene2DRenderer s;
    Renderable2D r(UniqueId{});
    auto p = box(0);
    // The box has vertices 0 to 3, so 7 is out of range. One bad index drops the two good
    // triangles as well, while the edge, which uses no face index, is still baked.
    p->faceIndices.append({0, 1, 7});
    r.projected = p;
    QList<VRO::BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<VRO::ProjectedEdgeInstance> ev;
    s.bakeProjectedRecord(r, defaultDepth(1, 0, 0, 0, 0), fv, fi, ev);
    EXPECT_TRUE(fv.isEmpty());
    EXPECT_EQ(ev.size(), 1);
}

TEST(ProjectionBatch, FullRebuildRangeAndPatches)
{
    Scene2DRenderer s;
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.projRecordCount, 0);
    EXPECT_FALSE(s.projBatchBuilt);

    Renderable2D *a = addProjected(s, box(0));
    s.rerank();
    // Set after rerank, which writes every ranked record's depth and would replace it. The batch's
    // depth range then reaches 1/1024 to either side of 0.5.
    a->depth = 0.5f;
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.projRecordCount, 1);
    EXPECT_TRUE(a->inProjectionBatch);
    EXPECT_FLOAT_EQ(s.projDepthLo, 0.4990234375f);
    EXPECT_FLOAT_EQ(s.projDepthHi, 0.5009765625f);
    EXPECT_FALSE(s.projDirtyAll);

    // Colour change: patched in place.
    auto recoloured = box(0);
    // Only the colour differs, so vertex count, edge count and heights still fit the place the
    // record already has.
    recoloured->fillColor = Qt::red;
    a->projected = recoloured;
    s.touch(a->id);
    ASSERT_TRUE(s.projDirtyIds.contains(a->id));
    // Cleared so that the patch count below comes from the next rebuild alone.
    s.frameStats = {};
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.frameStats.inPlacePatches, 1);
    EXPECT_TRUE(s.projDirtyIds.isEmpty());

    // A new height range cannot be patched: full rebuild.
    a->projected = box(50);
    s.touch(a->id);
    s.frameStats = {};
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.frameStats.inPlacePatches, 0);
    EXPECT_EQ(s.projCache.value(a->id).zMin, 50.0);

    // Hidden records leave the batch; a new ratio rebuilds.
    a->visible = false;
    s.touch(a->id);
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.projRecordCount, 0);
    // A hidden record still counts as holding a payload, though it is no longer in the batch.
    EXPECT_EQ(s.projPayloadCount, 1);
    EXPECT_FALSE(a->inProjectionBatch);
}

TEST(ProjectionBatch, DebugSceneInjectedOnceUntilClear)
{
    Scene2DRenderer s;
    s.injectProjectionDebugScene();
    s.injectProjectionDebugScene();
    EXPECT_EQ(s.records.size(), 7);
    s.rerank();
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.projRecordCount, 7);
    s.clear();
    EXPECT_FALSE(s.projDebugSceneInjected);
    s.injectProjectionDebugScene();
    // Seven again, not fourteen: clear drops the old records as well as the flag that blocks a
    // second injection.
    EXPECT_EQ(s.records.size(), 7);
}

TEST(ProjectionBatch, DepthTableRows)
{
    // Each record's two entries (at its slot) hold its depth and the depth
    // plus one step; depth falls with rank. A freed slot is reused. Without
    // pipelines the table stays dirty.
    for (int count : {1, 3, 40}) {
        SCOPED_TRACE(count);
        Scene2DRenderer s;
        std::vector<Renderable2D *> made;
        for (int i = 0; i < count; ++i)
            made.push_back(s.renderable(UniqueId{}, true));
        auto check = [&s](int expectedSlots) {
            s.rerank();
            // A failed ASSERT leaves only this lambda. It keeps the loop below from indexing a
            // table of the wrong size, but the test itself goes on.
            ASSERT_EQ(s.depthSlotCount, expectedSlots);
            ASSERT_EQ(s.depthTable.size(), size_t(2 * expectedSlots));
            const int n = int(s.rankTree.size());
            // Neighbouring ranks lie 1/n apart, so 0.4/n never reaches the next record. With three
            // records the depths are 0.8333, 0.5 and 0.1667, and the middle one's second entry is
            // 0.6333.
            const float step = 0.4f / float(n);
            int rank = 0;
            // Above any depth in the table, so the first record passes the falling-order check.
            float previous = 2.0f;
            std::set<qint32> seenSlots;
            for (const Renderable2D *r : s.rankTree) {
                SCOPED_TRACE(rank);
                const float d = 1.0f - (float(rank) + 0.5f) / float(n);
                // A slot of no record (-1) reads as past the table too.
                ASSERT_LT(size_t(2 * r->depthSlot + 1), s.depthTable.size());
                EXPECT_TRUE(seenSlots.insert(r->depthSlot).second) << "slot " << r->depthSlot << " shared";
                EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * r->depthSlot)], d);
                EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * r->depthSlot + 1)], d + step);
                EXPECT_FLOAT_EQ(r->depth, d);
                EXPECT_LT(d, previous);
                previous = d;
                ++rank;
            }
        };
        check(count);
        if (count > 1) {
            // Copied before the removal, since the record should not be read after it. The slot
            // count must then stay at count, as the new record takes the freed slot and the table
            // does not grow.
            const int freed = made[1]->depthSlot;
            s.remove(made[1]->id);
            Renderable2D *added = s.renderable(UniqueId{}, true);
            EXPECT_EQ(added->depthSlot, freed);
            check(count);
        }
        s.uploadDepthTable(nullptr);
        EXPECT_TRUE(s.depthTableDirty);
    }
}

TEST(ProjectionBatch, APlacedRecordBakesAsItsOwnDocumentCopy)
{
    // Ink shared in its own frame, and the copy a record held in the document.
    auto shared = std::make_shared<Payload>();
    shared->faceVertices = {{0, 0, 100}, {800, 0, 150}, {800, 300, 300}, {0, 300, 120}};
    shared->faceIndices = {0, 1, 2, 0, 2, 3};
    shared->fillColor = QColor(100, 150, 200);
    Payload::Segment s;
    s.x0 = 0;
    s.y0 = 300;
    s.z0 = 120;
    s.x1 = 800;
    s.y1 = 0;
    s.z1 = 150;
    s.width = 1.1f;
    s.color = Qt::black;
    shared->segments = {s};
    // A turn of 0.7 radians, given as cosine and sine, then a shift in x, y and height.
    const Renderable2D::ProjectedPlacement at{std::cos(0.7), std::sin(0.7), 51000.0, -33000.0, 250.0};
    // A copy of the payload itself, not of the pointer, so moving its points leaves the shared one
    // as it was.
    auto own = std::make_shared<Payload>(*shared);
    for (Payload::FaceVertex &v : own->faceVertices) {
        const QPointF w = at.map(v.x, v.y);
        v = {float(w.x()), float(w.y()), float(v.z + at.dz)};
    }
    for (Payload::Segment &g : own->segments) {
        // Both ends are mapped before any coordinate is overwritten.
        const QPointF a = at.map(g.x0, g.y0), b = at.map(g.x1, g.y1);
        g.x0 = float(a.x());
        g.y0 = float(a.y());
        g.z0 = float(g.z0 + at.dz);
        g.x1 = float(b.x());
        g.y1 = float(b.y());
        g.z1 = float(g.z1 + at.dz);
    }

    Scene2DRenderer scene;
    Renderable2D placed(UniqueId{}), copy(UniqueId{});
    placed.projected = shared;
    placed.projectedPlacement = at;
    copy.projected = own;
    // Both records get the same parameters, so the depths agree only if the placement's height
    // shift is applied. The first corner, at 100, must be baked as 350.
    const auto d = defaultDepth(1, 0, 0, 0, 1200);
    struct Baked
    {
        QList<VRO::BatchedFillVertex> fv;
        QList<quint32> fi;
        QList<VRO::ProjectedEdgeInstance> ev;
    } a, b;
    scene.bakeProjectedRecord(placed, d, a.fv, a.fi, a.ev);
    scene.bakeProjectedRecord(copy, d, b.fv, b.fi, b.ev);
    ASSERT_EQ(a.fv.size(), 4);
    ASSERT_EQ(a.fv.size(), b.fv.size());
    ASSERT_EQ(a.ev.size(), b.ev.size());
    EXPECT_EQ(a.fi, b.fi);
    for (qsizetype i = 0; i < a.fv.size(); ++i) {
        // Floats near 51000 are about 0.004 apart, so positions reached by different roundings
        // need this much room.
        EXPECT_NEAR(a.fv[i].x, b.fv[i].x, 0.01f) << i;
        EXPECT_NEAR(a.fv[i].y, b.fv[i].y, 0.01f) << i;
        EXPECT_NEAR(a.fv[i].depth, b.fv[i].depth, 1e-6f) << i;
        EXPECT_FLOAT_EQ(a.fv[i].r, b.fv[i].r) << i;
    }
    for (qsizetype i = 0; i < a.ev.size(); ++i) {
        EXPECT_NEAR(a.ev[i].segA[0], b.ev[i].segA[0], 0.01f) << i;
        EXPECT_NEAR(a.ev[i].segA[1], b.ev[i].segA[1], 0.01f) << i;
        EXPECT_NEAR(a.ev[i].segB[0], b.ev[i].segB[0], 0.01f) << i;
        EXPECT_NEAR(a.ev[i].segB[1], b.ev[i].segB[1], 0.01f) << i;
        EXPECT_NEAR(a.ev[i].depthA, b.ev[i].depthA, 1e-6f) << i;
        EXPECT_NEAR(a.ev[i].depthB, b.ev[i].depthB, 1e-6f) << i;
    }
    // Not left where the shared frame has it.
    EXPECT_GT(std::abs(a.fv[2].x - shared->faceVertices[2].x), 1000.0f);
}
