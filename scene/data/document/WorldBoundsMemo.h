#pragma once

#include <QRectF>

#include <cstddef>
#include <vector>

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

    // Null without a memo on this thread or before the object was kept;
    // good until the next keep.
    static const Kept *find(const SceneObject *object);
    static void keep(const SceneObject *object, const QRectF &bounds, int depth = 0);

private:
    struct Slot
    {
        const SceneObject *object = nullptr;
        Kept kept;
    };

    size_t slotOf(const SceneObject *object) const;
    void grow();

    // Open addressing: a walk keeps one entry per object of the drawing,
    // and a node of its own for each would cost an allocation apiece.
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    WorldBoundsMemo *m_outer = nullptr;
};

} // namespace VRO
