#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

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
    // Idle callbacks still waiting are run on the event loop.
    ~FrameInFlightGate() override;

    // Sees every event of the window before it does; true when the event is
    // an update request held for the end of the frame being drawn.
    bool hold(const QEvent &event);
    bool holding() const { return m_held.load(); }

    // GUI thread. Runs then at once when no frame is being drawn, else once
    // the frame being drawn has ended, before an update held for that end
    // starts the next: hiding the window then keeps the GUI thread from
    // waiting for the render thread to finish a frame.
    void whenIdle(std::function<void()> then);

private:
    void deliver();
    void frameDone();
    void runIdle();

    QQuickWindow *m_window;
    std::atomic<bool> m_drawing{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_deliveryQueued{false};
    std::atomic<bool> m_idleWaiting{false};
    // GUI thread only.
    std::vector<std::function<void()>> m_idle;
    // A frame whose end never comes (the window went meanwhile) holds an
    // update no longer than this.
    QTimer m_fallback;
    // The same for the idle callbacks, which wait for a whole frame.
    QTimer m_idleFallback;
};

} // namespace VRO
