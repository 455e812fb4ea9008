#include "scene/data/document/WorldMatrixMemo.h"

namespace VRO {

namespace {
thread_local WorldMatrixMemo *t_memo = nullptr;
} // namespace

WorldMatrixMemo::WorldMatrixMemo()
    : m_outer(t_memo)
{
    t_memo = this;
}

WorldMatrixMemo::~WorldMatrixMemo()
{
    t_memo = m_outer;
}

const glm::dmat4 *WorldMatrixMemo::find(const SceneObject *object)
{
    if (!t_memo)
        return nullptr;
    const auto it = t_memo->m_kept.find(object);
    return it == t_memo->m_kept.end() ? nullptr : &it->second;
}

void WorldMatrixMemo::keep(const SceneObject *object, const glm::dmat4 &world)
{
    if (t_memo)
        t_memo->m_kept.emplace(object, world);
}

} // namespace VRO
