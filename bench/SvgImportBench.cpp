// SVG import: parsing and building a drawing of 200 000 paths (about 20 MB),
// and the parse alone; the peak resident size is reported as a counter.
#include "BenchApplication.h"

#include "exchange/svg/SvgImporter.h"
#include "exchange/svg/SvgParser.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// Paths of a few lines and a curve each, with their own fill and stroke.
QByteArray drawing(int paths)
{
    QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='2000mm' height='2000mm' viewBox='0 0 20000 20000'>";
    svg.reserve(paths * 104 + 200);
    for (int i = 0; i < paths; ++i) {
        // Paths sit in rows of 400, 50 apart across and 40 down: path 401 is at (50, 40). At 200
        // 000 paths the last one starts at (19950, 19960), and as a shape is 20 wide and under 19
        // high, all fit in the view box without overlapping.
        const QByteArray x = QByteArray::number(i % 400 * 50), y = QByteArray::number(i / 400 * 40);
        // The first l carries two relative lines under one letter. The second l returns to the
        // start point, and h3 v2 moves off it again so that z has a real segment to draw.
        svg += "<path fill='#3a6ea5' stroke='black' stroke-width='0.5' d='M" + x + " " + y
               + " l20 0 0 15 c-5 5 -10 5 -15 0 l-5 -15 h3 v2 z'/>\n";
    }
    return svg + "</svg>";
}

double peakResidentMegabytes()
{
    rusage usage{};
    // Linux reports ru_maxrss in kilobytes, hence the division by 1024. It is the peak of the
    // whole process and never falls, so a benchmark that runs later also shows the peak of earlier
    // ones.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

static void BM_SvgParse(benchmark::State &state)
{
    const QByteArray svg = drawing(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::SvgParser::parse(svg));
    state.counters["MB"] = double(svg.size()) / (1 << 20);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_SvgParse)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SvgParseAndBuild(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    const QByteArray svg = drawing(int(state.range(0)));
    int built = 0;
    for (auto _ : state) {
        // Creating and freeing the document stay outside the clock; parsing, building and
        // committing are timed.
        state.PauseTiming();
        auto document = std::make_unique<VRO::Document>();
        state.ResumeTiming();
        const VRO::SvgParseResult parsed = VRO::SvgParser::parse(svg);
        document->openTransaction(QStringLiteral("Import SVG"));
        // The bulk add is nested in the transaction, so it has to end before the commit.
        document->beginBulkAdd();
        built = VRO::SvgImporter::build(document.get(), parsed, QStringLiteral("plan"), 2.6458333333333335, 10.0, true)
                    .objectCount;
        document->endBulkAdd();
        document->commitTransaction();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = built;
    state.counters["MB"] = double(svg.size()) / (1 << 20);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_SvgParseAndBuild)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);
