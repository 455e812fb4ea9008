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

#include <QLabel>

namespace VRO {

namespace {

// The pill sits this far in from the host's right edge and down from its top.
constexpr int kPillRightInset = 12;
constexpr int kPillTopOffset = 112;

} // namespace

void Canvas2DView::createOverlayWidgets()
{
    snapOverlay = new SnapSettingsOverlay(this);
    snapOverlay->hide();
    chromeHoverForwarder = new ChromeHoverForwarder(this, snapOverlay);
    chromeHoverForwarder->watch(snapOverlay);
    textEditor = new CanvasTextEditor(this, &camera, this);
    textEditor->overlayHost = [this] { return overlayHost; };
    connect(this, &Canvas2DView::viewTransformChanged, this, [this] {
        if (isTextEditing())
            textEditor->updateGeometry();
    });
}

void Canvas2DView::attachSnapOverlayTool()
{
    if (!snapOverlay)
        return;
    auto *transform = qobject_cast<TransformTool *>(activeTool);
    // Tools without increments of their own get no pill.
    if (qobject_cast<SelectTool *>(transform) || qobject_cast<RescaleTool *>(transform)
        || qobject_cast<MirrorTool *>(transform))
        transform = nullptr;
    snapOverlay->setTool(transform);
    positionSnapOverlay();
}

void Canvas2DView::positionSnapOverlay()
{
    if (!snapOverlay || snapOverlay->isHidden())
        return;
    snapOverlay->adjustSize();
    QWidget *host = overlayHost ? overlayHost : this;
    const QPoint corner = host->mapToGlobal(QPoint(host->width(), 0));
    snapOverlay->move(corner.x() - snapOverlay->width() - kPillRightInset, corner.y() + kPillTopOffset);
    snapOverlay->raise();
}

void Canvas2DView::setSnapOverlayHoverRedirect(std::function<bool(const QPoint &)> redirect)
{
    if (chromeHoverForwarder)
        chromeHoverForwarder->hoverRedirect = std::move(redirect);
}

void Canvas2DView::refreshOverlayWidgetPositions()
{
    if (isTextEditing())
        textEditor->updateGeometry();
    if (moveReadout && !moveReadout->isHidden())
        updateMoveReadout();
    positionSnapOverlay();
    positionEditBanner();
    Q_EMIT viewTransformChanged();
}

void Canvas2DView::setOverlayWidgetHost(QWidget *host)
{
    if (host == overlayHost)
        return;
    overlayHost = host;
    if (moveReadout) {
        const bool shown = !moveReadout->isHidden();
        moveReadout->setParent(host ? host : this);
        moveReadout->setVisible(shown);
    }
    parts->editBanner.reparent(host ? host : this);
    positionSnapOverlay();
}

} // namespace VRO
