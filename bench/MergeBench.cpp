// Document merge: the diff of two large documents that differ in 1 % of
// their attributes, and the apply of many decided conflicts.
#include "exchange/merge/MergeEngine.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/Actor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times the diff and the apply over two documents that makePair fills with the same actors under
// the same ids, so the moved copies are the differences put there on purpose. Both benchmarks
// build their pair before the timed loop. The apply changes current, so its loop undoes each pass
// before the next, while the diff reuses the pair as it stands.
struct Pair
{
    VRO::Document current;
    VRO::Document incoming;
    // Not owned: incoming takes each copy in addObject, and entry i points to the copy of actor i.
    std::vector<VRO::Actor *> theirs;
};

// `count` actors in both documents; the incoming copies of every `stride`-th
// actor have another position.
std::unique_ptr<Pair> makePair(int count, int stride)
{
    VRO::registerDocumentTypes();
    auto pair = std::make_unique<Pair>();
    pair->current.beginBulkAdd();
    pair->incoming.beginBulkAdd();
    for (int i = 0; i < count; ++i) {
        auto *mine = pair->current.addObject<VRO::Actor>();
        mine->setLabel(QStringLiteral("Actor %1").arg(i));
        mine->setLocation({double(i), 0.0, 0.0});
        std::unique_ptr<VRO::DocumentObject> copy(VRO::DocumentObjectFactory::create(mine->typeName()));
        copy->attributesFromVariantMap(mine->attributesToVariantMap());
        // Set after the attributes are loaded and before the copy joins incoming, so both
        // documents hold the actor under one id.
        copy->setId(mine->id());
        auto *theirs = static_cast<VRO::Actor *>(pair->incoming.addObject(std::move(copy)));
        // A stride of 4 moves actors 0, 4, 8 and so on, and 1 moves every actor. The stride must
        // not be 0.
        if (i % stride == 0)
            theirs->setLocation({double(i), 100.0, 0.0});
        pair->theirs.push_back(theirs);
    }
    pair->current.endBulkAdd();
    pair->incoming.endBulkAdd();
    return pair;
}

// Counted on a throwaway actor. With 25 attributes BM_MergeDiff gets a stride of 4, so one
// attribute in 4 × 25 = 100 differs; above 100 the division gives 0, which max lifts to 1.
int attributesPerActor()
{
    VRO::Actor actor;
    return int(actor.attributes().size());
}

} // namespace

static void BM_MergeDiff(benchmark::State &state)
{
    const int count = int(state.range(0));
    // One changed attribute in every `stride`-th object is 1 % of them all.
    const int stride = std::max(1, 100 / attributesPerActor());
    const auto pair = makePair(count, stride);
    for (auto _ : state) {
        const VRO::MergeResult result = VRO::MergeEngine::diff(&pair->current, &pair->incoming);
        benchmark::DoNotOptimize(result.diffs.size());
    }
    state.counters["attributes"] = double(count) * attributesPerActor();
    state.counters["conflicts"] = double(VRO::MergeEngine::diff(&pair->current, &pair->incoming).conflictCount());
}
BENCHMARK(BM_MergeDiff)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_MergeApplyDecidedConflicts(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto pair = makePair(count, 1);
    VRO::MergeResult result = VRO::MergeEngine::diff(&pair->current, &pair->incoming);
    for (VRO::ObjectDiff &record : result.diffs)
        for (VRO::AttributeDelta &delta : record.deltas)
            delta.decided = delta.takeIncoming = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VRO::MergeEngine::apply(&pair->current, &pair->incoming, result));
        state.PauseTiming();
        // The result is computed and decided once but applied in every pass, so current has to
        // return to the state it was diffed in. Clearing the redos keeps undone passes from
        // staying in the history.
        pair->current.undo();
        pair->current.clearRedos();
        state.ResumeTiming();
    }
    state.counters["conflicts"] = double(result.conflictCount());
}
BENCHMARK(BM_MergeApplyDecidedConflicts)->Arg(10000)->Unit(benchmark::kMillisecond);
