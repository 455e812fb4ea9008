// The 3D bake alone: a plan's records baked through a stand-in port, the
// merged chunks kept by a vector sink; no window, no scene.
#include "view3d/BakePipeline.h"

#include "platform/turns/TurnQueue.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tests/support/WaitUntil.h"
#include "tests/view3d/FakeBakePort.h"
#include "view3d/BakeChanges.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace VRO;

namespace {

using test::FakeBakePort;
using test::VectorSink;

constexpr int kChunks = BakePipeline::kChunks;
constexpr int kArrays = ChunkSink::kArrays;

struct Rig
{
    FakeBakePort port;
    BakePipeline bake{port};
    Rig() { port.bake = &bake; }
    UniqueId square(const QRectF &rect) { return port.plan.addSquare(rect, QColor(200, 40, 40)); }
};

// Two ids whose entries land in different chunks.
std::pair<UniqueId, UniqueId> idsInTwoChunks()
{
    const UniqueId a;
    UniqueId b;
    while (Viewport3DBakeCache::chunkOf(b) == Viewport3DBakeCache::chunkOf(a))
        b = UniqueId();
    return {a, b};
}

// The plan's records whose meshes are still to make.
qsizetype unmadeMeshes(Rig &rig)
{
    return std::count_if(rig.port.plan.renderer.records.cbegin(), rig.port.plan.renderer.records.cend(),
                         [](const Renderable2D *r) { return r->geometryDirty; });
}

// Runs a spread rebuild's turns to its end; the most meshes a step made,
// the first step's `first` among them.
qsizetype mostMeshesAStep(Rig &rig, qsizetype first)
{
    qsizetype before = unmadeMeshes(rig);
    qsizetype most = first;
    for (int turn = 0; turn < 10'000 && rig.bake.spreadWaiting() && turns::runOne(); ++turn) {
        most = std::max(most, before - unmadeMeshes(rig));
        before = unmadeMeshes(rig);
    }
    return most;
}

TEST(BakePipeline, AWholeRebuildBakesEachShownRecordOnceAndTakesTheChangeSet)
{
    Rig rig;
    const UniqueId shown = rig.square(QRectF(0, 0, 1000, 1000));
    const UniqueId hidden = rig.square(QRectF(2000, 0, 1000, 1000));
    const UniqueId suppressed = rig.square(QRectF(4000, 0, 1000, 1000));
    rig.port.plan.renderer.records.value(hidden)->visible = false;
    rig.port.suppressed.insert(suppressed);
    QSignalSpy rebuilt(&rig.bake, &BakePipeline::rebuilt);
    QSignalSpy metrics(&rig.bake, &BakePipeline::sceneMetricsChanged);

    rig.bake.rebuild(false);

    EXPECT_EQ(rig.bake.cache().entries.size(), 1u);
    EXPECT_TRUE(rig.bake.recordHasBakedGeometry(shown));
    EXPECT_FALSE(rig.bake.recordHasBakedGeometry(hidden));
    EXPECT_FALSE(rig.bake.recordHasBakedGeometry(suppressed));
    EXPECT_EQ(rig.bake.stats().rebuilds, 1);
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, 1);
    EXPECT_TRUE(rig.bake.changes().nothingChanged()) << "the rebuild took the renderer's change set";
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_GE(metrics.count(), 1);
    EXPECT_EQ(rig.port.selectionRebuilds, 1);
    EXPECT_EQ(rig.port.gizmoUpdates, 1);
    EXPECT_EQ(rig.port.groupsRebuilt, 1);
    EXPECT_EQ(rig.port.rowsRebuilt, 1);
    EXPECT_TRUE(rig.bake.originValid());
    // Baked about the drawing's centre: the square lies left of it.
    EXPECT_LT(rig.bake.sceneCenter().x(), 0.0f);
    EXPECT_GT(rig.bake.sceneRadius(), 500.0f);
    const std::set<int> pushed = rig.port.sink.chunks();
    EXPECT_EQ(pushed.size(), size_t(kChunks)) << "a first build hands over every chunk";
    bool drawn = false;
    for (const VectorSink::Pushed &p : rig.port.sink.pushed)
        drawn = drawn || (p.chunk == Viewport3DBakeCache::chunkOf(shown) && !p.empty);
    EXPECT_TRUE(drawn) << "the shown square's chunk holds it";
}

TEST(BakePipeline, AMoveBakesThatRecordAgainAndPushesOnlyItsChunk)
{
    Rig rig;
    const auto [moved, still] = idsInTwoChunks();
    rig.port.plan.addSquare(QRectF(0, 0, 1000, 1000), Qt::red, moved);
    rig.port.plan.addSquare(QRectF(3000, 0, 1000, 1000), Qt::blue, still);
    rig.bake.rebuild(false);
    const QStringList before = rig.bake.chunkDigests();
    ASSERT_EQ(before.size(), kChunks);

    rig.port.sink.pushed.clear();
    rig.port.plan.move(moved, QRectF(0, 500, 1000, 1000));
    rig.bake.rebuild(false);
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, 1);
    EXPECT_EQ(rig.bake.stats().lastUploadedChunks, 1);
    EXPECT_EQ(rig.port.sink.chunks(), std::set<int>{Viewport3DBakeCache::chunkOf(moved)});
    const QStringList after = rig.bake.chunkDigests();
    for (int k = 0; k < kChunks; ++k)
        EXPECT_EQ(after[k] != before[k], k == Viewport3DBakeCache::chunkOf(moved)) << "chunk " << k;

    rig.port.sink.pushed.clear();
    rig.bake.rebuild(false);
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, 0) << "nothing changed";
    EXPECT_EQ(rig.bake.stats().lastUploadedChunks, 0);
    EXPECT_TRUE(rig.port.sink.pushed.empty());
    EXPECT_EQ(rig.bake.chunkDigests(), after);
}

// A picture baked again the same (the plan repainted its own texture at
// another zoom) keeps the bytes the scene's texture already holds; one
// that changed is taken new.
TEST(BakePipeline, APictureBakedAgainTheSameKeepsTheBytesItsTextureHolds)
{
    Rig rig;
    const UniqueId id = rig.square(QRectF(0, 0, 4000, 1000));
    Renderable2D *record = rig.port.plan.renderer.records.value(id);
    const auto paint = [&](const QColor &ink) {
        QImage picture(256, 64, QImage::Format_RGBA8888);
        picture.fill(ink);
        record->fillKind = Renderable2D::FillTexture;
        record->setTextureImage(picture);
        rig.port.plan.renderer.touch(id);
    };
    paint(QColor(20, 20, 20));
    rig.bake.rebuild(false);
    const auto picture = [&] { return rig.bake.cache().entries.at(id).texPixels; };
    ASSERT_TRUE(rig.bake.cache().entries.at(id).hasTexQuad);
    const TextQuadPixels first = picture();
    ASSERT_FALSE(first.isNull());

    paint(QColor(20, 20, 20));
    rig.bake.rebuild(false);
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, 1);
    EXPECT_EQ(picture().bytes.constData(), first.bytes.constData()) << "one copy of the same picture";
    EXPECT_TRUE(rig.bake.cache().retiredPictures.empty()) << "nothing is held past the rebuild";
    // Every record came anew after a clear of the plan's.
    paint(QColor(20, 20, 20));
    rig.port.plan.renderer.bake3dAllDirty = true;
    rig.bake.rebuild(false);
    EXPECT_EQ(picture().bytes.constData(), first.bytes.constData()) << "after a whole rebuild too";
    // The view dropped what it baked (a new background, a container entered).
    rig.bake.cache().dropAll();
    rig.bake.rebuild(false);
    EXPECT_EQ(picture().bytes.constData(), first.bytes.constData()) << "after the bake was dropped too";

    paint(QColor(200, 20, 20));
    rig.bake.rebuild(false);
    EXPECT_NE(picture().bytes, first.bytes) << "a changed picture is taken new";
    EXPECT_EQ(picture().pixelColor(0, 0).red(), 200);
}

TEST(BakePipeline, ASpreadRebuildEndsWithTheChunksAWholeOneMakes)
{
    Rig rig;
    for (int i = 0; i < 40; ++i)
        rig.square(QRectF(i * 1500.0, (i % 5) * 1500.0, 1000, 1000));
    rig.bake.rebuild(false);
    const QStringList whole = rig.bake.chunkDigests();

    rig.bake.dropBakeCache();
    rig.port.scheduler.setDebugSpread(true);
    QSignalSpy rebuilt(&rig.bake, &BakePipeline::rebuilt);
    rig.bake.rebuild(true);
    EXPECT_TRUE(rig.bake.spreadWaiting()) << "its first steps ran, the rest waits for turns";
    EXPECT_EQ(rebuilt.count(), 0);
    BakePipeline &bake = rig.bake;
    ASSERT_TRUE(test::waitUntil([&bake] { return !bake.spreadWaiting(); }));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_GE(rig.port.rowSlices, 1) << "the model rows had their slices";
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, 40);
    EXPECT_EQ(rig.bake.chunkDigests(), whole);
    EXPECT_EQ(rig.port.selectionRebuilds, 2);
}

TEST(BakePipeline, ASpreadRebuildListsTheDocumentsMeshesAFewATurn)
{
    // A rig's generated meshes listed in one turn held the window for it.
    Rig rig;
    for (int i = 0; i < 10; ++i)
        rig.square(QRectF(i * 1500.0, 0, 1000, 1000));
    constexpr int kMeshes = 30;
    for (int i = 0; i < kMeshes; ++i) {
        const glm::dvec3 at(i * 1500.0, 3000.0, 0.0);
        auto *mesh = rig.port.doc.addObject<SceneObject3D>();
        mesh->setMesh({at, at + glm::dvec3(800, 0, 0), at + glm::dvec3(0, 800, 400), at,
                       at + glm::dvec3(0, 800, 400), at + glm::dvec3(800, 800, 0)}, {});
    }
    rig.bake.rebuild(false);
    ASSERT_EQ(rig.bake.cache().meshItems.size(), size_t(kMeshes));
    const QStringList whole = rig.bake.chunkDigests();

    rig.bake.dropBakeCache();
    rig.port.scheduler.setDebugSpread(true);
    rig.bake.rebuild(true);
    const std::vector<Viewport3DBakeEntry *> &listed = rig.bake.cache().scratch.all;
    size_t most = 0, before = listed.size();
    for (int turn = 0; turn < 10'000 && rig.bake.spreadWaiting() && turns::runOne(); ++turn) {
        most = std::max(most, listed.size() > before ? listed.size() - before : 0);
        before = listed.size();
    }
    ASSERT_FALSE(rig.bake.spreadWaiting());
    EXPECT_LE(most, size_t(2)) << "a turn lists a slice of the meshes, not all of them";
    EXPECT_EQ(rig.bake.cache().meshItems.size(), size_t(kMeshes));
    EXPECT_EQ(rig.bake.chunkDigests(), whole) << "the slices list what a whole rebuild does";
}

TEST(BakePipeline, ASpreadRebuildMakesTheRecordsMeshesAShareATurn)
{
    // A drawing just opened has most of its meshes still to make: made all
    // in the rebuild's first step, they held the window for it.
    Rig rig;
    constexpr int kSquares = 40;
    for (int i = 0; i < kSquares; ++i)
        rig.square(QRectF(i * 1500.0, (i % 5) * 1500.0, 1000, 1000));
    const auto unmade = [&rig] { return unmadeMeshes(rig); };
    ASSERT_EQ(unmade(), kSquares);
    rig.bake.rebuild(false);
    EXPECT_EQ(unmade(), 0);
    const QStringList whole = rig.bake.chunkDigests();
    // Placed again where they were: their meshes are to be made anew.
    std::vector<std::pair<UniqueId, QRectF>> placed;
    for (const Renderable2D *r : std::as_const(rig.port.plan.renderer.records))
        placed.emplace_back(r->id, r->worldBounds);
    for (const auto &[id, rect] : placed)
        rig.port.plan.move(id, rect);
    ASSERT_EQ(unmade(), kSquares);
    rig.bake.dropBakeCache();

    rig.port.scheduler.setDebugSpread(true);
    rig.bake.rebuild(true);
    ASSERT_TRUE(rig.bake.spreadWaiting());
    const qsizetype before = unmade();
    EXPECT_GT(before, 0) << "the first step made every mesh";
    const qsizetype most = mostMeshesAStep(rig, kSquares - before);
    ASSERT_FALSE(rig.bake.spreadWaiting());
    EXPECT_EQ(unmade(), 0);
    EXPECT_LT(most, qsizetype(kSquares / 2)) << "a turn makes a share of the meshes, not all of them";
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, kSquares);
    EXPECT_EQ(rig.bake.chunkDigests(), whole) << "the shares bake what a whole rebuild does";
}

// On a busy machine the 8192 meshes a turn made held it past 100 ms: a turn
// makes as many as the shares before it found time for, down to a few
// hundred, and the rebuild still ends with every mesh made.
TEST(BakePipeline, ASpreadRebuildMakesFewerMeshesATurnWhereTheyTookLong)
{
    Rig rig;
    constexpr int kSquares = 1500;
    for (int i = 0; i < kSquares; ++i)
        rig.square(QRectF((i % 50) * 1500.0, (i / 50) * 1500.0, 1000, 1000));
    ASSERT_EQ(unmadeMeshes(rig), kSquares);
    rig.port.large = true;
    // Meshes took far longer than a turn in the shares before.
    rig.bake.meshPace().took(1, 10'000'000'000);
    rig.bake.rebuild(true);
    ASSERT_TRUE(rig.bake.spreadWaiting());
    const qsizetype most = mostMeshesAStep(rig, kSquares - unmadeMeshes(rig));
    ASSERT_FALSE(rig.bake.spreadWaiting());
    EXPECT_EQ(unmadeMeshes(rig), 0);
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 256) << "a turn made more meshes than their time allowed";
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, kSquares);
}

TEST(BakePipeline, ALostSceneGraphHasEveryChunkPushedAgainWithNothingBaked)
{
    Rig rig;
    rig.square(QRectF(0, 0, 1000, 1000));
    rig.bake.rebuild(false);
    rig.port.sink.pushed.clear();
    rig.bake.noteSceneGraphInvalidated();
    rig.bake.rebuild(false);
    EXPECT_FALSE(rig.bake.sceneGraphInvalidated());
    EXPECT_EQ(rig.port.helpersRebuilt, 1);
    EXPECT_EQ(rig.bake.stats().lastBakedEntries, 0);
    EXPECT_EQ(rig.bake.stats().lastUploadedChunks, kChunks);
    EXPECT_EQ(rig.port.sink.chunks().size(), size_t(kChunks));
}

TEST(BakePipeline, ADrawingOfNothingLeavesNothingDrawn)
{
    Rig rig;
    const UniqueId a = rig.square(QRectF(0, 0, 1000, 1000));
    const UniqueId b = rig.square(QRectF(2000, 0, 1000, 1000));
    rig.bake.rebuild(false);
    ASSERT_EQ(rig.bake.cache().entries.size(), 2u);

    rig.port.sink.pushed.clear();
    rig.port.plan.renderer.remove(a);
    rig.port.plan.renderer.remove(b);
    rig.bake.rebuild(false);
    EXPECT_TRUE(rig.bake.cache().entries.empty());
    EXPECT_EQ(rig.port.instancingCleared, 1);
    EXPECT_EQ(rig.port.bracesCleared, 1);
    EXPECT_TRUE(rig.bake.changes().nothingChanged());
    ASSERT_EQ(rig.port.sink.pushed.size(), size_t(kArrays * kChunks));
    for (const VectorSink::Pushed &p : rig.port.sink.pushed)
        EXPECT_TRUE(p.empty) << "array " << p.array << " of chunk " << p.chunk;
    EXPECT_EQ(rig.port.selectionRebuilds, 2);
}

// Records where the plan puts them, however degenerate or far, and moved
// far off: the bake keeps a finite scene about an origin that fits them.
TEST(BakePipeline, RecordsAtTheEdgesBakeIntoAFiniteScene)
{
    const struct
    {
        const char *name;
        QRectF rect;
    } cases[] = {
        {"empty", QRectF(0, 0, 0, 0)},
        {"a line", QRectF(0, 0, 1000, 0)},
        {"a sliver", QRectF(0, 0, 1e-9, 1e-9)},
        {"far out", QRectF(1e9, 1e9, 1000, 1000)},
        {"farther out, negative", QRectF(-1e12, 5, 10, 10)},
        {"huge", QRectF(-1e8, -1e8, 2e8, 2e8)},
    };
    for (const auto &c : cases) {
        Rig rig;
        const UniqueId a = rig.square(c.rect);
        const UniqueId b = rig.square(c.rect.translated(c.rect.width() + 10, 0));
        for (const QPointF &shift : {QPointF(), QPointF(5e8, -3e8)}) {
            const std::string at = std::string(c.name) + (shift.isNull() ? "" : ", moved far off");
            if (!shift.isNull()) {
                rig.port.plan.move(a, c.rect.translated(shift));
                rig.port.plan.move(b, c.rect.translated(shift + QPointF(c.rect.width() + 10, 0)));
            }
            rig.bake.rebuild(false);
            const QVector3D centre = rig.bake.sceneCenter();
            EXPECT_TRUE(std::isfinite(centre.x()) && std::isfinite(centre.y()) && std::isfinite(centre.z())) << at;
            EXPECT_TRUE(std::isfinite(rig.bake.sceneRadius()) && rig.bake.sceneRadius() >= 0) << at;
            // What collapses to nothing at its coordinates bakes nothing.
            if (!rig.bake.cache().entries.empty()) {
                EXPECT_TRUE(rig.bake.originFits(rig.port.plan.renderer.contentBounds())) << at;
                // Baked about it: what the scene holds lies within a few of
                // its own sizes of zero, not at the drawing's coordinates.
                const float near = 5 * std::max(rig.bake.sceneRadius(), 1.0f);
                EXPECT_LE(std::abs(centre.x()), near) << at;
                EXPECT_LE(std::abs(centre.z()), near) << at;
            }
        }
        EXPECT_EQ(rig.bake.stats().rebuilds, 2) << c.name;
    }
}

} // namespace
