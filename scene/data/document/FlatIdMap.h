#pragma once

#include "scene/data/document/UniqueId.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace VRO {

// An id's hash with its bits spread: Qt's UUID hash folds the fields with
// exclusive or, so ids that differ only in low fields (made in sequence, as
// in generated drawings) hash to neighbouring values, which one linear
// probe table would pack into a single long run.
inline uint32_t spreadHash(const UniqueId &id)
{
    uint32_t h = id.hash32();
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Ids to small values: a dense list of entries found through one
// open-addressed table of their positions, so a member costs no allocation
// of its own and a bulk fill reserves once. Erasing moves the last entry
// into the gap; the order of entries is otherwise the order of insertion.
template <typename T>
class FlatIdMap
{
public:
    struct Entry
    {
        UniqueId id;
        T value;
    };

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }

    // Keeps the table's size, so a reserve before a refill still holds.
    void clear()
    {
        m_entries.clear();
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
    }

    void reserve(size_t count)
    {
        m_entries.reserve(count);
        if (capacityFor(count) > m_slots.size())
            rehash(capacityFor(count));
    }

    const T *find(const UniqueId &id) const
    {
        const uint32_t at = positionOf(id, spreadHash(id));
        return at == kNone ? nullptr : &m_entries[at].value;
    }
    T *find(const UniqueId &id)
    {
        const uint32_t at = positionOf(id, spreadHash(id));
        return at == kNone ? nullptr : &m_entries[at].value;
    }

    // The value kept for `id`, `value` put in when it was missing; the flag
    // tells whether it was.
    std::pair<T *, bool> insert(const UniqueId &id, const T &value)
    {
        const uint32_t hash = spreadHash(id);
        if (const uint32_t at = positionOf(id, hash); at != kNone)
            return {&m_entries[at].value, false};
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            rehash(capacityFor(m_entries.size() + 1));
        m_entries.push_back({id, value});
        m_slots[freeSlot(hash)] = {uint32_t(m_entries.size()), hash};
        return {&m_entries.back().value, true};
    }

    bool erase(const UniqueId &id)
    {
        const uint32_t hash = spreadHash(id);
        const size_t slot = slotOf(id, hash);
        if (slot == kNoSlot)
            return false;
        const uint32_t at = m_slots[slot].position - 1;
        // Backward shift: no tombstones, so a long life of erasing keeps
        // probes as short as after a fresh fill.
        const size_t mask = m_slots.size() - 1;
        size_t hole = slot;
        for (size_t next = (hole + 1) & mask; m_slots[next].position != 0; next = (next + 1) & mask) {
            const size_t home = m_slots[next].hash & mask;
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = {};
        const uint32_t last = uint32_t(m_entries.size() - 1);
        if (at != last) {
            m_slots[slotOf(m_entries[last].id, spreadHash(m_entries[last].id))].position = at + 1;
            m_entries[at] = std::move(m_entries[last]);
        }
        m_entries.pop_back();
        return true;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kNoSlot = SIZE_MAX;

    // The hash sits beside the position, so a probe reads entries only on a
    // likely match.
    struct Slot
    {
        uint32_t position = 0; // entry position + 1, 0 when free
        uint32_t hash = 0;
    };

    static size_t capacityFor(size_t count)
    {
        size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        return capacity;
    }

    size_t slotOf(const UniqueId &id, uint32_t hash) const
    {
        if (m_slots.empty())
            return kNoSlot;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot &s = m_slots[slot];
            if (s.position == 0)
                return kNoSlot;
            if (s.hash == hash && m_entries[s.position - 1].id == id)
                return slot;
        }
    }

    uint32_t positionOf(const UniqueId &id, uint32_t hash) const
    {
        const size_t slot = slotOf(id, hash);
        return slot == kNoSlot ? kNone : m_slots[slot].position - 1;
    }

    size_t freeSlot(uint32_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t slot = hash & mask;
        while (m_slots[slot].position != 0)
            slot = (slot + 1) & mask;
        return slot;
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        for (const Slot &s : old)
            if (s.position != 0)
                m_slots[freeSlot(s.hash)] = s;
    }

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
};

} // namespace VRO
