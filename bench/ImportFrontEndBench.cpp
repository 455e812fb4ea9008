// Cost of the import front end's per-call work: a progress report that
// does not yield (importers may report per object), routing a large desktop
// drop, and a drag-and-drop trace call while the trace is silenced (every
// drag enter and drop asks it).
#include "BenchApplication.h"

#include "app/ImportProgress.h"
#include "app/StatusProgressBar.h"
#include "app/drop/FileDropRouter.h"
#include "exchange/import/DragDropLog.h"
#include "exchange/import/ImporterRegistry.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <QWidget>

namespace {

// The trace is on by default; measured here is the work, not the terminal.
void silenceDragTrace()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vro.dragdrop.debug=false"));
}

} // namespace

static void BM_ImportProgressReport(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::StatusProgressBar bar(nullptr);
    VRO::TaskProgress task;
    task.progressBar = &bar;
    task.showProgress = true;
    task.yield = [](bool) {};
    VRO::reportTaskProgress(task, QStringLiteral("Reading"), 0.0, false);
    double fraction = 0.0;
    for (auto _ : state) {
        fraction = fraction > 1.0 ? 0.0 : fraction + 1e-6;
        VRO::reportTaskProgress(task, QStringLiteral("Building objects"), fraction, false);
    }
    VRO::finishTaskProgress(task);
}
BENCHMARK(BM_ImportProgressReport);

static void BM_DropDispatch(benchmark::State &state)
{
    ensureBenchApplication();
    silenceDragTrace();
    QWidget host;
    VRO::FileDropRouter router(&host);
    qint64 routed = 0;
    const auto count = [&](const QList<QString> &files, const VRO::FileDropTarget &) { routed += files.size(); };
    router.addRoute({QStringLiteral("project"), {QStringLiteral("vro")}, count});
    router.addRoute({QStringLiteral("import"), VRO::importableExtensions(), count});
    const QStringList kinds = VRO::importableExtensions() + QStringList{"vro", "txt", "doc"};
    QList<QString> files;
    for (int i = 0; i < state.range(0); ++i)
        files << QStringLiteral("/drop/file%1.%2").arg(i).arg(kinds[i % kinds.size()]);
    for (auto _ : state)
        router.dispatch(files, {});
    benchmark::DoNotOptimize(routed);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DropDispatch)->Arg(10)->Arg(1000);

static void BM_DragDropLogOff(benchmark::State &state)
{
    ensureBenchApplication();
    silenceDragTrace();
    const QString surface = QStringLiteral("2d-canvas");
    const QString branch = QStringLiteral("symbol (kSymbolMimeType)");
    const QPointF world(1500, -250);
    if (VRO::DragDropLog::enabled())
        state.SkipWithError("the trace is not silenced");
    for (auto _ : state)
        VRO::DragDropLog::dropBegin(surface, branch, world);
}
BENCHMARK(BM_DragDropLogOff);
