#include "view3d/ShadedPartLayout.h"

#include <QtQuick3D/QQuick3DInstancing>

#include <gtest/gtest.h>

#include <cstring>

using namespace VRO;

namespace {

using Entry = QQuick3DInstancing::InstanceTableEntry;

const QRgb kRed = qRgb(200, 20, 20), kBlue = qRgb(20, 20, 200);

// A placement of a part 10 units across shifted to `at`.
ShadedPlacement placed(const UniqueId &cluster, const QVector3D &at, QRgb fill = kRed)
{
    ShadedPlacement p;
    p.cluster = cluster;
    p.shift = at;
    p.fill = fill;
    p.bounds.grow(at.x(), at.y(), at.z());
    p.bounds.grow(at.x() + 10, at.y() + 10, at.z() + 10);
    return p;
}

std::vector<Entry> rowsOf(const ShadedLayout &layout)
{
    std::vector<Entry> rows(size_t(layout.count));
    EXPECT_EQ(size_t(layout.table.size()), rows.size() * sizeof(Entry));
    std::memcpy(rows.data(), layout.table.constData(),
                std::min(size_t(layout.table.size()), rows.size() * sizeof(Entry)));
    return rows;
}

QVector3D shiftOf(const Entry &row) { return {row.row0.w(), row.row1.w(), row.row2.w()}; }

// Three cells a fixture, at one spacing.
std::vector<ShadedPlacement> fixtureAt(const UniqueId &id, const QVector3D &at, QRgb fill = kRed)
{
    std::vector<ShadedPlacement> cells;
    for (int c = 0; c < 3; ++c)
        cells.push_back(placed(id, at + QVector3D(c * 200.0f, 0, 50), fill));
    return cells;
}

void append(std::vector<ShadedPlacement> &to, const std::vector<ShadedPlacement> &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// Fixtures laying their cells out alike share one mesh of the cells,
// drawn an instance a fixture at the fixture's least corner, whatever order
// the placements come in; a fixture laid out otherwise, or coloured
// otherwise, is a layout of its own.
TEST(ShadedPartLayout, FixturesLaidOutAlikeShareOneLayoutAnInstanceEach)
{
    const UniqueId a = UniqueId(), b = UniqueId(), c = UniqueId(), d = UniqueId();
    std::vector<ShadedPlacement> all;
    append(all, fixtureAt(a, {1000, 0, 0}));
    std::vector<ShadedPlacement> second = fixtureAt(b, {5000, 300, 20});
    std::swap(second.front(), second.back());
    append(all, second);
    // Spaced otherwise, and of another colour.
    all.push_back(placed(c, {0, 9000, 0}));
    all.push_back(placed(c, {150, 9000, 0}));
    append(all, fixtureAt(d, {-4000, 0, 0}, kBlue));

    const std::vector<ShadedLayout> layouts = layShadedParts(all, 8);
    ASSERT_EQ(layouts.size(), 3u);
    const ShadedLayout &shared = layouts.front();
    EXPECT_FALSE(shared.lone());
    EXPECT_EQ(shared.count, 2) << "the most used first";
    ASSERT_EQ(shared.parts.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(shared.parts[size_t(k)].first, QVector3D(k * 200.0f, 0, 0));
        EXPECT_EQ(shared.parts[size_t(k)].second, kRed);
    }
    const std::vector<Entry> rows = rowsOf(shared);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(shiftOf(rows[0]), QVector3D(1000, 0, 50));
    EXPECT_EQ(shiftOf(rows[1]), QVector3D(5000, 300, 70));
    EXPECT_EQ(rows[0].color, QVector4D(1, 1, 1, 1)) << "the colours are the mesh's own";
    EXPECT_EQ(shared.bounds.minimum(), QVector3D(1000, 0, 50));
    EXPECT_EQ(shared.bounds.maximum(), QVector3D(5410, 310, 80));
    for (size_t i = 1; i < layouts.size(); ++i) {
        EXPECT_EQ(layouts[i].count, 1);
        EXPECT_FALSE(layouts[i].lone());
    }
    EXPECT_TRUE(layouts[1].parts.size() == 2u || layouts[2].parts.size() == 2u);
}

// Offsets closer than the rounding lay out alike; past it they do not.
TEST(ShadedPartLayout, OffsetsAreMatchedToTheirRounding)
{
    struct Case
    {
        const char *name;
        float nudge;
        size_t layouts;
    };
    const Case cases[] = {{"equal", 0.0f, 1}, {"within a step", 0.004f, 1}, {"a unit apart", 1.0f, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UniqueId a = UniqueId(), b = UniqueId();
        std::vector<ShadedPlacement> all = fixtureAt(a, {0, 0, 0});
        std::vector<ShadedPlacement> other = fixtureAt(b, {3000, 0, 0});
        other[1].shift += QVector3D(c.nudge, 0, 0);
        append(all, other);
        EXPECT_EQ(layShadedParts(all, 8).size(), c.layouts);
    }
}

// Past the most layouts kept, the fixtures laid out in rarer ways are drawn
// a placement an instance, each row shifted and coloured as its placement;
// none is lost, and with none kept every placement is lone.
TEST(ShadedPartLayout, RareLayoutsPastTheMostKeptDrawAPlacementAnInstance)
{
    std::vector<ShadedPlacement> all;
    for (int i = 0; i < 3; ++i)
        append(all, fixtureAt(UniqueId(), {i * 3000.0f, 0, 0}));
    const UniqueId odd = UniqueId();
    all.push_back(placed(odd, {0, 7000, 0}, kBlue));
    all.push_back(placed(odd, {40, 7000, 0}, kBlue));

    const std::vector<ShadedLayout> kept = layShadedParts(all, 1);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].count, 3);
    ASSERT_TRUE(kept[1].lone());
    const std::vector<Entry> rows = rowsOf(kept[1]);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(shiftOf(rows[0]), QVector3D(0, 7000, 0));
    EXPECT_EQ(shiftOf(rows[1]), QVector3D(40, 7000, 0));
    EXPECT_NEAR(rows[1].color.z(), 200.0f / 255.0f, 1e-6f);

    const std::vector<ShadedLayout> none = layShadedParts(all, 0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].lone());
    EXPECT_EQ(size_t(none[0].count), all.size());
    EXPECT_TRUE(layShadedParts({}, 4).empty());
}

// A layout's mesh is the part once a copy, shifted by the copy's offset and
// tinted by its colour; a lone layout draws the part as it is.
TEST(ShadedPartLayout, ALayoutsMeshHoldsItsCopiesShiftedAndTinted)
{
    v3d_detail::Accum part;
    part.addV(0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0.5f, 1);
    part.addV(1, 0, 0, 0, 1, 0, 1, 1, 1, 1);
    part.addV(0, 0, 1, 0, 1, 0, 1, 1, 1, 1);
    part.idx = {0, 1, 2};
    ShadedLayout layout;
    layout.parts = {{QVector3D(0, 0, 0), qRgb(255, 0, 0)}, {QVector3D(10, 0, 0), qRgb(0, 255, 0)}};
    const v3d_detail::Accum mesh = laidPartFills(part, layout);
    ASSERT_EQ(mesh.vertexCount(), 6u);
    EXPECT_EQ(mesh.idx, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    const float *second = &mesh.v[3 * v3d_detail::Accum::kFloats];
    EXPECT_EQ(second[0], 10.0f);
    EXPECT_EQ(second[4], 1.0f) << "normals are kept";
    EXPECT_EQ(second[6], 0.0f);
    EXPECT_NEAR(second[7], 0.5f, 1e-6f) << "the shade times the copy's colour";
    EXPECT_EQ(mesh.v[6], 0.5f);
    EXPECT_EQ(mesh.v[7], 0.0f);

    const v3d_detail::Accum lone = laidPartFills(part, ShadedLayout());
    EXPECT_EQ(lone.v, part.v);
    EXPECT_EQ(lone.idx, part.idx);
}
