#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QStackedWidget;

namespace VRO {

class Viewport3D;

// A frame's 3D view drawn once ahead of the first switch to it: its scene
// compiled on Qt's loader thread, then drawn at the page's size with all but
// one pixel clipped, the page shown staying in front, until it has drawn the
// whole drawing or the time-out passed. Only the first warm-up waits.
class UnifiedViewportWarmup : public QObject
{
    Q_OBJECT

public:
    // `stack` holds the frame's pages, the 3D view among them; it outlives
    // the warm-up, which is its frame's child.
    UnifiedViewportWarmup(QStackedWidget *stack, QObject *parent);

    // Warms `view` up; `onDone` runs once after that, at once when there is
    // no view or a warm-up was started before. A frame gone meanwhile drops it.
    void start(Viewport3D *view, std::function<void()> onDone);
    // A view drawn aside gets its whole page again, hidden first with `hide`
    // unless it is the page shown.
    void endAside(bool hide);

private:
    // Once the scene is compiled: `complete` once the view has drawn the
    // whole drawing, `drawn` the connection that waits for it.
    void draw(const std::function<void()> &complete, QMetaObject::Connection &drawn);

    QStackedWidget *m_stack;
    QPointer<Viewport3D> m_view;
    bool m_started = false;
    // The view is drawn beside the page in front.
    bool m_aside = false;
};

} // namespace VRO
