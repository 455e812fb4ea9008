#include "scene/data/document/WorldBoundsMemo.h"

#include <cstdint>
#include <utility>

namespace VRO {

namespace {
thread_local WorldBoundsMemo *t_memo = nullptr;

constexpr size_t kFirstSlots = 1024; // a power of two
} // namespace

WorldBoundsMemo::WorldBoundsMemo()
    : m_outer(t_memo)
{
    t_memo = this;
}

WorldBoundsMemo::~WorldBoundsMemo()
{
    t_memo = m_outer;
}

// The slot holding the object, or the empty one where it would go.
size_t WorldBoundsMemo::slotOf(const SceneObject *object) const
{
    const size_t mask = m_slots.size() - 1;
    // Objects lie at least 16 bytes apart; the multiply spreads the rest.
    size_t i = size_t((uint64_t(reinterpret_cast<uintptr_t>(object)) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    while (m_slots[i].object && m_slots[i].object != object)
        i = (i + 1) & mask;
    return i;
}

void WorldBoundsMemo::grow()
{
    std::vector<Slot> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2);
    old.swap(m_slots);
    for (const Slot &slot : old)
        if (slot.object)
            m_slots[slotOf(slot.object)] = slot;
}

const WorldBoundsMemo::Kept *WorldBoundsMemo::find(const SceneObject *object)
{
    if (!t_memo || t_memo->m_count == 0 || !object)
        return nullptr;
    const Slot &slot = t_memo->m_slots[t_memo->slotOf(object)];
    return slot.object ? &slot.kept : nullptr;
}

void WorldBoundsMemo::keep(const SceneObject *object, const QRectF &bounds, int depth)
{
    if (!t_memo || !object)
        return;
    WorldBoundsMemo &memo = *t_memo;
    // At most half full, so a probe stays short.
    if (2 * (memo.m_count + 1) > memo.m_slots.size())
        memo.grow();
    Slot &slot = memo.m_slots[memo.slotOf(object)];
    if (slot.object)
        return; // the first measure stands
    slot = Slot{object, Kept{bounds, depth}};
    ++memo.m_count;
}

} // namespace VRO
