/*
 * Records which ids depend on which, with a count per pair, and derives update orders and cycle
 * checks from that. Ids are mapped to small node numbers, and a node has two sides, dependents and
 * dependencies, that mirror each other: an edge is entered at both ends with the same count. A
 * side is either a run in an array shared by the nodes, which cannot grow, or a set of its own,
 * which can. Edits change both ends and removals free nodes left without edges; the queries read
 * the sides through views.
 */
#include "scene/data/document/DependencyGraph.h"

#include "scene/data/document/Document.h"

#include <algorithm>
#include <deque>

namespace VRO {

namespace {

// Below this many members a scan is faster than the table.
constexpr size_t kScanned = 16;

// Takes the high half of the product, so that neighbouring node numbers land far apart once the
// callers mask the result to the table size.
uint32_t spreadNode(uint32_t node)
{
    return uint32_t((uint64_t(node) * 0x9E3779B97F4A7C15ull) >> 32);
}

} // namespace

int DependencyGraph::Neighbours::count(uint32_t node) const
{
    const ptrdiff_t at = find(node);
    return at < 0 ? 0 : m_entries[size_t(at)].second;
}

void DependencyGraph::Neighbours::add(uint32_t node)
{
    // A large set handed over by assign has no table yet; it must exist before an entry is added,
    // since the code below takes an empty table to mean a small set.
    ensureIndex();
    // An owner's links are registered one after another: most often the
    // member just added is the one counted again.
    if (!m_entries.empty() && m_entries.back().first == node) {
        ++m_entries.back().second;
        return;
    }
    if (const ptrdiff_t at = find(node); at >= 0) {
        ++m_entries[size_t(at)].second;
        return;
    }
    m_entries.emplace_back(node, 1);
    if (m_slots.empty()) {
        // The 17th member brings the table into being; the rebuild indexes it along with the
        // others, so it needs no placing of its own.
        if (m_entries.size() > kScanned)
            rebuildIndex(64);
    } else if ((m_entries.size() + m_gone) * 2 > m_slots.size()) {
        // Removed marks count as load too. At least half the slots thus stay empty, which is what
        // ends the probing loops: with 64 slots and no marks, the 33rd member doubles the table to
        // 128.
        rebuildIndex(m_slots.size() * 2);
    } else {
        placeInIndex(m_entries.size() - 1);
    }
}

// Lowers the member's count and drops the member when nothing is left; a negative count drops it
// whatever its count was. An unknown member is ignored.
void DependencyGraph::Neighbours::take(uint32_t node, int count)
{
    ensureIndex();
    const ptrdiff_t found = find(node);
    if (found < 0)
        return;
    const size_t at = size_t(found);
    if (count >= 0 && (m_entries[at].second -= count) > 0)
        return;
    const size_t last = m_entries.size() - 1;
    if (!m_slots.empty()) {
        // Both slots are looked up before any entry moves, because slotOf hashes the node stored
        // at the entry's present place. The last entry's slot is then pointed at the gap it is
        // about to fill.
        m_slots[slotOf(at)] = kGone;
        ++m_gone;
        if (at != last)
            m_slots[slotOf(last)] = uint32_t(at + 1);
    }
    if (at != last)
        m_entries[at] = m_entries[last];
    m_entries.pop_back();
    // The table goes at 8 members though it came at 17, so a set whose size hovers around the
    // limit does not build and drop it over and over.
    if (m_entries.size() <= kScanned / 2) {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_gone = 0;
    } else if (!m_slots.empty() && m_gone * 4 > m_slots.size()) {
        // Same size, but without the marks, which lengthen every probe that crosses them. With 64
        // slots this happens at the 17th mark.
        rebuildIndex(m_slots.size());
    }
}

ptrdiff_t DependencyGraph::Neighbours::find(uint32_t node) const
{
    if (m_slots.empty()) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == node)
                return ptrdiff_t(i);
        return -1;
    }
    // The slot count is a power of two, so the mask wraps the probe round the table. A removed
    // mark is stepped over, since the member sought may have been placed beyond it; only an empty
    // slot proves absence.
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = spreadNode(node) & mask;; slot = (slot + 1) & mask) {
        const uint32_t value = m_slots[slot];
        if (value == kEmpty)
            return -1;
        if (value != kGone && m_entries[value - 1].first == node)
            return ptrdiff_t(value - 1);
    }
}

// The slot naming an entry that is in the table.
size_t DependencyGraph::Neighbours::slotOf(size_t entry) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = spreadNode(m_entries[entry].first) & mask;
    // Looks for the entry's number and does not stop at an empty slot, so calling this for an
    // entry outside the table would never return.
    while (m_slots[slot] != uint32_t(entry + 1))
        slot = (slot + 1) & mask;
    return slot;
}

void DependencyGraph::Neighbours::placeInIndex(size_t entry)
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = spreadNode(m_entries[entry].first) & mask;
    // Removed marks are not reused, so m_gone stays the exact number of them in the table.
    while (m_slots[slot] != kEmpty)
        slot = (slot + 1) & mask;
    m_slots[slot] = uint32_t(entry + 1);
}

void DependencyGraph::Neighbours::rebuildIndex(size_t capacity)
{
    // Doubling from a power of two keeps it one, as the masks require, and leaves the table at
    // most half full.
    while (capacity < m_entries.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, kEmpty);
    m_gone = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        placeInIndex(i);
}

// The entries must name each node once, because nothing here merges repeats and a look-up stops at
// the first match.
void DependencyGraph::Neighbours::assign(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
    m_gone = 0;
    m_slots.clear();
}

void DependencyGraph::Neighbours::ensureIndex()
{
    // A large set given whole is scanned until its first edit.
    if (m_slots.empty() && m_entries.size() > kScanned)
        rebuildIndex(64);
}

int DependencyGraph::View::count(uint32_t node) const
{
    for (const Neighbours::Entry *entry = first; entry != last; ++entry)
        if (entry->first == node)
            return entry->second;
    return 0;
}

DependencyGraph::DependencyGraph(Document *document)
    : m_document(document)
{
}

uint32_t DependencyGraph::nodeOf(const UniqueId &id) const
{
    const uint32_t *node = m_index.find(id);
    return node ? *node : kNone;
}

// Gives the id's node number, making a node if it has none. Numbers of freed nodes are used again
// before the array grows.
uint32_t DependencyGraph::nodeFor(const UniqueId &id)
{
    // A freed number is only read here, not taken: the id may turn out to be known already, and
    // the number must then stay on the free list.
    const uint32_t fresh = m_freeNodes.empty() ? uint32_t(m_nodes.size()) : m_freeNodes.back();
    const auto [node, inserted] = m_index.insert(id, fresh);
    if (!inserted)
        return *node;
    if (fresh == m_nodes.size()) {
        m_nodes.push_back({id, {}});
    } else {
        m_freeNodes.pop_back();
        m_nodes[fresh] = {id, {}};
    }
    return fresh;
}

// The view points straight into the run array or the set, so it holds only until an edit changes
// or moves that storage. An unknown node gives an empty view.
DependencyGraph::View DependencyGraph::view(uint32_t node, Direction direction) const
{
    if (node == kNone)
        return {};
    const Side &side = m_nodes[node].sides[direction];
    if (side.own != kNone) {
        const Neighbours &own = m_own[side.own];
        return {own.data(), own.data() + own.size()};
    }
    const Neighbours::Entry *run = m_runs[direction].data() + side.begin;
    return {run, run + side.size};
}

DependencyGraph::View DependencyGraph::view(const UniqueId &id, Direction direction) const
{
    return view(nodeOf(id), direction);
}

void DependencyGraph::addTo(uint32_t node, Direction direction, uint32_t member)
{
    Side &side = m_nodes[node].sides[direction];
    if (side.own != kNone) {
        m_own[side.own].add(member);
        return;
    }
    Neighbours::Entry *run = m_runs[direction].data() + side.begin;
    for (uint32_t i = 0; i < side.size; ++i) {
        if (run[i].first == member) {
            ++run[i].second;
            return;
        }
    }
    // A run cannot grow in place: the side moves into a set of its own.
    const uint32_t own = newOwnSet();
    // Taking a new set can move m_own but neither the runs nor the nodes, so run and side are
    // still valid here. The old run's place in the shared array is simply left unused.
    m_own[own].assign(std::vector<Neighbours::Entry>(run, run + side.size));
    m_own[own].add(member);
    side = {0, 0, own};
}

void DependencyGraph::takeFrom(uint32_t node, Direction direction, uint32_t member, int count)
{
    if (node == kNone)
        return;
    Side &side = m_nodes[node].sides[direction];
    if (side.own != kNone) {
        m_own[side.own].take(member, count);
        // An emptied set is given back, so that releaseIfEmpty can tell an empty side by its
        // fields alone.
        if (m_own[side.own].empty())
            clearSide(side);
        return;
    }
    // As a set of its own does it: the last member fills the gap.
    Neighbours::Entry *run = m_runs[direction].data() + side.begin;
    for (uint32_t i = 0; i < side.size; ++i) {
        if (run[i].first != member)
            continue;
        if (count >= 0 && (run[i].second -= count) > 0)
            return;
        run[i] = run[side.size - 1];
        --side.size;
        return;
    }
}

void DependencyGraph::clearSide(Side &side)
{
    if (side.own != kNone) {
        // Overwriting the set frees its memory and leaves it empty for whichever side takes this
        // number next.
        m_own[side.own] = Neighbours();
        m_freeOwn.push_back(side.own);
    }
    side = {};
}

// Frees a node once neither side has an edge. Its number may then be given to another id, so
// callers must be done with it.
void DependencyGraph::releaseIfEmpty(uint32_t node)
{
    if (node == kNone)
        return;
    Node &entry = m_nodes[node];
    for (const Side &side : entry.sides)
        if (side.own != kNone || side.size != 0)
            return;
    // The remembered pair in addDependency could still hold this number and would then write edges
    // to the wrong id.
    forgetLast();
    m_index.erase(entry.id);
    entry.id = UniqueId::createNull();
    m_freeNodes.push_back(node);
}

// Adding the same pair again raises its count, and it takes as many removals to make the edge
// disappear. The last node of each end is remembered, which saves the id look-up when one owner's
// links arrive in a row.
void DependencyGraph::addDependency(const UniqueId &dependent, const UniqueId &dependency)
{
    ++m_edits;
    if (m_lastDependencyNode == kNone || m_lastDependency != dependency) {
        m_lastDependencyNode = nodeFor(dependency);
        m_lastDependency = dependency;
    }
    if (m_lastDependentNode == kNone || m_lastDependent != dependent) {
        m_lastDependentNode = nodeFor(dependent);
        m_lastDependent = dependent;
    }
    addTo(m_lastDependencyNode, Dependents, m_lastDependentNode);
    addTo(m_lastDependentNode, Dependencies, m_lastDependencyNode);
}

void DependencyGraph::forgetLast()
{
    m_lastDependentNode = kNone;
    m_lastDependencyNode = kNone;
}

void DependencyGraph::removeDependency(const UniqueId &dependent, const UniqueId &dependency)
{
    ++m_edits;
    forgetLast();
    const uint32_t target = nodeOf(dependency);
    const uint32_t owner = nodeOf(dependent);
    if (target == kNone || owner == kNone)
        return; // no such edge
    // Both ends are updated before either node is released, as a release could free a number the
    // other call still needs.
    takeFrom(target, Dependents, owner, 1);
    takeFrom(owner, Dependencies, target, 1);
    releaseIfEmpty(target);
    // For an id that depends on itself both ends are one node, and a second release would put its
    // number on the free list twice.
    if (owner != target)
        releaseIfEmpty(owner);
}

void DependencyGraph::removeAllDependencies(const UniqueId &id)
{
    ++m_edits;
    forgetLast();
    const uint32_t node = nodeOf(id);
    if (node == kNone)
        return;
    // Each side is taken whole first, then the other end of each of its
    // edges forgets this id.
    const auto drop = [&](Direction direction, Direction other) {
        const View members = view(node, direction);
        if (members.empty())
            return;
        // A copy is needed because clearing the side, or editing this same node through an edge to
        // itself, changes the storage the view points into.
        const std::vector<Neighbours::Entry> taken(members.begin(), members.end());
        clearSide(m_nodes[node].sides[direction]);
        for (const auto &[at, count] : taken) {
            // The negative count removes the whole pair, however many times it was added. The node
            // itself is not released in the loop, since the second drop still reads it.
            takeFrom(at, other, node, -1);
            if (at != node)
                releaseIfEmpty(at);
        }
    };
    drop(Dependents, Dependencies);
    drop(Dependencies, Dependents);
    releaseIfEmpty(node);
}

// Replaces the whole graph with the given edges, each a dependent followed by its dependency.
// Repeated edges add up as they do in addDependency, and no edges at all leave the graph empty.
void DependencyGraph::assign(const std::vector<std::vector<Edge>> &blocks)
{
    ++m_edits;
    clear();
    size_t total = 0;
    for (const std::vector<Edge> &block : blocks)
        total += block.size();
    if (total == 0)
        return;
    if (total >= UINT32_MAX)
        return; // cannot happen for a document; keeps the indices below in range

    // Room for every owner (their edges come together) and a few targets,
    // so that the lists are not doubled for the last few ids.
    {
        size_t owners = 0;
        const UniqueId *previous = nullptr;
        for (const std::vector<Edge> &block : blocks)
            for (const Edge &edge : block)
                if (!previous || edge.first != *previous) {
                    ++owners;
                    previous = &edge.first;
                }
        // An estimate only: an owner whose edges are split up is counted again. 1600 owners
        // reserve 1600 + 100 + 64 = 1764 places.
        reserve(owners + owners / 16 + 64);
    }

    // Both ends of every edge as nodes, numbered in order of first mention.
    std::vector<uint32_t> ends[2]; // [Dependents]: the dependency, [Dependencies]: the dependent
    ends[Dependents].resize(total);
    ends[Dependencies].resize(total);
    {
        size_t k = 0;
        uint32_t owner = kNone;
        UniqueId ownerId = UniqueId::createNull();
        // An owner's links go to a few targets in turn (its layer, its
        // type): the last few found are asked first.
        constexpr int kRecent = 4;
        UniqueId recentIds[kRecent] = {UniqueId::createNull(), UniqueId::createNull(), UniqueId::createNull(),
                                      UniqueId::createNull()};
        uint32_t recent[kRecent] = {kNone, kNone, kNone, kNone};
        int nextRecent = 0;
        for (const std::vector<Edge> &block : blocks) {
            for (const auto &[dependent, dependency] : block) {
                if (owner == kNone || dependent != ownerId) {
                    owner = nodeFor(dependent);
                    ownerId = dependent;
                }
                uint32_t target = kNone;
                for (int r = 0; r < kRecent; ++r) {
                    // Unused places carry a null id, so the node is checked too; otherwise a null
                    // dependency would match a place that has no node.
                    if (recent[r] != kNone && recentIds[r] == dependency) {
                        target = recent[r];
                        break;
                    }
                }
                if (target == kNone) {
                    target = nodeFor(dependency);
                    recent[nextRecent] = target;
                    recentIds[nextRecent] = dependency;
                    nextRecent = (nextRecent + 1) % kRecent;
                }
                ends[Dependencies][k] = owner;
                ends[Dependents][k] = target;
                ++k;
            }
        }
    }

    if (m_nodes.capacity() > m_nodes.size() + m_nodes.size() / 4)
        m_nodes.shrink_to_fit();

    // Per direction: the edges grouped by the node whose side they fill,
    // in their given order (a counting sort), then each group counted into
    // one run, its members in order of first mention as single additions
    // would leave them.
    const size_t nodes = m_nodes.size();
    std::vector<uint32_t> start(nodes + 1);
    std::vector<uint32_t> order(total);
    // Per node, its entry's place + 1 in the side being counted, else 0.
    std::vector<uint32_t> where(nodes, 0);
    for (Direction direction : {Dependents, Dependencies}) {
        const std::vector<uint32_t> &key = ends[direction];
        const std::vector<uint32_t> &member = ends[direction == Dependents ? Dependencies : Dependents];
        // After counting and summing, the edges of a node lie in order from start[node] up to
        // start[node + 1]. Keys 2, 0, 2 over three nodes give start 0, 1, 1, 3 and order 1, 0, 2.
        std::fill(start.begin(), start.end(), 0);
        for (uint32_t node : key)
            ++start[node + 1];
        for (size_t i = 0; i < nodes; ++i)
            start[i + 1] += start[i];
        {
            std::vector<uint32_t> next(start.begin(), start.end() - 1);
            for (size_t k = 0; k < total; ++k)
                order[next[key[k]]++] = uint32_t(k);
        }
        std::vector<Neighbours::Entry> &runs = m_runs[direction];
        runs.clear();
        // An upper bound, as repeated edges later fold into one entry; with this room reserved the
        // array does not move while it is filled.
        size_t inRuns = 0;
        for (size_t node = 0; node < nodes; ++node)
            if (const uint32_t n = start[node + 1] - start[node]; n <= kScanned)
                inRuns += n;
        runs.reserve(inRuns);
        std::vector<Neighbours::Entry> large;
        for (size_t node = 0; node < nodes; ++node) {
            const uint32_t first = start[node];
            const uint32_t last = start[node + 1];
            if (first == last)
                continue;
            // A large side (a layer's dependents) becomes a set of its own,
            // whose table is made when it is first edited.
            const bool own = last - first > kScanned;
            std::vector<Neighbours::Entry> &out = own ? large : runs;
            if (own)
                large.reserve(last - first);
            const size_t begin = out.size();
            for (uint32_t i = first; i < last; ++i) {
                const uint32_t other = member[order[i]];
                // Members 5, 7, 5 become the entries (5, 2) and (7, 1): the mark for 5 is 1, so
                // its second mention finds the first entry and raises the count.
                if (uint32_t &at = where[other]; at != 0) {
                    ++out[begin + at - 1].second;
                } else {
                    out.emplace_back(other, 1);
                    at = uint32_t(out.size() - begin);
                }
            }
            // Only the marks just used are reset, which keeps the cost in step with the edges
            // instead of clearing the full array for each node.
            for (uint32_t i = first; i < last; ++i)
                where[member[order[i]]] = 0;
            Side &side = m_nodes[node].sides[direction];
            if (own) {
                side.own = uint32_t(m_own.size());
                m_own.emplace_back().assign(std::move(large));
                // A moved-from vector has unspecified contents, and the next large side relies on
                // starting from an empty one.
                large = {};
            } else {
                side.begin = uint32_t(begin);
                side.size = uint32_t(runs.size() - begin);
            }
        }
    }
}

// --- many links of one owner at once

uint32_t DependencyGraph::newOwnSet()
{
    // The result is an empty set either way, since clearSide empties sets before listing them as
    // free. Growing m_own may move the sets, so references to them must be taken afterwards.
    if (m_freeOwn.empty()) {
        m_own.emplace_back();
        return uint32_t(m_own.size() - 1);
    }
    const uint32_t own = m_freeOwn.back();
    m_freeOwn.pop_back();
    return own;
}

// Gives the same counts as calling addDependency for each target in turn, but looks the owner up
// once and makes room once.
void DependencyGraph::addDependencies(const UniqueId &dependent, std::span<const UniqueId> dependencies)
{
    ++m_edits;
    if (dependencies.empty())
        return;
    forgetLast();
    const uint32_t owner = nodeFor(dependent);
    std::vector<uint32_t> targets;
    targets.reserve(dependencies.size());
    size_t emptySides = 0;
    for (size_t i = 0; i < dependencies.size(); ++i) {
        const bool repeat = i > 0 && dependencies[i] == dependencies[i - 1];
        targets.push_back(repeat ? targets.back() : nodeFor(dependencies[i]));
        // Fetched anew in each round, as nodeFor may have moved the node array. A target mentioned
        // twice may be counted twice, which only reserves a little too much.
        const Side &side = m_nodes[targets.back()].sides[Dependents];
        emptySides += side.own == kNone && side.size == 0;
    }

    // Each target counts the owner among its dependents. A side with nothing
    // in it yet takes the owner as a run of one at the shared array's end;
    // any other grows as a single addition grows it.
    std::vector<Neighbours::Entry> &runs = m_runs[Dependents];
    // Runs are addressed by 32-bit offsets; when the array could outgrow them, the targets get
    // sets of their own through addTo instead.
    const bool roomInRuns = runs.size() + emptySides < size_t(UINT32_MAX);
    if (roomInRuns)
        runs.reserve(runs.size() + emptySides);
    for (const uint32_t target : targets) {
        Side &side = m_nodes[target].sides[Dependents];
        if (roomInRuns && side.own == kNone && side.size == 0) {
            side.begin = uint32_t(runs.size());
            side.size = 1;
            runs.emplace_back(owner, 1);
        } else {
            addTo(target, Dependents, owner);
        }
    }

    // The owner's side, when it starts empty, is counted in order of first
    // mention through a mark per node, as the bulk build counts.
    const Side &mine = m_nodes[owner].sides[Dependencies];
    // The marks below take one number per node of the graph, too much for a few targets, so up to
    // 16 are added singly. So are targets of an owner that already has dependencies, as they must
    // be merged with those.
    if (mine.own != kNone || mine.size != 0 || targets.size() <= kScanned) {
        for (const uint32_t target : targets)
            addTo(owner, Dependencies, target);
        return;
    }
    std::vector<uint32_t> where(m_nodes.size(), 0);
    std::vector<Neighbours::Entry> entries;
    entries.reserve(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        uint32_t &at = where[targets[i]];
        if (at != 0) {
            ++entries[at - 1].second;
        } else {
            entries.emplace_back(targets[i], 1);
            at = uint32_t(entries.size());
        }
    }
    const uint32_t own = newOwnSet();
    m_own[own].assign(std::move(entries));
    m_nodes[owner].sides[Dependencies] = {0, 0, own};
}

// Lists each neighbour once, whatever its count, in the order the side stores them; a removal can
// change that order by moving the last one into the gap.
std::vector<UniqueId> DependencyGraph::toList(const UniqueId &id, Direction direction) const
{
    const View members = view(id, direction);
    std::vector<UniqueId> out;
    out.reserve(size_t(members.end() - members.begin()));
    for (const auto &entry : members)
        out.push_back(m_nodes[entry.first].id);
    return out;
}

std::vector<UniqueId> DependencyGraph::dependents(const UniqueId &id) const
{
    return toList(id, Dependents);
}

std::vector<UniqueId> DependencyGraph::dependencies(const UniqueId &id) const
{
    return toList(id, Dependencies);
}

int DependencyGraph::referenceCount(const UniqueId &dependent, const UniqueId &dependency) const
{
    const uint32_t node = nodeOf(dependent);
    const uint32_t target = nodeOf(dependency);
    if (node == kNone || target == kNone)
        return 0;
    // A set of its own can answer through its table, while a view is scanned from end to end.
    if (m_nodes[node].sides[Dependencies].own != kNone)
        return m_own[m_nodes[node].sides[Dependencies].own].count(target);
    return view(node, Dependencies).count(target);
}

void DependencyGraph::clear()
{
    ++m_edits;
    forgetLast();
    m_index.clear();
    m_nodes.clear();
    m_freeNodes.clear();
    m_runs[Dependents].clear();
    m_runs[Dependencies].clear();
    m_own.clear();
    m_freeOwn.clear();
}

void DependencyGraph::adopt(DependencyGraph &&built)
{
    ++m_edits;
    forgetLast();
    m_index = std::move(built.m_index);
    m_nodes = std::move(built.m_nodes);
    m_freeNodes = std::move(built.m_freeNodes);
    m_runs[Dependents] = std::move(built.m_runs[Dependents]);
    m_runs[Dependencies] = std::move(built.m_runs[Dependencies]);
    m_own = std::move(built.m_own);
    m_freeOwn = std::move(built.m_freeOwn);
    // Moved-from containers are in an unspecified state, so the source is reset to a proper empty
    // graph. The document pointers of both stay as they were.
    built.clear();
}

void DependencyGraph::reserve(size_t ids)
{
    m_index.reserve(ids);
    m_nodes.reserve(ids);
}

// Orders the ids so that each comes after those it depends on, looking only at edges inside the
// given set. Ids on a cycle, and those downstream of one, never reach zero and are left out. Ids
// that are free at the same time come in no fixed order.
std::vector<UniqueId> DependencyGraph::topologicalSort(const IdSet &ids) const
{
    std::unordered_map<UniqueId, int> inDegree;
    inDegree.reserve(ids.size());
    for (const UniqueId &id : ids)
        inDegree.emplace(id, 0);
    // Counts distinct dependencies, not how often each is linked, because the loop below takes off
    // one per dependent. If B links to A twice and C to A and B, the degrees are A 0, B 1, C 2 and
    // the order is A, B, C.
    for (const UniqueId &id : ids)
        for (const auto &[dep, count] : view(id, Dependencies))
            if (ids.count(m_nodes[dep].id))
                ++inDegree[id];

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
        for (const auto &[dependent, count] : view(id, Dependents)) {
            auto d = inDegree.find(m_nodes[dependent].id);
            if (d != inDegree.end() && --d->second == 0)
                queue.push_back(d->first);
        }
    }
    return result;
}

// Sorts every id that has an edge; the sort loses ids only to a cycle, so a shorter result proves
// one. An id depending on itself counts as a cycle.
bool DependencyGraph::hasCycle() const
{
    IdSet all;
    for (uint32_t node = 0; node < m_nodes.size(); ++node) {
        const View dependents = view(node, Dependents);
        if (!dependents.empty())
            all.insert(m_nodes[node].id);
        for (const auto &entry : dependents)
            all.insert(m_nodes[entry.first].id);
        if (!view(node, Dependencies).empty())
            all.insert(m_nodes[node].id);
    }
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
        // An id is queued only when first inserted, so the walk ends even on a cycle. The starting
        // id is in the result only if a cycle leads back to it.
        for (const auto &[dependent, count] : view(current, Dependents))
            if (result.insert(m_nodes[dependent].id).second)
                queue.push_back(m_nodes[dependent].id);
    }
    return result;
}

// Gives the objects to update after a change to the id, dependencies first and normally without
// the id's own object. Ids on a cycle are dropped by the sort, and ids with no object in the
// document are skipped.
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
