#include "scene/data/document/WorldBoundsMemo.h"

namespace VRO {

namespace {
thread_local WorldBoundsMemo *t_memo = nullptr;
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

const WorldBoundsMemo::Kept *WorldBoundsMemo::find(const SceneObject *object)
{
    if (!t_memo)
        return nullptr;
    const auto it = t_memo->m_kept.find(object);
    return it == t_memo->m_kept.end() ? nullptr : &it->second;
}

void WorldBoundsMemo::keep(const SceneObject *object, const QRectF &bounds, int depth)
{
    if (t_memo)
        t_memo->m_kept.emplace(object, Kept{bounds, depth});
}

} // namespace VRO
