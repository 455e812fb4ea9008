#include "scene/data/document/DependencyGraph.h"

#include "scene/data/document/Document.h"

#include <algorithm>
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
    it->second.take(member, count);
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

// Below this many members a scan is faster than the table.
constexpr size_t kScanned = 16;

} // namespace

int DependencyGraph::Neighbours::count(const UniqueId &id) const
{
    const ptrdiff_t at = find(id);
    return at < 0 ? 0 : m_entries[size_t(at)].second;
}

void DependencyGraph::Neighbours::add(const UniqueId &id)
{
    // An owner's links are registered one after another: most often the
    // member just added is the one counted again.
    if (!m_entries.empty() && m_entries.back().first == id) {
        ++m_entries.back().second;
        return;
    }
    if (const ptrdiff_t at = find(id); at >= 0) {
        ++m_entries[size_t(at)].second;
        return;
    }
    m_entries.emplace_back(id, 1);
    if (m_slots.empty()) {
        if (m_entries.size() > kScanned)
            rebuildIndex(64);
    } else if ((m_entries.size() + m_gone) * 2 > m_slots.size()) {
        rebuildIndex(m_slots.size() * 2);
    } else {
        placeInIndex(m_entries.size() - 1);
    }
}

void DependencyGraph::Neighbours::take(const UniqueId &id, int count)
{
    const ptrdiff_t found = find(id);
    if (found < 0)
        return;
    const size_t at = size_t(found);
    if (count >= 0 && (m_entries[at].second -= count) > 0)
        return;
    const size_t last = m_entries.size() - 1;
    if (!m_slots.empty()) {
        m_slots[slotOf(at)] = kGone;
        ++m_gone;
        if (at != last)
            m_slots[slotOf(last)] = uint32_t(at + 1);
    }
    if (at != last)
        m_entries[at] = m_entries[last];
    m_entries.pop_back();
    if (m_entries.size() <= kScanned / 2) {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_gone = 0;
    } else if (!m_slots.empty() && m_gone * 4 > m_slots.size()) {
        rebuildIndex(m_slots.size());
    }
}

ptrdiff_t DependencyGraph::Neighbours::find(const UniqueId &id) const
{
    if (m_slots.empty()) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == id)
                return ptrdiff_t(i);
        return -1;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = id.hash32() & mask;; slot = (slot + 1) & mask) {
        const uint32_t value = m_slots[slot];
        if (value == kEmpty)
            return -1;
        if (value != kGone && m_entries[value - 1].first == id)
            return ptrdiff_t(value - 1);
    }
}

// The slot naming an entry that is in the table.
size_t DependencyGraph::Neighbours::slotOf(size_t entry) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = m_entries[entry].first.hash32() & mask;
    while (m_slots[slot] != uint32_t(entry + 1))
        slot = (slot + 1) & mask;
    return slot;
}

void DependencyGraph::Neighbours::placeInIndex(size_t entry)
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = m_entries[entry].first.hash32() & mask;
    while (m_slots[slot] != kEmpty)
        slot = (slot + 1) & mask;
    m_slots[slot] = uint32_t(entry + 1);
}

void DependencyGraph::Neighbours::rebuildIndex(size_t capacity)
{
    while (capacity < m_entries.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, kEmpty);
    m_gone = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        placeInIndex(i);
}

DependencyGraph::DependencyGraph(Document *document)
    : m_document(document)
{
}

void DependencyGraph::addDependency(const UniqueId &dependent, const UniqueId &dependency)
{
    if (!m_lastDependents || m_lastDependency != dependency) {
        m_lastDependents = &m_dependents[dependency];
        m_lastDependency = dependency;
    }
    if (!m_lastDependencies || m_lastDependent != dependent) {
        m_lastDependencies = &m_dependencies[dependent];
        m_lastDependent = dependent;
    }
    m_lastDependents->add(dependent);
    m_lastDependencies->add(dependency);
}

void DependencyGraph::forgetLast()
{
    m_lastDependents = nullptr;
    m_lastDependencies = nullptr;
}

void DependencyGraph::removeDependency(const UniqueId &dependent, const UniqueId &dependency)
{
    forgetLast();
    eraseMember(m_dependents, dependency, dependent, 1);
    eraseMember(m_dependencies, dependent, dependency, 1);
}

void DependencyGraph::removeAllDependencies(const UniqueId &id)
{
    forgetLast();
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
    return it->second.count(dependency);
}

void DependencyGraph::clear()
{
    forgetLast();
    m_dependents.clear();
    m_dependencies.clear();
}

void DependencyGraph::reserve(size_t ids)
{
    forgetLast(); // a rehash keeps the nodes, but say so nowhere else
    m_dependents.reserve(ids);
    m_dependencies.reserve(ids);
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
