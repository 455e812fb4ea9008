// The reading bindings over large drawings, called from Python as an agent
// calls them: the overlap sweep of vro.check over 20 000 texts, clustering
// 20 000 objects, and reading 100 000 texts in reading order.
#include "scripting/Bridge.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace VRO;

namespace {

// Texts on a grid, a few of them overlapping their neighbour; rectangles
// in blocks of ten that lie close together, the blocks far apart.
void fill(Document &doc, int texts, int rects)
{
    registerDocumentTypes();
    doc.openTransaction(QStringLiteral("setup"));
    auto *model = doc.addObject<GeneralSceneDescription>();
    doc.setActiveContainer(model);
    doc.reserveObjects(std::size_t(texts + rects + 1));
    const int side = int(std::ceil(std::sqrt(double(texts))));
    for (int i = 0; i < texts; ++i) {
        auto *t = doc.addObject<TextObject>();
        t->setRichText(QStringLiteral("<p>T%1</p>").arg(i));
        const double shift = i % 50 == 0 ? 150.0 : 0.0;
        t->setLocation({(i % side) * 400.0 + shift, (i / side) * 200.0, 0.0});
        t->setWidth(300.0);
        t->setHeight(100.0);
    }
    for (int i = 0; i < rects; ++i) {
        auto *r = doc.addObject<RectangleObject>();
        const int block = i / 10, within = i % 10;
        r->setLocation({(block % 40) * 5000.0 + within * 120.0, (block / 40) * 5000.0, 0.0});
        r->setCorner1({-50.0, -50.0, 0.0});
        r->setCorner2({50.0, 50.0, 0.0});
    }
    doc.commitTransaction();
}

// One document of `texts` texts and `rects` rectangles, the script run on it
// once per iteration.
void runEach(benchmark::State &state, int texts, int rects, const char *source)
{
    ensureBenchApplication();
    Document doc;
    fill(doc, texts, rects);
    Scripting::RunOptions options;
    options.timeBudgetMs = -1;
    const QString script = QStringLiteral("import vro\n") + QString::fromLatin1(source);
    for (auto _ : state) {
        const Scripting::ScriptResult result = Scripting::runScript(&doc, script, options);
        if (!result.ok) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
    }
}

void BM_CheckOverlappingText20k(benchmark::State &state)
{
    runEach(state, 20000, 0, "assert len(vro.check(['overlapping_text'])) > 300\n");
}
BENCHMARK(BM_CheckOverlappingText20k)->Unit(benchmark::kMillisecond);

void BM_Clusters20k(benchmark::State &state)
{
    runEach(state, 0, 20000, "c = vro.inspect.clusters(gap=50, limit=100000)\nassert len(c) == 2000, len(c)\n");
}
BENCHMARK(BM_Clusters20k)->Unit(benchmark::kMillisecond);

void BM_Texts100k(benchmark::State &state)
{
    runEach(state, 100000, 0, "assert vro.inspect.texts()[-1] == {'omitted': 99600}\n");
}
BENCHMARK(BM_Texts100k)->Unit(benchmark::kMillisecond);

} // namespace
