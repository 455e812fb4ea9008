#pragma once

// A large plan for the 3D benches: 400-unit squares on a grid 1000 apart,
// 141 to a row, as render records of a renderer.
#include "render2d/Scene2DRenderer.h"

#include <QPainterPath>

namespace VRO::bench {

inline void addGridSquares(Scene2DRenderer &renderer, int count)
{
    for (int i = 0; i < count; ++i) {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF((i % 141) * 1000.0, (i / 141) * 1000.0, 400, 400));
        r->setWorldPath(p);
        renderer.touch(id);
    }
}

} // namespace VRO::bench
