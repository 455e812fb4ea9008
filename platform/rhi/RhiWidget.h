#pragma once

#include <QImage>
#include <QWidget>

class QRhi;
class QRhiCommandBuffer;
class QRhiRenderBuffer;
class QRhiRenderTarget;
class QRhiTexture;

namespace VRO::platform {

class RhiWidgetPrivate;

// A widget drawn with QRhi into an offscreen texture that the widget stack
// composites, in the shape of Qt 6.7's QRhiWidget (missing from Qt 6.4):
// subclasses implement initialize/render/releaseResources.
class RhiWidget : public QWidget
{
    Q_OBJECT
    Q_DECLARE_PRIVATE(RhiWidget)

public:
    // Same order as Qt 6.7. Direct3D and Metal do not exist here: Direct3D 11
    // and Metal map to OpenGL, Direct3D 12 maps to Vulkan.
    enum class Api { Null, OpenGL, Metal, Vulkan, Direct3D11, Direct3D12 };

    explicit RhiWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~RhiWidget() override;

    Api api() const;
    void setApi(Api api);
    int sampleCount() const;
    void setSampleCount(int samples);

    // Renders a frame into a fresh image; works for widgets never shown.
    QImage grabFramebuffer();
    // True while render() draws the frame grabFramebuffer reads.
    bool isGrabbing() const;

    QRhi *rhi() const;
    QRhiTexture *colorTexture() const;
    QRhiRenderBuffer *msaaColorBuffer() const;
    QRhiTexture *resolveTexture() const;
    QRhiRenderBuffer *depthStencilBuffer() const;
    QRhiRenderTarget *renderTarget() const;

Q_SIGNALS:
    void frameSubmitted();
    void renderFailed();

protected:
    // Called before the first render and whenever the target was recreated.
    virtual void initialize(QRhiCommandBuffer *cb);
    virtual void render(QRhiCommandBuffer *cb);
    // Called while the QRhi still exists, before it goes away or changes.
    virtual void releaseResources();

    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;

private:
    friend class RhiWidgetPrivate;
};

} // namespace VRO::platform

// Application code names the widget as Qt 6.7 does.
using QRhiWidget = VRO::platform::RhiWidget;
