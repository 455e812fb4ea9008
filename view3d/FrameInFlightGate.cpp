#include "view3d/FrameInFlightGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

namespace VRO {

namespace {
constexpr int kFallbackMs = 250;
// A software GPU draws a large rig's first frame well within this.
constexpr int kIdleFallbackMs = 3000;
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
    m_idleFallback.setSingleShot(true);
    m_idleFallback.setInterval(kIdleFallbackMs);
    connect(&m_idleFallback, &QTimer::timeout, this, &FrameInFlightGate::runIdle);
    // Both on the render thread, around every frame it draws.
    connect(window, &QQuickWindow::beforeFrameBegin, this, [this] { m_drawing.store(true); }, Qt::DirectConnection);
    connect(window, &QQuickWindow::afterFrameEnd, this, [this] {
        m_drawing.store(false);
        if ((m_held.load() || m_idleWaiting.load()) && !m_deliveryQueued.exchange(true))
            QMetaObject::invokeMethod(this, &FrameInFlightGate::frameDone, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

FrameInFlightGate::~FrameInFlightGate()
{
    for (std::function<void()> &then : m_idle)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(then), Qt::QueuedConnection);
}

void FrameInFlightGate::frameDone()
{
    m_deliveryQueued.store(false);
    // The render thread may have gone on to a frame of its own.
    if (!m_drawing.load())
        runIdle();
    if (m_held.exchange(false))
        deliver();
}

void FrameInFlightGate::whenIdle(std::function<void()> then)
{
    if (!then)
        return;
    m_idle.push_back(std::move(then));
    // Waiting first, then checked, as for a held update.
    m_idleWaiting.store(true);
    if (!m_drawing.load()) {
        runIdle();
        return;
    }
    if (!m_idleFallback.isActive())
        m_idleFallback.start();
}

void FrameInFlightGate::runIdle()
{
    m_idleFallback.stop();
    m_idleWaiting.store(false);
    // A callback may ask for another, or hide the window.
    std::vector<std::function<void()>> due;
    due.swap(m_idle);
    for (std::function<void()> &then : due)
        then();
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
        if (!m_idle.empty())
            QMetaObject::invokeMethod(this, &FrameInFlightGate::runIdle, Qt::QueuedConnection);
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
