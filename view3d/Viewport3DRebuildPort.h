/*
 * Lets the rebuild scheduler ask a 3D view about its state and tell it to rebuild, all through the
 * RebuildTarget interface; it holds just a reference to the view, which must therefore outlive it.
 */
#pragma once

#include "view3d/RebuildScheduler.h"
#include "view3d/Viewport3DPortSet.h"

namespace VRO {

class Viewport3D;

// The 3D view as its rebuild scheduler sees it.
class Viewport3DPortSet::Rebuild final : public RebuildTarget
{
public:
    explicit Rebuild(Viewport3D &view) : m_view(view) {}

    bool rebuildShown() const override;
    bool wholeRebuildDue() const override;
    bool drawingLarge() const override;
    bool spreadWaiting() const override;
    bool followUpsWaiting() const override;
    bool bakeCurrent() const override;
    void rebuild(bool mayYield) override;
    void settleBeforeForcedRebuild() override;
    bool warmRebuildWanted() const override;

private:
    Viewport3D &m_view;
};

} // namespace VRO
