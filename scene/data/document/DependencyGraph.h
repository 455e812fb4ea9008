#pragma once

#include "scene/data/document/UniqueId.h"

#include <unordered_map>
#include <unordered_set>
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
    using IdSet = std::unordered_set<UniqueId>;

    explicit DependencyGraph(Document *document);

    void addDependency(const UniqueId &dependent, const UniqueId &dependency);
    // Drops one reference; the edge goes with the last.
    void removeDependency(const UniqueId &dependent, const UniqueId &dependency);
    void removeAllDependencies(const UniqueId &id);

    std::vector<UniqueId> dependents(const UniqueId &id) const;
    std::vector<UniqueId> dependencies(const UniqueId &id) const;
    // References from dependent to dependency, 0 when there is no edge.
    int referenceCount(const UniqueId &dependent, const UniqueId &dependency) const;

    void clear();

    // Dependencies first; ids on or behind a cycle are left out.
    std::vector<UniqueId> topologicalSort(const IdSet &ids) const;
    bool hasCycle() const;
    IdSet collectDownstream(const UniqueId &id) const;
    std::vector<DocumentObject *> recomputationOrder(const UniqueId &id) const;

    using Neighbours = std::unordered_map<UniqueId, int>;

private:
    std::unordered_map<UniqueId, Neighbours> m_dependents;   // id -> who depends on it (and how often)
    std::unordered_map<UniqueId, Neighbours> m_dependencies; // id -> what it depends on (and how often)
    Document *m_document = nullptr;
};

} // namespace VRO
