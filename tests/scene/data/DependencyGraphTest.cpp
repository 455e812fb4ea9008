#include "scene/data/document/DependencyGraph.h"
#include "scene/data/document/Document.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>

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
