#pragma once

// The canvas as its guides, its snapping and its pointer and key routing
// see it; only canvas/ sources include this.

#include "canvas/CanvasGuides.h"

namespace VRO {

class Canvas2DView;

// The canvas a ruler pulls guides onto.
class CanvasGuideSurface final : public CanvasGuides::Surface
{
public:
    explicit CanvasGuideSurface(Canvas2DView &view) : view(view) {}
    bool paperwork() const override;
    QPointF worldAt(const QPoint &globalPos, bool *inside) const override;
    void guidesChanged(bool repaint) override;

private:
    Canvas2DView &view;
};

} // namespace VRO
