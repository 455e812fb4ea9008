/*
 * Tests the graph of which id refers to which, where an edge runs from a dependent to its
 * dependency and carries a count of references. Short tests pin down single operations. Longer
 * ones set the graph against an independent answer: a plain map of counts, or a second graph that
 * received the same edges one at a time. Their random edits use fixed seeds, so a failure can be
 * repeated. Most queries work without a document, but recomputationOrder returns objects and so
 * needs one.
 */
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

// A repeated reference raises an edge's count, and the edge goes, from both directions together,
// only with its last reference.
TEST(DependencyGraph, AddAndRemoveKeepBothDirectionsInStep)
{
    DependencyGraph g(nullptr);
    const UniqueId a, b, c;
    g.addDependency(a, b);
    g.addDependency(a, b); // a second reference: one edge, counted twice
    g.addDependency(c, b);
    // Three references were added, but only a and c are dependents: the repeat does not list a
    // twice.
    EXPECT_EQ(g.dependents(b).size(), 2u);
    EXPECT_EQ(g.dependencies(a), std::vector<UniqueId>{b});
    EXPECT_EQ(g.referenceCount(a, b), 2);
    // Counts have a direction: a refers to b, and that says nothing about b referring to a.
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

// Cuts x out of the middle, with two ids depending on it and x depending on a third. The edges on
// both sides go, and the edge that merely runs past it, other to upstream, has to stay.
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

// A sort puts dependencies before their dependents. If the set cannot be ordered completely, the
// answer is an empty list and not a partial order.
TEST(DependencyGraph, TopologicalSortAndCycles)
{
    const UniqueId x, y, z;
    {
        DependencyGraph g(nullptr);
        // y depends on x, so x comes first, in whatever order the set was given.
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
        // The start is part of its own result here, because x depends on y and y on x, so
        // following the dependents leads back to it.
        const auto down = g.collectDownstream(x);
        EXPECT_EQ(down, (DependencyGraph::IdSet{x, y, z}));
    }
    {
        DependencyGraph g(nullptr);
        EXPECT_FALSE(g.hasCycle());
        // A self reference is a cycle of one: the id waits for itself, and even a set holding just
        // x cannot be sorted.
        g.addDependency(x, x);
        EXPECT_TRUE(contains(g.dependents(x), x));
        EXPECT_TRUE(g.hasCycle());
        EXPECT_TRUE(g.topologicalSort({x}).empty());
        g.clear();
        EXPECT_FALSE(g.hasCycle());
    }
}

// Dependents are followed over any distance: the last id is three edges away from x. The start
// itself is left out as no cycle leads back to it.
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
    // The document takes ownership; the cast gives back the test type, whose link members are
    // needed below.
    auto *base = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *mid = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *top = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    // Setting links on objects in the document is enough to put edges into its graph: mid now
    // depends on base, and top on mid.
    mid->parentGroup.setLink(base);
    top->attachParent.setLink(mid);
    const UniqueId ghost;
    // The ghost depends on base as well, but no object carries its id. As the order is made of
    // object pointers it is left out, giving two entries and not three.
    doc.dependencyGraph().addDependency(ghost, base->id());

    const auto order = doc.dependencyGraph().recomputationOrder(base->id());
    ASSERT_EQ(order.size(), 2u);
    // The changed object itself is not listed, and mid precedes top because top depends on it.
    EXPECT_EQ(order[0], mid);
    EXPECT_EQ(order[1], top);
}

namespace {

// Puts n into the first field of an otherwise constant UUID, so equal numbers give equal ids in
// each graph and different numbers give different ones.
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
    // Works out the expected dependents from the map and sorts both lists, as their order is not
    // compared here. A failing ASSERT leaves only the lambda, not the test.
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
    // The graph and the map live through all three rounds, so later growth starts from whatever
    // the shrinking before it left behind.
    for (int round = 0; round < 3; ++round) {
        // Grow the layer's set well past the scanned size, with repeats.
        for (uint32_t i = 1; i <= 3000; ++i) {
            // About seven edges in eight go to the layer, the rest to ids 1 to 5. With 3000 draws
            // from 2500 dependents, many edges come up again and raise a count instead of adding a
            // member.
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
            // Picks an edge known to exist, so each turn really removes something.
            auto it = expected.begin();
            std::advance(it, random() % expected.size());
            // Copied out of the map, because the erasing below may destroy the element that it
            // points to.
            const auto [dependent, dependency] = it->first;
            // One turn in four takes a whole id out, in both roles, since ids 1 to 5 can be
            // dependent and dependency. The others take off one reference, and the edge leaves the
            // map when its count reaches 0.
            if (random() % 4 == 0) {
                g.removeAllDependencies(numberedId(dependent));
                for (auto e = expected.begin(); e != expected.end();)
                    e = e->first.first == dependent || e->first.second == dependent ? expected.erase(e) : std::next(e);
            } else {
                g.removeDependency(numberedId(dependent), numberedId(dependency));
                if (--it->second == 0)
                    expected.erase(it);
            }
            // Each check walks the whole map, so only every 500th turn pays for one.
            if (i % 500 == 0)
                check(layer);
        }
        check(layer);
        for (uint32_t d = 1; d <= 5; ++d)
            check(d);
        for (const auto &[edge, count] : expected)
            ASSERT_EQ(g.referenceCount(numberedId(edge.first), numberedId(edge.second)), count);
    }
    // 4000 lies above the drawn range of 1 to 2500, so this id was never added and must count 0.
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
    // Leaves ids 1 to 10 out of the forty.
    for (uint32_t i = 11; i <= 40; ++i)
        g.removeDependency(numberedId(i), layer);
    // Each turn adds a new id twice, with an older one between: for 100 the older one is 100 - 99
    // = 1. Ids 100 to 103 and 1 to 4 all end with a count of 2.
    for (uint32_t i = 100; i < 104; ++i) {
        g.addDependency(numberedId(i), layer);
        g.addDependency(numberedId(i - 99), layer); // an older member, so the new one is not the last
        g.addDependency(numberedId(i), layer);
    }
    // The 10 that were left and 4 new ones; repeated additions raise counts but add no members.
    EXPECT_EQ(g.dependents(layer).size(), 14u);
    for (uint32_t i = 100; i < 104; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.referenceCount(numberedId(i), layer), 2);
        // Two references were added, so it takes two removals before the edge is gone.
        g.removeDependency(numberedId(i), layer);
        g.removeDependency(numberedId(i), layer);
        EXPECT_EQ(g.referenceCount(numberedId(i), layer), 0);
    }
    EXPECT_EQ(g.dependents(layer).size(), 10u);
    // One reference from the first loop and one from the regrowth, neither lost while the newer
    // members left.
    EXPECT_EQ(g.referenceCount(numberedId(1), layer), 2);
}

namespace {

enum class Edit { Add, Remove, RemoveAll };

struct EditStep
{
    Edit edit;
    int dependent;
    // The -1 is never used as an index: RemoveAll reads only the dependent, and Add and Remove
    // steps name both.
    int dependency = -1;
};

struct GraphShape
{
    const char *name;
    std::vector<std::vector<std::pair<int, int>>> blocks; // (dependent, dependency) by id number
    std::vector<EditStep> edits;
};

// Id 0 upwards; ids from kGhost on have no object in the document.
constexpr int kIds = 48;
// Leaves four ids without object, 44 to 47, so that the graphs are also compared where an id leads
// to nothing.
constexpr int kGhost = 44;

// Consecutive owners that all depend on one target: fan(1, 40, 0) gives 1 -> 0 up to 40 -> 0.
std::vector<std::pair<int, int>> fan(int firstOwner, int owners, int target)
{
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < owners; ++i)
        edges.emplace_back(firstOwner + i, target);
    return edges;
}

// Every query the graph answers, over every id and a few id sets.
void expectSameAnswers(const DependencyGraph &bulk, const DependencyGraph &single,
                       const std::vector<UniqueId> &ids)
{
    // The lists are compared unsorted, so both graphs must agree on the order of their answers
    // too, not just on the members.
    ASSERT_EQ(bulk.hasCycle(), single.hasCycle());
    for (const UniqueId &id : ids) {
        ASSERT_EQ(bulk.dependents(id), single.dependents(id)) << id.toString().toStdString();
        ASSERT_EQ(bulk.dependencies(id), single.dependencies(id)) << id.toString().toStdString();
        ASSERT_EQ(bulk.collectDownstream(id), single.collectDownstream(id));
        ASSERT_EQ(bulk.recomputationOrder(id), single.recomputationOrder(id));
        // Covers each pair in both directions, including the many without an edge.
        for (const UniqueId &other : ids)
            ASSERT_EQ(bulk.referenceCount(id, other), single.referenceCount(id, other));
    }
    const DependencyGraph::IdSet all(ids.begin(), ids.end());
    const DependencyGraph::IdSet firstHalf(ids.begin(), ids.begin() + ids.size() / 2);
    // Takes the first six ids, so the list passed in must have at least that many.
    const DependencyGraph::IdSet fewOwners(ids.begin(), ids.begin() + 6);
    for (const auto *set : {&all, &firstHalf, &fewOwners})
        ASSERT_EQ(bulk.topologicalSort(*set), single.topologicalSort(*set));
}

// Id numbers 0 to kIds - 1: objects of the document below kGhost.
std::vector<UniqueId> graphIds(VRO::Document &doc)
{
    std::vector<UniqueId> ids;
    for (int i = 0; i < kIds; ++i) {
        // The document owns these objects, and the graphs made with it can find them by id. The
        // remaining numbers, 9044 to 9047, exist as ids only.
        if (i < kGhost)
            ids.push_back(doc.addObject(std::make_unique<TestObject>())->id());
        else
            ids.push_back(numberedId(uint32_t(9000 + i)));
    }
    return ids;
}

// The given edits, then random ones, made to both graphs, which answer
// alike after each.
void editBothAlike(DependencyGraph &bulk, DependencyGraph &single, std::vector<EditStep> edits,
                   const std::vector<UniqueId> &ids, const std::vector<UniqueId> &asked, int randomEdits = 60)
{
    // The same seed on each call, so every shape or case gets the same random edits after its own.
    std::mt19937 random(46);
    for (int i = 0; i < randomEdits; ++i) {
        const int a = int(random() % kIds);
        // A third of the draws or more aim at id 0, which keeps it a target with many dependents.
        const int b = random() % 3 == 0 ? 0 : int(random() % kIds);
        // One edit in nine takes out a whole id; the rest are split evenly. A Remove often names
        // an edge that isn't there, and both graphs have to pass over it alike.
        const Edit edit = random() % 9 == 0 ? Edit::RemoveAll : random() % 2 ? Edit::Add : Edit::Remove;
        edits.push_back({edit, a, b});
    }
    for (size_t step = 0; step < edits.size(); ++step) {
        SCOPED_TRACE(step);
        const EditStep &e = edits[step];
        for (DependencyGraph *g : {&bulk, &single}) {
            if (e.edit == Edit::Add)
                g->addDependency(ids[size_t(e.dependent)], ids[size_t(e.dependency)]);
            else if (e.edit == Edit::Remove)
                g->removeDependency(ids[size_t(e.dependent)], ids[size_t(e.dependency)]);
            else
                g->removeAllDependencies(ids[size_t(e.dependent)]);
        }
        // Comparing after each step lets the trace name the first edit at which the graphs part.
        expectSameAnswers(bulk, single, asked);
    }
}

} // namespace

// A graph built in one pass from a list of edges answers every query as the
// same edges added one by one do, and goes on doing so through later edits.
TEST(DependencyGraph, BulkBuildAnswersAsSingleAdditions)
{
    std::vector<std::pair<int, int>> layer = fan(1, 40, 0); // past the scanned size
    // Edge 7 -> 0 now counts 2, so the single Remove of 7 and 0 in "layer and type" has to leave
    // it in place.
    layer.emplace_back(7, 0);                                // a repeat inside the large set
    // Each row gives edges in blocks, then edits on the same ids. In "cycles", removing 3 -> 1
    // opens the ring 1 -> 2 -> 3 -> 1, and adding 1 -> 6 closes another through 6 -> 4 -> 1, while
    // 5 -> 5 remains a cycle during the row's own edits.
    const std::vector<GraphShape> shapes = {
        {"empty", {}, {{Edit::Add, 1, 2}, {Edit::Remove, 1, 2}}},
        {"self links",
         {{{1, 1}, {1, 2}, {1, 1}}, {{2, 2}}},
         {{Edit::Remove, 1, 1}, {Edit::Add, 3, 1}, {Edit::RemoveAll, 1}, {Edit::Remove, 2, 2}}},
        {"duplicates",
         {{{1, 2}, {1, 2}, {1, 2}, {3, 2}}, {}, {{1, 2}, {3, 4}}},
         {{Edit::Remove, 1, 2}, {Edit::Remove, 3, 2}, {Edit::Add, 3, 2}, {Edit::Remove, 1, 2}}},
        {"missing target",
         {{{1, kGhost}, {2, kGhost}, {2, 3}}},
         {{Edit::RemoveAll, kGhost}, {Edit::Add, 1, kGhost + 1}, {Edit::Remove, 2, 3}}},
        {"cycles",
         {{{1, 2}, {2, 3}, {3, 1}, {4, 1}}, {{5, 5}, {6, 4}}},
         {{Edit::Remove, 3, 1}, {Edit::Add, 1, 6}, {Edit::RemoveAll, 2}, {Edit::Add, 2, 1}}},
        {"small sets shrunk in place",
         {{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 6}, {1, 7}, {1, 8}}},
         {{Edit::Remove, 1, 5}, {Edit::RemoveAll, 6}, {Edit::Remove, 2, 5}, {Edit::Add, 9, 5}}},
        {"member named twice",
         {{{1, 10}, {2, 10}}, {{3, 11}}, {{1, 11}, {1, 10}}},
         {{Edit::Add, 1, 12}, {Edit::Remove, 1, 10}, {Edit::RemoveAll, 11}}},
        {"layer and type",
         {layer, fan(1, 20, 41), {{41, 42}, {0, 42}}},
         {{Edit::Remove, 7, 0}, {Edit::Remove, 8, 0}, {Edit::Add, 43, 0}, {Edit::RemoveAll, 3},
          {Edit::Add, 3, 0}, {Edit::RemoveAll, 41}, {Edit::RemoveAll, 0}, {Edit::Add, 5, 0}}},
    };

    VRO::Document doc;
    // One document and one set of ids serve all shapes; just the two graphs are new each time.
    const std::vector<UniqueId> ids = graphIds(doc);
    std::vector<UniqueId> asked = ids;
    asked.push_back(numberedId(8999)); // never in any graph

    for (const GraphShape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<std::vector<DependencyGraph::Edge>> blocks;
        DependencyGraph single(&doc);
        for (const auto &block : shape.blocks) {
            // An empty block still becomes an empty list, so assign gets the blocks exactly as the
            // table has them.
            auto &edges = blocks.emplace_back();
            for (const auto &[dependent, dependency] : block) {
                edges.emplace_back(ids[size_t(dependent)], ids[size_t(dependency)]);
                // The single graph receives the edges in the order in which they are listed for
                // assign, which matters because the order of the answers is compared.
                single.addDependency(ids[size_t(dependent)], ids[size_t(dependency)]);
            }
        }
        DependencyGraph bulk(&doc);
        bulk.addDependency(ids[5], ids[6]); // what was there before is replaced
        bulk.assign(blocks);
        expectSameAnswers(bulk, single, asked);

        editBothAlike(bulk, single, shape.edits, ids, asked);
    }
}

// One owner's links added in one call answer every query as the same links
// added one by one, whatever sides the owner and its targets had before,
// and go on doing so through later edits.
TEST(DependencyGraph, ManyLinksOfOneOwnerAnswerAsSingleAdditions)
{
    // Has an object, but is neither an owner in fan(1, 40, 0) nor a target in many, so a row
    // decides alone what the owner was linked to before.
    constexpr int kOwner = 43;
    std::vector<int> many; // past the scanned size, with repeats near and far
    for (int i = 1; i <= 30; ++i)
        many.push_back(i);
    // Together with 1 to 30 this names 7 three times and 3 twice, and adds two targets without
    // object.
    many.insert(many.end(), {7, 7, 3, 0, kGhost, kGhost + 1});
    struct ManyLinks
    {
        const char *name;
        std::vector<std::vector<std::pair<int, int>>> before; // given whole
        std::vector<EditStep> edits;                          // then edited one by one
        int owner;
        std::vector<int> targets;
    };
    // The rows vary what owner and targets held before the call. "few targets" passes a short
    // list, "targets already naming the owner" makes edges that run both ways, and "self link" has
    // owner 2 name itself three times among others.
    const std::vector<ManyLinks> cases = {
        {"nothing given", {}, {}, kOwner, {}},
        {"new owner, fresh targets", {}, {}, kOwner, many},
        {"targets on a layer", {fan(1, 40, 0)}, {}, kOwner, many},
        {"few targets", {fan(1, 40, 0)}, {}, kOwner, {1, 2, 1, 0}},
        {"owner linked before", {{{kOwner, 5}, {kOwner, 6}}}, {}, kOwner, many},
        {"owner's set of its own", {}, {{Edit::Add, kOwner, 5}, {Edit::Add, kOwner, 6}}, kOwner, many},
        {"owner's run emptied", {{{kOwner, 5}, {1, 5}}}, {{Edit::Remove, kOwner, 5}}, kOwner, many},
        {"targets with runs and sets",
         {{{1, 5}, {2, 5}, {3, 5}, {4, 6}}},
         {{Edit::Add, 9, 6}, {Edit::Remove, 2, 5}, {Edit::RemoveAll, 3}},
         kOwner,
         {5, 6, 5, 3, 2, 1, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"targets already naming the owner", {{{5, kOwner}, {6, kOwner}}}, {}, kOwner, many},
        {"self link", {{{1, 2}, {3, 2}}}, {{Edit::Remove, 1, 2}}, 2, {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 2}},
        {"owner without object", {}, {}, kGhost + 2, many},
    };

    VRO::Document doc;
    const std::vector<UniqueId> ids = graphIds(doc);
    std::vector<UniqueId> asked = ids;
    asked.push_back(numberedId(8999));

    for (const ManyLinks &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<DependencyGraph::Edge>> blocks;
        for (const auto &block : c.before) {
            auto &edges = blocks.emplace_back();
            for (const auto &[dependent, dependency] : block)
                edges.emplace_back(ids[size_t(dependent)], ids[size_t(dependency)]);
        }
        DependencyGraph bulk(&doc);
        DependencyGraph single(&doc);
        // Both graphs start from the same assign, so a difference later on comes from the way the
        // owner's links are added.
        bulk.assign(blocks);
        single.assign(blocks);
        // No random edits yet, so the graphs are in just the state the row describes.
        editBothAlike(bulk, single, c.edits, ids, asked, 0);

        std::vector<UniqueId> targets;
        for (int t : c.targets)
            targets.push_back(ids[size_t(t)]);
        // Read before the links are added; a target listed several times simply stores the same
        // count again.
        std::map<int, int> countsBefore;
        for (int t : c.targets)
            countsBefore[t] = bulk.referenceCount(ids[size_t(c.owner)], ids[size_t(t)]);
        bulk.addDependencies(ids[size_t(c.owner)], targets);
        for (const UniqueId &target : targets)
            single.addDependency(ids[size_t(c.owner)], target);
        expectSameAnswers(bulk, single, asked);
        // Two graphs could agree on a wrong count, so the rise is also checked against the list
        // itself: in many, target 7 has to go up by 3.
        for (const auto &[t, before] : countsBefore)
            ASSERT_EQ(bulk.referenceCount(ids[size_t(c.owner)], ids[size_t(t)]) - before,
                      int(std::count(c.targets.begin(), c.targets.end(), t)));
        editBothAlike(bulk, single, {}, ids, asked);
    }
}

// Every way in (a bulk build, many links at once, single edits), edited at
// random against a plain map of counts over few ids, so that ids leave the
// graph and come back often: each answer names the ids it was given, never
// one that took a departed id's place, with the counts the map keeps.
TEST(DependencyGraph, IdsLeavingAndComingBackKeepEveryEdgeAndCount)
{
    // The random edits draw from ids 0 to 23 only. Ids 24 to 63 join at the start and give the
    // layer dependents that no random edit names directly.
    constexpr uint32_t kPool = 24;
    constexpr uint32_t kLayer = 0; // many dependents: a set past the scanned size
    using Model = std::map<std::pair<uint32_t, uint32_t>, int>;
    const auto expectModel = [](const DependencyGraph &g, const Model &model) {
        for (uint32_t a = 0; a < kPool + 40; ++a) {
            std::vector<UniqueId> wantDependents, wantDependencies;
            for (const auto &[edge, count] : model) {
                if (edge.second == a)
                    wantDependents.push_back(numberedId(edge.first));
                if (edge.first == a)
                    wantDependencies.push_back(numberedId(edge.second));
            }
            // Sorted before comparing, since a graph's order depends on its past edits and the
            // map's does not.
            std::vector<UniqueId> gotDependents = g.dependents(numberedId(a));
            std::vector<UniqueId> gotDependencies = g.dependencies(numberedId(a));
            for (auto *list : {&wantDependents, &wantDependencies, &gotDependents, &gotDependencies})
                std::sort(list->begin(), list->end());
            ASSERT_EQ(gotDependents, wantDependents) << "dependents of " << a;
            ASSERT_EQ(gotDependencies, wantDependencies) << "dependencies of " << a;
            for (uint32_t b = 0; b < kPool + 40; ++b) {
                // An edge missing from the map must count 0 in the graph. find() is used because
                // [] would insert, which a const map doesn't allow.
                const auto it = model.find({a, b});
                ASSERT_EQ(g.referenceCount(numberedId(a), numberedId(b)), it == model.end() ? 0 : it->second)
                    << a << " -> " << b;
            }
        }
        // Whatever lies downstream depends on something, so each id found must be the dependent of
        // an edge in the map. An id that has left the graph cannot pass this.
        const DependencyGraph::IdSet downstream = g.collectDownstream(numberedId(kLayer));
        for (const UniqueId &id : downstream) {
            const bool known = std::any_of(model.begin(), model.end(), [&](const auto &edge) {
                return numberedId(edge.first.first) == id;
            });
            ASSERT_TRUE(known) << id.toString().toStdString();
        }
    };

    struct Start
    {
        const char *name;
        bool bulk;      // the first edges given whole
        bool manyLinks; // the layer's members added as one owner's links at once
    };
    for (const Start &start : {Start{"single additions", false, false}, Start{"bulk build", true, false},
                               Start{"many links at once", false, true}}) {
        SCOPED_TRACE(start.name);
        DependencyGraph g(nullptr);
        Model model;
        std::mt19937 random(311);
        std::vector<DependencyGraph::Edge> first;
        // Each owner from 1 to 63 depends on the layer, and every third one also on owner % 7. For
        // 21 that is 0, so the layer edge counts 2; for 3 it is 3, a self link.
        for (uint32_t owner = 1; owner < kPool + 40; ++owner) {
            first.emplace_back(numberedId(owner), numberedId(kLayer));
            ++model[{owner, kLayer}];
            if (owner % 3 == 0) {
                first.emplace_back(numberedId(owner), numberedId(owner % 7));
                ++model[{owner, owner % 7}];
            }
        }
        if (start.bulk) {
            g.assign({first});
        } else {
            for (const auto &[dependent, dependency] : first)
                g.addDependency(dependent, dependency);
        }
        if (start.manyLinks) {
            // The layer names twenty ids itself, some twice.
            std::vector<UniqueId> targets;
            // i % 15 runs over ids 24 to 38, and the first five come round twice, for a count of
            // 2. These ids already depend on the layer, so the new edges close loops.
            for (uint32_t i = 0; i < 20; ++i) {
                const uint32_t target = kPool + (i % 15);
                targets.push_back(numberedId(target));
                ++model[{kLayer, target}];
            }
            g.addDependencies(numberedId(kLayer), targets);
        }
        // An ASSERT inside the lambda ends only the lambda; the wrapper ends the test as well,
        // before later steps build on a wrong state.
        ASSERT_NO_FATAL_FAILURE(expectModel(g, model));

        for (int step = 0; step < 700; ++step) {
            const uint32_t a = random() % kPool;
            const uint32_t b = random() % 4 == 0 ? kLayer : random() % kPool;
            // Of six outcomes, one takes an id out whole, two drop a single reference and three
            // add one, so ids that left soon return.
            switch (random() % 6) {
            case 0: // the id leaves the graph; its node is taken by the next new id
                g.removeAllDependencies(numberedId(a));
                for (auto e = model.begin(); e != model.end();)
                    e = e->first.first == a || e->first.second == a ? model.erase(e) : std::next(e);
                break;
            case 1:
            case 2:
                g.removeDependency(numberedId(a), numberedId(b));
                // Removing an edge the map doesn't have changes nothing, and the graph must do the
                // same. The check against end() has to come before the count is lowered.
                if (auto it = model.find({a, b}); it != model.end() && --it->second == 0)
                    model.erase(it);
                break;
            default:
                g.addDependency(numberedId(a), numberedId(b));
                ++model[{a, b}];
                break;
            }
            // A full comparison asks for 64 x 64 pairs, so it runs every 25th step; the one after
            // the loop covers the steps after 675.
            if (step % 25 == 0)
                ASSERT_NO_FATAL_FAILURE(expectModel(g, model)) << "step " << step;
        }
        ASSERT_NO_FATAL_FAILURE(expectModel(g, model));
    }
}
