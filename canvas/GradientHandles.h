#pragma once

#include "render2d/OverlayItem.h"
#include "scene/data/drawing/GradientSpec.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace VRO {

// The two handles of a gradient fill over its object's box: the start and
// end of a linear one, the centre and rim of a radial one, in the box's own
// units. A handle dragged writes a new spec; which one is held is kept
// here while the drag runs.
class GradientHandles
{
public:
    struct Placed
    {
        GradientSpec spec;
        QPointF start;
        QPointF end;
    };

    // Where the handles of `spec` stand over `box`; none for a spec without
    // stops or an empty box.
    static std::optional<Placed> place(const GradientSpec &spec, const QRectF &box);
    // The handle within `tolerance` of `world`: 1 the end (tried first),
    // 0 the start, -1 none.
    static int hit(const Placed &placed, const QPointF &world, double tolerance);
    // `spec` with `handle` moved to `world`, held within a box's width or
    // height of `box`; a radial rim keeps a least radius, a moved centre
    // takes its focus along. Unchanged for no handle or an empty box.
    static GradientSpec dragged(GradientSpec spec, int handle, const QPointF &world, const QRectF &box);
    // The handles, the line between them in the ramp's colours and, for a
    // radial fill, its rim; `pixelSize` in world units.
    static void appendOverlay(QList<OverlayItem> &items, const Placed &placed, double pixelSize);

    void grab(int handle) { held = handle; }
    void release() { held = -1; }
    // The handle being dragged, or -1.
    int holding() const { return held; }

private:
    int held = -1;
};

} // namespace VRO
