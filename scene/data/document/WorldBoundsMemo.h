#pragma once

#include "scene/data/document/ThreadMemo.h"

#include <QRectF>

namespace VRO {

class Asset;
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

    // A symbol's bounds in its own frame, kept by its asset (`make` works
    // them out): every instance of one symbol measures the same parts.
    template <typename Make>
    static QRectF symbolBounds(const Asset *asset, Make &&make)
    {
        return ThreadMemo::get(asset, [&make] { return Kept{make(), 0}; }).bounds;
    }

    static ThreadMemo *&slot();
};

} // namespace VRO
