#pragma once

// The plan of the 3D interaction benches: 141 columns 1000 apart of squares
// of 400, every third one extruded by 500, every seventh crossed by a line;
// 20 000 objects in all, in the space given.

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"

#include <memory>

// The square in column 72 of row 70, extruded, near the middle.
inline VRO::RectangleObject *fillPlanOfSquares(VRO::Document &doc, VRO::GeneralSceneDescription *space)
{
    VRO::RectangleObject *middle = nullptr;
    int made = 0;
    for (int i = 0; made < 20000; ++i) {
        const double x = (i % 141) * 1000.0, y = (i / 141) * 1000.0;
        auto r = std::make_unique<VRO::RectangleObject>();
        r->setLocation({x, y, 0});
        r->setCorner2({400, 400, 0});
        if (i % 3 == 0)
            r->setExtrudeHeight(500);
        if (i == 141 * 70 + 72)
            middle = r.get();
        space->addMember(r.get());
        doc.addObject(std::move(r));
        ++made;
        if (i % 7 == 0 && made < 20000) {
            auto l = std::make_unique<VRO::LineObject>();
            l->setStartPoint({x, y + 200, 0});
            l->setEndPoint({x + 400, y + 200, 0});
            space->addMember(l.get());
            doc.addObject(std::move(l));
            ++made;
        }
    }
    return middle;
}
