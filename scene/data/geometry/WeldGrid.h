#pragma once

// Welding points on a grid: coordinates divided by a step and rounded half
// away from zero give a key; keys number in order of first appearance. Line
// art and the mesh diagnostics weld alike through it.

#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace VRO::weld {

inline std::uint64_t mix64(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

struct Key
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
    bool operator==(const Key &) const = default;
};

// The key's hash as reports quote it.
inline std::uint64_t keyHash(const Key &k)
{
    std::uint64_t h = std::uint64_t(k.x) * 0x9e3779b97f4a7c15ull;
    h ^= (h >> 2) + (h << 6) + std::uint64_t(k.y) * 0xc2b2ae3d27d4eb4full;
    h ^= (h >> 2) + (h << 6) + std::uint64_t(k.z) * 0x165667b19e3779f9ull;
    return h;
}

// The final mix spreads the low bits, which the open-addressing table uses.
struct KeyHash
{
    std::uint64_t operator()(const Key &k) const { return mix64(keyHash(k)); }
};

// A non-finite coordinate gives 0 on its axis.
inline std::int64_t quantise(double c, double step)
{
    if (!std::isfinite(c))
        return 0;
    // Clamped so that far-out coordinates stay within the integer range.
    const double q = std::clamp(c / step, -9.0e18, 9.0e18);
    // Half away from zero, as llround rounds, without its library call:
    // within the clamp the truncation and the remainder are both exact.
    const auto whole = std::int64_t(q);
    const double rest = q - double(whole);
    return whole + std::int64_t(rest >= 0.5) - std::int64_t(rest <= -0.5);
}

inline Key keyOf(const glm::dvec3 &p, double step)
{
    return {quantise(p.x, step), quantise(p.y, step), quantise(p.z, step)};
}

// Open-addressing map from keys to dense indices 0, 1, 2, … in order of first
// insertion; iterating the dense keys gives a stable, insertion-ordered walk.
// The table starts at half load for a quarter of the most keys it can
// receive, since the corners of a welded soup are mostly shared, and doubles
// when fuller: sized for every point it would be mostly empty slots, each
// probe a cache miss, and filling it would cost more than the weld.
template <class K, class Hash>
class DenseIndex
{
public:
    explicit DenseIndex(std::size_t maxKeys)
    {
        std::size_t capacity = 16;
        while (capacity < maxKeys / 2)
            capacity <<= 1;
        m_slots.assign(capacity, kEmptySlot);
        m_mask = capacity - 1;
        m_keys.reserve(maxKeys);
    }

    std::pair<std::uint32_t, bool> findOrInsert(const K &key) { return findOrInsert(key, Hash{}(key)); }

    // With the hash computed ahead, a caller walking many keys can prefetch
    // the slot it will probe a few keys later and hide the cache miss.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_slots[std::size_t(hash) & m_mask]); }

    std::pair<std::uint32_t, bool> findOrInsert(const K &key, std::uint64_t hash)
    {
        std::size_t i = std::size_t(hash) & m_mask;
        for (;;) {
            const std::uint32_t slot = m_slots[i];
            if (slot == kEmptySlot) {
                const auto index = std::uint32_t(m_keys.size());
                m_slots[i] = index;
                m_keys.push_back(key);
                if (m_keys.size() * 2 > m_slots.size())
                    grow();
                return {index, true};
            }
            if (m_keys[slot] == key)
                return {slot, false};
            i = (i + 1) & m_mask;
        }
    }

    const std::vector<K> &keys() const { return m_keys; }

private:
    static constexpr std::uint32_t kEmptySlot = 0xffffffffu;

    // The dense indices stay as they are; only the slots move.
    void grow()
    {
        m_slots.assign(m_slots.size() * 2, kEmptySlot);
        m_mask = m_slots.size() - 1;
        for (std::size_t index = 0; index < m_keys.size(); ++index) {
            std::size_t i = std::size_t(Hash{}(m_keys[index])) & m_mask;
            while (m_slots[i] != kEmptySlot)
                i = (i + 1) & m_mask;
            m_slots[i] = std::uint32_t(index);
        }
    }

    std::vector<std::uint32_t> m_slots;
    std::vector<K> m_keys;
    std::size_t m_mask = 0;
};

// Welds the points in order, calling visit(i, index, inserted) for each.
// Keys are made a few points ahead so that the slot each will probe is
// already being fetched when its turn comes.
template <class Visit>
void weldPoints(const std::vector<glm::dvec3> &points, double step, DenseIndex<Key, KeyHash> &grid, Visit &&visit)
{
    constexpr std::size_t kAhead = 16;
    Key keys[kAhead];
    std::uint64_t hashes[kAhead];
    const std::size_t count = points.size();
    auto stage = [&](std::size_t i) {
        const std::size_t r = i % kAhead;
        keys[r] = keyOf(points[i], step);
        hashes[r] = KeyHash{}(keys[r]);
        grid.prefetch(hashes[r]);
    };
    for (std::size_t i = 0; i < count && i < kAhead; ++i)
        stage(i);
    for (std::size_t i = 0; i < count; ++i) {
        const Key key = keys[i % kAhead];
        const std::uint64_t hash = hashes[i % kAhead];
        if (i + kAhead < count)
            stage(i + kAhead);
        const auto [index, inserted] = grid.findOrInsert(key, hash);
        visit(i, index, inserted);
    }
}

} // namespace VRO::weld
