#pragma once

#include <QSize>

class QEvent;
class QWindow;

namespace VRO {

// Qt Quick draws the frame of every expose event with the GUI thread waiting
// for it, also when the window was shown already and only lost pixels to a
// window closed above it (a menu, a tooltip, the progress overlay of an
// open). With a large rig in the view that held the whole window for a frame
// each time. An expose of a window already exposed at the same size is drawn
// as an ordinary update instead, which the render thread draws on its own.
class ReexposeGate
{
public:
    // Sees every event of the window before it does; true when the event is
    // an expose to draw as an update (the caller asks for one and drops it).
    bool absorb(const QWindow &window, const QEvent &event);

private:
    bool m_exposed = false;
    QSize m_pixels;
};

} // namespace VRO
