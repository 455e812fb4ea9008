#pragma once

// Small builders of overlay items shared by the canvas's overlay sources.

#include "render2d/OverlayItem.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>

namespace VRO::CanvasOverlay {

inline OverlayItem strokeItem(const QPainterPath &path, const QColor &color, double width, int dash = 0)
{
    OverlayItem item;
    item.path = path;
    item.color = color;
    item.width = width;
    item.dash = dash;
    return item;
}

inline OverlayItem fillItem(const QPainterPath &path, const QColor &color, double opacity)
{
    OverlayItem item;
    item.path = path;
    item.color = color;
    item.width = 0.0;
    item.fill = true;
    item.fillOpacity = opacity;
    return item;
}

inline OverlayItem lineItem(QPointF a, QPointF b, const QColor &color, double width, int dash = 0)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    return strokeItem(path, color, width, dash);
}

// The pixel size in scene units; a vanishing zoom counts as 1e-9.
inline double pixelSize(double zoom)
{
    return 1.0 / (zoom > 1e-9 ? zoom : 1e-9);
}

} // namespace VRO::CanvasOverlay
