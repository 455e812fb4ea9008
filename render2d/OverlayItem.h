#pragma once

#include "render2d/Renderable2D.h"

#include <QColor>
#include <QPainterPath>

namespace VRO {

// One vector shape of the canvas chrome (grid underneath, interaction chrome
// on top); not a render record. Stroke widths are logical pixels.
struct OverlayItem
{
    QPainterPath path;
    QColor color;
    double width = 1.0;
    bool fill = false;
    double fillOpacity = 1.0;
    qint32 dash = Renderable2D::DashSolid; // drawn solid on the GPU path
};

} // namespace VRO
