#pragma once

#include "scene/data/document/ThreadMemo.h"

#include <QRectF>

namespace VRO {

class SceneObject;

struct WorldBoundsKept
{
    QRectF bounds;
    // How many levels of groups its walk went below it.
    int depth = 0;
};

// While one lives on a thread, scene objects keep their world bounds as
// first measured there: a walk over every object of a drawing measures a
// part once, not once for each group above it. Nothing may change the
// objects while it lives.
class WorldBoundsMemo : public ThreadMemo<WorldBoundsMemo, WorldBoundsKept>
{
public:
    using Kept = WorldBoundsKept;

    static const Kept *find(const SceneObject *object) { return ThreadMemo::find(object); }
    static void keep(const SceneObject *object, const QRectF &bounds, int depth = 0)
    {
        ThreadMemo::keep(object, Kept{bounds, depth});
    }

    static ThreadMemo *&slot();
};

} // namespace VRO
