/*
 * Builds a QRhi for one of three backends together with the object that backend leans on: none for
 * Null, a fallback surface for OpenGL, an instance for Vulkan. create() stores the helper in the
 * result before handing its raw pointer to QRhi::create, so an early return destroys whatever was
 * made so far. Failures go through one lambda that fills the optional error text and returns null.
 */
#include "platform/rhi/OffscreenRhi.h"

#include "platform/rhi/Rhi.h"

#include <QOffscreenSurface>
#include <QVulkanInstance>

namespace VRO::platform {

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
OffscreenRhi::~OffscreenRhi()
{
    m_rhi.reset();
    m_fallbackSurface.reset();
    m_vulkan.reset();
}

const char *OffscreenRhi::backendName(Backend backend)
{
    switch (backend) {
    case Backend::Null: return "null";
    case Backend::OpenGL: return "opengl";
    case Backend::Vulkan: return "vulkan";
    }
    return "unknown";
}

std::unique_ptr<OffscreenRhi> OffscreenRhi::create(Backend backend, QString *error)
{
    std::unique_ptr<OffscreenRhi> result(new OffscreenRhi);
    result->m_backend = backend;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<OffscreenRhi>();
    };

    switch (backend) {
    case Backend::Null: {
        QRhiNullInitParams params;
        result->m_rhi.reset(QRhi::create(QRhi::Null, &params));
        break;
    }
    case Backend::OpenGL: {
        result->m_fallbackSurface.reset(QRhiGles2InitParams::newFallbackSurface());
        QRhiGles2InitParams params;
        params.fallbackSurface = result->m_fallbackSurface.get();
        result->m_rhi.reset(QRhi::create(QRhi::OpenGLES2, &params));
        break;
    }
    case Backend::Vulkan: {
#if QT_CONFIG(vulkan)
        result->m_vulkan = std::make_unique<QVulkanInstance>();
        result->m_vulkan->setExtensions(QRhiVulkanInitParams::preferredInstanceExtensions());
        if (!result->m_vulkan->create())
            return fail(QStringLiteral("Vulkan instance could not be created (error %1)")
                            .arg(result->m_vulkan->errorCode()));
        QRhiVulkanInitParams params;
        params.inst = result->m_vulkan.get();
        result->m_rhi.reset(QRhi::create(QRhi::Vulkan, &params));
#else
        return fail(QStringLiteral("This Qt build has no Vulkan support"));
#endif
        break;
    }
    }

    // QRhi::create reports failure by returning null, so one check serves the backends that break
    // out of the switch.
    if (!result->m_rhi)
        return fail(QStringLiteral("Could not create a %1 rendering device")
                        .arg(QLatin1String(backendName(backend))));
    return result;
}

} // namespace VRO::platform
