#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace VRO {

// While one lives on a thread, values are kept by object as first worked
// out there, and the innermost memo of a kind answers: a pass over every
// object of a drawing works a value out once, not once for each object
// that asks for it. Nothing the values depend on may change while it lives.
// A kind names its own memo chain through slot(), defined in one source
// file, so that every library sees the same one.
template <typename Kind, typename Value>
class ThreadMemo
{
    // Values lie in blocks of their own, in the order kept: a slot holding
    // a whole matrix would make the half-empty table many times the values.
    struct Slot
    {
        const void *object = nullptr;
        std::size_t value = 0;
    };
    static constexpr std::size_t kBlockValues = 1024;

public:
    // The table a memo leaves, emptied, to the next one made with it: a pass
    // spread over turns, a memo a turn, grows one table, not one a turn (a
    // large table new each turn costs more in fresh pages than its lookups).
    class Room
    {
        friend class ThreadMemo;
        std::vector<Slot> m_slots;
        std::vector<std::unique_ptr<Value[]>> m_blocks;
    };

    ThreadMemo()
        : m_outer(Kind::slot())
    {
        Kind::slot() = this;
    }
    // room: lent to this memo while it lives; it must outlive the memo.
    explicit ThreadMemo(Room &room)
        : ThreadMemo()
    {
        m_room = &room;
        m_slots.swap(room.m_slots);
        m_blocks.swap(room.m_blocks);
    }
    ~ThreadMemo()
    {
        Kind::slot() = m_outer;
        if (!m_room)
            return;
        for (std::size_t i = 0, left = m_count; left > 0 && i < m_slots.size(); ++i)
            if (m_slots[i].object) {
                m_slots[i].object = nullptr;
                --left;
            }
        m_room->m_slots.swap(m_slots);
        m_room->m_blocks.swap(m_blocks);
    }
    ThreadMemo(const ThreadMemo &) = delete;
    ThreadMemo &operator=(const ThreadMemo &) = delete;

    // Null without a memo on this thread or before the object was kept;
    // good until the next keep.
    static const Value *find(const void *object)
    {
        const ThreadMemo *memo = Kind::slot();
        if (!memo || memo->m_count == 0 || !object)
            return nullptr;
        const Slot &slot = memo->m_slots[memo->slotOf(object)];
        return slot.object ? &memo->valueAt(slot.value) : nullptr;
    }

    // The first value kept for an object stands.
    static void keep(const void *object, const Value &value)
    {
        ThreadMemo *memo = Kind::slot();
        if (!memo || !object)
            return;
        // At most half full, so a probe stays short.
        if (2 * (memo->m_count + 1) > memo->m_slots.size())
            memo->grow();
        Slot &slot = memo->m_slots[memo->slotOf(object)];
        if (slot.object)
            return;
        // Blocks a room lent are written over rather than made again.
        if (memo->m_count / kBlockValues >= memo->m_blocks.size())
            memo->m_blocks.push_back(std::make_unique<Value[]>(kBlockValues));
        memo->valueAt(memo->m_count) = value;
        slot = Slot{object, memo->m_count};
        ++memo->m_count;
    }

    // The kept value, or the one `make` works out, kept from now on.
    template <typename Make>
    static Value get(const void *object, Make &&make)
    {
        if (const Value *kept = find(object))
            return *kept;
        const Value value = make();
        keep(object, value);
        return value;
    }

private:
    Value &valueAt(std::size_t at) const { return m_blocks[at / kBlockValues][at % kBlockValues]; }

    // The slot holding the object, or the empty one where it would go.
    std::size_t slotOf(const void *object) const
    {
        const std::size_t mask = m_slots.size() - 1;
        // Objects lie at least 16 bytes apart; the multiply spreads the rest.
        std::size_t i =
            std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) >> 4) * 0x9E3779B97F4A7C15ull >> 32)
            & mask;
        while (m_slots[i].object && m_slots[i].object != object)
            i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        constexpr std::size_t kFirstSlots = 1024; // a power of two
        std::vector<Slot> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot &slot : old)
            if (slot.object)
                m_slots[slotOf(slot.object)] = slot;
    }

    // Open addressing: a pass keeps one entry per object of the drawing,
    // and a node of its own for each would cost an allocation apiece.
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<Value[]>> m_blocks;
    std::size_t m_count = 0;
    ThreadMemo *m_outer = nullptr;
    Room *m_room = nullptr;
};

} // namespace VRO
