/*
 * Keeps a floating bar and the pill under it in step with one canvas's selection. A selection
 * report picks the canvas to follow; update then filters the objects, renews the connections that
 * trigger a move and places both widgets. Object, document and camera changes go through
 * scheduleReposition, which folds them into one deferred move, while changes of the followed
 * canvas's transform or selection preview move the bar at once. build has to run before anything
 * can appear; until then the methods that work on the widgets return early.
 */
#include "app/ContextBarFollower.h"

#include "app/Canvas2DPanel.h"
#include "app/SceneCameraWatch.h"
#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "storage/DocumentStore.h"
#include "tools/SelectTool.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/palette/TrussContextActions.h"
#include "view3d/Viewport3D.h"

#include <QMainWindow>
#include <QTimer>

namespace VRO {

ContextBarFollower::ContextBarFollower(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

ContextBarFollower::~ContextBarFollower() = default;

// Both widgets are made together, so a check of contextBar alone elsewhere also covers truss. The
// window is their parent and deletes them.
void ContextBarFollower::build()
{
    contextBar = new ContextStrokeFillBar(window);
    contextBar->setObjectName(QStringLiteral("context-stroke-fill-bar"));
    contextBar->hide();
    truss = new TrussContextActions(window);
    truss->setObjectName(QStringLiteral("truss-context-actions"));
    truss->hide();

    connect(contextBar, &ContextStrokeFillBar::infoRequested, this, [this](const QString &message) {
        if (StatusOverlay *overlay = port.overlay())
            overlay->showInformation(message, 4000);
    });
    connect(contextBar, &ContextStrokeFillBar::errorRequested, this, [this](const QString &message) {
        if (StatusOverlay *overlay = port.overlay())
            overlay->showError(message, 5000);
    });
    connect(contextBar, &ContextStrokeFillBar::moreRequested, this, [this] { port.showObjectAttributes(); });
    connect(contextBar, &ContextStrokeFillBar::assetsChanged, this, [this] { port.refreshLibraryAssets(); });
    // The pill stands under the bar wherever a frame moved it.
    connect(contextBar, &ContextStrokeFillBar::placementChanged, this, &ContextBarFollower::scheduleReposition);
    connect(truss, &TrussContextActions::selectConnectedRequested, this, [this] { port.selectConnectedSpans(); });
}

void ContextBarFollower::setDocument(Document *document)
{
    if (!contextBar)
        return;
    DocumentStore *store = port.store();
    contextBar->setDocument(document);
    // Without a document the bar gets no asset store either, even if the port still returns one.
    contextBar->setAssetStore(document && store ? &store->assetStore() : nullptr);
    contextBar->setObjects({});
    truss->setDocument(document);
    truss->setObjects({});
    truss->hide();
}

void ContextBarFollower::watchSelection(Canvas2DView *view, bool followActive)
{
    if (view)
        connect(view, &Canvas2DView::selectionChanged, this,
                [this, view, followActive](const QList<DocumentObject *> &selection) {
                    selectionReported(view, followActive, selection);
                });
}

void ContextBarFollower::workFrameChanged(Canvas2DView *active)
{
    // The fill offer is updated even when no canvas is active; only following and placing need
    // one.
    if (contextBar)
        contextBar->setAlwaysShowFill(port.workFrameIn3D());
    if (!contextBar || !active)
        return;
    if (active != contextView)
        follow(active);
    reposition();
}

void ContextBarFollower::workFrameModeChanged()
{
    if (!contextBar)
        return;
    contextBar->setAlwaysShowFill(port.workFrameIn3D());
    if (contextBar->isVisible())
        reposition();
}

void ContextBarFollower::follow(Canvas2DView *view)
{
    // The old canvas is let go first, or its panning would keep moving a bar that now belongs to
    // another. With a null view it ends there, and nothing is followed.
    for (QMetaObject::Connection &connection : viewConnections)
        disconnect(connection);
    contextView = view;
    if (!view)
        return;
    auto reposition = [this] {
        if (contextBar && contextBar->hasTargets())
            this->reposition();
    };
    viewConnections[0] = connect(view, &Canvas2DView::viewTransformChanged, this, reposition);
    viewConnections[1] = connect(view, &Canvas2DView::selectionPreviewChanged, this, reposition);
}

Canvas2DView *ContextBarFollower::followedCanvas() const
{
    return contextView.data();
}

void ContextBarFollower::selectionReported(Canvas2DView *view, bool followActive,
                                           const QList<DocumentObject *> &selection)
{
    // The reporting canvas stays in use when there is no active panel or the panel has no canvas.
    if (followActive)
        if (Canvas2DPanel *panel = port.activeCanvasPanel(); panel && panel->canvasView())
            view = panel->canvasView();
    if (view != contextView)
        follow(view);
    update(selection);
}

void ContextBarFollower::update(const QList<DocumentObject *> &selection)
{
    if (!contextBar)
        return;
    // Old triggers go before the tests that can hide the bar, so a hidden bar is not left watching
    // objects that are no longer selected.
    for (const QMetaObject::Connection &connection : std::as_const(selectionConnections))
        disconnect(connection);
    selectionConnections.clear();
    // While any tool but Select works, the bar stays out of its way; a tool
    // of the 3D view alone counts, though no canvas holds it.
    Tool *working = port.followedTool();
    // Having no tool at all counts as idle: toolBusy is true just for a tool that is not a
    // SelectTool.
    const bool toolBusy = working && !qobject_cast<SelectTool *>(working);
    contextBar->setObjects(toolBusy ? QList<DocumentObject *>() : shownOnWorkCanvas(selection));
    if (!contextBar->hasTargets()) {
        contextBar->hide();
        truss->hide();
        return;
    }
    // At 1000 objects each one is still watched; at 1001 none is, and the document's
    // transactionCommitted alone moves the bar after an edit.
    if (selection.size() <= kWatchedSelectionLimit)
        for (DocumentObject *object : selection)
            if (object)
                selectionConnections << connect(object, &DocumentObject::objectChanged, this,
                                                &ContextBarFollower::scheduleReposition);
    Document *document = port.document();
    if (document)
        selectionConnections << connect(document, &Document::transactionCommitted, this,
                                        &ContextBarFollower::scheduleReposition);
    contextBar->show();
    truss->setDocument(document);
    truss->setObjects(selection);
    reposition();
}

// Keeps the objects that the work canvas draws, either themselves or through a group above them.
// Without an active panel canvas, the followed one is asked instead.
QList<DocumentObject *> ContextBarFollower::shownOnWorkCanvas(const QList<DocumentObject *> &selection) const
{
    Canvas2DPanel *panel = port.activeCanvasPanel();
    const Canvas2DView *canvas = panel && panel->canvasView() ? panel->canvasView() : contextView.data();
    // A canvas bound to no document cannot tell what it shows.
    if (!canvas || !canvas->document)
        return selection;
    // The plan's selection outlives a turn to a sheet, which shows none of it.
    const auto shown = [canvas](const DocumentObject *object) {
        // An object without a view provider of its own counts as shown when a group above it has
        // one: with a drawn group two levels up, the match comes at depth 2. The bound of 64 ends
        // the climb should the links form a loop. A null object fails the test at once, so nulls
        // drop out of the result.
        for (int depth = 0; object && depth < 64; ++depth) {
            if (canvas->viewProviders.contains(object->id()))
                return true;
            const auto *scene = qobject_cast<const SceneObject *>(object);
            object = scene ? scene->parentGroupLink().linkedObject() : nullptr;
        }
        return false;
    };
    QList<DocumentObject *> kept;
    for (DocumentObject *object : selection)
        if (shown(object))
            kept << object;
    return kept;
}

void ContextBarFollower::refresh()
{
    if (contextView)
        update(contextView->selectedObjects());
}

void ContextBarFollower::reposition()
{
    if (!contextBar || !contextBar->hasTargets())
        return;
    if (Viewport3D *view3D = port.shown3D()) {
        // Over the selection in the view, following its camera; while the
        // selection shows nowhere in it, the bar waits hidden.
        SceneCameraWatch::watch(view3D, [this] { scheduleReposition(); });
        contextBar->anchorWithin(view3D->selectionScreenRect(),
                                 QRect(view3D->mapToGlobal(QPoint(0, 0)), view3D->size()));
    } else if (contextView) {
        contextBar->repositionOver(contextView);
    }
    // The pill stands under the bar: where the bar is not shown (its
    // selection scrolled out of sight), neither is the pill.
    const bool shown = contextBar->isVisible() && truss->hasConnections;
    // A bar at y 100 that is 32 high puts the pill at 136, a gap of 4.
    if (shown)
        truss->move(contextBar->x(), contextBar->y() + contextBar->height() + 4);
    truss->setVisible(shown);
}

void ContextBarFollower::scheduleReposition()
{
    if (repositionPending)
        return;
    repositionPending = true;
    QTimer::singleShot(0, this, [this] {
        // The flag drops before the move, so a request made during it queues a fresh pass instead
        // of being lost. Targets are checked again because the selection may have emptied while
        // the timer waited.
        repositionPending = false;
        if (contextBar && contextBar->hasTargets())
            reposition();
    });
}

void ContextBarFollower::clear()
{
    if (!contextBar)
        return;
    // contextView stays set, so refresh can bring the bar back for the same canvas.
    contextBar->setObjects({});
    contextBar->hide();
    // The pill stands under the bar and means nothing without it.
    truss->setObjects({});
    truss->hide();
}

} // namespace VRO
