#pragma once

#include "scene/data/document/FlatIdMap.h"
#include "scene/data/document/UniqueId.h"

#include <cstdint>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace VRO {

class Document;
class DocumentObject;

// Which objects refer to which, by id, in both directions. An edge A -> B
// means A depends on B (a link attribute of A points at B). Each edge counts
// the references behind it, so one owner naming one target in two links (or
// twice in a list) keeps the edge until the last of them goes.
class DependencyGraph
{
public:
    // The neighbours of one node with their reference counts, in no
    // promised order, each by its node number: four bytes where an id takes
    // sixteen, for the million edges of a show-sized rig. Most nodes have
    // one or two; a design layer has every object on it as a dependent, so
    // a large set finds its members through one open-addressed table
    // instead of a hash node per member.
    class Neighbours
    {
    public:
        // (node, references)
        using Entry = std::pair<uint32_t, int>;

        std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
        std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
        size_t size() const { return m_entries.size(); }
        bool empty() const { return m_entries.empty(); }
        const Entry *data() const { return m_entries.data(); }

        int count(uint32_t node) const;
        void add(uint32_t node);
        // Takes `count` references (all when negative); the member goes with the last.
        void take(uint32_t node, int count);
        // These entries, members distinct, in this order.
        void assign(std::vector<Entry> entries);

    private:
        static constexpr uint32_t kEmpty = 0;
        static constexpr uint32_t kGone = UINT32_MAX;
        ptrdiff_t find(uint32_t node) const;
        void ensureIndex();
        size_t slotOf(size_t entry) const;
        void placeInIndex(size_t entry);
        void rebuildIndex(size_t capacity);

        std::vector<Entry> m_entries;
        // Entry index + 1 per slot, kEmpty or kGone; empty while the set is small.
        std::vector<uint32_t> m_slots;
        size_t m_gone = 0;
    };

    using IdSet = std::unordered_set<UniqueId>;
    // (dependent, dependency): one reference of a link.
    using Edge = std::pair<UniqueId, UniqueId>;

    explicit DependencyGraph(Document *document);
    DependencyGraph(const DependencyGraph &) = delete;
    DependencyGraph &operator=(const DependencyGraph &) = delete;

    void addDependency(const UniqueId &dependent, const UniqueId &dependency);
    // Drops one reference; the edge goes with the last.
    void removeDependency(const UniqueId &dependent, const UniqueId &dependency);
    void removeAllDependencies(const UniqueId &id);
    // Replaces the graph with these edges, the same graph as adding them one
    // by one in this order (blocks first to last), built in a few passes.
    void assign(const std::vector<std::vector<Edge>> &blocks);
    // Takes the edges of `built` in place of this graph's, as one edit: a
    // graph assigned off this thread is handed over whole.
    void adopt(DependencyGraph &&built);

    // The same edges as addDependency(dependent, each) in this order, in one
    // pass: a container taking a whole drawing's objects gives each object
    // one entry of the shared array instead of a set of its own.
    void addDependencies(const UniqueId &dependent, std::span<const UniqueId> dependencies);

    std::vector<UniqueId> dependents(const UniqueId &id) const;
    std::vector<UniqueId> dependencies(const UniqueId &id) const;
    // References from dependent to dependency, 0 when there is no edge.
    int referenceCount(const UniqueId &dependent, const UniqueId &dependency) const;

    void clear();
    // Room for this many ids before a registration of many links.
    void reserve(size_t ids);
    // Counts the calls that may change the graph: equal counts, no change between.
    std::uint64_t edits() const { return m_edits; }

    // Dependencies first; ids on or behind a cycle are left out.
    std::vector<UniqueId> topologicalSort(const IdSet &ids) const;
    bool hasCycle() const;
    IdSet collectDownstream(const UniqueId &id) const;
    std::vector<DocumentObject *> recomputationOrder(const UniqueId &id) const;

private:
    enum Direction { Dependents = 0, Dependencies = 1 };
    static constexpr uint32_t kNone = UINT32_MAX;

    // A node stays while any edge names it, so a member's number always
    // names the id it was added for. One direction of one id: a run of the shared array a bulk build laid
    // out, shrunk in place by removals, or a set of its own once a member
    // is added to it (or when it is large from the start).
    struct Side
    {
        uint32_t begin = 0;
        uint32_t size = 0;
        uint32_t own = kNone;
    };
    struct Node
    {
        UniqueId id;
        Side sides[2];
    };
    struct View
    {
        const Neighbours::Entry *first = nullptr;
        const Neighbours::Entry *last = nullptr;
        const Neighbours::Entry *begin() const { return first; }
        const Neighbours::Entry *end() const { return last; }
        bool empty() const { return first == last; }
        int count(uint32_t node) const;
    };

    uint32_t nodeOf(const UniqueId &id) const;
    uint32_t nodeFor(const UniqueId &id);
    View view(uint32_t node, Direction direction) const;
    View view(const UniqueId &id, Direction direction) const;
    void addTo(uint32_t node, Direction direction, uint32_t member);
    // A free slot of m_own, emptied, or a new one.
    uint32_t newOwnSet();
    // Takes `count` references (all when negative) of `member` off a side.
    void takeFrom(uint32_t node, Direction direction, uint32_t member, int count);
    void clearSide(Side &side);
    void releaseIfEmpty(uint32_t node);
    std::vector<UniqueId> toList(const UniqueId &id, Direction direction) const;

    FlatIdMap<uint32_t> m_index; // id -> node
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_freeNodes;
    std::vector<Neighbours::Entry> m_runs[2];
    std::vector<Neighbours> m_own;
    std::vector<uint32_t> m_freeOwn;
    Document *m_document = nullptr;
    std::uint64_t m_edits = 0;
    // The nodes the last addition touched: an owner's links are added one
    // after another, most to the same layer.
    uint32_t m_lastDependentNode = kNone;
    uint32_t m_lastDependencyNode = kNone;
    UniqueId m_lastDependency = UniqueId::createNull();
    UniqueId m_lastDependent = UniqueId::createNull();
    void forgetLast();
};

} // namespace VRO
