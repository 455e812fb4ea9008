// The rigging and lighting bindings called from Python: a row of 500
// fixtures hung along a truss run, a patch of 5 000 fixtures, and the run
// summaries of 1 000 members. Each iteration is one guarded script run.
#include "scripting/Interpreter.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptRunner.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

#include <memory>

using namespace VRO;

namespace {

// Each benchmark builds a Drawing, fills its document from C++ within a transaction, and then
// times calls of Drawing::script() on it. Drawing installs callbacks in the global script host
// when it is built and clears them when it is destroyed, so setup, script runs and the document
// share one lifetime. The Python sources assert their own results, so a wrong count ends the
// benchmark with an error instead of yielding a time.
const bool g_quiet = [] {
    // Runs during static initialisation, before main(), so the filter is in place before the first
    // benchmark logs anything.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
    return true;
}();

// Opens no transaction itself: the setup loops call it inside one, and the placeLibraryItem
// callback calls it while a script runs.
LightingDevice *addFixture(Document *doc, const glm::dvec3 &at)
{
    auto *device = doc->addObject<LightingDevice>();
    device->applySchemaFromType(ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device")));
    device->setLocation(at);
    return device;
}

// Both host callbacks capture `this`, so a Drawing must outlive its script runs, and two must not
// be alive at once: the second would replace the callbacks of the first, and either destructor
// clears them.
struct Drawing
{
    Drawing()
    {
        ensureBenchApplication();
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("setup"));
        doc.setActiveContainer(doc.addObject<GeneralSceneDescription>());
        doc.commitTransaction();
        Scripting::host().activeDocument = [this] { return &doc; };
        // The two name arguments are ignored, so a script may ask for ('user', 'par') without a
        // library holding it; it gets a plain fixture at the point, at height 0.
        Scripting::host().placeLibraryItem = [this](const QString &, const QString &, const QPointF &point) {
            return addFixture(&doc, {point.x(), point.y(), 0.0})->id();
        };
    }
    // The members are destroyed after this body, so the callbacks are gone before doc is.
    ~Drawing() { Scripting::host() = Scripting::ScriptHost{}; }

    // `pieces` straight pieces of 4 m joined end to end along X at y.
    RigMemberObject *run(int pieces, double y)
    {
        Ops::TrussProfile profile;
        profile.length = 40000;
        RigMemberObject *first = Ops::placeTruss(&doc, profile, 40000, std::nullopt, {20000, y}, 60000, false, 0);
        // Later pieces start from face 1 of the piece before, which is why their point argument
        // stays empty.
        RigMemberObject *last = first;
        for (int i = 1; i < pieces; ++i)
            last = Ops::placeTruss(&doc, profile, 40000, last->connectionFaces()[1], {}, 60000, false, 0);
        return first;
    }

    bool script(benchmark::State &state, const QString &source)
    {
        Scripting::RunOptions options;
        options.timeBudgetMs = -1;
        const Scripting::ScriptResult result = Scripting::runScript(&doc, source, options);
        // After SkipWithError the benchmark loop must be left, so callers return as soon as this
        // gives false.
        if (!result.ok)
            state.SkipWithError(result.error.toUtf8().constData());
        return result.ok;
    }

    Document doc;
};

void BM_PlaceFixturesAlong500(benchmark::State &state)
{
    Drawing d;
    d.doc.openTransaction(QStringLiteral("rig"));
    const QString truss = d.run(10, 0)->id().toString();
    d.doc.commitTransaction();
    const QString source =
        QStringLiteral("import vro\nrow = vro.ops.lighting.place_fixtures_along(('user', 'par'), vro.doc().get('%1'), "
                       "count=500, margin=250)\nassert len(row) == 500\n")
            .arg(truss);
    for (auto _ : state) {
        if (!d.script(state, source))
            return;
        // Takes the new row off again, untimed, so that the next run also starts from the bare
        // truss.
        state.PauseTiming();
        d.doc.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceFixturesAlong500)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Patch5000(benchmark::State &state)
{
    Drawing d;
    d.doc.openTransaction(QStringLiteral("rig"));
    d.doc.reserveObjects(5100);
    // A grid of 100 columns and 50 rows: each x value is shared by 50 fixtures, so sort='x' meets
    // many ties.
    for (int i = 0; i < 5000; ++i)
        addFixture(&d.doc, {double(i % 100) * 5000.0, double(i / 100) * 5000.0, 0.0});
    d.doc.commitTransaction();
    int start = 1;
    for (auto _ : state) {
        // A new start each time, so every fixture is written.
        if (!d.script(state, QStringLiteral("import vro\nassert vro.ops.lighting.patch(%1, 1, sort='x')\n").arg(start)))
            return;
        // Cycles through 1 to 50: 49 gives 50, and 50 gives 1 again.
        start = start % 50 + 1;
    }
}
BENCHMARK(BM_Patch5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Runs1000Members(benchmark::State &state)
{
    Drawing d;
    d.doc.openTransaction(QStringLiteral("rig"));
    // 50 rows of 20 pieces make the 1000 members; the rows lie 50000 apart in y, and the script
    // expects each to count as one run.
    for (int r = 0; r < 50; ++r) {
        RigMemberObject *member = d.run(20, r * 50000.0);
        for (const Ops::SpanPiece &piece : Ops::orderedSpan(&d.doc, member)) {
            LightingDevice *fixture = addFixture(&d.doc, {0, 0, 0});
            Ops::hangAt(&d.doc, fixture, *chordSnapAt(piece.member, 0.5, RigMemberObject::Bottom, -1));
        }
    }
    d.doc.commitTransaction();
    const QString source = QStringLiteral("import vro\nassert len(vro.ops.rigging.runs()) == 50\n");
    for (auto _ : state)
        if (!d.script(state, source))
            return;
}
BENCHMARK(BM_Runs1000Members)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
