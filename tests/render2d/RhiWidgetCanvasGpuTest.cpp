#include "platform/rhi/Rhi.h"
#include "platform/rhi/RhiWidget.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

using VRO::CanvasCamera;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;

namespace {

// The smallest canvas: one renderer drawn by the widget's frame callback.
class CanvasWidget : public QRhiWidget
{
public:
    Scene2DRenderer renderer;
    int initializeCalls = 0;
    int releaseCalls = 0;

    // GPU state goes while the device still exists.
    ~CanvasWidget() override { renderer.releaseResources(); }

protected:
    void initialize(QRhiCommandBuffer *) override
    {
        ++initializeCalls;
        renderer.initialize(rhi(), renderTarget()->renderPassDescriptor(), sampleCount());
    }
    void render(QRhiCommandBuffer *cb) override
    {
        CanvasCamera camera;
        camera.viewportSize = size();
        camera.zoom = 1.0;
        renderer.render(cb, renderTarget(), camera, Qt::white, renderTarget()->pixelSize(), devicePixelRatio(), {},
                        {});
    }
    void releaseResources() override
    {
        ++releaseCalls;
        renderer.releaseResources();
    }
};

} // namespace

TEST(RhiWidgetCanvas, ApiOrderMatchesQt67)
{
    EXPECT_EQ(int(QRhiWidget::Api::Null), 0);
    EXPECT_EQ(int(QRhiWidget::Api::OpenGL), 1);
    EXPECT_EQ(int(QRhiWidget::Api::Metal), 2);
    EXPECT_EQ(int(QRhiWidget::Api::Vulkan), 3);
    EXPECT_EQ(int(QRhiWidget::Api::Direct3D11), 4);
    EXPECT_EQ(int(QRhiWidget::Api::Direct3D12), 5);
}

TEST(RhiWidgetCanvas, GrabsAFrameOfANeverShownWidget)
{
    CanvasWidget w;
    w.setApi(QRhiWidget::Api::Direct3D11); // maps to OpenGL here
    EXPECT_EQ(w.api(), QRhiWidget::Api::Direct3D11);
    w.resize(120, 80);
    const UniqueId id;
    Renderable2D *r = w.renderer.renderable(id, true);
    QPainterPath p;
    p.addRect(QRectF(-30, -20, 30, 20)); // upper-left quarter around the centre
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = Qt::red;
    w.renderer.touch(id);

    const QImage img = w.grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.size(), QSize(120, 80) * w.devicePixelRatio());
    EXPECT_EQ(w.initializeCalls, 1);
    EXPECT_TRUE(w.renderer.isInitialized());
    EXPECT_EQ(QColor(img.pixel(50, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(70, 50)), QColor(Qt::white));
    ASSERT_NE(w.colorTexture(), nullptr);
    EXPECT_NE(w.depthStencilBuffer(), nullptr);

    // A second grab reuses the target: no new initialize.
    w.grabFramebuffer();
    EXPECT_EQ(w.initializeCalls, 1);
}
