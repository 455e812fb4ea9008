#include "view3d/ReexposeGate.h"

#include <QEvent>
#include <QWindow>

namespace VRO {

bool ReexposeGate::absorb(const QWindow &window, const QEvent &event)
{
    switch (event.type()) {
    case QEvent::Expose: {
        // The window's own state already says what this expose brings.
        const bool exposed = window.isExposed();
        const QSize pixels = window.size() * window.devicePixelRatio();
        const bool again = exposed && m_exposed && pixels == m_pixels;
        m_exposed = exposed;
        m_pixels = pixels;
        return again;
    }
    // After any of these the scene graph may have let the window go: the
    // next expose is its first.
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::PlatformSurface:
    case QEvent::Close:
        m_exposed = false;
        return false;
    default:
        return false;
    }
}

} // namespace VRO
