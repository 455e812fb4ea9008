#pragma once

#include "scene/data/document/ThreadMemo.h"

#include <glm/mat4x4.hpp>

namespace VRO {

// While one lives on a thread, scene objects keep their world matrices as
// first composed there: a pass over every part of a rig composes each
// group's matrix once, not once for every part below it. Nothing may move
// or re-parent the objects while it lives.
class WorldMatrixMemo : public ThreadMemo<WorldMatrixMemo, glm::dmat4>
{
public:
    using ThreadMemo::ThreadMemo;

    static ThreadMemo *&slot();
};

} // namespace VRO
