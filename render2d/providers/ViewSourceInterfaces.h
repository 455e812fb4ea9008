#pragma once

#include "scene/data/paperwork/Viewport.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

namespace VRO {

class DocumentObject;
class Scene2DRenderer;
class ViewProvider;
class ViewportViewProvider;
struct ViewportRenderRecord;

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

// The sheet canvas's viewport source canvas: a second canvas showing the
// model space off-screen. It keeps the consuming viewport providers, renders
// them on its tick and keeps their renders in the document's asset store.
class ViewportSourceCanvas
{
public:
    virtual ~ViewportSourceCanvas() = default;
    virtual void registerViewportConsumer(ViewportViewProvider *provider) = 0;
    virtual void unregisterViewportConsumer(ViewportViewProvider *provider) = 0;
    virtual void storeViewportRender(const UniqueId &viewportId, const ViewportRenderRecord &record) = 0;
    virtual void forgetViewportRender(const UniqueId &viewportId) = 0;
    virtual void notifyViewportRenderOpportunity() = 0;
    // Null on failure.
    virtual QImage renderViewportImage(const QRectF &sourceRect, const QSize &size, const QColor &background) = 0;
    virtual ViewProvider *viewProviderFor(const DocumentObject *object) const = 0;
    virtual Scene2DRenderer *sourceRenderer() const = 0;
    // The space the canvas shows, normally the model space; may be null.
    virtual DocumentObject *contentContainer() const = 0;
    virtual int widgetPixelWidth() const = 0;
};

// Off-screen captures of a viewport's 3D view.
class ViewportCapture3D
{
public:
    virtual ~ViewportCapture3D() = default;
    // Null without a hidden 3D view, for a null viewport or an empty size.
    virtual QImage capture(const Viewport *viewport, const QSize &size) = 0;
    virtual Viewport::ScopeSnapshot scopeSnapshot(const Viewport *viewport) = 0;
};

} // namespace VRO
