/*
 * Times snap queries at the densest spot of a large plan, and a move gesture over 10 000
 * rectangles, split into the cost of one mouse move and the cost of the release. The scenes are
 * function-local statics, so each is built once by the benchmark that uses it, while the snap
 * engine and the move tool are new in each call. Because a scene outlives the call, the move
 * benchmarks end by cancelling or undoing what they did.
 */
#include "BenchApplication.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/MoveNudgeTool.h"
#include "tools/SnapEngine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

void ensureApplication()
{
    ensureBenchApplication();
}

// 100 000 records: short polylines spread over a plan, a quarter of them
// crowded into one corner so that one spot is dense.
struct SnapScene
{
    SnapScene()
    {
        // A fixed seed gives the same plan in each run, so timings can be compared.
        QRandomGenerator rng(7);
        renderer.beginBulkIndex();
        for (int i = 0; i < 100000; ++i) {
            // The crowded quarter puts 25 000 records in a square of side 20000, while the other
            // 75 000 share one of side 400000. The corner is thus more than 100 times as dense.
            const double span = i % 4 == 0 ? 20000.0 : 400000.0;
            QPointF p(rng.bounded(span), rng.bounded(span));
            QPainterPath path(p);
            for (int k = 0; k < 3; ++k) {
                p += QPointF(rng.bounded(2000.0) - 1000.0, rng.bounded(2000.0) - 1000.0);
                path.lineTo(p);
            }
            const VRO::UniqueId id;
            VRO::Renderable2D *record = renderer.renderable(id, true);
            record->setWorldPath(path);
            renderer.touch(id);
        }
        renderer.endBulkIndex();
        // Asked for after the bulk indexing has ended, when the records are in the index. An empty
        // result would give the point (0, 0).
        spot = renderer.spatialIndex.densestCellCenters(1).value(0);
    }

    VRO::Scene2DRenderer renderer;
    QPointF spot;
};

void BM_SnapQueryDenseSpot(benchmark::State &state)
{
    static SnapScene scene;
    VRO::SnapEngine engine;
    engine.enabled = true;
    // A zoomed-out view: 12 pixels reach 240 scene units.
    const double zoom = 0.05;
    double worstMs = 0.0;
    int budgetHits = 0;
    int tested = 0;
    QRandomGenerator rng(3);
    for (auto _ : state) {
        // Each query lands up to 200 units from the dense spot in either direction.
        const QPointF at = scene.spot + QPointF(rng.bounded(400.0) - 200.0, rng.bounded(400.0) - 200.0);
        VRO::SnapEngine::SnapStats stats;
        benchmark::DoNotOptimize(engine.snap(&scene.renderer, at, zoom, 12, nullptr, &stats, 6.0, nullptr, true,
                                             nullptr));
        // The three counters differ in kind: the worst time over all queries, a total of budget
        // hits that grows with the iteration count, and the records tested by the last query
        // alone.
        worstMs = std::max(worstMs, stats.totalMs);
        budgetHits += stats.budgetHit ? 1 : 0;
        tested = stats.renderablesTested;
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["budget_hits"] = budgetHits;
    state.counters["records_tested"] = tested;
}
BENCHMARK(BM_SnapQueryDenseSpot)->Unit(benchmark::kMicrosecond);

struct MoveScene
{
    MoveScene()
    {
        VRO::registerDocumentTypes();
        // The setup has a transaction of its own, so undoing a later move leaves the rectangles in
        // place.
        doc.openTransaction(QStringLiteral("Setup"));
        for (int i = 0; i < 10000; ++i) {
            auto *r = doc.addObject<VRO::RectangleObject>();
            r->setCorner2({100, 100, 0});
            // Squares of side 100 stand 200 apart in rows of 100: number 205 is at (1000, 400).
            r->setLocation({double(i % 100) * 200.0, double(i / 100) * 200.0, 0});
            targets.append(r);
        }
        doc.commitTransaction();
    }

    VRO::Document doc;
    QList<VRO::DocumentObject *> targets;
};

void BM_MoveGestureMouseMove10k(benchmark::State &state)
{
    ensureApplication();
    static MoveScene scene;
    VRO::MoveNudgeTool tool;
    tool.setSelection(scene.targets);
    // The gesture begins once, outside the loop; the loop times just the moves that follow.
    tool.beginTransform(QStringLiteral("Move"), {}, &scene.doc);
    double step = 0.0;
    for (auto _ : state) {
        step += 1.0;
        // Passes the whole offset from the captured snapshots, (1, -1) and then (2, -2), not the
        // step since the last move.
        tool.applyMoveFromCapture(tool.snapshots, QPointF(step, -step), &scene.doc, false);
        benchmark::DoNotOptimize(tool.liveTransform);
    }
    state.counters["lifted"] = double(tool.previewableSnapIds().size());
    // Closes the gesture, so the next call finds the shared scene without one in progress.
    tool.cancelTransform(&scene.doc);
}
BENCHMARK(BM_MoveGestureMouseMove10k)->Unit(benchmark::kMicrosecond);

// Commit = writing the final placement of every lifted target and closing
// the transaction; the press and drag are set up outside the timing.
void BM_MoveGestureRelease10k(benchmark::State &state)
{
    ensureApplication();
    static MoveScene scene;
    VRO::MoveNudgeTool tool;
    tool.setSelection(scene.targets);
    for (auto _ : state) {
        state.PauseTiming();
        tool.beginTransform(QStringLiteral("Move"), {}, &scene.doc);
        // These fields are set directly in place of mouse events. Current minus anchor has to
        // agree with the offset applied below, (500, 300).
        tool.current = QPointF(500, 300);
        tool.anchor = QPointF(0, 0);
        tool.gestureState = VRO::MoveNudgeTool::Dragging;
        tool.applyMoveFromCapture(tool.snapshots, QPointF(500, 300), &scene.doc, false);
        state.ResumeTiming();
        tool.commitTransform(&scene.doc);
        state.PauseTiming();
        tool.gestureState = VRO::MoveNudgeTool::Idle;
        // Undo puts the rectangles back so that each release starts from the same places, and
        // clearing the redos keeps undone moves from piling up.
        scene.doc.undo();
        scene.doc.clearRedos();
        state.ResumeTiming();
    }
}
// The count is fixed because the setup in each iteration is costly but untimed, and the library
// would otherwise choose the count from the timed part.
BENCHMARK(BM_MoveGestureRelease10k)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
