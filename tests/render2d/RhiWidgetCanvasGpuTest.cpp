#include "platform/rhi/Rhi.h"
#include "platform/rhi/RhiWidget.h"
#include "render2d/Scene2DRenderer.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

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
    int frames = 0;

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
        ++frames;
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

// A shown canvas reports the GPU time of its window's last completed frame
// wherever the device measures one, and "unavailable" only where it does not.
class RhiWidgetCanvasGpuTime : public testing::TestWithParam<const char *>
{
};

TEST_P(RhiWidgetCanvasGpuTime, ReportsTheDevicesFrameTimeWhereItHasOne)
{
    const bool vulkan = std::string(GetParam()) == "vulkan";
    CanvasWidget w;
    w.setApi(vulkan ? QRhiWidget::Api::Vulkan : QRhiWidget::Api::OpenGL);
    w.resize(320, 240);
    const UniqueId id;
    Renderable2D *r = w.renderer.renderable(id, true);
    QPainterPath p;
    p.addRect(QRectF(-50, -40, 100, 80));
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = Qt::darkGreen;
    w.renderer.touch(id);
    w.show();

    // Until a frame has completed there is nothing to report.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return w.frames >= 1 || (w.update(), false); }));
    ASSERT_NE(w.rhi(), nullptr);
    EXPECT_EQ(w.rhi()->backend(), vulkan ? QRhi::Vulkan : QRhi::OpenGLES2);
    if (w.frames == 1)
        EXPECT_EQ(w.renderer.frameStats.gpuNs, -1);

    // Vulkan times each frame of the window with timestamp queries; Qt's
    // OpenGL backend measures nothing.
    const bool measures = w.rhi()->isFeatureSupported(QRhi::Timestamps) && w.rhi()->backend() == QRhi::Vulkan;
    EXPECT_EQ(measures, vulkan) << "the test platform's Vulkan device (lavapipe) has timestamps";
    if (measures) {
        ASSERT_TRUE(VRO::test::waitUntil([&] { return w.renderer.frameStats.gpuNs > 0 || (w.update(), false); }))
            << "no GPU time after " << w.frames << " frames";
        // The device's figure, not a stand-in: well under the wall time of
        // the frames drawn so far.
        EXPECT_LT(w.renderer.frameStats.gpuNs, qint64(10) * 1000 * 1000 * 1000);
    } else {
        const int start = w.frames;
        ASSERT_TRUE(VRO::test::waitUntil([&] { return w.frames >= start + 8 || (w.update(), false); }));
        EXPECT_EQ(w.renderer.frameStats.gpuNs, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RhiWidgetCanvasGpuTime, testing::Values("opengl", "vulkan"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
