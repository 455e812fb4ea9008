#include "scene/data/document/SharedPointLists.h"

#include "scene/data/geometry/MeshHash.h"

#include <QHashFunctions>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace VRO::shared_points {

namespace {

// Lists this short cost less each on their own than their place here.
constexpr size_t kFewestShared = 8;

class Pool
{
public:
    List intern(std::vector<glm::dvec3> &&points)
    {
        const size_t bytes = points.size() * sizeof(glm::dvec3);
        const size_t hash = qHashBits(points.data(), bytes);
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto [from, to] = m_lists.equal_range(hash);
        for (auto it = from; it != to; ++it)
            if (List held = it->second.lock();
                held && held->size() == points.size() && std::memcmp(held->data(), points.data(), bytes) == 0)
                return held;
        points.shrink_to_fit();
        List made = std::make_shared<const std::vector<glm::dvec3>>(std::move(points));
        m_lists.emplace(hash, made);
        // Lists no holder keeps are forgotten once they could be half.
        if (m_lists.size() >= 2 * m_liveAfterSweep + 64)
            sweep();
        return made;
    }

    std::uint64_t contentHash(const List &list)
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            // A list that went is told from one made later at its address by its weak pointer.
            if (const auto found = m_hashes.find(list.get());
                found != m_hashes.end() && found->second.list.lock() == list)
                return found->second.hash;
        }
        const std::uint64_t hash = hashTriangleSoupContent(*list);
        const std::lock_guard<std::mutex> lock(m_lock);
        m_hashes[list.get()] = {list, hash};
        if (m_hashes.size() >= 2 * m_hashesAfterSweep + 64)
            sweep();
        return hash;
    }

private:
    struct Hashed
    {
        std::weak_ptr<const std::vector<glm::dvec3>> list;
        std::uint64_t hash = 0;
    };

    // Lists no holder keeps are forgotten, and their hashes with them.
    void sweep()
    {
        std::erase_if(m_lists, [](const auto &entry) { return entry.second.expired(); });
        std::erase_if(m_hashes, [](const auto &entry) { return entry.second.list.expired(); });
        m_liveAfterSweep = m_lists.size();
        m_hashesAfterSweep = m_hashes.size();
    }

    std::mutex m_lock;
    std::unordered_multimap<size_t, std::weak_ptr<const std::vector<glm::dvec3>>> m_lists;
    size_t m_liveAfterSweep = 0;
    std::unordered_map<const void *, Hashed> m_hashes;
    size_t m_hashesAfterSweep = 0;
};

Pool &pool()
{
    static Pool *const instance = new Pool;
    return *instance;
}

} // namespace

List intern(std::vector<glm::dvec3> &&points)
{
    if (points.empty())
        return nullptr;
    if (points.size() < kFewestShared) {
        points.shrink_to_fit();
        return std::make_shared<const std::vector<glm::dvec3>>(std::move(points));
    }
    return pool().intern(std::move(points));
}

const std::vector<glm::dvec3> &of(const List &list)
{
    static const std::vector<glm::dvec3> none;
    return list ? *list : none;
}

std::uint64_t contentHash(const List &list)
{
    // A short list costs less to hash than to look up.
    if (of(list).size() < kFewestShared)
        return hashTriangleSoupContent(of(list));
    return pool().contentHash(list);
}

} // namespace VRO::shared_points
