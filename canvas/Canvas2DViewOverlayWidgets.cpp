// The real widgets over the canvas: the snap settings pill with its hover
// forwarder, the in-place text editor, and their placement.
#include "canvas/Canvas2DView.h"

#include "canvas/CanvasParts.h"
#include "canvas/ChromeHoverForwarder.h"
#include "tools/CanvasTextEditor.h"
#include "tools/MirrorTool.h"
#include "tools/RescaleTool.h"
#include "tools/SelectTool.h"
#include "tools/snapping/SnapSettingsOverlay.h"


namespace VRO {

void Canvas2DView::createOverlayWidgets()
{
    auto *pill = new SnapSettingsOverlay(this);
    pill->hide();
    auto *forwarder = new ChromeHoverForwarder(this, pill);
    forwarder->watch(pill);
    parts->overlayWidgets.adopt(pill, forwarder, new CanvasTextEditor(this, &camera, this));
    textEditor->overlayHost = [this] { return overlayHost; };
    connect(this, &Canvas2DView::viewTransformChanged, this, [this] {
        if (parts->textEditing.editing())
            textEditor->updateGeometry();
    });
}

OverlayWidgetSet &Canvas2DView::overlayWidgets()
{
    return parts->overlayWidgets;
}

void Canvas2DView::attachSnapOverlayTool()
{
    auto *transform = qobject_cast<TransformTool *>(activeTool);
    // Tools without increments of their own get no pill.
    if (qobject_cast<SelectTool *>(transform) || qobject_cast<RescaleTool *>(transform)
        || qobject_cast<MirrorTool *>(transform))
        transform = nullptr;
    parts->overlayWidgets.attachTool(transform, this);
}

void Canvas2DView::positionSnapOverlay()
{
    parts->overlayWidgets.positionPill(this);
}

void Canvas2DView::setSnapOverlayHoverRedirect(std::function<bool(const QPoint &)> redirect)
{
    parts->overlayWidgets.setHoverRedirect(std::move(redirect));
}

void Canvas2DView::refreshOverlayWidgetPositions()
{
    if (parts->textEditing.editing())
        textEditor->updateGeometry();
    if (parts->overlayWidgets.readoutShown())
        updateMoveReadout();
    positionSnapOverlay();
    positionEditBanner();
    Q_EMIT viewTransformChanged();
}

void Canvas2DView::setOverlayWidgetHost(QWidget *host)
{
    if (!parts->overlayWidgets.setHost(host, this))
        return;
    parts->editBanner.reparent(host ? host : this);
    positionSnapOverlay();
}

} // namespace VRO
