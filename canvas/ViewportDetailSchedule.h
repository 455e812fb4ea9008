#pragma once

#include "render2d/CanvasCamera.h"

#include <QList>
#include <QObject>

#include <functional>

class QTimer;

namespace VRO {

class ViewportViewProvider;

// Keeps a sheet's viewports sharp on screen. Like the canvas's texts, a
// viewport is drawn again for the screen only once the view has settled:
// when frames have shown one view for a moment after a zoom, a pan or a
// resize, or a viewport's render has landed, each shown viewport gets its
// screen detail, one viewport a turn, so no wheel step waits on a render.
class ViewportDetailSchedule : public QObject
{
    Q_OBJECT
public:
    struct View
    {
        CanvasCamera camera;
        double pixelRatio = 1.0;
        bool onScreen = false;
    };
    using Providers = std::function<QList<ViewportViewProvider *>()>;
    using ViewOf = std::function<View()>;

    static constexpr int kSettleMs = 120;

    explicit ViewportDetailSchedule(QObject *parent = nullptr);
    void bind(Providers providers, ViewOf view);

    // A frame was drawn: a view unlike the last frame's waits to settle again.
    void frameDrawn();
    // Looks again once the view has settled.
    void schedule();
    // The view is hidden: its pictures go, and the next frame shown settles anew.
    void viewHidden();
    QTimer *settleTimer() const { return timer; }

private:
    void settle();
    void dropCoarse();

    Providers providersOf;
    ViewOf viewOf;
    QTimer *timer = nullptr;
    CanvasCamera last;
    bool hasLast = false;
};

} // namespace VRO
