#pragma once

#include <glm/mat4x4.hpp>

#include <unordered_map>

namespace VRO {

class SceneObject;

// While one lives on a thread, scene objects keep their world matrices as
// first composed there: a pass over every part of a rig composes each
// group's matrix once, not once for every part below it. Nothing may move
// or re-parent the objects while it lives.
class WorldMatrixMemo
{
public:
    WorldMatrixMemo();
    ~WorldMatrixMemo();
    WorldMatrixMemo(const WorldMatrixMemo &) = delete;
    WorldMatrixMemo &operator=(const WorldMatrixMemo &) = delete;

    // Null without a memo on this thread or before the object was kept.
    static const glm::dmat4 *find(const SceneObject *object);
    static void keep(const SceneObject *object, const glm::dmat4 &world);

private:
    std::unordered_map<const SceneObject *, glm::dmat4> m_kept;
    WorldMatrixMemo *m_outer = nullptr;
};

} // namespace VRO
