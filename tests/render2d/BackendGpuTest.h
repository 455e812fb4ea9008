#pragma once

// Suites run once on each device the test platform brings: OpenGL (Mesa's
// llvmpipe) and Vulkan (lavapipe).

#include "platform/rhi/OffscreenRhi.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

namespace VRO::test {

// Pixels that differ at all; -1 where the sizes do.
inline int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return n;
}

class BackendGpuTest : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        QString error;
        const bool vulkan = std::string(GetParam()) == "vulkan";
        m_rhi = platform::OffscreenRhi::create(
            vulkan ? platform::OffscreenRhi::Backend::Vulkan : platform::OffscreenRhi::Backend::OpenGL, &error);
        // Both devices come with the test platform.
        ASSERT_TRUE(m_rhi) << (vulkan ? "no Vulkan: " : "no OpenGL: ") << error.toStdString();
    }

    std::unique_ptr<platform::OffscreenRhi> m_rhi;
};

inline std::string backendName(const testing::TestParamInfo<const char *> &info)
{
    return std::string(info.param);
}

} // namespace VRO::test
