#include "view3d/FrameInFlightGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

namespace VRO {

namespace {
constexpr int kFallbackMs = 250;
} // namespace

FrameInFlightGate::FrameInFlightGate(QQuickWindow *window)
    : QObject(window)
    , m_window(window)
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(kFallbackMs);
    connect(&m_fallback, &QTimer::timeout, this, [this] {
        if (m_held.exchange(false))
            deliver();
    });
    // Both on the render thread, around every frame it draws.
    connect(window, &QQuickWindow::beforeFrameBegin, this, [this] { m_drawing.store(true); }, Qt::DirectConnection);
    connect(window, &QQuickWindow::afterFrameEnd, this, [this] {
        m_drawing.store(false);
        if (m_held.load() && !m_deliveryQueued.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                m_deliveryQueued.store(false);
                if (m_held.exchange(false))
                    deliver();
            }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

bool FrameInFlightGate::hold(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::UpdateRequest:
        // Held first, then checked: a frame that ends in between sees the
        // hold and delivers it, or this sees the end and lets it through.
        m_held.store(true);
        if (!m_drawing.load()) {
            m_held.store(false);
            return false;
        }
        if (!m_fallback.isActive())
            m_fallback.start();
        return true;
    // The render thread lets the window go: no frame is being drawn, and
    // the next show draws one of its own.
    case QEvent::Hide:
    case QEvent::PlatformSurface:
    case QEvent::Close:
        m_drawing.store(false);
        m_held.store(false);
        m_fallback.stop();
        return false;
    default:
        return false;
    }
}

void FrameInFlightGate::deliver()
{
    m_fallback.stop();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
}

} // namespace VRO
