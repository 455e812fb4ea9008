#pragma once

namespace VRO {

// What the providers and their debug tools need of the views above the
// renderer. The canvas panel and the 3D viewport implement these, so this
// library links neither the canvas nor the 3D view.

// A view that can be asked to draw its next frame.
class ViewRepaintTarget
{
public:
    virtual ~ViewRepaintTarget() = default;
    virtual void repaintViewport() = 0;
};

// The hidden-line edge controls of the 3D viewport.
class HiddenLineEdgeControls
{
public:
    virtual ~HiddenLineEdgeControls() = default;
    virtual double silhouetteEdgeThreshold() const = 0;
    virtual double creaseFadeStartDeg() const = 0;
    virtual double contourThresholdDeg() const = 0;
    virtual double edgeWidthPx() const = 0;
    virtual double endpointFade() const = 0;
    virtual void setSilhouetteEdgeThreshold(double threshold) = 0;
    virtual void setCreaseFadeStartDeg(double degrees) = 0;
    virtual void setContourThresholdDeg(double degrees) = 0;
    virtual void setEdgeWidthPx(double width) = 0;
    virtual void setEndpointFade(double fade) = 0;
    virtual void forceRebuildNow() = 0;
};

} // namespace VRO
