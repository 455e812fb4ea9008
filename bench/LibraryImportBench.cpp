// The library record: encoding a symbol, the bounds check of a record read
// from outside, and bringing a user library row into a document.
#include "BenchApplication.h"

#include "library/GlobalLibrarySource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "storage/UserLibraryStore.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// A symbol of `count` rectangles in a document of its own.
struct Symbol
{
    std::unique_ptr<VRO::Document> doc = std::make_unique<VRO::Document>();
    VRO::Asset *asset = nullptr;

    // Registering the types here also serves BM_ImportSymbolRow, which makes its own documents but
    // never registers types itself, so a symbol has to be built before them.
    explicit Symbol(int count)
    {
        VRO::registerDocumentTypes();
        doc->openTransaction(QStringLiteral("symbol"));
        asset = doc->addObject<VRO::Asset>();
        asset->setName(QStringLiteral("Symbol"));
        for (int i = 0; i < count; ++i) {
            auto *r = doc->addObject<VRO::RectangleObject>();
            r->setCorner1(glm::dvec3(-5, -5, 0));
            r->setCorner2(glm::dvec3(5, 5, 0));
            // The corners make each rectangle 10 wide and the step is 12, so neighbours keep a gap
            // of 2. Only y wraps: i = 13 lands at x = 156, y = 36.
            r->setLocation(glm::dvec3(i * 12.0, (i % 10) * 12.0, 0));
            // The membership is written from both ends, the child's link to its asset here and the
            // asset's child list on the next line.
            r->parentAssetLink().setLink(asset);
            asset->childObjects().addLink(r);
        }
        doc->commitTransaction();
    }
};

void BM_EncodeAsset(benchmark::State &state)
{
    ensureBenchApplication();
    // Built before the loop, so the time covers encoding alone.
    const Symbol symbol(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString record = VRO::LibraryAssetCodec::encodeAsset(symbol.asset);
        // QString::size() counts UTF-16 code units, which is why the counter is named for
        // characters. The asset does not change between rounds, so keeping the last value is
        // enough.
        bytes = record.size();
        benchmark::DoNotOptimize(record);
    }
    state.counters["record_chars"] = double(bytes);
}
BENCHMARK(BM_EncodeAsset)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ParseRecord(benchmark::State &state)
{
    ensureBenchApplication();
    const Symbol symbol(int(state.range(0)));
    const QString record = VRO::LibraryAssetCodec::encodeAsset(symbol.asset);
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::LibraryAssetCodec::parseRecord(record));
    // The rate is given in UTF-8 bytes, not in the UTF-16 units the string holds in memory.
    state.SetBytesProcessed(int64_t(state.iterations()) * record.toUtf8().size());
}
BENCHMARK(BM_ParseRecord)->Arg(200)->Unit(benchmark::kMicrosecond);

// One "Import Asset" step of a symbol row into a fresh document.
void BM_ImportSymbolRow(benchmark::State &state)
{
    ensureBenchApplication();
    const Symbol symbol(int(state.range(0)));
    // The order of these locals matters at the end: the source goes before the store it points to,
    // and the store before the directory that holds its database.
    QTemporaryDir dir;
    VRO::UserLibraryStore store;
    store.open(dir.filePath(QStringLiteral("lib.db")));
    store.exportAsset(QStringLiteral("row"), QStringLiteral("Row"), VRO::LibraryAssetCodec::encodeAsset(symbol.asset),
                      {}, QStringLiteral("2d-object"), QString(), {}, {});
    VRO::GlobalLibrarySource source;
    source.setStore(&store);
    source.placeAt = QPointF(1000, 2000);
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<VRO::Document>();
        state.ResumeTiming();
        if (!source.importItem(QStringLiteral("row"), doc.get()))
            state.SkipWithError("import failed");
        state.PauseTiming();
        // Freed by hand while the clock is paused, otherwise tearing down the document would count
        // as part of the import.
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportSymbolRow)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
