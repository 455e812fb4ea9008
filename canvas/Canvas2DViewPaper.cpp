/*
 * Switches the canvas between contents and between model and paperwork mode, and keeps the sheet,
 * providers, guides and readout in step. A new container settles its paper first, ends any
 * viewport camera edit and then rebuilds the view providers, while the mode and the asset store
 * are passed to the providers already present. Guide calls go through one surface object that
 * supplies the mode, the world position and the repaint.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "tools/Tool.h"
#include "tools/SelectTool.h"
#include "tools/TransformTool.h"
#include "widgets/theme/ThemeManager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace VRO {

void Canvas2DView::setContentContainer(GeneralSceneDescription *container)
{
    PaperProperties *paper = nullptr;
    if (container)
        paper = qobject_cast<PaperProperties *>(container->paperSetupLink().linkedObject());
    // The paper is set before the check for an unchanged container, so a new paper link on the
    // same container still takes effect.
    setPaperProperties(paper);
    if (container == contentContainer)
        return;
    // The camera edit is finished while the old container is still current and its view providers
    // still exist.
    finishViewportCameraEdit(false);
    contentContainer = container;
    rebuildViewProviders();
    Q_EMIT contentContainerChanged();
}

void Canvas2DView::setPaperProperties(PaperProperties *paper)
{
    if (paper == paperProperties)
        return;
    finishViewportCameraEdit(false);
    parts->paper.watchPaper(paper, this, [this] { updatePaperBoundary(); });
    updatePaperBoundary();
}

void Canvas2DView::setPaperworkMode(bool on)
{
    if (on == paperworkMode)
        return;
    // Viewport edits end before paperworkMode flips, so they close in the mode they were made in.
    parts->viewportEditFlow.endAll();
    // Group and asset edits belong to model space.
    if (on)
        exitContainerEdit();
    paperworkMode = on;
    updatePaperBoundary();
    for (ViewProvider *p : std::as_const(viewProviders))
        if (auto *flat = qobject_cast<SceneObject2DViewProvider *>(p))
            flat->setPaperworkContext(on);
}

QRectF Canvas2DView::paperSceneRect() const
{
    return parts->paper.sheetRect();
}

void Canvas2DView::updatePaperBoundary()
{
    parts->paper.drawSheet();
    update();
}

void Canvas2DView::setAssetStore(DocumentAssetStore *store)
{
    if (store == assetStore)
        return;
    assetStore = store;
    for (ViewProvider *p : std::as_const(viewProviders)) {
        // The two provider types each have their own setAssetStore(), so each is cast and called
        // separately; other providers are skipped.
        if (auto *flat = qobject_cast<SceneObject2DViewProvider *>(p))
            flat->setAssetStore(store);
        else if (auto *actor = qobject_cast<ActorViewProvider *>(p))
            actor->setAssetStore(store);
    }
    update();
}

void Canvas2DView::updateMoveReadout()
{
    QString text;
    // Without a tool, or with a transform tool in paperwork mode, the text stays empty and the
    // readout is hidden.
    if (activeTool && !(paperworkMode && qobject_cast<TransformTool *>(activeTool)))
        text = activeTool->previewText();
    if (text.isEmpty()) {
        parts->overlayWidgets.hideReadout();
        return;
    }
    // Only a tool can have filled the text, so activeTool is not null past the empty check.
    const bool emphasis = activeTool->typedEntryActive() || !activeTool->typedText.isEmpty();
    parts->overlayWidgets.showReadout(text, camera.worldToScreen(activeTool->previewTextPos()), emphasis, this);
}

CanvasGrid &Canvas2DView::grid()
{
    return parts->grid;
}

QList<OverlayItem> Canvas2DView::buildGridBatch()
{
    return parts->grid.lines(camera);
}

CanvasGuides &Canvas2DView::guides()
{
    return parts->guides;
}

bool CanvasGuideSurface::paperwork() const
{
    return view.paperworkMode;
}

QPointF CanvasGuideSurface::worldAt(const QPoint &globalPos, bool *inside) const
{
    // With an overlay host set, the position and the inside test refer to the host, not to the
    // view. The world point is returned even when the pointer is outside.
    const QWidget *host = view.overlayHost ? view.overlayHost : &view;
    const QPoint local = host->mapFromGlobal(globalPos);
    if (inside)
        *inside = host->rect().contains(local);
    return view.camera.screenToWorld(QPointF(local));
}

void CanvasGuideSurface::guidesChanged(bool repaint)
{
    if (repaint)
        view.update();
    // Listeners are told of guide changes even when no repaint of the view is asked for.
    Q_EMIT view.overlayChanged();
}

void Canvas2DView::beginGuideCreate(Qt::Orientation orientation)
{
    parts->guides.beginRulerPull(parts->guideSurface, orientation);
}

void Canvas2DView::updateGuideCreate(const QPoint &globalPos)
{
    parts->guides.rulerPullTo(parts->guideSurface, globalPos);
}

void Canvas2DView::finishGuideCreate(const QPoint &globalPos)
{
    parts->guides.endRulerPull(parts->guideSurface, globalPos);
}

void Canvas2DView::setGuidesVisible(bool visible)
{
    parts->guides.show(parts->guideSurface, visible);
}

} // namespace VRO
