/*
 * Waits until the drawn view has stopped changing, then has the viewport providers refresh their
 * screen detail in turns. frameDrawn restarts the timer on each changed view, and settle runs when
 * it fires. Both callbacks come from bind; until then settle and dropCoarse do nothing.
 */
#include "canvas/ViewportDetailSchedule.h"

#include "render2d/providers/ViewportViewProvider.h"

#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace VRO {

ViewportDetailSchedule::ViewportDetailSchedule(QObject *parent)
    : QObject(parent)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &ViewportDetailSchedule::settle);
}

void ViewportDetailSchedule::bind(Providers providers, ViewOf view)
{
    providersOf = std::move(providers);
    viewOf = std::move(view);
}

void ViewportDetailSchedule::frameDrawn()
{
    if (!viewOf)
        return;
    const View v = viewOf();
    if (!v.onScreen)
        return;
    const CanvasCamera &c = v.camera;
    // An unchanged view returns before the timer is touched, so repeated frames of one view do not
    // put off settling.
    if (hasLast && c.center == last.center && c.zoom == last.zoom && c.rotation == last.rotation
        && c.viewportSize == last.viewportSize)
        return;
    last = c;
    hasLast = true;
    // The frame in hand still draws the pictures: a coarse one goes on the
    // next turn, once that frame has ended.
    QMetaObject::invokeMethod(this, &ViewportDetailSchedule::dropCoarse, Qt::QueuedConnection);
    // Starting a running timer restarts it: changes at 0, 50 and 100 ms settle at about 220 ms.
    timer->start(kSettleMs);
}

void ViewportDetailSchedule::dropCoarse()
{
    if (!viewOf || !providersOf)
        return;
    // Read again, since the view may have moved or been hidden since this call was queued.
    const View v = viewOf();
    if (!v.onScreen)
        return;
    for (ViewportViewProvider *p : providersOf())
        if (p)
            p->dropCoarseScreenDetail(v.camera, v.pixelRatio);
}

void ViewportDetailSchedule::schedule()
{
    timer->start(kSettleMs);
}

void ViewportDetailSchedule::viewHidden()
{
    timer->stop();
    // Makes the next frame on screen count as a new view even if the camera is the same.
    hasLast = false;
    if (!providersOf)
        return;
    for (ViewportViewProvider *p : providersOf())
        if (p)
            p->dropScreenDetail();
}

void ViewportDetailSchedule::settle()
{
    if (!viewOf || !providersOf)
        return;
    // A drag under way moves the view on.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        timer->start(kSettleMs);
        return;
    }
    const View v = viewOf();
    if (!v.onScreen)
        return;
    for (ViewportViewProvider *p : providersOf()) {
        if (p && p->refreshScreenDetail(v.camera, v.pixelRatio)) {
            // A provider that reports true ends this turn; the zero timer lets the event loop run
            // before the next. Each turn starts from the first provider, so the turns end once
            // none reports true.
            timer->start(0);
            return;
        }
    }
}

} // namespace VRO
