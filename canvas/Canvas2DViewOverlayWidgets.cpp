// The real widgets over the canvas: the snap settings pill with its hover
// forwarder, the in-place text editor, and their placement.
#include "canvas/Canvas2DView.h"

#include "canvas/CanvasParts.h"
#include "canvas/ChromeHoverForwarder.h"
#include "tools/CanvasTextEditor.h"
#include "tools/snapping/SnapSettingsOverlay.h"

namespace VRO {

void createOverlayWidgets(Canvas2DView &view)
{
    auto *pill = new SnapSettingsOverlay(&view);
    pill->hide();
    auto *forwarder = new ChromeHoverForwarder(&view, pill);
    forwarder->watch(pill);
    view.owners().overlayWidgets.adopt(pill, forwarder, new CanvasTextEditor(&view, &view.camera, &view));
    view.textEditor->overlayHost = [&view] { return view.overlayHost; };
    // The text was hidden under the editor; an edit left unchanged (Escape)
    // touches nothing stored, so nothing else would draw it back.
    QObject::connect(view.textEditor, &InPlaceTextEditor::finished, &view, [&view] { view.update(); });
    QObject::connect(&view, &Canvas2DView::viewTransformChanged, &view, [&view] {
        if (view.owners().textEditing.editing())
            view.textEditor->updateGeometry();
    });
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
