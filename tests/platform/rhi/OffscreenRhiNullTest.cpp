#include "platform/rhi/OffscreenRhi.h"
#include "platform/rhi/Rhi.h"

#include <gtest/gtest.h>

using VRO::platform::OffscreenRhi;

// The offscreen platform offers only the Null backend; it must still create
// resources so buffer and pipeline logic can be tested without a display.
TEST(OffscreenRhiNull, CreatesResourcesWithoutADisplay)
{
    QString error;
    auto device = OffscreenRhi::create(OffscreenRhi::Backend::Null, &error);
    ASSERT_TRUE(device) << error.toStdString();
    QRhi *rhi = device->rhi();
    EXPECT_EQ(rhi->backend(), QRhi::Null);

    std::unique_ptr<QRhiBuffer> buf(rhi->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, 256));
    EXPECT_TRUE(buf->create());
    std::unique_ptr<QRhiTexture> tex(rhi->newTexture(QRhiTexture::RGBA8, QSize(16, 16), 1, QRhiTexture::RenderTarget));
    EXPECT_TRUE(tex->create());
}

TEST(OffscreenRhiNull, BackendNamesAreDistinct)
{
    EXPECT_STREQ(OffscreenRhi::backendName(OffscreenRhi::Backend::Null), "null");
    EXPECT_STREQ(OffscreenRhi::backendName(OffscreenRhi::Backend::OpenGL), "opengl");
    EXPECT_STREQ(OffscreenRhi::backendName(OffscreenRhi::Backend::Vulkan), "vulkan");
}
