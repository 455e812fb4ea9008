/*
 * Holds each thread's pointer to its innermost matrix memo, initially null.
 */
#include "scene/data/document/WorldMatrixMemo.h"

namespace VRO {

ThreadMemo<WorldMatrixMemo, glm::dmat4> *&WorldMatrixMemo::slot()
{
    thread_local ThreadMemo *current = nullptr;
    return current;
}

} // namespace VRO
