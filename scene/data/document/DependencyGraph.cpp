#include "scene/data/document/DependencyGraph.h"

#include "scene/data/document/Document.h"

#include <deque>

namespace VRO {

namespace {

using IdMap = std::unordered_map<UniqueId, DependencyGraph::Neighbours>;

// Takes `count` references (all when negative) off one direction of an edge.
void eraseMember(IdMap &map, const UniqueId &key, const UniqueId &member, int count)
{
    auto it = map.find(key);
    if (it == map.end())
        return;
    auto entry = it->second.find(member);
    if (entry == it->second.end())
        return;
    if (count < 0 || (entry->second -= count) <= 0)
        it->second.erase(entry);
    if (it->second.empty())
        map.erase(it);
}

std::vector<UniqueId> toList(const IdMap &map, const UniqueId &id)
{
    auto it = map.find(id);
    if (it == map.end())
        return {};
    std::vector<UniqueId> out;
    out.reserve(it->second.size());
    for (const auto &entry : it->second)
        out.push_back(entry.first);
    return out;
}

} // namespace

DependencyGraph::DependencyGraph(Document *document)
    : m_document(document)
{
}

void DependencyGraph::addDependency(const UniqueId &dependent, const UniqueId &dependency)
{
    ++m_dependents[dependency][dependent];
    ++m_dependencies[dependent][dependency];
}

void DependencyGraph::removeDependency(const UniqueId &dependent, const UniqueId &dependency)
{
    eraseMember(m_dependents, dependency, dependent, 1);
    eraseMember(m_dependencies, dependent, dependency, 1);
}

void DependencyGraph::removeAllDependencies(const UniqueId &id)
{
    if (auto it = m_dependents.find(id); it != m_dependents.end()) {
        const Neighbours dependents = std::move(it->second);
        m_dependents.erase(it);
        for (const auto &d : dependents)
            eraseMember(m_dependencies, d.first, id, -1);
    }
    if (auto it = m_dependencies.find(id); it != m_dependencies.end()) {
        const Neighbours dependencies = std::move(it->second);
        m_dependencies.erase(it);
        for (const auto &e : dependencies)
            eraseMember(m_dependents, e.first, id, -1);
    }
}

std::vector<UniqueId> DependencyGraph::dependents(const UniqueId &id) const
{
    return toList(m_dependents, id);
}

std::vector<UniqueId> DependencyGraph::dependencies(const UniqueId &id) const
{
    return toList(m_dependencies, id);
}

int DependencyGraph::referenceCount(const UniqueId &dependent, const UniqueId &dependency) const
{
    auto it = m_dependencies.find(dependent);
    if (it == m_dependencies.end())
        return 0;
    auto entry = it->second.find(dependency);
    return entry == it->second.end() ? 0 : entry->second;
}

void DependencyGraph::clear()
{
    m_dependents.clear();
    m_dependencies.clear();
}

std::vector<UniqueId> DependencyGraph::topologicalSort(const IdSet &ids) const
{
    std::unordered_map<UniqueId, int> inDegree;
    inDegree.reserve(ids.size());
    for (const UniqueId &id : ids)
        inDegree.emplace(id, 0);
    for (const UniqueId &id : ids) {
        auto it = m_dependencies.find(id);
        if (it == m_dependencies.end())
            continue;
        for (const auto &[dep, count] : it->second)
            if (ids.count(dep))
                ++inDegree[id];
    }

    std::deque<UniqueId> queue;
    for (const auto &[id, degree] : inDegree)
        if (degree == 0)
            queue.push_back(id);

    std::vector<UniqueId> result;
    result.reserve(ids.size());
    while (!queue.empty()) {
        const UniqueId id = queue.front();
        queue.pop_front();
        result.push_back(id);
        auto it = m_dependents.find(id);
        if (it == m_dependents.end())
            continue;
        for (const auto &[dependent, count] : it->second) {
            auto d = inDegree.find(dependent);
            if (d != inDegree.end() && --d->second == 0)
                queue.push_back(dependent);
        }
    }
    return result;
}

bool DependencyGraph::hasCycle() const
{
    IdSet all;
    for (const auto &[id, neighbours] : m_dependents) {
        all.insert(id);
        for (const auto &entry : neighbours)
            all.insert(entry.first);
    }
    for (const auto &entry : m_dependencies)
        all.insert(entry.first);
    if (all.empty())
        return false;
    return topologicalSort(all).size() < all.size();
}

DependencyGraph::IdSet DependencyGraph::collectDownstream(const UniqueId &id) const
{
    IdSet result;
    std::deque<UniqueId> queue{id};
    while (!queue.empty()) {
        const UniqueId current = queue.front();
        queue.pop_front();
        auto it = m_dependents.find(current);
        if (it == m_dependents.end())
            continue;
        for (const auto &[dependent, count] : it->second)
            if (result.insert(dependent).second)
                queue.push_back(dependent);
    }
    return result;
}

std::vector<DocumentObject *> DependencyGraph::recomputationOrder(const UniqueId &id) const
{
    const IdSet downstream = collectDownstream(id);
    if (downstream.empty() || !m_document)
        return {};
    std::vector<DocumentObject *> result;
    const std::vector<UniqueId> order = topologicalSort(downstream);
    result.reserve(order.size());
    for (const UniqueId &each : order)
        if (DocumentObject *object = m_document->objectById(each))
            result.push_back(object);
    return result;
}

} // namespace VRO
