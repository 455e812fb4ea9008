#pragma once

#include <QString>
#include <memory>

class QRhi;
class QOffscreenSurface;
class QVulkanInstance;

namespace VRO::platform {

// A QRhi without a window, for headless rendering and GPU tests. Owns what
// the QRhi needs and tears it down in the only safe order (the QRhi before
// its Vulkan instance or fallback surface).
class OffscreenRhi
{
public:
    enum class Backend { Null, OpenGL, Vulkan };

    ~OffscreenRhi();
    OffscreenRhi(const OffscreenRhi &) = delete;
    OffscreenRhi &operator=(const OffscreenRhi &) = delete;

    // Returns null and sets error when the backend is not available here.
    static std::unique_ptr<OffscreenRhi> create(Backend backend, QString *error = nullptr);

    QRhi *rhi() const { return m_rhi.get(); }
    Backend backend() const { return m_backend; }

    static const char *backendName(Backend backend);

private:
    OffscreenRhi() = default;

    Backend m_backend = Backend::Null;
    // Member order is destruction order in reverse: the QRhi goes first.
    std::unique_ptr<QVulkanInstance> m_vulkan;
    std::unique_ptr<QOffscreenSurface> m_fallbackSurface;
    std::unique_ptr<QRhi> m_rhi;
};

} // namespace VRO::platform
