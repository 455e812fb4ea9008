#pragma once

#include "tools/SnapEngine.h"

namespace VRO {

// The marker of the snap the cursor last found: what snapped, where, along
// which axes. It shows until the cursor finds no snap or leaves the canvas;
// the last snap stays readable when hidden.
class SnapMarker
{
public:
    void show(const SnapEngine::SnapResult &result)
    {
        snap = result;
        shown = true;
    }
    // False when it was hidden already.
    bool hide()
    {
        const bool was = shown;
        shown = false;
        return was;
    }
    bool visible() const { return shown; }
    const SnapEngine::SnapResult &last() const { return snap; }
    // Whether the shown snap is a point a resting cursor may acquire.
    bool acquirable() const
    {
        return shown
               && (snap.kind == SnapEngine::Endpoint || snap.kind == SnapEngine::Midpoint
                   || snap.kind == SnapEngine::Center || snap.kind == SnapEngine::Intersection);
    }
    // Whether the last snap followed an acquired point's axis.
    bool onAxis() const { return snap.kind >= SnapEngine::AxisExtension; }

private:
    SnapEngine::SnapResult snap;
    bool shown = false;
};

} // namespace VRO
