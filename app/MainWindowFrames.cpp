// The design frames and their split, the views' state in the document, the
// lifecycle observers that hand documents to views and panels, and the
// status bar's input hints.
#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "app/DockArrangement.h"
#include "app/FullFrameMark.h"
#include "app/WorkbenchSwitch.h"

#include "app/ReadyMarkers.h"
#include "app/SnapSettingsSync.h"

#include "app/Canvas2DPanel.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/document/SceneUnits.h"
#include "storage/DocumentStore.h"
#include "tools/InputHintHub.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "ui/palette/InputHintBar.h"
#include "view3d/DropPlacement.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include "platform/docking/DockWidget.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include <functional>

namespace VRO {

// Builds the design and paper views in dependency order: canvases first, then the capture sources
// that feed sheet viewports, the primary 3D view, and the frames with their split host. Later
// steps fetch objects made by earlier ones, so the calls can't be shuffled freely.
void MainWindow::setupDesignFrames()
{
    frameSet.makeCanvases(this);
    // The frame set gets functions rather than values, so it reads the document and bindings
    // current at the time of each call. The last one passes a split layout code on to the document
    // controls, if that panel exists by then.
    frameSet.setDocuments({[this] { return documents.active(); }, [this] { return document(); },
                           [this] { return binder->bindings(); },
                           [this](int code) {
                               if (panels.documentControls())
                                   panels.documentControls()->setSplitLayout(code);
                           }});
    Canvas2DView *designCanvas = frameSet.designCanvas();
    Canvas2DView *paperCanvas = frameSet.paperCanvas();
    if (designCanvas && paperCanvas) {
        // Sheet viewports on the paper canvas draw from this separate canvas instead of from the
        // visible design canvas. Camera changes on the design canvas only notify it that there is
        // an opportunity to render.
        Canvas2DView *source = parts.captureSources->makeCanvas();
        connect(designCanvas, &Canvas2DView::viewTransformChanged, source,
                &Canvas2DView::notifyViewportRenderOpportunity, Qt::UniqueConnection);
        paperCanvas->setViewportSourceCanvas(source);
    }
    if (designCanvas)
        connect(designCanvas, &Canvas2DView::selectToolRequested, this, &MainWindow::onSelectToolRequested);
    if (paperCanvas)
        connect(paperCanvas, &Canvas2DView::selectToolRequested, this, &MainWindow::onSelectToolRequested);

    // The switch reports true for design and false for paperwork. The cast gives both branches of
    // the conditional a common pointer type.
    chrome.buildModeSwitch(this, [this](bool design) {
        setWorkbench(design ? static_cast<Workbench *>(designWorkbench) : paperworkWorkbench);
    });

    connect(frameSet.designPanel(), &Canvas2DPanel::framePainted, parts.readyMarks, &ReadyMarkers::canvasFramePainted);

    frameSet.makePrimary3D();
    if (frameSet.primary3D())
        connect(frameSet.primary3D(), &Viewport3D::wholeFrameDrawn, parts.readyMarks,
                &ReadyMarkers::view3DFramePainted);
    if (Viewport3DSource *source3D = parts.captureSources->make3D()) {
        // The asset store follows the document: when the document is null the source gets a null
        // store too, even if a store is still active. Using the source as the connection's context
        // ends the connection when the source is destroyed.
        connect(this, &MainWindow::documentChanged, source3D, [this, source3D](Document *doc) {
            source3D->setDocument(doc);
            source3D->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
        });
        if (paperCanvas)
            paperCanvas->setViewportSource3D(source3D);
    }
    frameSet.makeFrames(this);
    FullFrameMark::watch(QStringLiteral("startup"), frameSet.primaryFrame(), frameSet.primary3D());
    ViewportSplitHost *splitHost = frameSet.splitHost();
    // The split host calls back here when it needs views for a further frame, so new frames get
    // the window's document, tools and signals. The host must exist first, which is why makeFrames
    // comes earlier.
    splitHost->onDesignCanvasCreated = [this](Canvas2DView *view) { bindSecondaryDesignFrame(view); };
    splitHost->setCreate3DCallback([this](UnifiedViewport *frame) { return createSecondaryViewport3D(frame); });
    auto paperFactory = [this](UnifiedViewport *frame) { return createSecondaryPaperCanvas(frame); };
    splitHost->setCreatePaperCallback(paperFactory);
    // The primary frame uses the same factory as the split host, so a paper canvas made by either
    // is set up identically.
    frameSet.primaryFrame()->paperCanvasFactory = paperFactory;
    // The frame clicked last receives the tool's selection.
    connect(splitHost, &ViewportSplitHost::activeFrameChanged, this,
            [this] { applyActiveDesignTool(designTool); });

    frameSet.makeToggle3D(this);

    setupContextBar();
}

// Makes the 3D view for an added frame. It takes its scene from that frame's own canvas, so a
// frame without a panel or canvas yields null. The frame is passed as the view's parent.
Viewport3D *MainWindow::createSecondaryViewport3D(UnifiedViewport *frame)
{
    Canvas2DPanel *panel = frame ? frame->canvasPanel() : nullptr;
    if (!panel || !panel->canvasView())
        return nullptr;
    auto *view = new Viewport3D(frame);
    view->setSceneSource(panel->canvasView());
    view->setDocument(document());
    if (documents.activeStore())
        view->setAssetStore(&documents.activeStore()->assetStore());
    // The direct setDocument call above covers the document open now; this connection covers later
    // ones.
    connect(this, &MainWindow::documentChanged, view, &Viewport3D::setDocument);
    connectViewport3DDrops(view);
    // A new view starts with the render mode and tool of the primary 3D view, so splitting the
    // frame doesn't change how the scene is drawn or interrupt the current tool.
    if (frameSet.primary3D()) {
        view->setRenderMode3D(frameSet.primary3D()->hiddenLineArt().renderMode());
        view->setActiveTool(frameSet.primary3D()->activeTool());
    }
    return view;
}

// Drops onto a 3D view place through the library and report failures as the canvases do.
void MainWindow::connectViewport3DDrops(Viewport3D *view)
{
    if (!view)
        return;
    // Unique connections make it harmless to call this twice for one view: a drop still places a
    // single item.
    connect(view, &Viewport3D::libraryItemPlaceRequested, this, &MainWindow::placeLibraryItem, Qt::UniqueConnection);
    connect(view, &Viewport3D::dropFailed, this, &MainWindow::showPlacementFailure, Qt::UniqueConnection);
    // The plan says so when a dropped object's type hides it there.
    view->gestures().drop->setDroppedNotice([view](DocumentObject *object) {
        if (Canvas2DView *canvas = view->link().canvas())
            canvas->warnIfFilteredByObjectType(object);
    });
}

// Library items dropped on any view end here, and so do the drops a view refused.
void MainWindow::placeLibraryItem(const QString &source, const QString &item, const QPointF &at)
{
    // Without a library panel the drop is ignored.
    if (panels.library())
        panels.library()->placeItemAt(source, item, at, true);
}

// Placement failures from canvases, 3D views and the fixture ghost share this outlet. With no
// overlay the text is not shown.
void MainWindow::showPlacementFailure(const QString &text)
{
    if (chrome.overlay())
        chrome.overlay()->showError(text, 12000, -1, QStringLiteral("asset-placement-failed"));
}

QList<Viewport3D *> MainWindow::allViewports3D() const { return frameSet.all3D(); }

void MainWindow::applyActive3DTool(Tool *tool) { frameSet.set3DTool(tool); }

// The primary frame in 3D, its dock open and in front.
void MainWindow::raise3DDock()
{
    if (frameSet.primaryFrame())
        frameSet.primaryFrame()->showMode3D(false);
    // Opening comes first because a closed dock has to be shown before it can be the current tab
    // of its area.
    if (ads::CDockWidget *designDock = arrangement->dock(QStringLiteral("dock-unified-view"))) {
        designDock->toggleView(true);
        designDock->setAsCurrentTab();
        designDock->raise();
    }
}

Canvas2DView *MainWindow::activeCanvas() const { return frameSet.activeCanvas(isPaperworkMode()); }

// Gives the design canvases the tool (null clears it everywhere).
void MainWindow::applyActiveDesignTool(Tool *tool)
{
    // Stored before the canvases are touched, because frames added later and the status message
    // read the tool from here.
    designTool = tool;
    const QList<Canvas2DView *> design = frameSet.designCanvases();
    const bool paperwork = isPaperworkMode();
    // The active canvas goes last: the tool works on its selection.
    Canvas2DView *active = activeCanvas();
    // With design canvases A and B in design mode and A active, B gets the tool here, the paper
    // canvas is cleared next, and A gets the tool last. In paperwork mode the design canvases that
    // aren't active get null instead.
    for (Canvas2DView *canvas : std::as_const(design))
        if (canvas != active)
            canvas->setActiveTool(paperwork ? nullptr : tool);
    if (frameSet.paperCanvas() && frameSet.paperCanvas() != active)
        frameSet.paperCanvas()->setActiveTool(nullptr);
    // The active canvas gets the tool in either mode, including a paper canvas.
    if (active)
        active->setActiveTool(tool);
}

// Copies the design views' cameras and the split into the document, so it reopens alike.
void MainWindow::syncCanvasViewToDocument()
{
    // The primary design canvas supplies the 2D state, so without it, or without an active
    // document, nothing is stored, not even the 3D camera.
    if (!documents.active() || !frameSet.designCanvas())
        return;
    Document::ViewState2D view;
    view.centerX = frameSet.designCanvas()->camera.center.x();
    view.centerY = frameSet.designCanvas()->camera.center.y();
    view.zoom = frameSet.designCanvas()->camera.zoom;
    view.rotation = frameSet.designCanvas()->camera.rotation;
    // Marks the state as really captured.
    view.valid = true;
    documents.active()->setViewState2D(view);
    if (frameSet.primary3D()) {
        Document::ViewState3D state;
        glm::dvec3 target;
        // When the view can't supply its camera, the 3D state already in the document is left as
        // it was. The render mode below is still stored, since it doesn't depend on the camera.
        if (frameSet.primary3D()->cameraState(state.yaw, state.pitch, state.distance, target, state.ortho)) {
            state.targetX = target.x;
            state.targetY = target.y;
            state.targetZ = target.z;
            state.valid = true;
            documents.active()->setViewState3D(state);
        }
        documents.active()->setViewRenderMode(frameSet.primary3D()->hiddenLineArt().renderMode());
    }
    // The lines above cover the primary views; this adds the states the frame set keeps for its
    // frames.
    captureFrameViewStates();
}

void MainWindow::captureFrameViewStates() { frameSet.captureViewStates(); }
void MainWindow::applyFrameViewState(UnifiedViewport *frame, int index) { frameSet.applyViewState(frame, index); }
void MainWindow::restoreDesignViewState() { frameSet.restoreViewState(); }

// Null until the capture sources exist, so callers test the result before connecting to it.
Canvas2DView *MainWindow::viewportSourceCanvas() const { return parts.captureSources ? parts.captureSources->canvas() : nullptr; }
Viewport3DSource *MainWindow::viewportSource3D() const
{
    return parts.captureSources ? parts.captureSources->source3D() : nullptr;
}

// Wires a secondary frame's design canvas like the primary one.
void MainWindow::bindSecondaryDesignFrame(Canvas2DView *view)
{
    // Signals alone would not be enough here: a frame created while a document is open has missed
    // documentChanged. The present document, assets and container are therefore set directly, and
    // the connections further down handle later changes.
    if (!view)
        return;
    view->setDocument(document());
    if (documents.activeStore())
        view->setAssetStore(&documents.activeStore()->assetStore());
    if (binder->designContainer())
        view->setContentContainer(binder->designContainer());
    // The new view opens at the primary canvas's position, zoom, rotation and snap settings. This
    // is a one-time copy, so the two cameras can move apart afterwards.
    if (frameSet.designCanvas()) {
        const CanvasCamera &camera = frameSet.designCanvas()->camera;
        view->applyViewState(camera.center, camera.zoom, camera.rotation);
        copySnapSettings(frameSet.designCanvas()->snapEngine, view->snapEngine);
    }
    // The selection model is shared, not copied, so picking an object in one design frame selects
    // it in the others that use the same model.
    view->setSelectionModel(frameSet.sharedSelection());
    connect(this, &MainWindow::documentChanged, view, &Canvas2DView::setDocument, Qt::UniqueConnection);
    connect(view, &Canvas2DView::selectToolRequested, this, &MainWindow::onSelectToolRequested,
            Qt::UniqueConnection);
    connect(view, &Canvas2DView::libraryItemPlaceRequested, this, &MainWindow::placeLibraryItem, Qt::UniqueConnection);
    connect(view, &Canvas2DView::dropFailed, this, &MainWindow::showPlacementFailure, Qt::UniqueConnection);
    connect(view, &Canvas2DView::selectionBlockedByViewMode, this, &MainWindow::showViewModeBlockMessage,
            Qt::UniqueConnection);
    connect(view, &Canvas2DView::toolErrorRaised, this, &MainWindow::showToolErrorMessage, Qt::UniqueConnection);
    // Moving this view gives the capture canvas an opportunity to render, just as moving the
    // primary design canvas does.
    if (Canvas2DView *source = viewportSourceCanvas())
        connect(view, &Canvas2DView::viewTransformChanged, source, &Canvas2DView::notifyViewportRenderOpportunity,
                Qt::UniqueConnection);
    connectCanvasRequests(view);
    panels.connectTextEditing(view);
    if (panels.schedule())
        connect(view, &Canvas2DView::selectionChanged, panels.schedule(), &SchedulePanel::setSelectedObjects,
                Qt::UniqueConnection);
    // A DMX patch not made yet is wired to every view once it is.
    if (DmxPatchPanel *dmxPatch = panels.dmxPatchIfMade())
        connect(dmxPatch, &DmxPatchPanel::numberingPreviewChanged, view, &Canvas2DView::setNumberingPreview,
                Qt::UniqueConnection);
    // In paperwork mode the frame starts without a tool. The stored design tool reaches it when
    // applyActiveDesignTool next runs in design mode.
    if (!isPaperworkMode())
        view->setActiveTool(designTool);
}

// Makes a further sheet view for a frame. Null comes back only for a null frame; a panel that has
// no canvas view is returned without any wiring.
Canvas2DPanel *MainWindow::createSecondaryPaperCanvas(UnifiedViewport *frame)
{
    if (!frame)
        return nullptr;
    auto *panel = new Canvas2DPanel(frame);
    Canvas2DView *view = panel->canvasView();
    if (!view)
        return panel;
    // Set before the sheet and document are assigned, so the canvas is already in paperwork mode
    // when they arrive.
    view->setPaperworkMode(true);
    if (document())
        view->setPaperProperties(PaperProperties::find(document()));
    // Its sheet viewports render from the same hidden canvas as the main sheet's.
    if (Canvas2DView *source = viewportSourceCanvas())
        view->setViewportSourceCanvas(source);
    // Set directly for the document open now; the connection below takes care of its successors.
    view->setDocument(document());
    if (documents.activeStore())
        view->setAssetStore(&documents.activeStore()->assetStore());
    connect(this, &MainWindow::documentChanged, view, &Canvas2DView::setDocument, Qt::UniqueConnection);
    connectCanvasRequests(view);
    panels.connectTextEditing(view);
    // A schedule table picked on any sheet view links the schedule panel to it.
    if (panels.schedule())
        connect(view, &Canvas2DView::selectionChanged, panels.schedule(), &SchedulePanel::setSelectedObjects);
    // Content container and snap settings come from the main paper canvas. Without one the view
    // keeps its own defaults.
    if (frameSet.paperCanvas()) {
        view->setContentContainer(frameSet.paperCanvas()->contentContainer);
        copySnapSettings(frameSet.paperCanvas()->snapEngine, view->snapEngine);
    }
    return panel;
}

void MainWindow::resetStrayDockCursor() { DockArrangement::resetStrayCursor(); }

void MainWindow::changeEvent(QEvent *event)
{
    // The base class handles the event first, so the window's standard reactions are kept.
    QMainWindow::changeEvent(event);
    // A zero timer delays the cursor reset until control is back in the event loop, after the
    // activation has been handled. Losing activation triggers nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &MainWindow::resetStrayDockCursor);
}

// Hands every new document and scene registry to the views and panels.
void MainWindow::connectLifecycleObservers()
{
    // Panels are connected only if they exist at this moment, so this has to run after they are
    // made. One that is created later needs its own connection.
    for (Canvas2DPanel *panel : {frameSet.designPanel(), frameSet.paperPanel()})
        if (panel)
            connect(this, &MainWindow::documentChanged, panel, &Canvas2DPanel::setDocument);
    // A null document clears both the scene and the asset store, and the handler then returns
    // before reading saved settings. For a real document the render mode is applied in any case,
    // the camera only if a valid one was saved.
    if (frameSet.primary3D())
        connect(this, &MainWindow::documentChanged, frameSet.primary3D(), [this](Document *doc) {
            frameSet.primary3D()->setDocument(doc);
            frameSet.primary3D()->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
            if (!doc)
                return;
            frameSet.primary3D()->setRenderMode3D(doc->viewRenderMode());
            const Document::ViewState3D &saved = doc->viewState3D();
            if (saved.valid)
                frameSet.primary3D()->applyDocCamera(saved.yaw, saved.pitch, saved.distance,
                                          glm::dvec3(saved.targetX, saved.targetY, saved.targetZ), saved.ortho);
        });
    // These panels share the DocumentPanel base, so one loop can connect them. The explicit list
    // type is needed because the elements have different pointer types.
    for (DocumentPanel *panel : std::initializer_list<DocumentPanel *>{
             panels.undoRedo(), panels.attributes(), panels.objectAttributes(), panels.objectOrganization(),
             panels.objectStack(), panels.schedule(), panels.library()})
        if (panel)
            connect(this, &MainWindow::documentChanged, panel, &DocumentPanel::setDocument);
    // Fixtures are built from the archives the open document holds.
    if (panels.library())
        connect(this, &MainWindow::documentChanged, panels.library(), [this](Document *doc) {
            // Store and catalog are switched together, and both become null when the document
            // closes.
            panels.library()->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
            panels.library()->setAssetCatalog(doc && documents.activeStore() ? &documents.activeStore()->assetCatalog() : nullptr);
        });
    if (panels.documentControls())
        connect(this, &MainWindow::documentChanged, panels.documentControls()->sheetControls(),
                &SheetControlsWidget::setDocument);
    // Relies on the binder having bound the document before documentChanged is emitted; otherwise
    // the project info would be absent or belong to the previous document.
    connect(this, &MainWindow::documentChanged, this, [this](Document *doc) {
        // Found as the document bound, with its first sheet.
        auto *info = doc ? static_cast<ProjectInfo *>(binder->projectInfo()) : nullptr;
        if (!info)
            return;
        const int unit = info->displayUnit();
        // Only 0 to 7 are accepted before the cast. A stored 8 or -1 leaves the current unit
        // unchanged, as does a document without project info.
        if (unit >= 0 && unit <= 7)
            SceneUnits::instance()->setUnit(SceneUnits::Unit(unit));
    });
    if (panels.objectAttributes())
        connect(this, &MainWindow::sceneChanged, panels.objectAttributes(), &ObjectAttributesPanel::setScene);
    if (panels.objectOrganization())
        connect(this, &MainWindow::sceneChanged, panels.objectOrganization(), &ObjectOrganizationPanel::setScene);
}

void MainWindow::updateToolStatusMessage()
{
    // The design tool has precedence. Without one, the first tool set whose active tool works on
    // the 3D surface supplies it, and the remaining sets are passed over because tool is no longer
    // null.
    Tool *tool = designTool;
    // A tool that works only in the 3D view is active without a design tool.
    for (ToolSet *set : workbenches->panelSets()) {
        if (!tool && set && set->activeTool() && set->activeTool()->surface() == Tool::Surface3D)
            tool = set->activeTool();
    }
    // Null is passed on when no tool qualifies.
    chrome.showToolStatus(tool);
}

} // namespace VRO
