/*
 * Clears a small offscreen texture through QRhi and checks that the pixel read back has the clear
 * colour, once for OpenGL and once for Vulkan. The parameterised test creates a device for the
 * named backend and passes its QRhi to a helper, which builds the target, records one frame and
 * returns either a pixel or the name of the step that failed. A separate test checks the
 * process-wide default surface format and two features of an OpenGL device.
 */
#include "platform/rhi/OffscreenRhi.h"
#include "platform/rhi/Rhi.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSurfaceFormat>

#include <memory>

using VRO::platform::OffscreenRhi;

namespace {

struct Readback
{
    // Set only at the very end, so `pixel` has a meaning only when this is true; otherwise `error`
    // names the failed step.
    bool ok = false;
    QColor pixel;
    QString error;
};

// Clears a small offscreen target to `clear` and reads back pixel (x, y).
Readback clearAndRead(QRhi *rhi, const QColor &clear, int x, int y)
{
    Readback out;
    const QSize size(64, 48);
    std::unique_ptr<QRhiTexture> tex(rhi->newTexture(
        QRhiTexture::RGBA8, size, 1, QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource));
    if (!tex->create()) {
        out.error = QStringLiteral("texture");
        return out;
    }
    std::unique_ptr<QRhiRenderBuffer> ds(rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, size));
    if (!ds->create()) {
        out.error = QStringLiteral("depth-stencil buffer");
        return out;
    }
    QRhiTextureRenderTargetDescription desc{QRhiColorAttachment(tex.get())};
    desc.setDepthStencilBuffer(ds.get());
    std::unique_ptr<QRhiTextureRenderTarget> rt(rhi->newTextureRenderTarget(desc));
    std::unique_ptr<QRhiRenderPassDescriptor> rp(rt->newCompatibleRenderPassDescriptor());
    // The target needs its pass descriptor before create(). Being declared later, the target is
    // also destroyed before the texture and buffer it refers to.
    rt->setRenderPassDescriptor(rp.get());
    if (!rt->create()) {
        out.error = QStringLiteral("render target");
        return out;
    }

    QRhiCommandBuffer *cb = nullptr;
    if (rhi->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess) {
        out.error = QStringLiteral("begin frame");
        return out;
    }
    QRhiReadbackResult result;
    QRhiResourceUpdateBatch *batch = rhi->nextResourceUpdateBatch();
    cb->beginPass(rt.get(), clear, {1.0f, 0});
    // Queued here but run by endPass, after the clear; `result` must stay alive until
    // endOffscreenFrame, which returns with the data filled in.
    batch->readBackTexture(QRhiReadbackDescription(tex.get()), &result);
    cb->endPass(batch);
    rhi->endOffscreenFrame();

    // Four bytes a pixel, so 64 x 48 gives 12288; a readback that delivered nothing ends here
    // before the pointer is used.
    if (result.data.size() != size.width() * size.height() * 4) {
        out.error = QStringLiteral("readback size %1").arg(result.data.size());
        return out;
    }
    // Row 0 of the readback is the top row on every backend but OpenGL.
    const int row = rhi->isYUpInFramebuffer() ? size.height() - 1 - y : y;
    // Pixel (5, 7) starts at byte (7 * 64 + 5) * 4 = 1812, or at 10260 where the rows are flipped
    // and row is 40.
    const auto *p = reinterpret_cast<const uchar *>(result.data.constData()) + (row * size.width() + x) * 4;
    out.pixel = QColor(p[0], p[1], p[2], p[3]);
    out.ok = true;
    return out;
}

class OffscreenRhiGpu : public testing::TestWithParam<const char *>
{
protected:
    static OffscreenRhi::Backend backend(const std::string &name)
    {
        // Any name but "vulkan" selects OpenGL.
        return name == "vulkan" ? OffscreenRhi::Backend::Vulkan : OffscreenRhi::Backend::OpenGL;
    }
};

TEST_P(OffscreenRhiGpu, ClearedFrameReadsBackTheClearColour)
{
    QString error;
    auto device = OffscreenRhi::create(backend(GetParam()), &error);
    ASSERT_TRUE(device) << error.toStdString();

    const QColor colours[] = {QColor(255, 0, 0), QColor(20, 200, 90), QColor(0, 0, 255)};
    for (const QColor &c : colours) {
        const Readback rb = clearAndRead(device->rhi(), c, 5, 7);
        ASSERT_TRUE(rb.ok) << rb.error.toStdString();
        // One step of slack for rounding between float and 8-bit channels.
        EXPECT_NEAR(rb.pixel.red(), c.red(), 1);
        EXPECT_NEAR(rb.pixel.green(), c.green(), 1);
        EXPECT_NEAR(rb.pixel.blue(), c.blue(), 1);
        EXPECT_EQ(rb.pixel.alpha(), 255);
    }
}

TEST(OffscreenRhiGpuFormat, DefaultSurfaceFormatIsCoreWithDepthAndStencil)
{
    const QSurfaceFormat fmt = QSurfaceFormat::defaultFormat();
    // Version 3.3 becomes 33 and 4.1 becomes 41, so one comparison covers both numbers.
    EXPECT_GE(fmt.majorVersion() * 10 + fmt.minorVersion(), 33);
    EXPECT_EQ(fmt.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_EQ(fmt.depthBufferSize(), 24);
    EXPECT_EQ(fmt.stencilBufferSize(), 8);

    auto device = OffscreenRhi::create(OffscreenRhi::Backend::OpenGL);
    ASSERT_TRUE(device);
    // A GL 2 context would lack both; the 2D renderer needs them.
    EXPECT_TRUE(device->rhi()->isFeatureSupported(QRhi::TexelFetch));
    EXPECT_TRUE(device->rhi()->isTextureFormatSupported(QRhiTexture::R32F));
}

INSTANTIATE_TEST_SUITE_P(Backends, OffscreenRhiGpu, testing::Values("opengl", "vulkan"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
