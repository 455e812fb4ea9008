// PDF import: measuring the pages of a file (scan) and placing them (apply),
// for ordinary files and for a page tree that claims a million pages.
#include "BenchApplication.h"

#include "exchange/import/ImportSources.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"
#include "tests/exchange/import/PdfTestFiles.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The name carries both numbers, so files made with different arguments in one directory stay
// apart: one page claiming a million gives plan-1-1000000.pdf. The file closes as the function
// returns, so its buffered bytes are on disk before a caller scans the path.
QString writePdf(const QTemporaryDir &dir, int pages, int claimed = -1)
{
    QList<VRO::test::PdfTestPage> pageList;
    for (int i = 0; i < pages; ++i)
        pageList << VRO::test::PdfTestPage{QStringLiteral("0 0 595 842")};
    const QString path = dir.filePath(QStringLiteral("plan-%1-%2.pdf").arg(pages).arg(claimed));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(VRO::test::makePdf(pageList, claimed));
    return path;
}

} // namespace

static void BM_PdfScan(benchmark::State &state)
{
    ensureBenchApplication();
    QTemporaryDir dir;
    const QString path = writePdf(dir, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // A new source for each pass keeps anything a scan stores in it from reaching the next
        // one.
        VRO::PdfImportSource source;
        benchmark::DoNotOptimize(source.scan(path, VRO::ImportContext{}));
    }
}
// The first number is the pages listed, the second the claimed count; {1, 1000000} lists a single
// page.
BENCHMARK(BM_PdfScan)->Args({1, -1})->Args({200, -1})->Args({1, 1000000})->Unit(benchmark::kMillisecond);

static void BM_PdfApply(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    QTemporaryDir dir;
    const QString path = writePdf(dir, int(state.range(0)));
    VRO::DocumentStore store;
    store.create(dir.filePath(QStringLiteral("show.VRO")));
    VRO::PdfImportSource source;
    VRO::ImportContext context;
    context.assetStore = &store.assetStore();
    // One scan ahead of the loop serves every apply, so its cost stays out of the figure.
    const VRO::ImportReport report = source.scan(path, context);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<VRO::Document>();
        // The context holds a bare pointer and the last document is gone, so it is set anew each
        // pass.
        context.document = document.get();
        state.ResumeTiming();
        benchmark::DoNotOptimize(source.apply(report, {}, context));
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PdfApply)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);
