// The store round trip's three parts on a generated 100 000-object
// document: the save into the temporary file, the reload, and the compare
// (both snapshots' attribute maps and the walk over them). The compare is
// meant to stay under half of save plus reload.
#include "devtools/StoreRoundtrip.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

using namespace VRO;

namespace {

// Counts the layer too: generate() adds the layer first and then 99 999 plan objects.
constexpr int kObjects = 100000;

// Runs during static initialisation, so the filter is set before a benchmark can log. It silences
// debug output in all categories and info output in vro.lifecycle.
const bool g_quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
    return true;
}();

// Plan objects of several kinds with numbers, vectors and a layer link set.
std::unique_ptr<Document> generate()
{
    // The factory is asked for types by name below, so the registration has to come first.
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    DocumentObject *layer =
        doc->addObject(std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("DesignLayer"))));
    static const QString kinds[] = {QStringLiteral("LineObject"), QStringLiteral("RectangleObject"),
                                    QStringLiteral("CircleObject"), QStringLiteral("PolylineObject")};
    // The kinds take turns by remainder: object 1 is a rectangle, 2 a circle, 3 a polyline and 4 a
    // line.
    for (int i = 1; i < kObjects; ++i) {
        std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(kinds[i % std::size(kinds)]));
        // Attributes are filled by type, whatever their role: object 2 gets 0.625 in its floats
        // and (2, 1, 1) in its vectors, and its links hold the layer's id. The float values are
        // multiples of 1/8 and exact in binary, so they bring no rounding of their own into the
        // compare. Other attribute types keep their defaults.
        for (Attribute *attribute : object->attributes()) {
            if (auto *a = dynamic_cast<AttributeFloat *>(attribute))
                a->setValue(i * 0.25 + 0.125);
            else if (auto *a = dynamic_cast<AttributeVector *>(attribute))
                a->setValue({double(i), i * 0.5, 1.0});
            else if (auto *a = dynamic_cast<AttributeLink *>(attribute))
                a->fromVariant(layer->id().toString());
        }
        object->setLabel(QStringLiteral("Object %1").arg(i));
        // The document takes ownership here. It owns the layer as well, which is why the raw layer
        // pointer stays usable throughout the loop.
        doc->addObject(std::move(object));
    }
    return doc;
}

bool saveTo(const QString &path, const Document &document)
{
    DocumentStore store;
    // A failed create() skips the save, and the caller sees false either way.
    return store.create(path) && store.save(&document);
}

std::unique_ptr<Document> loadFrom(const QString &path)
{
    auto document = std::make_unique<Document>();
    DocumentStore store;
    // On failure the document, perhaps partly filled, is freed and the caller gets null.
    if (!store.open(path) || !store.load(document.get(), true, true))
        return nullptr;
    return document;
}

// As the self-test sees it: the input file's load, and the load of the copy
// saved from it.
struct Fixture
{
    // Declared first because both paths are built from it. It is also destroyed last, and takes
    // the files in it along.
    QTemporaryDir dir;
    QString input = dir.filePath(QStringLiteral("input.VRO"));
    QString copy = dir.filePath(QStringLiteral("copy.VRO"));
    std::unique_ptr<Document> original;
    std::unique_ptr<Document> reloaded;

    Fixture()
    {
        // The generated document is a temporary and is gone after this statement, so just the two
        // loaded documents remain in memory. The original has been through the store once, the
        // reloaded one twice.
        saveTo(input, *generate());
        original = loadFrom(input);
        if (original)
            saveTo(copy, *original);
        reloaded = loadFrom(copy);
    }
};

Fixture &fixture()
{
    // The first benchmark to ask pays for generating, saving and loading, before its timed loop
    // starts.
    static Fixture f;
    return f;
}

void BM_RoundtripSave(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.original || !f.reloaded) {
        state.SkipWithError("the generated document did not load");
        return;
    }
    for (auto _ : state) {
        const QString path = f.dir.filePath(QStringLiteral("save.VRO"));
        // Each save starts without a file from the previous iteration. The removal is inside the
        // loop and counts towards the time.
        QFile::remove(path);
        if (!saveTo(path, *f.original))
            state.SkipWithError("save failed");
    }
    state.counters["objects"] = double(f.original->objects().size());
}
BENCHMARK(BM_RoundtripSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RoundtripReload(benchmark::State &state)
{
    Fixture &f = fixture();
    // The loaded document is a temporary of the condition, so freeing it is timed together with
    // the load.
    for (auto _ : state)
        if (!loadFrom(f.copy))
            state.SkipWithError("reload failed");
}
BENCHMARK(BM_RoundtripReload)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RoundtripCompare(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.original || !f.reloaded) {
        state.SkipWithError("the generated document did not load");
        return;
    }
    for (auto _ : state) {
        const storeroundtrip::Snapshot snapshot = storeroundtrip::takeSnapshot(*f.original);
        // The callback drops the text of each difference; the returned count is enough, and a
        // single difference marks the run as failed.
        const int differences = storeroundtrip::countDifferences(snapshot, *f.reloaded, [](const QString &) {});
        if (differences != 0)
            state.SkipWithError("the reload differs");
        benchmark::DoNotOptimize(differences);
    }
}
BENCHMARK(BM_RoundtripCompare)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
