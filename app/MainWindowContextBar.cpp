// The floating stroke-and-fill bar and the truss actions under it: which
// canvas they follow, what they show and where they sit over the frames.
#include "app/MainWindow.h"

#include "app/Canvas2DPanel.h"
#include "app/SceneCameraWatch.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"
#include "tools/SelectTool.h"
#include "tools/snapping/SnapControls.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/palette/TrussContextActions.h"
#include "view3d/Viewport3D.h"

#include <QTimer>

namespace VRO {

namespace {

// Selections larger than this are not watched object by object.
constexpr int kWatchedSelectionLimit = 1000;

// The bar offers every selection's fill in 3D, judged by the frame the user
// works in: with split frames, the active one.
bool workFrameShows3D(ViewportSplitHost *host, UnifiedViewport *primary)
{
    UnifiedViewport *frame = host ? host->activeFrame() : primary;
    return frame && frame->mode() == UnifiedViewport::View3D;
}

} // namespace

void MainWindow::setupContextBar()
{
    contextBar = new ContextStrokeFillBar(this);
    contextBar->setObjectName(QStringLiteral("context-stroke-fill-bar"));
    contextBar->hide();
    trussActions = new TrussContextActions(this);
    trussActions->setObjectName(QStringLiteral("truss-context-actions"));
    trussActions->hide();

    connect(contextBar, &ContextStrokeFillBar::infoRequested, this, [this](const QString &message) {
        if (overlay)
            overlay->showInformation(message, 4000);
    });
    connect(contextBar, &ContextStrokeFillBar::errorRequested, this, [this](const QString &message) {
        if (overlay)
            overlay->showError(message, 5000);
    });
    connect(contextBar, &ContextStrokeFillBar::moreRequested, this, [this] {
        if (ads::CDockWidget *panel = dock(QStringLiteral("dock-object-attributes"))) {
            panel->toggleView(true);
            panel->setAsCurrentTab();
        }
    });
    connect(contextBar, &ContextStrokeFillBar::assetsChanged, this, [this] {
        if (library)
            library->refreshAssets();
    });
    connect(trussActions, &TrussContextActions::selectConnectedRequested, this, &MainWindow::selectConnectedSpans);
    connect(this, &MainWindow::documentChanged, contextBar, [this](Document *doc) {
        contextBar->setDocument(doc);
        contextBar->setAssetStore(doc && documentStore ? &documentStore->assetStore() : nullptr);
        contextBar->setObjects({});
        trussActions->setDocument(doc);
        trussActions->setObjects({});
        trussActions->hide();
    });

    if (designCanvas)
        connect(designCanvas, &Canvas2DView::selectionChanged, this,
                [this](const QList<DocumentObject *> &selection) {
                    onCanvasSelectionReported(designCanvas, true, selection);
                });
    if (paperCanvas)
        connect(paperCanvas, &Canvas2DView::selectionChanged, this,
                [this](const QList<DocumentObject *> &selection) {
                    onCanvasSelectionReported(paperCanvas, false, selection);
                });
    if (primaryFrame)
        connect(primaryFrame, &UnifiedViewport::modeChanged, this, [this] {
            contextBar->setAlwaysShowFill(workFrameShows3D(splitHost, primaryFrame));
            if (contextBar->isVisible())
                repositionContextBar();
        });
    if (splitHost)
        connect(splitHost, &ViewportSplitHost::activeFrameChanged, this, &MainWindow::onActiveFrameChanged);
}

void MainWindow::onActiveFrameChanged()
{
    if (UnifiedViewport *frame = splitHost ? splitHost->activeFrame() : nullptr)
        frame->activateWorkPlane();
    Canvas2DPanel *panel = activeCanvasPanel();
    if (SnapControlsWidget *snaps = documentControls ? documentControls->snapControls() : nullptr; snaps && panel)
        snaps->setSnapEngine(panel->snapEngine());
    if (contextBar)
        contextBar->setAlwaysShowFill(workFrameShows3D(splitHost, primaryFrame));
    Canvas2DView *active = activeCanvas();
    if (!contextBar || !active)
        return;
    if (active != contextView)
        followContextCanvas(active);
    repositionContextBar();
}

void MainWindow::followContextCanvas(Canvas2DView *view)
{
    for (QMetaObject::Connection &connection : contextViewConnections)
        disconnect(connection);
    contextView = view;
    if (!view)
        return;
    auto reposition = [this] {
        if (contextBar && contextBar->hasTargets())
            repositionContextBar();
    };
    contextViewConnections[0] = connect(view, &Canvas2DView::viewTransformChanged, this, reposition);
    contextViewConnections[1] = connect(view, &Canvas2DView::selectionPreviewChanged, this, reposition);
}

void MainWindow::onCanvasSelectionReported(Canvas2DView *view, bool followActive,
                                           const QList<DocumentObject *> &selection)
{
    if (followActive)
        if (Canvas2DPanel *panel = activeCanvasPanel(); panel && panel->canvasView())
            view = panel->canvasView();
    if (view != contextView)
        followContextCanvas(view);
    updateContextBar(selection);
}

void MainWindow::updateContextBar(const QList<DocumentObject *> &selection)
{
    if (!contextBar)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(contextBarConnections))
        disconnect(connection);
    contextBarConnections.clear();
    // While any tool but Select works, the bar stays out of its way; a tool
    // of the 3D view alone counts, though no canvas holds it.
    Tool *working = followedTool();
    const bool toolBusy = working && !qobject_cast<SelectTool *>(working);
    contextBar->setObjects(toolBusy ? QList<DocumentObject *>() : selection);
    if (!contextBar->hasTargets()) {
        contextBar->hide();
        if (trussActions)
            trussActions->hide();
        return;
    }
    if (selection.size() <= kWatchedSelectionLimit)
        for (DocumentObject *object : selection)
            if (object)
                contextBarConnections << connect(object, &DocumentObject::objectChanged, this,
                                                 &MainWindow::scheduleContextBarReposition);
    if (activeDocument)
        contextBarConnections << connect(activeDocument.get(), &Document::transactionCommitted, this,
                                         &MainWindow::scheduleContextBarReposition);
    contextBar->show();
    if (trussActions) {
        trussActions->setDocument(activeDocument.get());
        trussActions->setObjects(selection);
    }
    repositionContextBar();
}

void MainWindow::repositionContextBar()
{
    if (!contextBar || !contextBar->hasTargets())
        return;
    Viewport3D *view3D = nullptr;
    if (splitHost) {
        UnifiedViewport *frame = splitHost->activeFrame();
        if (frame && frame->mode() == UnifiedViewport::View3D)
            view3D = frame->viewport3D();
    } else if (primary3D && primary3D->isVisible()) {
        view3D = primary3D;
    }
    if (view3D) {
        // Over the selection in the view, following its camera; while the
        // selection shows nowhere in it, the bar waits hidden.
        SceneCameraWatch::watch(view3D, [this] { scheduleContextBarReposition(); });
        contextBar->anchorWithin(view3D->selectionScreenRect(),
                                 QRect(view3D->mapToGlobal(QPoint(0, 0)), view3D->size()));
    } else if (contextView) {
        contextBar->repositionOver(contextView);
    }
    // The pill stands under the bar: where the bar is not shown (its
    // selection scrolled out of sight), neither is the pill.
    if (trussActions) {
        const bool shown = contextBar->isVisible() && trussActions->hasConnections;
        if (shown)
            trussActions->move(contextBar->x(), contextBar->y() + contextBar->height() + 4);
        trussActions->setVisible(shown);
    }
}

void MainWindow::scheduleContextBarReposition()
{
    if (contextBarRepositionPending)
        return;
    contextBarRepositionPending = true;
    QTimer::singleShot(0, this, [this] {
        contextBarRepositionPending = false;
        if (contextBar && contextBar->hasTargets())
            repositionContextBar();
    });
}

} // namespace VRO
