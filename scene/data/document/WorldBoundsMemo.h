#pragma once

#include <QRectF>

#include <unordered_map>

namespace VRO {

class SceneObject;

// While one lives on a thread, scene objects keep their world bounds as
// first measured there: a walk over every object of a drawing measures a
// part once, not once for each group above it. Nothing may change the
// objects while it lives.
class WorldBoundsMemo
{
public:
    WorldBoundsMemo();
    ~WorldBoundsMemo();
    WorldBoundsMemo(const WorldBoundsMemo &) = delete;
    WorldBoundsMemo &operator=(const WorldBoundsMemo &) = delete;

    struct Kept
    {
        QRectF bounds;
        // How many levels of groups its walk went below it.
        int depth = 0;
    };

    // Null without a memo on this thread or before the object was kept.
    static const Kept *find(const SceneObject *object);
    static void keep(const SceneObject *object, const QRectF &bounds, int depth = 0);

private:
    std::unordered_map<const SceneObject *, Kept> m_kept;
    WorldBoundsMemo *m_outer = nullptr;
};

} // namespace VRO
