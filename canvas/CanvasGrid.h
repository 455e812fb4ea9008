#pragma once

#include "render2d/OverlayItem.h"

#include <QList>
#include <QPointF>
#include <QRgb>
#include <QSizeF>

namespace VRO {

struct CanvasCamera;

// The reference grid under the drawing: minor lines fading in as they
// grow apart, every fifth a major one, the axes through the origin. The
// lines depend on the camera, the grid switch, the theme and the display
// unit only, so an unchanged view reuses the last list.
class CanvasGrid
{
public:
    const QList<OverlayItem> &lines(const CanvasCamera &camera);
    // How many times the lines were built.
    int builds() const { return buildCount; }

private:
    struct Key
    {
        QPointF center;
        double zoom = 0.0;
        double rotation = 0.0;
        QSizeF viewport;
        bool visible = false;
        QRgb colour = 0;
        int unit = 0;
        bool operator==(const Key &) const = default;
    };

    QList<OverlayItem> cache;
    Key cacheKey;
    bool cacheValid = false;
    int buildCount = 0;
};

} // namespace VRO
