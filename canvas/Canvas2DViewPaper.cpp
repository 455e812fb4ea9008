#include "canvas/Canvas2DView.h"
#include "canvas/CanvasOverlayItems.h"
#include "canvas/CanvasParts.h"

#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/ChordSnap.h"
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

namespace {

using namespace CanvasOverlay;

const QColor kChordOutlineColor(0, 174, 255);

} // namespace

void Canvas2DView::setContentContainer(GeneralSceneDescription *container)
{
    PaperProperties *paper = nullptr;
    if (container)
        paper = qobject_cast<PaperProperties *>(container->paperSetupLink().linkedObject());
    setPaperProperties(paper);
    if (container == contentContainer)
        return;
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

QImage Canvas2DView::rasterizeForPrint(const QRectF &rect, const QSize &size, const QColor &background)
{
    return parts->paper.rasterizeForPrint(rect, size, background);
}

void Canvas2DView::updatePaperBoundary()
{
    parts->paper.drawSheet();
    update();
}

PaperSpace &Canvas2DView::paperSpace()
{
    return parts->paper;
}

void Canvas2DView::setAssetStore(DocumentAssetStore *store)
{
    if (store == assetStore)
        return;
    assetStore = store;
    for (ViewProvider *p : std::as_const(viewProviders)) {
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
    if (activeTool && !(paperworkMode && qobject_cast<TransformTool *>(activeTool)))
        text = activeTool->previewText();
    if (text.isEmpty()) {
        parts->overlayWidgets.hideReadout();
        return;
    }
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

void Canvas2DView::beginGuideCreate(Qt::Orientation orientation)
{
    if (!paperworkMode)
        return;
    parts->guides.beginCreate(orientation);
    Q_EMIT overlayChanged();
}

void Canvas2DView::updateGuideCreate(const QPoint &globalPos)
{
    const QWidget *host = overlayHost ? overlayHost : this;
    if (!parts->guides.moveCreate(camera.screenToWorld(QPointF(host->mapFromGlobal(globalPos)))))
        return;
    update();
    Q_EMIT overlayChanged();
}

void Canvas2DView::finishGuideCreate(const QPoint &globalPos)
{
    const QWidget *host = overlayHost ? overlayHost : this;
    const QPoint local = host->mapFromGlobal(globalPos);
    if (!parts->guides.finishCreate(camera.screenToWorld(QPointF(local)), host->rect().contains(local)))
        return;
    update();
    Q_EMIT overlayChanged();
}

void Canvas2DView::setGuidesVisible(bool visible)
{
    if (!parts->guides.setVisible(visible))
        return;
    update();
    Q_EMIT overlayChanged();
}

void Canvas2DView::appendChordSnapChrome(QList<OverlayItem> &items, const ChordSnap &snap, double pixelSize,
                                         const QColor &colour) const
{
    if (snap.outline.size() > 2) {
        QPainterPath outline;
        outline.addPolygon(snap.outline);
        outline.closeSubpath();
        items.append(fillItem(outline, kChordOutlineColor, 0.2));
        items.append(strokeItem(outline, kChordOutlineColor, 2.5));
    }
    items.append(lineItem(snap.planSegment.p1(), snap.planSegment.p2(), colour, 3.0));
    const QPointF centre(snap.point.x, snap.point.y);
    const double radius = std::max(8.0 * pixelSize, 1.5 * snap.radius);
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    items.append(fillItem(circle, colour, 0.35));
    items.append(strokeItem(circle, colour, 2.0));
}

} // namespace VRO
