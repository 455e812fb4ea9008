#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;

namespace {

struct Made
{
    UniqueId id;
    Renderable2D *record = nullptr;
    double z = 0.0;
};

// Makes records and writes into each what only it holds.
std::vector<Made> makeRecords(Scene2DRenderer &s, size_t n, double zBase)
{
    std::vector<Made> made;
    made.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        r->z = zBase + double(i);
        r->strokeWidthPx = zBase - double(i);
        r->hitOwnerId = id;
        s.touch(id);
        made.push_back({id, r, r->z});
    }
    return made;
}

void expectIntact(const Scene2DRenderer &s, const std::vector<Made> &made)
{
    for (const Made &m : made) {
        ASSERT_EQ(s.records.value(m.id, nullptr), m.record) << "a record moved or went";
        EXPECT_EQ(m.record->id, m.id);
        EXPECT_EQ(m.record->hitOwnerId, m.id);
        EXPECT_EQ(m.record->z, m.z);
    }
}

// No two live records share a byte.
void expectApart(const Scene2DRenderer &s)
{
    std::vector<const char *> at;
    for (const Renderable2D *r : s.records)
        at.push_back(reinterpret_cast<const char *>(r));
    std::sort(at.begin(), at.end());
    for (size_t i = 1; i < at.size(); ++i)
        ASSERT_GE(size_t(at[i] - at[i - 1]), sizeof(Renderable2D));
}

} // namespace

// Each record keeps its address and contents while others around it are
// removed and made again, in a bulk load and out of one, and the spatial
// index ends holding exactly the live ones.
TEST(Scene2DRendererChurn, RecordsKeepTheirPlaceWhileOthersComeAndGo)
{
    const struct
    {
        const char *name;
        bool bulk;
    } cases[] = {{"one by one", false}, {"in a bulk load", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene2DRenderer s;
        if (c.bulk)
            s.beginBulkIndex();
        std::vector<Made> made = makeRecords(s, 6000, 0.0);
        std::vector<Made> kept;
        std::vector<Made> gone;
        for (size_t i = 0; i < made.size(); ++i)
            (i % 3 == 0 ? gone : kept).push_back(made[i]);
        for (const Made &m : gone)
            s.remove(m.id);
        s.deleteRetiredRecords();
        EXPECT_EQ(size_t(s.records.size()), kept.size());
        expectIntact(s, kept);

        const std::vector<Made> again = makeRecords(s, gone.size(), 1e6);
        if (c.bulk)
            s.endBulkIndex();
        expectIntact(s, kept);
        expectIntact(s, again);
        expectApart(s);
        // Every record sits at the origin: the index holds exactly the live ones.
        QList<UniqueId> indexed = s.spatialIndex.queryPoint(QPointF(0, 0));
        QList<UniqueId> live;
        for (const std::vector<Made> *list : {static_cast<const std::vector<Made> *>(&kept), &again})
            for (const Made &m : *list)
                live.push_back(m.id);
        std::sort(indexed.begin(), indexed.end());
        std::sort(live.begin(), live.end());
        EXPECT_EQ(indexed, live);

        s.clear();
        EXPECT_TRUE(s.records.isEmpty());
    }
}
