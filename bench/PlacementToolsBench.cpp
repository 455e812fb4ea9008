/*
 * Times how the truss tool snaps to members in a crowded rig, then the bulk insert behind a linear
 * array. The three snapping runs share one fixture of 1 000 members and one cursor walk, so the
 * cost of a whole mouse move can be set against its face search and its chord search. They build
 * the document once before the timed loop; the array run changes its document, so it builds a new
 * one in each iteration with the clock stopped.
 */
#include "BenchApplication.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/rig/ChordSnap.h"
#include "tools/DuplicateArrayDialog.h"
#include "tools/PlacementTools.h"

#include "tests/scene/data/RigTestFixtures.h"

#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace VRO;

namespace {

// 1 000 trusses and pipes on a 40 x 25 grid, lengths 2 to 12 m.
std::unique_ptr<Document> rigDocument()
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < 1000; ++i) {
        const glm::dvec3 at{(i % 40) * 15000.0, (i / 40) * 8000.0, 6000.0};
        const double length = 20000.0 + (i % 11) * 10000.0;
        // A pipe at i = 5, 11 and so on up to 995 makes 166 pipes among 834 trusses.
        if (i % 6 == 5)
            testing::makePipe(doc.get(), length, 483, at, 0.0);
        else
            testing::makeTruss(doc.get(), QStringLiteral("Square"), length, at, 0.0);
    }
    return doc;
}

// One mouse move of the straight truss tool among 1 000 members: the face
// search, the chord search and the nearer-of-the-two choice.
void BM_MemberSnapOneMove1000(benchmark::State &state)
{
    ensureBenchApplication();
    auto doc = rigDocument();
    TrussTool tool;
    tool.setInsertionMode(1);
    tool.activate(doc.get());
    int i = 0;
    int snapped = 0;
    for (auto _ : state) {
        // Walk the cursor across the grid, near member ends and chords.
        const QPointF at((i % 40) * 15000.0 + 9000.0 + (i % 7) * 300.0, (i / 40 % 25) * 8000.0 + 800.0);
        // The event's own positions stay empty; the tool gets the cursor through `at`.
        QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        tool.mouseMoveEvent(&move, at, doc.get());
        snapped += (tool.snapFace || tool.chordSnap) ? 1 : 0;
        ++i;
    }
    benchmark::DoNotOptimize(snapped);
    // The share of moves that found a face or a chord, from 0 to 1. Times from two runs compare
    // fairly only while this stays the same.
    state.counters["snapped"] = double(snapped) / double(std::max<int64_t>(state.iterations(), 1));
    tool.deactivate();
}
BENCHMARK(BM_MemberSnapOneMove1000)->Unit(benchmark::kMicrosecond);

// The two halves of a move on their own.
void BM_FaceSearch1000(benchmark::State &state)
{
    ensureBenchApplication();
    auto doc = rigDocument();
    TrussTool tool;
    int i = 0;
    for (auto _ : state) {
        // The same walk as in the whole move: i = 45 gives x = 5 * 15000 + 9000 + 3 * 300 = 84900
        // and y = 8000 + 800 = 8800. The rows start over after 1 000 moves.
        const QPointF at((i % 40) * 15000.0 + 9000.0 + (i % 7) * 300.0, (i / 40 % 25) * 8000.0 + 800.0);
        benchmark::DoNotOptimize(tool.findSnapFace(at, doc.get()));
        ++i;
    }
}
BENCHMARK(BM_FaceSearch1000)->Unit(benchmark::kMicrosecond);

void BM_ChordSearch1000(benchmark::State &state)
{
    ensureBenchApplication();
    auto doc = rigDocument();
    // Lives across iterations, so whatever the search stores in it serves the later moves too.
    RigMemberCache cache;
    int i = 0;
    for (auto _ : state) {
        const QPointF at((i % 40) * 15000.0 + 9000.0 + (i % 7) * 300.0, (i / 40 % 25) * 8000.0 + 800.0);
        benchmark::DoNotOptimize(findChordSnap(at, doc.get(), cache, RigMemberObject::Bottom));
        ++i;
    }
}
BENCHMARK(BM_ChordSearch1000)->Unit(benchmark::kMicrosecond);

// Applying a linear array of 10 000 copies of one object: one transaction,
// one bulk add.
void BM_ApplyArray10000(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    DuplicateArrayDialog::Params params;
    params.count = 10001;
    params.offset = {100.0, 0.0, 0.0};
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        doc->openTransaction(QStringLiteral("Setup"));
        auto *source = doc->addObject<PointObject>();
        doc->commitTransaction();
        state.ResumeTiming();
        made = std::size_t(DuplicateArrayDialog::apply({source}, params, doc.get()).size());
        state.PauseTiming();
        // Destroyed here, while the clock is stopped; left to the end of the scope, freeing all
        // the copies would count as part of the array's time.
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["copies"] = double(made);
}
BENCHMARK(BM_ApplyArray10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
