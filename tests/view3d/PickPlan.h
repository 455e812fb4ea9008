#pragma once

// A plan of extruded rectangles through the view providers, the ray pick
// over it, and the stand-in for the view it reads: for the suites of what
// reads the pick.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/view3d/FakePickSource.h"

#include "scene/data/drawing/RectangleObject.h"
#include "view3d/PickService.h"

namespace VRO::test {

struct PickPlan
{
    PickPlan()
    {
        source.source = &h.renderer;
        source.doc = &h.doc;
    }
    RectangleObject *box(const QRectF &r, double height)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        o->setExtrudeHeight(height);
        settle();
        return o;
    }
    void settle()
    {
        ProviderHarness::processEvents();
        h.renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    }
    DocumentObject *down(double x, double y) const { return pick.leaf(false, {}, {x, y, 10000}, {0, 0, -1}, 1.0); }

    ProviderHarness h;
    FakePickSource source;
    PickService pick{source};
};

} // namespace VRO::test
