#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>

class QEvent;
class QQuickWindow;

namespace VRO {

// Qt Quick's threaded render loop makes the GUI thread wait in each update
// request until the render thread has finished the frame it is drawing and
// synchronised the next one. A frame that uploads a large rig's new geometry
// takes the render thread a third of a second, and the whole window waited
// for it. An update request that comes while a frame is being drawn is held
// instead and delivered once that frame has ended: the window goes on
// answering meanwhile, and the next frame starts when it would have anyway.
class FrameInFlightGate : public QObject
{
public:
    explicit FrameInFlightGate(QQuickWindow *window);

    // Sees every event of the window before it does; true when the event is
    // an update request held for the end of the frame being drawn.
    bool hold(const QEvent &event);
    bool holding() const { return m_held.load(); }

private:
    void deliver();

    QQuickWindow *m_window;
    std::atomic<bool> m_drawing{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_deliveryQueued{false};
    // A frame whose end never comes (the window went meanwhile) holds an
    // update no longer than this.
    QTimer m_fallback;
};

} // namespace VRO
