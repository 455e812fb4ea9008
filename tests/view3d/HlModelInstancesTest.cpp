// Hidden-line models drawn through instance tables: a group per part mesh,
// made once, a row per placement, and only the rows sent again when a
// placement moves within what its group covers.
#include "scene/data/geometry/MeshLineArt.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/HlModelInstances.h"
#include "view3d/SceneGeometry3D.h"
#include "CornerReuse.h"

#include <gtest/gtest.h>
#include <map>

#include <QSet>
#include <QSignalSpy>
#include <QUuid>
#include <QtQuick3D/QQuick3DInstancing>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace VRO;
using v3d_detail::Accum;

namespace {

using Entry = QQuick3DInstancing::InstanceTableEntry;

HlInstanceGeometry triangleAndEdge()
{
    HlInstanceGeometry g;
    g.fillsClosed.addV(0, 0, 0, 0, 1, 0, 1, 1, 1, 1);
    g.fillsClosed.addV(1, 0, 0, 0, 1, 0, 1, 1, 1, 1);
    g.fillsClosed.addV(0, 0, 1, 0, 1, 0, 1, 1, 1, 1);
    g.fillsClosed.idx = {0, 1, 2};
    const QVector3D p(0, 0, 0), q(1, 0, 0), n;
    // A width factor of 1.2 and an edge of length 1 in a part 2 across: the
    // group's key is the width times the length, times each row's scales.
    const uint32_t k = g.quads.addV(p, q, n, n, -1, 1.2f, 0, 2.0f, 1, 1, 1, 1);
    g.quads.addV(p, q, n, n, 1, 1.2f, 0, 2.0f, 1, 1, 1, 1);
    g.quads.addV(q, p, n, n, -1, 1.2f, 0, 2.0f, 1, 1, 1, 1);
    g.quads.addV(q, p, n, n, 1, 1.2f, 0, 2.0f, 1, 1, 1, 1);
    g.quads.idx = {k, k + 1, k + 2, k, k + 2, k + 3};
    return g;
}

HlInstanceRow rowAt(float x, QColor stroke = Qt::black, float width = 1.0f)
{
    HlInstanceRow row;
    row.toBaked.translate(x, 0, 0);
    row.fill = Qt::white;
    row.stroke = stroke;
    row.widthPx = width;
    row.bounds.grow(x, 0, 0);
    row.bounds.grow(x + 1, 0, 1);
    return row;
}

std::vector<Entry> entriesOf(const QVariantMap &group, const char *table)
{
    auto *t = qobject_cast<AssetInstanceTable *>(group.value(QLatin1String(table)).value<QObject *>());
    std::vector<Entry> out;
    if (!t)
        return out;
    const QByteArray &bytes = t->tableBytes();
    out.resize(size_t(bytes.size()) / sizeof(Entry));
    if (!out.empty())
        std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(Entry));
    EXPECT_EQ(int(out.size()), t->count());
    return out;
}

SceneGeometry3D *geometryOf(const QVariantMap &group, const char *name)
{
    return qobject_cast<SceneGeometry3D *>(group.value(QLatin1String(name)).value<QObject *>());
}

// The group's edge quads of one class of edge length (0: the longest).
SceneGeometry3D *edgesOf(const QVariantMap &group, int cls)
{
    const QVariantList classes = group.value(QStringLiteral("edges")).toList();
    EXPECT_EQ(classes.size(), v3d_detail::kEdgeClasses);
    return cls < classes.size() ? qobject_cast<SceneGeometry3D *>(classes.at(cls).value<QObject *>()) : nullptr;
}

} // namespace

TEST(HlModelInstances, PlacementsOfOnePartShareAGroupWhoseRowsPlaceAndColourThem)
{
    HlModelInstances instances;
    QSignalSpy announced(&instances, &HlModelInstances::groupsChanged);
    int built = 0;
    const auto build = [&] {
        ++built;
        return triangleAndEdge();
    };
    const UniqueId a = UniqueId(QUuid::createUuid()), b = UniqueId(QUuid::createUuid()), c = UniqueId(QUuid::createUuid());
    EXPECT_TRUE(instances.place(a, QStringLiteral("part"), build, rowAt(0, Qt::red, 2.0f)));
    EXPECT_TRUE(instances.place(b, QStringLiteral("part"), build, rowAt(10, Qt::blue)));
    EXPECT_TRUE(instances.place(c, QStringLiteral("other"), build, rowAt(20)));
    instances.flush();
    EXPECT_EQ(built, 2) << "a group's geometry is made once";
    ASSERT_EQ(instances.groups().size(), 2);
    EXPECT_EQ(announced.count(), 1);

    // Groups come in key order: "other", then "part".
    const QVariantMap part = instances.groups().at(1).toMap();
    const std::vector<Entry> fills = entriesOf(part, "fillTable"), edges = entriesOf(part, "edgeTable");
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_FLOAT_EQ(fills[0].row0.w(), 0.0f);
    EXPECT_FLOAT_EQ(fills[1].row0.w(), 10.0f) << "the row carries the placement";
    EXPECT_FLOAT_EQ(edges[0].color.x(), 1.0f);
    EXPECT_FLOAT_EQ(edges[1].color.z(), 1.0f) << "each row its own stroke colour";
    EXPECT_FLOAT_EQ(edges[0].instanceData.x(), 2.0f) << "and its own line width";
    // The box the scene culls and sizes by covers every placement.
    SceneGeometry3D *closed = geometryOf(part, "closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(closed->hasData());
    EXPECT_FALSE(geometryOf(part, "opaque")->hasData()) << "a closed part has no open fills";
    EXPECT_FLOAT_EQ(closed->boundsMin().x(), 0.0f);
    EXPECT_FLOAT_EQ(closed->boundsMax().x(), 11.0f);
    // The largest key of its edges (1.2 x 1) times the widest row's width,
    // and the part's diagonal.
    ASSERT_TRUE(edgesOf(part, 0)->hasData());
    EXPECT_FLOAT_EQ(edgesOf(part, 0)->edgeKeyMax(), 1.2f * 1.0f * 2.0f);
    EXPECT_FLOAT_EQ(edgesOf(part, 0)->edgeSpanMax(), 2.0f);
    for (int c = 1; c < v3d_detail::kEdgeClasses; ++c)
        EXPECT_FALSE(edgesOf(part, c)->hasData()) << "one edge makes one class";
}

// A part's edge quads are drawn as a model for each class of edge length,
// so that the scene can leave out, for a part far off, the classes whose
// edges would all draw under a pixel: each class's key is its longest edge
// times the widest and largest placement, and each tells the part's span.
TEST(HlModelInstances, APartsEdgesAreDrawnByClassesOfLengthEachKeyedByItsLongest)
{
    const auto build = [] {
        HlInstanceGeometry g;
        const QVector3D n;
        for (float length : {8.0f, 1.0f, 0.1f, 7.0f}) {
            const QVector3D p(0, length, 0), q(length, length, 0);
            const uint32_t k = g.quads.addV(p, q, n, n, -1, 1, 0, 10.0f, 1, 1, 1, length);
            g.quads.addV(p, q, n, n, 1, 1, 0, 10.0f, 1, 1, 1, length);
            g.quads.addV(q, p, n, n, -1, 1, 0, 10.0f, 1, 1, 1, length);
            g.quads.addV(q, p, n, n, 1, 1, 0, 10.0f, 1, 1, 1, length);
            g.quads.idx.insert(g.quads.idx.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
        }
        return g;
    };
    HlModelInstances instances;
    HlInstanceRow small = rowAt(0), large = rowAt(10, Qt::black, 2.0f);
    large.diagonalScale = 3.0f;
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("part"), build, small);
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("part"), build, large);
    instances.flush();
    ASSERT_EQ(instances.groups().size(), 1);
    const QVariantMap part = instances.groups().at(0).toMap();
    const struct
    {
        std::vector<float> lengths;
        float key;
    } want[] = {{{8, 7}, 8 * 3 * 2}, {{1}, 1 * 3 * 2}, {{}, 0}, {{0.1f}, 0.1f * 3 * 2}};
    for (int c = 0; c < v3d_detail::kEdgeClasses; ++c) {
        SCOPED_TRACE(c);
        SceneGeometry3D *edges = edgesOf(part, c);
        ASSERT_NE(edges, nullptr);
        ASSERT_EQ(edges->hasData(), !want[c].lengths.empty());
        if (!edges->hasData())
            continue;
        // Each corner's alpha is its edge's length here; sharp white edges
        // of one part come slim.
        EXPECT_TRUE(edges->slimEdgeQuads());
        const auto *v = reinterpret_cast<const float *>(edges->vertexData().constData());
        const size_t corners = size_t(edges->vertexData().size()) / SceneGeometry3D::kSlimEdgeQuadStride;
        std::vector<float> lengths;
        for (size_t k = 0; k < corners; k += 3)
            lengths.push_back(v[k * v3d_detail::kSlimEdgeFloats + 8]);
        EXPECT_EQ(lengths, want[c].lengths);
        EXPECT_EQ(edges->indexData().size(), qsizetype(corners * sizeof(uint32_t)));
        EXPECT_FLOAT_EQ(edges->edgeKeyMax(), want[c].key);
        EXPECT_FLOAT_EQ(edges->edgeSpanMax(), 10.0f * 3);
        EXPECT_FLOAT_EQ(edges->boundsMax().x(), 11.0f) << "boxed as every placement";
    }
    EXPECT_EQ(entriesOf(part, "edgeTable").size(), 2u) << "every class draws from the one table";
}

// What a group uploads is lean where the look allows: its fills also come
// welded across faces for the view without light, and its quads of sharp
// edges in the slim layout, whose rows then carry the placed diagonal; a
// part with a smooth edge keeps the full layout, which reads face normals.
TEST(HlModelInstances, AGroupsUnlitFillsShareCornersAndItsSharpEdgesGoSlim)
{
    const auto build = [](bool smooth) {
        HlInstanceGeometry g = triangleAndEdge();
        // A second face against the first's long side, turned up.
        for (const QVector3D &p : {QVector3D(1, 0, 0), QVector3D(0, 0, 1), QVector3D(0, 1, 0)})
            g.fillsClosed.idx.push_back(g.fillsClosed.addV(p.x(), p.y(), p.z(), 0.6f, 0.6f, 0.6f, 1, 1, 1, 1));
        if (smooth)
            for (size_t k = 0; k < 4; ++k)
                g.quads.v[k * v3d_detail::EdgeQuadAccum::kFloats + 14] = 1.0f;
        return g;
    };
    HlModelInstances instances;
    HlInstanceRow row = rowAt(0);
    row.diagonalScale = 3.0f;
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("sharp"), [&] { return build(false); }, row);
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("smooth"), [&] { return build(true); }, row);
    instances.flush();
    ASSERT_EQ(instances.groups().size(), 2);
    const QVariantMap sharp = instances.groups().at(0).toMap(), smooth = instances.groups().at(1).toMap();

    SceneGeometry3D *lit = geometryOf(sharp, "closed"), *unlit = geometryOf(sharp, "closedUnlit");
    ASSERT_NE(unlit, nullptr);
    EXPECT_EQ(lit->vertexData().size(), 6 * SceneGeometry3D::kMeshStride);
    EXPECT_EQ(unlit->vertexData().size(), 4 * SceneGeometry3D::kUnlitMeshStride)
        << "the shared side's two corners, no normals";
    EXPECT_EQ(unlit->stride(), SceneGeometry3D::kUnlitMeshStride);
    ASSERT_EQ(unlit->indexData().size(), lit->indexData().size());
    // Each corner of each triangle keeps its place and colour.
    const auto *litV = reinterpret_cast<const float *>(lit->vertexData().constData());
    const auto *unlitV = reinterpret_cast<const float *>(unlit->vertexData().constData());
    const auto *litI = reinterpret_cast<const uint32_t *>(lit->indexData().constData());
    const auto *unlitI = reinterpret_cast<const uint32_t *>(unlit->indexData().constData());
    for (size_t i = 0; i < size_t(lit->indexData().size()) / sizeof(uint32_t); ++i) {
        const float *a = litV + size_t(litI[i]) * 10, *b = unlitV + size_t(unlitI[i]) * 7;
        EXPECT_TRUE(std::equal(a, a + 3, b) && std::equal(a + 6, a + 10, b + 3)) << "corner " << i;
    }
    EXPECT_EQ(unlit->boundsMin(), lit->boundsMin());
    EXPECT_EQ(unlit->boundsMax(), lit->boundsMax());
    EXPECT_FALSE(geometryOf(sharp, "opaqueUnlit")->hasData());

    SceneGeometry3D *slim = edgesOf(sharp, 0), *full = edgesOf(smooth, 0);
    ASSERT_TRUE(slim->hasData());
    ASSERT_TRUE(full->hasData());
    EXPECT_TRUE(slim->slimEdgeQuads());
    EXPECT_EQ(slim->stride(), SceneGeometry3D::kSlimEdgeQuadStride);
    EXPECT_EQ(slim->vertexData().size(), 3 * SceneGeometry3D::kSlimEdgeQuadStride);
    EXPECT_EQ(slim->indexData().size(), qsizetype(3 * sizeof(uint32_t)));
    EXPECT_FALSE(full->slimEdgeQuads());
    EXPECT_EQ(full->stride(), SceneGeometry3D::kEdgeQuadStride);
    EXPECT_EQ(slim->edgeKeyMax(), full->edgeKeyMax());
    // The part's diagonal 2, placed 3 times larger.
    EXPECT_FLOAT_EQ(entriesOf(sharp, "edgeTable").at(0).instanceData.w(), 6.0f);
    EXPECT_FLOAT_EQ(entriesOf(sharp, "edgeTable").at(0).instanceData.y(), 3.0f);
}

// A part read with its triangles in no order is drawn unlit in an order
// that reuses its corners (a software GPU shades each once a run of
// triangles): the same triangles, wound and placed as the lit fills draw
// them, in under 0.7 of a corner a triangle where the file's order
// shaded over two.
TEST(HlModelInstances, AGroupsUnlitFillsComeInAnOrderThatReusesTheirCorners)
{
    HlInstanceGeometry g;
    // Each triangle's corners its own, as parts are read.
    const Accum grid = test::shuffledGrid(40);
    for (uint32_t i : grid.idx) {
        const float *f = grid.v.data() + size_t(i) * Accum::kFloats;
        g.fillsOpaque.idx.push_back(g.fillsOpaque.addV(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]));
    }
    HlModelInstances instances;
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("grid"), [&] { return g; }, rowAt(0));
    instances.flush();
    ASSERT_EQ(instances.groups().size(), 1);
    const QVariantMap part = instances.groups().at(0).toMap();
    SceneGeometry3D *lit = geometryOf(part, "opaque"), *unlit = geometryOf(part, "opaqueUnlit");
    ASSERT_TRUE(unlit->hasData());
    const auto indicesOf = [](const SceneGeometry3D *geometry) {
        const QByteArray &bytes = geometry->indexData();
        std::vector<uint32_t> idx(size_t(bytes.size()) / sizeof(uint32_t));
        std::memcpy(idx.data(), bytes.constData(), idx.size() * sizeof(uint32_t));
        return idx;
    };
    const std::vector<uint32_t> litIdx = indicesOf(lit), unlitIdx = indicesOf(unlit);
    ASSERT_EQ(unlitIdx.size(), grid.idx.size());
    const double triangles = double(grid.idx.size() / 3);
    EXPECT_GT(double(test::cornersShadedByRuns(test::shuffledGrid(40).idx)) / triangles, 2.0);
    EXPECT_LT(double(test::cornersShadedByRuns(unlitIdx)) / triangles, 0.7);
    const auto *litV = reinterpret_cast<const float *>(lit->vertexData().constData());
    const auto *unlitV = reinterpret_cast<const float *>(unlit->vertexData().constData());
    EXPECT_EQ(test::trianglesOf(unlitV, unlitIdx.data(), unlitIdx.size(), 7, 3),
              test::trianglesOf(litV, litIdx.data(), litIdx.size(), 10, 3));
}

TEST(HlModelInstances, AMoveWithinTheGroupsBoxSendsItsRowsAloneAndOneBeyondItTheBoxToo)
{
    HlModelInstances instances;
    const auto build = [] { return triangleAndEdge(); };
    const UniqueId a = UniqueId(QUuid::createUuid()), b = UniqueId(QUuid::createUuid());
    instances.place(a, QStringLiteral("part"), build, rowAt(0));
    instances.place(b, QStringLiteral("part"), build, rowAt(10));
    instances.flush();
    const qint64 tables = instances.tableWrites(), geometry = instances.geometryWrites();
    ASSERT_EQ(geometry, 1);

    instances.place(a, QStringLiteral("part"), build, rowAt(5));
    instances.flush();
    EXPECT_EQ(instances.geometryWrites(), geometry) << "inside the box: the geometry stays as it was uploaded";
    EXPECT_GT(instances.tableWrites(), tables);
    EXPECT_FLOAT_EQ(entriesOf(instances.groups().at(0).toMap(), "fillTable")[0].row0.w(), 5.0f);

    instances.place(a, QStringLiteral("part"), build, rowAt(-30));
    instances.flush();
    EXPECT_EQ(instances.geometryWrites(), geometry + 1) << "beyond it, the box is written again";
    EXPECT_FLOAT_EQ(geometryOf(instances.groups().at(0).toMap(), "closed")->boundsMin().x(), -30.0f);

    // Nothing changed: nothing is sent.
    const qint64 settled = instances.tableWrites();
    instances.flush();
    EXPECT_EQ(instances.tableWrites(), settled);
}

TEST(HlModelInstances, APassDropsWhatItDoesNotPlaceOrKeepAndAnEmptyGroupGoes)
{
    HlModelInstances instances;
    QSignalSpy announced(&instances, &HlModelInstances::groupsChanged);
    const auto build = [] { return triangleAndEdge(); };
    const UniqueId a = UniqueId(QUuid::createUuid()), b = UniqueId(QUuid::createUuid()), c = UniqueId(QUuid::createUuid());
    instances.place(a, QStringLiteral("one"), build, rowAt(0));
    instances.place(b, QStringLiteral("one"), build, rowAt(10));
    instances.place(c, QStringLiteral("two"), build, rowAt(20));
    instances.flush();
    ASSERT_EQ(instances.groups().size(), 2);

    // a is placed again, b kept as it stands, c neither.
    instances.beginPass();
    instances.place(a, QStringLiteral("one"), build, rowAt(1));
    instances.keep(b);
    instances.sweep();
    instances.flush();
    EXPECT_TRUE(instances.contains(a));
    EXPECT_TRUE(instances.contains(b));
    EXPECT_FALSE(instances.contains(c));
    ASSERT_EQ(instances.groups().size(), 1) << "the group of c went with it";
    EXPECT_EQ(entriesOf(instances.groups().at(0).toMap(), "fillTable").size(), 2u);

    // A placement that moves to another group leaves its first one.
    instances.place(b, QStringLiteral("two"), build, rowAt(30));
    instances.remove(a);
    instances.flush();
    ASSERT_EQ(instances.groups().size(), 1);
    EXPECT_EQ(entriesOf(instances.groups().at(0).toMap(), "fillTable").size(), 1u);

    instances.clear();
    instances.flush();
    EXPECT_TRUE(instances.groups().isEmpty());
    EXPECT_EQ(instances.placementCount(), 0);
    EXPECT_EQ(announced.count(), 4);
}

TEST(HlModelInstances, APartThatGivesNothingIsPlacedNowhereAndNotMadeAgain)
{
    HlModelInstances instances;
    int built = 0;
    const auto nothing = [&] {
        ++built;
        return HlInstanceGeometry();
    };
    const UniqueId a = UniqueId(QUuid::createUuid()), b = UniqueId(QUuid::createUuid());
    EXPECT_FALSE(instances.place(a, QStringLiteral("empty"), nothing, rowAt(0)));
    instances.flush();
    EXPECT_FALSE(instances.place(b, QStringLiteral("empty"), nothing, rowAt(0)));
    instances.flush();
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(instances.contains(a));
    EXPECT_TRUE(instances.groups().isEmpty());
}

TEST(HlModelInstances, CaptureCopiesHoldTheSameGeometryAndRows)
{
    HlModelInstances instances;
    const auto build = [] { return triangleAndEdge(); };
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("part"), build, rowAt(3, Qt::green));
    instances.flush();
    const QVariantList copies = instances.captureCopies();
    ASSERT_EQ(copies.size(), 1);
    const QVariantMap live = instances.groups().at(0).toMap(), copy = copies.at(0).toMap();
    std::vector<std::pair<SceneGeometry3D *, SceneGeometry3D *>> pairs;
    for (const char *name : {"opaque", "closed", "opaqueUnlit", "closedUnlit", "tiny"})
        pairs.emplace_back(geometryOf(copy, name), geometryOf(live, name));
    for (int c = 0; c < v3d_detail::kEdgeClasses; ++c)
        pairs.emplace_back(edgesOf(copy, c), edgesOf(live, c));
    for (const auto &[mine, theirs] : pairs) {
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_NE(mine, theirs) << "a capture scene draws objects of its own";
        EXPECT_EQ(mine->hasData(), theirs->hasData());
        EXPECT_EQ(mine->vertexData(), theirs->vertexData());
        EXPECT_EQ(mine->stride(), theirs->stride());
        EXPECT_EQ(mine->slimEdgeQuads(), theirs->slimEdgeQuads());
        EXPECT_EQ(mine->edgeKeyMax(), theirs->edgeKeyMax());
        EXPECT_EQ(mine->edgeSpanMax(), theirs->edgeSpanMax());
    }
    const std::vector<Entry> a = entriesOf(live, "edgeTable"), b = entriesOf(copy, "edgeTable");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Entry)), 0);
}

// What a group draws where its parts are a few pixels across: the box of its
// fills as twelve triangles, boxed as every placement, telling the largest
// placed diagonal; a part of lines alone has none.
TEST(HlModelInstances, AGroupsTinyFormIsItsFillsBoxToldItsLargestPlacedDiagonal)
{
    HlModelInstances instances;
    HlInstanceRow small = rowAt(0), large = rowAt(10);
    large.diagonalScale = 3.0f;
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("part"), [] { return triangleAndEdge(); }, small);
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("part"), [] { return triangleAndEdge(); }, large);
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("lines"),
                    [] {
                        HlInstanceGeometry g = triangleAndEdge();
                        g.fillsClosed = Accum();
                        return g;
                    },
                    rowAt(20));
    instances.flush();
    ASSERT_EQ(instances.groups().size(), 2);
    EXPECT_FALSE(geometryOf(instances.groups().at(0).toMap(), "tiny")->hasData()) << "lines alone fill nothing";
    SceneGeometry3D *tiny = geometryOf(instances.groups().at(1).toMap(), "tiny");
    ASSERT_NE(tiny, nullptr);
    ASSERT_TRUE(tiny->hasData());
    EXPECT_EQ(tiny->stride(), SceneGeometry3D::kMeshStride);
    EXPECT_EQ(tiny->indexData().size(), qsizetype(36 * sizeof(uint32_t)));
    // Its corners are those of the fills' box, from (0, 0, 0) to (1, 0, 1).
    const QByteArray v = tiny->vertexData();
    const auto *f = reinterpret_cast<const float *>(v.constData());
    const int corners = int(v.size() / SceneGeometry3D::kMeshStride);
    ASSERT_EQ(corners, 24);
    QSet<QString> seen;
    for (int k = 0; k < corners; ++k) {
        const float *c = f + k * (SceneGeometry3D::kMeshStride / int(sizeof(float)));
        seen.insert(QStringLiteral("%1 %2 %3").arg(c[0]).arg(c[1]).arg(c[2]));
        EXPECT_FLOAT_EQ(std::abs(c[3]) + std::abs(c[4]) + std::abs(c[5]), 1.0f) << "a face's own normal";
    }
    EXPECT_EQ(seen, (QSet<QString>{"0 0 0", "1 0 0", "0 0 1", "1 0 1"}));
    EXPECT_FLOAT_EQ(tiny->boundsMin().x(), 0.0f);
    EXPECT_FLOAT_EQ(tiny->boundsMax().x(), 11.0f);
    EXPECT_FLOAT_EQ(tiny->edgeSpanMax(), std::sqrt(2.0f) * 3.0f);
    // A larger placement tells a larger span.
    HlInstanceRow larger = rowAt(4);
    larger.diagonalScale = 5.0f;
    instances.place(UniqueId(QUuid::createUuid()), QStringLiteral("part"), [] { return triangleAndEdge(); }, larger);
    instances.flush();
    EXPECT_FLOAT_EQ(tiny->edgeSpanMax(), std::sqrt(2.0f) * 5.0f);
}

// A row places the art's frame (baked axes) where the merged bake puts the
// placed points: a turn and a scale about the bake's origin, the box and
// diagonal measured on the placed points, the lines faded as a bake fades.
TEST(HlInstanceRow, PlacesTheArtsFrameWhereTheBakePutsItsPoints)
{
    MeshLineArt::Topology topology;
    topology.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 200, 0}, {0, 0, 300}};
    const float diagonal = float(std::sqrt(100.0 * 100 + 200 * 200 + 300 * 300));
    v3d_detail::SharedArtFrame frame;
    frame.place = glm::translate(glm::dmat4(1.0), glm::dvec3(5000, 7000, 900))
        * glm::rotate(glm::dmat4(1.0), M_PI / 2, glm::dvec3(0, 0, 1)) * glm::scale(glm::dmat4(1.0), glm::dvec3(2.0));
    frame.scale = 2.0;
    const QPointF origin(1000, 2000);
    const auto row = HlInstanceRow::of(frame, topology, diagonal, QColor(10, 20, 30, 100), QColor(200, 0, 0), 1.5,
                                       0.3, origin);
    ASSERT_TRUE(row.has_value());
    for (const glm::dvec3 &v : topology.vertices) {
        // Where the bake would put the placed point, and where the row puts
        // the art's point given in baked axes.
        const QVector3D baked = v3d_detail::bakedPoint(glm::dvec3(frame.place * glm::dvec4(v, 1.0)), origin);
        const QVector3D placed = row->toBaked.map(QVector3D(float(v.x), float(v.z), float(v.y)));
        EXPECT_NEAR(placed.x(), baked.x(), 1e-2);
        EXPECT_NEAR(placed.y(), baked.y(), 1e-2);
        EXPECT_NEAR(placed.z(), baked.z(), 1e-2);
    }
    EXPECT_FLOAT_EQ(row->normalScale, 0.5f);
    EXPECT_NEAR(row->diagonalScale, 2.0f, 1e-4) << "turned and doubled";
    EXPECT_FLOAT_EQ(row->fill.alphaF(), 1.0f) << "an instanced fill is opaque";
    EXPECT_NEAR(row->stroke.alphaF(), 0.5, 1e-3) << "faint lines fade no further than half";
    EXPECT_FLOAT_EQ(row->widthPx, 1.5f);
    // Turned a quarter: the art's 200 along y lies along -x, about the origin.
    EXPECT_NEAR(row->bounds.mn[0], 5000 - 400 - 1000, 1e-2);
    EXPECT_NEAR(row->bounds.mx[0], 5000 - 1000, 1e-2);
    EXPECT_NEAR(row->bounds.mx[1], 900 + 600, 1e-2) << "baked y is the height";

    const auto lines = HlInstanceRow::of(frame, topology, diagonal, QColor(), Qt::black, 1.0, 1.0, origin);
    ASSERT_TRUE(lines.has_value());
    EXPECT_FALSE(lines->fill.isValid()) << "no fill asked, none drawn";

    // The instance tables measure a turn once for every placement turned
    // alike: the rows are those of each placement measured alone.
    HlModelInstances instances;
    const auto shared = std::make_shared<const MeshLineArt::Topology>(topology);
    for (const glm::dvec3 &shift : {glm::dvec3(0, 0, 0), glm::dvec3(300, -40, 7), glm::dvec3(-9e4, 5e4, 0)}) {
        for (const double turn : {0.0, M_PI / 3}) {
            v3d_detail::SharedArtFrame other = frame;
            other.place = glm::translate(glm::dmat4(1.0), shift) * glm::rotate(glm::dmat4(1.0), turn, glm::dvec3(0, 0, 1));
            other.scale = 1.0;
            const auto alone = HlInstanceRow::of(other, topology, diagonal, Qt::white, Qt::black, 1.0, 1.0, origin);
            const auto memo = instances.rowOf(other, shared, diagonal, Qt::white, Qt::black, 1.0, 1.0, origin);
            ASSERT_TRUE(alone && memo);
            EXPECT_EQ(memo->toBaked, alone->toBaked);
            for (int a = 0; a < 3; ++a) {
                EXPECT_FLOAT_EQ(memo->bounds.mn[a], alone->bounds.mn[a]);
                EXPECT_FLOAT_EQ(memo->bounds.mx[a], alone->bounds.mx[a]);
            }
            EXPECT_FLOAT_EQ(memo->diagonalScale, alone->diagonalScale);
        }
    }

    MeshLineArt::Topology broken;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    broken.vertices = {{nan, 0, 0}, {0, std::numeric_limits<double>::infinity(), 0}};
    EXPECT_FALSE(HlInstanceRow::of(frame, broken, 1.0f, Qt::white, Qt::black, 1.0, 1.0, origin).has_value())
        << "no finite point: nothing to place";
}

// A group's rows are written where its placements lie: one taken from the
// middle leaves each other placement its own row, moved or not, and a
// placement placed again rewrites its row alone.
TEST(HlModelInstances, APlacementTakenFromTheMiddleLeavesEveryOtherItsOwnRow)
{
    HlModelInstances instances;
    const auto build = [] { return triangleAndEdge(); };
    const UniqueId a = UniqueId(QUuid::createUuid()), b = UniqueId(QUuid::createUuid()),
                   c = UniqueId(QUuid::createUuid()), d = UniqueId(QUuid::createUuid());
    const QString part = QStringLiteral("part");
    instances.place(a, part, build, rowAt(0, Qt::red, 1.0f));
    instances.place(b, part, build, rowAt(10, Qt::green, 2.0f));
    instances.place(c, part, build, rowAt(20, Qt::blue, 3.0f));
    instances.place(d, part, build, rowAt(30, Qt::yellow, 4.0f));
    instances.flush();
    const auto rowsByX = [&] {
        const QVariantMap group = instances.groups().at(0).toMap();
        const std::vector<Entry> fills = entriesOf(group, "fillTable"), edges = entriesOf(group, "edgeTable");
        EXPECT_EQ(fills.size(), edges.size());
        std::map<float, std::pair<QVector4D, float>> out;
        for (size_t i = 0; i < fills.size() && i < edges.size(); ++i) {
            EXPECT_FLOAT_EQ(fills[i].row0.w(), edges[i].row0.w()) << "a placement's fill and edge rows agree";
            out[fills[i].row0.w()] = {edges[i].color, edges[i].instanceData.x()};
        }
        return out;
    };
    ASSERT_EQ(rowsByX().size(), 4u);

    instances.remove(b);
    instances.flush();
    auto rows = rowsByX();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.count(10.0f), 0u) << "b's row went";
    EXPECT_EQ(rows[0.0f].first, QVector4D(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(rows[20.0f].second, 3.0f);
    EXPECT_EQ(rows[30.0f].first, QVector4D(1, 1, 0, 1)) << "the last row took b's place with its own look";
    EXPECT_FLOAT_EQ(rows[30.0f].second, 4.0f);
    v3d_detail::Bounds3 at;
    ASSERT_TRUE(instances.placedBounds(d, at));
    EXPECT_FLOAT_EQ(at.minimum().x(), 30.0f);
    EXPECT_FALSE(instances.placedBounds(b, at));

    // d, moved, rewrites its row; a and c stay as they were.
    instances.place(d, part, build, rowAt(35, Qt::yellow, 4.0f));
    instances.flush();
    rows = rowsByX();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.count(30.0f), 0u);
    EXPECT_EQ(rows[35.0f].first, QVector4D(1, 1, 0, 1));
    EXPECT_EQ(rows[0.0f].first, QVector4D(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(rows[20.0f].second, 3.0f);
    ASSERT_TRUE(instances.placedBounds(d, at));
    EXPECT_FLOAT_EQ(at.minimum().x(), 35.0f);

    // Taken down to none and placed again, the group's table starts afresh.
    for (const UniqueId &id : {a, c, d})
        instances.remove(id);
    instances.place(c, part, build, rowAt(5, Qt::blue, 3.0f));
    instances.flush();
    rows = rowsByX();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FLOAT_EQ(rows[5.0f].second, 3.0f);
}
