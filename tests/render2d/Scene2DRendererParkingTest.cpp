// Trading records between renderers, as a parked tab and the shown one do.
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <functional>
#include <set>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;

namespace {

QList<UniqueId> addRects(Scene2DRenderer &s, int count, double x)
{
    QList<UniqueId> ids;
    for (int i = 0; i < count; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF(x, i * 20.0, 10.0, 10.0));
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = Qt::blue;
        s.touch(id);
        ids.append(id);
    }
    return ids;
}

QSet<UniqueId> idSet(const QList<UniqueId> &ids)
{
    return QSet<UniqueId>(ids.cbegin(), ids.cend());
}

// Each record's rank entry lies in its own renderer's tree.
void expectOwnRanks(const Scene2DRenderer &s)
{
    EXPECT_EQ(s.rankTree.size(), size_t(s.records.size()));
    for (const Renderable2D *r : s.records)
        EXPECT_EQ(s.rankTree.count(const_cast<Renderable2D *>(r)), 1u);
}

} // namespace

TEST(Scene2DRendererParking, RecordsIndexesAndRanksChangeHandsTogether)
{
    Scene2DRenderer shown;
    Scene2DRenderer parked;
    const QList<UniqueId> a = addRects(shown, 40, 0.0);
    const QList<UniqueId> b = addRects(parked, 7, 5000.0);
    shown.rebuildTiles(nullptr, 1.0, QRectF());
    const Renderable2D *kept = shown.renderable(a.first(), false);
    // As after both depth tables went to the device.
    shown.depthTableDirty = false;
    parked.depthTableDirty = false;

    shown.swapContent(parked);

    EXPECT_EQ(idSet(shown.records.keys()), idSet(b));
    EXPECT_EQ(idSet(parked.records.keys()), idSet(a));
    EXPECT_EQ(parked.renderable(a.first(), false), kept);
    EXPECT_EQ(idSet(shown.spatialIndex.query(QRectF(4990.0, -10.0, 100.0, 1000.0))), idSet(b));
    EXPECT_TRUE(shown.spatialIndex.query(QRectF(-10.0, -10.0, 100.0, 1000.0)).isEmpty());
    EXPECT_EQ(idSet(parked.spatialIndex.query(QRectF(-10.0, -10.0, 100.0, 1000.0))), idSet(a));
    expectOwnRanks(shown);
    expectOwnRanks(parked);
    // Whatever read the records before reads them all again.
    for (const Scene2DRenderer *s : {&shown, &parked}) {
        EXPECT_TRUE(s->tilesNeedFullRebuild);
        EXPECT_TRUE(s->quickNeedsFullRebuild);
        EXPECT_TRUE(s->bake3dNeedsFullRebuild);
        EXPECT_TRUE(s->depthTableDirty);
        EXPECT_TRUE(s->dirtyTiles.isEmpty());
        EXPECT_TRUE(s->visibleRecords.isEmpty());
    }

    // Each goes on with its own records: removing, adding and tiling touch
    // only its own, and new records rank after the old ones.
    parked.remove(a.last());
    shown.remove(b.first());
    expectOwnRanks(shown);
    expectOwnRanks(parked);
    EXPECT_EQ(parked.records.size(), a.size() - 1);
    EXPECT_EQ(shown.records.size(), b.size() - 1);
    const quint64 lastSequence = parked.renderable(a.first(), false)->sequence;
    const QList<UniqueId> more = addRects(parked, 2, 9000.0);
    EXPECT_GT(parked.renderable(more.first(), false)->sequence, lastSequence);
    parked.rebuildTiles(nullptr, 1.0, QRectF());
    shown.rebuildTiles(nullptr, 1.0, QRectF());
    int members = 0;
    for (const auto &list : std::as_const(parked.tileMembers))
        for (const Renderable2D *r : list) {
            EXPECT_TRUE(parked.records.contains(r->id));
            ++members;
        }
    EXPECT_EQ(members, parked.records.size());

    // Trading back restores the first state.
    shown.swapContent(parked);
    EXPECT_EQ(shown.records.size(), a.size() + 1);
    expectOwnRanks(shown);
    expectOwnRanks(parked);
}

namespace {

// Every record's depth is the one its place in the rank tree gives, in the
// record and in the depth table the device reads.
void expectDepthsFollowRanks(const Scene2DRenderer &s)
{
    const qint32 count = qint32(s.rankTree.size());
    qint32 n = 0;
    std::set<qint32> seenSlots;
    for (const Renderable2D *r : s.rankTree) {
        const float wanted = 1.0f - (float(n) + 0.5f) / float(count);
        EXPECT_FLOAT_EQ(r->depth, wanted) << "rank " << n;
        // A slot of no record (-1) reads as past the table too.
        ASSERT_LT(size_t(2 * r->depthSlot), s.depthTable.size()) << "rank " << n;
        EXPECT_TRUE(seenSlots.insert(r->depthSlot).second) << "rank " << n << " shares slot " << r->depthSlot;
        EXPECT_FLOAT_EQ(s.depthTable[size_t(2 * r->depthSlot)], wanted) << "rank " << n;
        ++n;
    }
    // Each tile lists its records in rank order, which is the order drawn.
    for (const auto &members : s.tileMembers)
        for (size_t i = 1; i < members.size(); ++i)
            EXPECT_GT(members[i - 1]->depth, members[i]->depth) << "tile place " << i;
}

} // namespace

TEST(Scene2DRendererParking, DepthsFollowTheRanksAfterATradeWhateverChangedMeanwhile)
{
    struct Case
    {
        const char *name;
        std::function<void(Scene2DRenderer &, const QList<UniqueId> &)> change;
    };
    const Case cases[] = {
        {"nothing", [](Scene2DRenderer &, const QList<UniqueId> &) {}},
        {"records added", [](Scene2DRenderer &s, const QList<UniqueId> &) { addRects(s, 3, 7000.0); }},
        {"a record removed", [](Scene2DRenderer &s, const QList<UniqueId> &ids) { s.remove(ids[3]); }},
        {"a record raised",
         [](Scene2DRenderer &s, const QList<UniqueId> &ids) {
             s.renderable(ids[2], false)->z = 5.0;
             s.touch(ids[2]);
         }},
        {"a record's removal and another's joining",
         [](Scene2DRenderer &s, const QList<UniqueId> &ids) {
             s.remove(ids[1]);
             addRects(s, 1, 8000.0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene2DRenderer shown;
        Scene2DRenderer parked;
        const QList<UniqueId> a = addRects(shown, 12, 0.0);
        const QList<UniqueId> b = addRects(parked, 5, 5000.0);
        shown.rebuildTiles(nullptr, 1.0, QRectF());
        parked.rebuildTiles(nullptr, 1.0, QRectF());
        // The first tab goes into parking; what the other shows meanwhile
        // changes, then they trade back.
        shown.swapContent(parked);
        c.change(shown, b);
        shown.rebuildTiles(nullptr, 1.0, QRectF());
        expectDepthsFollowRanks(shown);
        // The first tab's ranks stood all along.
        shown.swapContent(parked);
        shown.rebuildTiles(nullptr, 1.0, QRectF());
        parked.rebuildTiles(nullptr, 1.0, QRectF());
        expectDepthsFollowRanks(shown);
        expectDepthsFollowRanks(parked);
        EXPECT_EQ(shown.records.size(), a.size());
    }
}
