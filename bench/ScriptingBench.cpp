// The embedded interpreter: a start with the host module, and the overhead of
// one guarded run on an open document (watchdog thread, output capture,
// transaction).
#include "scripting/Interpreter.h"
#include "scripting/PythonTool.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/CircleObject.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

using namespace VRO;

namespace {

void BM_InterpreterStart(benchmark::State &state)
{
    ensureBenchApplication();
    for (auto _ : state) {
        QString error;
        if (!Scripting::initialize(&error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.PauseTiming();
        Scripting::shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InterpreterStart)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EmptyGuardedRun(benchmark::State &state)
{
    ensureBenchApplication();
    Document doc;
    const QString source = QStringLiteral("pass");
    Scripting::runScript(&doc, source, QString()); // starts Python and imports vro
    for (auto _ : state) {
        const Scripting::ScriptResult result = Scripting::runScript(&doc, source, QString());
        if (!result.ok) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
    }
    Scripting::shutdown();
}
BENCHMARK(BM_EmptyGuardedRun)->Unit(benchmark::kMicrosecond);

// One attribute of 100 000 objects read or written from a script through
// vro.Object item access (lookup by id, name and unit on every call). The
// per-call figure is the counter "per_call_us".
void attributeSweep(benchmark::State &state, const QString &body)
{
    ensureBenchApplication();
    constexpr int kCount = 100000;
    Document doc;
    doc.openTransaction(QStringLiteral("setup"));
    auto *model = doc.addObject<GeneralSceneDescription>();
    doc.setActiveContainer(model);
    doc.reserveObjects(kCount + 1);
    for (int i = 0; i < kCount; ++i)
        doc.addObject<CircleObject>()->setRadius(100.0 + i);
    doc.commitTransaction();
    Scripting::RunOptions options;
    options.namespaceKey = QStringLiteral("bench");
    options.timeBudgetMs = -1;
    const Scripting::ScriptResult made = Scripting::runScript(
        &doc, QStringLiteral("objs = [o for o in vro.doc().get('%1')['Objects']]\nassert len(objs) == %2\n"
                       "circles = vro.doc().objects(type='Circle')\n")
                  .arg(model->id().toString())
                  .arg(kCount),
        options);
    if (!made.ok) {
        state.SkipWithError(made.error.toUtf8().constData());
        return;
    }
    const qsizetype undoDepth = doc.undoStackNames().size();
    for (auto _ : state) {
        const Scripting::ScriptResult result = Scripting::runScript(&doc, body, options);
        if (!result.ok) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
        state.PauseTiming();
        while (doc.undoStackNames().size() > undoDepth)
            doc.undo();
        state.ResumeTiming();
    }
    state.counters["seconds_per_call"] =
        benchmark::Counter(double(kCount), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    Scripting::shutdown();
}

void BM_ReadOneAttributeOf100kObjects(benchmark::State &state)
{
    attributeSweep(state, QStringLiteral("total = 0.0\nfor o in objs:\n    total += o['Radius']\n"));
}
BENCHMARK(BM_ReadOneAttributeOf100kObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteOneAttributeOf100kObjects(benchmark::State &state)
{
    attributeSweep(state, QStringLiteral("for o in objs:\n    o['Radius'] = 250\n"));
}
BENCHMARK(BM_WriteOneAttributeOf100kObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

// The query and the bulk write of ObjectSet: one Python call each, the loop
// native.
void BM_QueryByTypeOf100kObjects(benchmark::State &state)
{
    attributeSweep(state, QStringLiteral("assert len(vro.doc().objects(type='Circle')) == 100000\n"));
}
BENCHMARK(BM_QueryByTypeOf100kObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ObjectSetSetRadiusOf100k(benchmark::State &state)
{
    attributeSweep(state, QStringLiteral("assert circles.set('Radius', 250) == 100000\n"));
}
BENCHMARK(BM_ObjectSetSetRadiusOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// An attribute outside the fixed unit table: its unit comes from the object
// kind's attribute descriptions.
void BM_ObjectSetSetVisibleOf100k(benchmark::State &state)
{
    attributeSweep(state, QStringLiteral("assert circles.set('Visible', False) == 100000\n"));
}
BENCHMARK(BM_ObjectSetSetVisibleOf100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// A Python tool's cursor move as the canvas drives it: on_move builds a
// 100-segment preview and asks for a redraw, then the view reads the line,
// path and readout once each (the guarded handler run included).
void BM_ToolMoveWith100SegmentPreview(benchmark::State &state)
{
    ensureBenchApplication();
    Document doc;
    const Scripting::ScriptResult made = Scripting::runScript(&doc, QStringLiteral(
        "class Fan(vro.Tool):\n"
        "    name = 'Fan'\n"
        "    def on_move(self, e):\n"
        "        x, y = e.point[0], e.point[1]\n"
        "        self.segments = [((x, y), (x + i, y + 100)) for i in range(100)]\n"
        "        self.refresh()\n"
        "    def preview(self):\n"
        "        return vro.Preview(lines=self.segments, readout='%d' % len(self.segments))\n"
        "vro.register_tool(Fan)\n"), QString());
    Scripting::PythonTool *tool = Scripting::tools::find(QStringLiteral("session.Fan"));
    if (!made.ok || !tool) {
        state.SkipWithError(made.error.toUtf8().constData());
        return;
    }
    double x = 0.0;
    for (auto _ : state) {
        x += 1.0;
        // A move reports no button; the adapter reads nothing else of the event.
        tool->mouseMoveEvent(nullptr, QPointF(x, 0.0), &doc);
        benchmark::DoNotOptimize(tool->previewLine());
        benchmark::DoNotOptimize(tool->previewPath(1.0));
        benchmark::DoNotOptimize(tool->previewText());
    }
    Scripting::tools::clearAll(false);
    Scripting::shutdown();
}
BENCHMARK(BM_ToolMoveWith100SegmentPreview)->Unit(benchmark::kMicrosecond);

} // namespace
