/*
 * Times deletion, duplication and truss clamping on documents large enough for lookups between
 * objects to matter. Two builders make the input, points joined by connections and trusses with
 * hung fixtures, and each benchmark runs one operation on it and mostly checks the number of
 * objects that come back. An operation that changes its document must meet the same state in every
 * pass, so the document is rebuilt, undone or rolled back while the clock is stopped. The builders
 * also decide what lies on the undo stack before the first timed call.
 */
#include "ops/DeletionOps.h"
#include "ops/RiggingOps.h"
#include "ops/TransformOps.h"
#include "ops/TrussOverlapConnections.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"

#include "tests/scene/data/RigTestFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace VRO;

namespace {

// 10 000 points, every other pair joined by a connection (5 000 in all).
std::unique_ptr<Document> connectedDocument(QList<UniqueId> &points)
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    // Building 15000 objects leaves no undo history this way. It is switched back on before the
    // document is returned, so a timed deletion runs with undo active.
    doc->setUndoSuppressed(true);
    points.clear();
    // Links need the object and the deletion needs its id, so the points are kept in two lists
    // with the same order.
    std::vector<PointObject *> made;
    for (int i = 0; i < 10000; ++i) {
        auto *p = doc->addObject<PointObject>();
        p->setLocation({double(i), 0, 0});
        made.push_back(p);
        points.append(p->id());
    }
    // Steps by two, giving the pairs 0 and 1, 2 and 3, up to 9998 and 9999. Each point is
    // therefore the end of exactly one connection, and deleting all points reaches every
    // connection from both ends.
    for (int i = 0; i + 1 < 10000; i += 2) {
        auto *c = doc->addObject<Connection>();
        c->setConnectionType(QStringLiteral("clamp"));
        c->fromObject().setLink(made[std::size_t(i)]);
        c->toObject().setLink(made[std::size_t(i) + 1]);
    }
    doc->setUndoSuppressed(false);
    return doc;
}

// Deleting every point pulls the 5 000 connections in too: one undo step.
void BM_DeleteObjectsWithConnections(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QList<UniqueId> points;
        // The deletion empties the document, so each pass needs a new one, built off the clock.
        std::unique_ptr<Document> doc = connectedDocument(points);
        state.ResumeTiming();
        const int deleted = Ops::deleteObjects(doc.get(), points);
        benchmark::DoNotOptimize(deleted);
        state.PauseTiming();
        // 10000 points were passed in and 5000 connections must follow them. A smaller number
        // would mean that less work was timed than the name promises.
        if (deleted != 15000)
            state.SkipWithError("the connections were not deleted with their ends");
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteObjectsWithConnections)->Unit(benchmark::kMillisecond)->Iterations(5);

// Working out the set alone (members and connections), without the removal.
void BM_ExpandDeletion(benchmark::State &state)
{
    QList<UniqueId> points;
    // Built once for all passes, which relies on expandDeletion leaving the document as it is; the
    // size check in each pass holds it to that.
    std::unique_ptr<Document> doc = connectedDocument(points);
    for (auto _ : state) {
        const QList<UniqueId> expanded = Ops::expandDeletion(doc.get(), points);
        if (expanded.size() != 15000)
            state.SkipWithError("the connections were not found");
        benchmark::DoNotOptimize(expanded.size());
    }
}
BENCHMARK(BM_ExpandDeletion)->Unit(benchmark::kMillisecond);

// 100 trusses with 9 hung fixtures each: 1 000 rigged objects.
std::unique_ptr<Document> riggedDocument(QList<DocumentObject *> &objects)
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    objects.clear();
    // The whole setup forms one transaction, so a single undo after a timed step takes back that
    // step and leaves the rig beneath it standing.
    doc->openTransaction(QStringLiteral("Setup"));
    ObjectType *type = ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device"));
    for (int t = 0; t < 100; ++t) {
        // Ten trusses to a row: truss 37 stands at x 84000, y 18000.
        RigMemberObject *truss = testing::makeTruss(doc.get(), QStringLiteral("Square"), 10000,
                                                    {double(t % 10) * 12000.0, double(t / 10) * 6000.0, 6000});
        objects.append(truss);
        for (int f = 0; f < 9; ++f) {
            auto *fixture = doc->addObject<LightingDevice>();
            fixture->applySchemaFromType(type);
            // Aims at the middle of nine equal parts, from 0.056 for the first fixture over 0.5
            // for the fifth to 0.944 for the last, and so keeps off both ends. Where no snap is
            // found the fixture is still added, but not hung.
            const std::optional<ChordSnap> snap = chordSnapAt(truss, (f + 0.5) / 9.0, RigMemberObject::Bottom, -1);
            if (snap)
                Ops::hang(doc.get(), fixture, *snap, true);
            objects.append(fixture);
        }
    }
    doc->commitTransaction();
    return doc;
}

void BM_DuplicateRiggedObjects(benchmark::State &state)
{
    QList<DocumentObject *> objects;
    std::unique_ptr<Document> doc = riggedDocument(objects);
    for (auto _ : state) {
        // The rows reach up to y 54000, so an offset of 100000 puts the copies beyond the
        // originals.
        const QList<SceneObject *> copies = Ops::duplicate(doc.get(), objects, {0, 100000, 0});
        benchmark::DoNotOptimize(copies.size());
        state.PauseTiming();
        if (copies.size() != 1000)
            state.SkipWithError("not every object was copied");
        // Takes the copies out again, so each pass starts from the same 1000 objects and the
        // document does not grow.
        doc->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateRiggedObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same copies made one by one without relinking: the share of the
// objects' own duplication in the figure above.
void BM_DuplicateWithoutRelinking(benchmark::State &state)
{
    QList<DocumentObject *> objects;
    std::unique_ptr<Document> doc = riggedDocument(objects);
    for (auto _ : state) {
        // One transaction around all copies makes them a single step, which the one undo below can
        // take back whole.
        doc->openTransaction(QStringLiteral("Copies"));
        for (DocumentObject *object : objects)
            benchmark::DoNotOptimize(qobject_cast<SceneObject *>(object)->duplicate(doc.get()));
        doc->commitTransaction();
        state.PauseTiming();
        doc->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateWithoutRelinking)->Unit(benchmark::kMillisecond)->Iterations(5);

// One new truss across a field of 2 000; about twenty of them cross it.
void BM_TrussOverlapAmong2000(benchmark::State &state)
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    doc->setUndoSuppressed(true);
    // Lays the field out in 40 rows of 50: truss 120 stands at x 200000, y 20000.
    for (int i = 0; i < 2000; ++i)
        testing::makeTruss(doc.get(), QStringLiteral("Square"), 8000,
                           {double(i % 50) * 10000.0, double(i / 50) * 10000.0, 6000}, 1.5707963267948966);
    doc->setUndoSuppressed(false);
    RigMemberObject *member = testing::makeTruss(doc.get(), QStringLiteral("Square"), 200000, {100000, 0, 6000}, 0);
    std::size_t made = 0;
    for (auto _ : state) {
        doc->openTransaction(QStringLiteral("Clamp"));
        // Counted before the call because the clamps are added to the same document; the growth in
        // its object count is the number made.
        const std::size_t before = doc->objects().size();
        createTrussOverlapConnections(member, doc.get());
        state.PauseTiming();
        made = doc->objects().size() - before;
        // Removes the clamps again, so the next pass finds none in place and makes the same
        // number. The count has to be taken before this.
        doc->rollbackTransaction();
        state.ResumeTiming();
    }
    state.counters["clamps"] = double(made);
}
BENCHMARK(BM_TrussOverlapAmong2000)->Unit(benchmark::kMillisecond);

} // namespace
