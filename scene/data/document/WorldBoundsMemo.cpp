/*
 * Holds each thread's pointer to its innermost bounds memo, initially null.
 */
#include "scene/data/document/WorldBoundsMemo.h"

namespace VRO {

ThreadMemo<WorldBoundsMemo, WorldBoundsKept> *&WorldBoundsMemo::slot()
{
    thread_local ThreadMemo *current = nullptr;
    return current;
}

} // namespace VRO
