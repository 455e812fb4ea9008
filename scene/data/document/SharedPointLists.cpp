#include "scene/data/document/SharedPointLists.h"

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

private:
    void sweep()
    {
        std::erase_if(m_lists, [](const auto &entry) { return entry.second.expired(); });
        m_liveAfterSweep = m_lists.size();
    }

    std::mutex m_lock;
    std::unordered_multimap<size_t, std::weak_ptr<const std::vector<glm::dvec3>>> m_lists;
    size_t m_liveAfterSweep = 0;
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

} // namespace VRO::shared_points
