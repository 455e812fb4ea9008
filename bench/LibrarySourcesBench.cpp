// The document source's tables over a large drawing, what plain drawing
// costs it, and placing one GDTF row of the user library many times.
#include "BenchApplication.h"
#include "BenchGlb.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// Delivers the events already posted, then lets the event loop handle what those handlers posted
// in turn.
void runPostedTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// 2 000 assets, each placed once, among 100 000 objects in all.
void BM_DocumentSourceTables(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    VRO::Document doc;
    doc.openTransaction(QStringLiteral("drawing"));
    const int assets = 2000;
    // Three objects for each asset (the asset, its rectangle and the actor that places it) make
    // 6000. The lines added below fill the document up to 100000.
    for (int i = 0; i < assets; ++i) {
        auto *asset = doc.addObject<VRO::Asset>();
        asset->setName(QStringLiteral("Symbol %1").arg(i));
        auto *rect = doc.addObject<VRO::RectangleObject>();
        rect->setCorner2(glm::dvec3(10, 10, 0));
        rect->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(rect);
        doc.addObject<VRO::Actor>()->assetDef().setLink(asset);
    }
    // Each pass adds one object, so the size checked here also ends the loop.
    while (doc.objects().size() < 100000)
        doc.addObject<VRO::LineObject>()->setEndPoint(glm::dvec3(double(doc.objects().size()), 0, 0));
    doc.commitTransaction();
    // Declared after the document, so the source is destroyed first and does not outlive what it
    // was set to.
    VRO::DocumentSource source;
    source.setDocument(&doc);
    qsizetype listed = 0;
    for (auto _ : state) {
        source.refresh();
        listed = source.items(QString()).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["items"] = double(listed);
    state.counters["objects"] = double(doc.objects().size());
}
BENCHMARK(BM_DocumentSourceTables)->Unit(benchmark::kMillisecond);

// 10 000 lines in one edit, then the turn in which the source judges them.
void BM_AddDrawingObjects(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    // Summed over all rounds and reported undivided, so the counter grows with the number of
    // iterations. It stays at zero if the lines never make the source announce a changed
    // structure.
    int rebuilds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<VRO::Document>();
        VRO::DocumentSource source;
        source.setDocument(doc.get());
        // Connected after setDocument, so a signal sent during that call is not counted.
        QObject::connect(&source, &VRO::LibrarySource::structureChanged, [&rebuilds] { ++rebuilds; });
        state.ResumeTiming();
        // One transaction around all the lines makes them a single edit rather than 10000.
        doc->openTransaction(QStringLiteral("lines"));
        for (int i = 0; i < 10000; ++i)
            doc->addObject<VRO::LineObject>()->setEndPoint(glm::dvec3(i, 10, 0));
        doc->commitTransaction();
        // Kept inside the timing because the source does its share of the work in a later turn,
        // not during the commit.
        runPostedTurn();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = double(rebuilds);
}
BENCHMARK(BM_AddDrawingObjects)->Unit(benchmark::kMillisecond);

QByteArray oneBoxFixture()
{
    // The parts refer to each other by name: the mode names the geometry "Body", and that geometry
    // names the model "Body", whose file is "body". Renaming one means renaming its references
    // too.
    const QByteArray desc = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"Bench Spot\" "
                            "Manufacturer=\"Bench\" FixtureTypeID=\"bench-spot\"><Models><Model Name=\"Body\" "
                            "File=\"body\" Length=\"0.2\" Width=\"0.2\" Height=\"0.3\"/></Models>"
                            "<Geometries><Geometry Name=\"Body\" Model=\"Body\"/></Geometries><DMXModes>"
                            "<DMXMode Name=\"Default\" Geometry=\"Body\"/></DMXModes></FixtureType></GDTF>";
    return gdtfArchive(desc, glbBox(0.1f));
}

// The row placed 100 times into one document: parsed once, its resource made once.
void BM_PlaceGdtfRowHundredTimes(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    QTemporaryDir dir;
    VRO::UserLibraryStore store;
    store.open(dir.filePath(QStringLiteral("lib.db")));
    const auto imported = VRO::GdtfLibraryImporter::importToLibrary(oneBoxFixture(), &store, nullptr);
    if (!imported.ok) {
        // Static, so the text behind c_str() is still there after this function has returned.
        static std::string reason;
        reason = imported.error.toStdString();
        state.SkipWithError(reason.c_str());
        return;
    }
    int parses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VRO::GlobalLibrarySource source;
        source.setStore(&store); // drops the parses of earlier rounds
        VRO::DocumentAssetStore assets;
        // A new document and asset store each round, so the first placement cannot reuse what an
        // earlier round put into them.
        auto doc = std::make_unique<VRO::Document>();
        source.activeAssetStore = &assets;
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            // Each placement moves 500 along x, so the copies do not share a point: i = 3 goes to
            // x = 1500.
            source.placeAt = QPointF(i * 500.0, 0);
            // Asked before the import, since the import itself may fill the cache. The key is the
            // prefix, the store's path, a bar and the row's id, and it has to match the key the
            // parse is kept under. With a key that matches nothing, each placement would count as
            // a parse.
            const bool cached = VRO::GdtfLibraryImporter::cachedParse(
                                    QStringLiteral("userlib:") + store.path() + QLatin1Char('|') + imported.assetId) !=
                                nullptr;
            parses += cached ? 0 : 1;
            if (!source.importItem(imported.assetId, doc.get())) {
                state.SkipWithError("placement failed");
                return;
            }
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // A value of 1 means that only the first placement of a round found no parse waiting, while
    // 100 would mean that none was ever found.
    state.counters["parses/round"] = double(parses) / double(state.iterations());
}
BENCHMARK(BM_PlaceGdtfRowHundredTimes)->Unit(benchmark::kMillisecond);

} // namespace
