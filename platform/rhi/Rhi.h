#pragma once

// The one place that includes Qt's private rendering hardware interface.
// Qt 6.6+ makes these public as <rhi/qrhi.h>; on 6.4 they are private API.
#include <QtGui/private/qrhi_p.h>
#include <QtGui/private/qrhigles2_p.h>
#include <QtGui/private/qrhinull_p.h>
#include <QtGui/private/qshader_p.h>
#if QT_CONFIG(vulkan)
#include <QtGui/private/qrhivulkan_p.h>
#endif
