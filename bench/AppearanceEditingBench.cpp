// Costs of appearance editing over large selections: one move of a gradient
// drag in the fill editor over 1 000 rectangles (a whole drag is one undo
// record per attribute), and deleting 10 000 selected objects under the
// stroke and fill bar and the Attributes dock (one compaction, one rebuild).
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/drawing/RectangleObject.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/appearance/AppearanceEditors.h"
#include "ui/attributes/AttributesPanel.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

namespace {

QList<VRO::DocumentObject *> rectangles(VRO::Document &doc, int count)
{
    QList<VRO::DocumentObject *> out;
    for (int i = 0; i < count; ++i)
        out << VRO::Ops::drawRectangle(&doc, QPointF(i * 20.0, 0), QPointF(i * 20.0 + 10, 10));
    doc.clearUndos();
    return out;
}

void BM_GradientDragMove(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::Document doc;
    const QList<VRO::DocumentObject *> selection = rectangles(doc, int(state.range(0)));
    VRO::FillEditorWidget editor;
    editor.setTargets(&doc, selection);
    editor.onTypeGradient();
    editor.onGradBarPressed();
    double end = 1.0;
    for (auto _ : state) {
        end = end > 0.6 ? end - 0.001 : 1.0;
        editor.onGradHandlesChanged(0.0, end);
    }
    // Each target's gradient is recorded once however long the drag.
    const VRO::Transaction *open = doc.activeTransaction();
    state.counters["records_per_target"] =
        open ? double(open->snapshots().size()) / double(selection.size()) : 0.0;
    editor.onGradBarReleased();
    QCoreApplication::processEvents();
    state.counters["undo_steps"] = double(doc.undoStackNames().size());
}
BENCHMARK(BM_GradientDragMove)->Arg(1000)->Unit(benchmark::kMillisecond);

// state.range(1): 1 with the bar and the dock following the selection, 0
// for the document's own removal alone.
void BM_DeleteSelectedTargets(benchmark::State &state)
{
    ensureBenchApplication();
    const bool watched = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<VRO::Document>();
        const QList<VRO::DocumentObject *> selection = rectangles(*doc, int(state.range(0)));
        QList<VRO::UniqueId> ids;
        for (VRO::DocumentObject *o : selection)
            ids << o->id();
        VRO::ContextStrokeFillBar bar;
        VRO::AttributesPanel panel;
        if (watched) {
            bar.setDocument(doc.get());
            bar.setObjects(selection);
            panel.setDocument(doc.get());
            panel.setObjects(selection);
        }
        const int refreshes = bar.refreshCount();
        state.ResumeTiming();
        doc->removeObjects(ids);
        // The deferred compactions and rebuilds of this turn.
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["bar_refreshes"] = double(bar.refreshCount() - refreshes);
        panel.setObjects({});
        bar.setObjects({});
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSelectedTargets)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
