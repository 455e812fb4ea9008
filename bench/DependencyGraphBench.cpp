// Registering the links of a large drawing: every object names its layer
// and object type, some a group, as an open gathers them.

#include "scene/data/document/DependencyGraph.h"

#include <benchmark/benchmark.h>

#include <QUuid>

#include <malloc.h>

#include <memory>
#include <vector>

using VRO::DependencyGraph;
using VRO::UniqueId;

namespace {

// The same pair gives the same id every time, and `kind` keeps the number ranges apart: owner 0
// (kind 1) and layer 0 (kind 2) are different ids.
UniqueId numbered(uint32_t n, uint16_t kind)
{
    return UniqueId(QUuid(n, kind, 0x4567, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67));
}

// In blocks of 256 owners, each owner's links one after another.
std::vector<std::vector<DependencyGraph::Edge>> drawingEdges(int objects)
{
    std::vector<std::vector<DependencyGraph::Edge>> blocks;
    for (int i = 0; i < objects; ++i) {
        // True at i = 0 too, so back() has a block from the first owner on. 100 000 objects give
        // 391 blocks, the last with 160 owners.
        if (i % 256 == 0)
            blocks.emplace_back();
        const UniqueId owner = numbered(uint32_t(i), 1);
        blocks.back().emplace_back(owner, numbered(uint32_t(i % 4), 2));
        blocks.back().emplace_back(owner, numbered(uint32_t(i % 20), 3));
        // Every tenth owner has a third link, with 100 owners to a group: owner 2340 names group
        // 2. 100 000 objects make 210 000 edges.
        if (i % 10 == 0)
            blocks.back().emplace_back(owner, numbered(uint32_t(i / 1000), 4));
    }
    return blocks;
}

size_t edgeCount(const std::vector<std::vector<DependencyGraph::Edge>> &blocks)
{
    size_t n = 0;
    for (const auto &block : blocks)
        n += block.size();
    return n;
}

// glibc counts blocks it maps separately, as it does large tables, apart from those in its arenas,
// so both are summed. Signed, because callers subtract two readings.
long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
}

void BM_GraphAssign(benchmark::State &state)
{
    const auto blocks = drawingEdges(int(state.range(0)));
    long long kept = 0;
    for (auto _ : state) {
        // Read before the graph exists, so the bytes per owner include what reserve() takes.
        const long long before = heapInUse();
        DependencyGraph graph(nullptr);
        graph.reserve(size_t(state.range(0)));
        graph.assign(blocks);
        benchmark::DoNotOptimize(&graph);
        // Read while the graph is still alive; the last iteration's figure is the one reported.
        kept = heapInUse() - before;
    }
    state.counters["edges"] = double(edgeCount(blocks));
    state.counters["heapBytesPerOwner"] = double(kept) / double(state.range(0));
}

void BM_GraphAddOneByOne(benchmark::State &state)
{
    const auto blocks = drawingEdges(int(state.range(0)));
    long long kept = 0;
    for (auto _ : state) {
        DependencyGraph graph(nullptr);
        graph.reserve(size_t(state.range(0)));
        // Read after reserve(), so the figure covers what the additions allocate beyond it.
        const long long before = heapInUse();
        for (const auto &block : blocks)
            for (const auto &[owner, target] : block)
                graph.addDependency(owner, target);
        benchmark::DoNotOptimize(&graph);
        kept = heapInUse() - before;
    }
    state.counters["edges"] = double(edgeCount(blocks));
    state.counters["heapBytesPerOwner"] = double(kept) / double(state.range(0));
}

// The first edit of a layer after an open makes its set's table.
void BM_GraphFirstLayerEditAfterAssign(benchmark::State &state)
{
    const auto blocks = drawingEdges(int(state.range(0)));
    // One past the range of owners in the blocks, so the edge is new, while its target, layer 0,
    // already has 25 000 owners.
    const UniqueId fresh = numbered(uint32_t(state.range(0)) + 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an untouched graph, since only the first edit meets the state
        // assign() leaves. It is held by pointer so that it can be destroyed while the timer is
        // paused.
        auto graph = std::make_unique<DependencyGraph>(nullptr);
        graph->assign(blocks);
        state.ResumeTiming();
        graph->addDependency(fresh, numbered(0, 2));
        graph->removeDependency(fresh, numbered(0, 2));
        state.PauseTiming();
        benchmark::DoNotOptimize(graph.get());
        graph.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_GraphAssign)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphAddOneByOne)->Arg(100000)->Unit(benchmark::kMillisecond);
// The count is fixed because the library would otherwise choose it from the short timed part alone
// and repeat the long untimed build far more often.
BENCHMARK(BM_GraphFirstLayerEditAfterAssign)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
