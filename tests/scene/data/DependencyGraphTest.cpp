#include "scene/data/document/DependencyGraph.h"
#include "scene/data/document/Document.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <map>
#include <random>

using VRO::DependencyGraph;
using VRO::UniqueId;

namespace {

bool contains(const std::vector<UniqueId> &list, const UniqueId &id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

TEST(DependencyGraph, AddAndRemoveKeepBothDirectionsInStep)
{
    DependencyGraph g(nullptr);
    const UniqueId a, b, c;
    g.addDependency(a, b);
    g.addDependency(a, b); // a second reference: one edge, counted twice
    g.addDependency(c, b);
    EXPECT_EQ(g.dependents(b).size(), 2u);
    EXPECT_EQ(g.dependencies(a), std::vector<UniqueId>{b});
    EXPECT_EQ(g.referenceCount(a, b), 2);
    EXPECT_EQ(g.referenceCount(b, a), 0);

    g.removeDependency(a, b); // one reference is left
    EXPECT_EQ(g.dependencies(a), std::vector<UniqueId>{b});
    EXPECT_EQ(g.referenceCount(a, b), 1);
    g.removeDependency(a, b);
    EXPECT_TRUE(g.dependencies(a).empty());
    EXPECT_EQ(g.referenceCount(a, b), 0);
    EXPECT_EQ(g.dependents(b), std::vector<UniqueId>{c});

    g.removeDependency(a, c); // never added
    EXPECT_EQ(g.dependents(b), std::vector<UniqueId>{c});
    EXPECT_FALSE(g.hasCycle());
}

TEST(DependencyGraph, RemoveAllDependenciesLeavesNoTrace)
{
    DependencyGraph g(nullptr);
    const UniqueId x, onlyX, other, upstream;
    g.addDependency(onlyX, x);
    g.addDependency(other, x);
    g.addDependency(other, upstream);
    g.addDependency(x, upstream);
    g.removeAllDependencies(x);
    EXPECT_TRUE(g.dependents(x).empty());
    EXPECT_TRUE(g.dependencies(x).empty());
    EXPECT_TRUE(g.dependencies(onlyX).empty());
    EXPECT_EQ(g.dependencies(other), std::vector<UniqueId>{upstream});
    EXPECT_EQ(g.dependents(upstream), std::vector<UniqueId>{other});
}

TEST(DependencyGraph, TopologicalSortAndCycles)
{
    const UniqueId x, y, z;
    {
        DependencyGraph g(nullptr);
        g.addDependency(y, x);
        EXPECT_EQ(g.topologicalSort({x, y}), (std::vector<UniqueId>{x, y}));
        g.addDependency(z, y);
        EXPECT_EQ(g.topologicalSort({z, y, x}), (std::vector<UniqueId>{x, y, z}));
        // Only dependencies inside the set count.
        EXPECT_EQ(g.topologicalSort({z}), std::vector<UniqueId>{z});
        EXPECT_FALSE(g.hasCycle());
    }
    {
        DependencyGraph g(nullptr);
        g.addDependency(x, y);
        g.addDependency(y, x);
        g.addDependency(z, y);
        EXPECT_TRUE(g.topologicalSort({x, y}).empty());
        EXPECT_TRUE(g.topologicalSort({x, y, z}).empty()); // z sits behind the cycle
        EXPECT_TRUE(g.hasCycle());
        const auto down = g.collectDownstream(x);
        EXPECT_EQ(down, (DependencyGraph::IdSet{x, y, z}));
    }
    {
        DependencyGraph g(nullptr);
        EXPECT_FALSE(g.hasCycle());
        g.addDependency(x, x);
        EXPECT_TRUE(contains(g.dependents(x), x));
        EXPECT_TRUE(g.hasCycle());
        EXPECT_TRUE(g.topologicalSort({x}).empty());
        g.clear();
        EXPECT_FALSE(g.hasCycle());
    }
}

TEST(DependencyGraph, CollectDownstreamExcludesStart)
{
    DependencyGraph g(nullptr);
    const UniqueId x, y, z, unrelated;
    g.addDependency(y, x);
    g.addDependency(z, y);
    g.addDependency(unrelated, z); // downstream too
    EXPECT_EQ(g.collectDownstream(x), (DependencyGraph::IdSet{y, z, unrelated}));
    EXPECT_TRUE(g.collectDownstream(unrelated).empty());
}

TEST(DependencyGraph, RecomputationOrderSkipsIdsWithoutObject)
{
    VRO::Document doc;
    auto *base = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *mid = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *top = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    mid->parentGroup.setLink(base);
    top->attachParent.setLink(mid);
    const UniqueId ghost;
    doc.dependencyGraph().addDependency(ghost, base->id());

    const auto order = doc.dependencyGraph().recomputationOrder(base->id());
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], mid);
    EXPECT_EQ(order[1], top);
}

namespace {

UniqueId numberedId(uint32_t n)
{
    return UniqueId(QUuid(n, 0x1234, 0x4567, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67));
}

} // namespace

// One id with thousands of dependents (a layer) and others with a few, edited
// at random against a plain map of counts: the large sets go through their
// table, its reuse of freed slots and its drop back to a scan.
TEST(DependencyGraph, LargeAndSmallSetsAgreeWithPlainCounts)
{
    DependencyGraph g(nullptr);
    std::map<std::pair<uint32_t, uint32_t>, int> expected; // (dependent, dependency) -> references
    std::mt19937 random(87);
    const uint32_t layer = 0;
    auto check = [&](uint32_t dependency) {
        std::vector<UniqueId> want;
        for (const auto &[edge, count] : expected)
            if (edge.second == dependency)
                want.push_back(numberedId(edge.first));
        std::vector<UniqueId> got = g.dependents(numberedId(dependency));
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, want) << "dependents of " << dependency;
    };
    for (int round = 0; round < 3; ++round) {
        // Grow the layer's set well past the scanned size, with repeats.
        for (uint32_t i = 1; i <= 3000; ++i) {
            const uint32_t dependent = 1 + random() % 2500;
            const uint32_t dependency = random() % 8 == 0 ? 1 + random() % 5 : layer;
            g.addDependency(numberedId(dependent), numberedId(dependency));
            ++expected[{dependent, dependency}];
        }
        check(layer);
        for (const auto &[edge, count] : expected)
            ASSERT_EQ(g.referenceCount(numberedId(edge.first), numberedId(edge.second)), count);
        // Shrink it again, mostly to a handful, through single and whole removals.
        for (int i = 0; i < 4000 && !expected.empty(); ++i) {
            auto it = expected.begin();
            std::advance(it, random() % expected.size());
            const auto [dependent, dependency] = it->first;
            if (random() % 4 == 0) {
                g.removeAllDependencies(numberedId(dependent));
                for (auto e = expected.begin(); e != expected.end();)
                    e = e->first.first == dependent || e->first.second == dependent ? expected.erase(e) : std::next(e);
            } else {
                g.removeDependency(numberedId(dependent), numberedId(dependency));
                if (--it->second == 0)
                    expected.erase(it);
            }
            if (i % 500 == 0)
                check(layer);
        }
        check(layer);
        for (uint32_t d = 1; d <= 5; ++d)
            check(d);
        for (const auto &[edge, count] : expected)
            ASSERT_EQ(g.referenceCount(numberedId(edge.first), numberedId(edge.second)), count);
    }
    EXPECT_EQ(g.referenceCount(numberedId(4000), numberedId(layer)), 0);
}

// A set that shrank but kept its table, then grows again: the members added
// then are found like the others.
TEST(DependencyGraph, SetRegrowingAfterShrinkFindsNewMembers)
{
    DependencyGraph g(nullptr);
    const UniqueId layer = numberedId(0);
    for (uint32_t i = 1; i <= 40; ++i)
        g.addDependency(numberedId(i), layer);
    for (uint32_t i = 11; i <= 40; ++i)
        g.removeDependency(numberedId(i), layer);
    for (uint32_t i = 100; i < 104; ++i) {
        g.addDependency(numberedId(i), layer);
        g.addDependency(numberedId(i - 99), layer); // an older member, so the new one is not the last
        g.addDependency(numberedId(i), layer);
    }
    EXPECT_EQ(g.dependents(layer).size(), 14u);
    for (uint32_t i = 100; i < 104; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.referenceCount(numberedId(i), layer), 2);
        g.removeDependency(numberedId(i), layer);
        g.removeDependency(numberedId(i), layer);
        EXPECT_EQ(g.referenceCount(numberedId(i), layer), 0);
    }
    EXPECT_EQ(g.dependents(layer).size(), 10u);
    EXPECT_EQ(g.referenceCount(numberedId(1), layer), 2);
}
