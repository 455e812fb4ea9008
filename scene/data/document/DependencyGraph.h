#pragma once

#include "scene/data/document/UniqueId.h"

#include <cstdint>
#include <unordered_map>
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
    // The neighbours of one id with their reference counts, in no promised
    // order. Most ids have one or two; a design layer has every object on it
    // as a dependent, so a large set finds its members through one
    // open-addressed table instead of a hash node per member.
    class Neighbours
    {
    public:
        using Entry = std::pair<UniqueId, int>;

        std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
        std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
        size_t size() const { return m_entries.size(); }
        bool empty() const { return m_entries.empty(); }

        int count(const UniqueId &id) const;
        void add(const UniqueId &id);
        // Takes `count` references (all when negative); the member goes with the last.
        void take(const UniqueId &id, int count);

    private:
        static constexpr uint32_t kEmpty = 0;
        static constexpr uint32_t kGone = UINT32_MAX;
        ptrdiff_t find(const UniqueId &id) const;
        size_t slotOf(size_t entry) const;
        void placeInIndex(size_t entry);
        void rebuildIndex(size_t capacity);

        std::vector<Entry> m_entries;
        // Entry index + 1 per slot, kEmpty or kGone; empty while the set is small.
        std::vector<uint32_t> m_slots;
        size_t m_gone = 0;
    };

    using IdSet = std::unordered_set<UniqueId>;

    explicit DependencyGraph(Document *document);
    DependencyGraph(const DependencyGraph &) = delete;
    DependencyGraph &operator=(const DependencyGraph &) = delete;

    void addDependency(const UniqueId &dependent, const UniqueId &dependency);
    // Drops one reference; the edge goes with the last.
    void removeDependency(const UniqueId &dependent, const UniqueId &dependency);
    void removeAllDependencies(const UniqueId &id);

    std::vector<UniqueId> dependents(const UniqueId &id) const;
    std::vector<UniqueId> dependencies(const UniqueId &id) const;
    // References from dependent to dependency, 0 when there is no edge.
    int referenceCount(const UniqueId &dependent, const UniqueId &dependency) const;

    void clear();
    // Room for this many ids on each side before a bulk registration.
    void reserve(size_t ids);

    // Dependencies first; ids on or behind a cycle are left out.
    std::vector<UniqueId> topologicalSort(const IdSet &ids) const;
    bool hasCycle() const;
    IdSet collectDownstream(const UniqueId &id) const;
    std::vector<DocumentObject *> recomputationOrder(const UniqueId &id) const;

private:
    std::unordered_map<UniqueId, Neighbours> m_dependents;   // id -> who depends on it (and how often)
    std::unordered_map<UniqueId, Neighbours> m_dependencies; // id -> what it depends on (and how often)
    Document *m_document = nullptr;
    // The entries the last addition touched: an owner's links are added
    // one after another, most to the same layer. Map nodes stay put while
    // others are inserted, so only an erase or clear forgets them.
    Neighbours *m_lastDependents = nullptr;
    Neighbours *m_lastDependencies = nullptr;
    UniqueId m_lastDependency = UniqueId::createNull();
    UniqueId m_lastDependent = UniqueId::createNull();
    void forgetLast();
};

} // namespace VRO
