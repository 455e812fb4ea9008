#include "app/ObjectStackFollower.h"

#include "canvas/Canvas2DView.h"
#include "ui/organisation/ObjectStackPanel.h"

#include "platform/turns/TurnQueue.h"

#include <utility>

namespace VRO {

ObjectStackFollower::ObjectStackFollower(ObjectStackPanel *panel, std::function<Canvas2DView *()> activeCanvas,
                                         QObject *parent)
    : QObject(parent)
    , panel(panel)
    , activeCanvas(std::move(activeCanvas))
{
    if (panel)
        connect(panel, &ads::CDockWidget::viewToggled, this, &ObjectStackFollower::follow);
    follow();
}

void ObjectStackFollower::follow()
{
    if (!panel)
        return;
    Canvas2DView *canvas = activeCanvas ? activeCanvas() : nullptr;
    watch(canvas);
    GeneralSceneDescription *container = canvas && !panel->isClosed() ? canvas->contentContainer : nullptr;
    // Already shown: the panel follows its container's own changes, and
    // setting it again would rebuild every row.
    if (panel->canvas() == canvas && panel->container() == container)
        return;
    if (held) {
        // The rows of what the canvas no longer shows go at once; the new
        // ones wait for the release.
        missed = true;
        if (panel->container())
            panel->setContainer(nullptr);
        return;
    }
    if (panel->canvas() != canvas)
        panel->setCanvas(canvas);
    panel->setContainer(container);
}

void ObjectStackFollower::hold()
{
    held = true;
}

void ObjectStackFollower::release()
{
    held = false;
    // Among the turns' jobs, so the rows are not built in the same step as
    // other work left for later.
    if (std::exchange(missed, false))
        turns::post(this, [this] { follow(); });
}

void ObjectStackFollower::watch(Canvas2DView *canvas)
{
    if (canvas == watched)
        return;
    disconnect(watchedSpace);
    watched = canvas;
    // Only the active canvas's space matters; another canvas becomes active
    // through a follow(), which watches it then.
    if (canvas)
        watchedSpace = connect(canvas, &Canvas2DView::contentContainerChanged, this, &ObjectStackFollower::follow);
}

} // namespace VRO
