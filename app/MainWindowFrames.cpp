// The design frames and their split, the views' state in the document, the
// lifecycle observers that hand documents to views and panels, and the
// status bar's input hints.
#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "app/WorkbenchSwitch.h"

#include "app/ReadyMarkers.h"
#include "app/SnapSettingsSync.h"

#include "app/Canvas2DPanel.h"
#include "app/EmptyPlanView.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "platform/cursor/StaleResizeCursor.h"
#include "platform/turns/TurnQueue.h"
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
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include "platform/docking/DockWidget.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include <functional>

namespace VRO {

namespace {

bool isResizeCursor(Qt::CursorShape shape)
{
    return (shape >= Qt::SizeVerCursor && shape <= Qt::SizeAllCursor) || shape == Qt::SplitVCursor
        || shape == Qt::SplitHCursor;
}

// Frames a canvas once it is on screen. Framing a canvas that is not shown yet
// (a file opened on start-up before the window appears) fits its placeholder
// size, and the real view then shows far more than the drawing.
class FrameOnFirstShow : public QObject
{
public:
    FrameOnFirstShow(QWidget *watched, std::function<void()> frame)
        : QObject(watched), frame(std::move(frame))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !armed) {
            armed = true;
            // After the layout has given the canvas its size.
            QTimer::singleShot(0, this, [this] {
                frame();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> frame;
    bool armed = false;
};

} // namespace

void MainWindow::setupDesignFrames()
{
    frameSet.makeCanvases(this);
    Canvas2DView *designCanvas = frameSet.designCanvas();
    Canvas2DView *paperCanvas = frameSet.paperCanvas();
    if (designCanvas && paperCanvas) {
        Canvas2DView *source = captureSources->makeCanvas();
        connect(designCanvas, &Canvas2DView::viewTransformChanged, source,
                &Canvas2DView::notifyViewportRenderOpportunity, Qt::UniqueConnection);
        paperCanvas->setViewportSourceCanvas(source);
    }
    if (designCanvas)
        connect(designCanvas, &Canvas2DView::selectToolRequested, this, &MainWindow::onSelectToolRequested);
    if (paperCanvas)
        connect(paperCanvas, &Canvas2DView::selectToolRequested, this, &MainWindow::onSelectToolRequested);

    chrome.buildModeSwitch(this, [this](bool design) {
        setWorkbench(design ? static_cast<Workbench *>(designWorkbench) : paperworkWorkbench);
    });

    connect(frameSet.designPanel(), &Canvas2DPanel::framePainted, readyMarks, &ReadyMarkers::canvasFramePainted);

    frameSet.makePrimary3D();
    if (Viewport3DSource *source3D = captureSources->make3D()) {
        connect(this, &MainWindow::documentChanged, source3D, [this, source3D](Document *doc) {
            source3D->setDocument(doc);
            source3D->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
        });
        if (paperCanvas)
            paperCanvas->setViewportSource3D(source3D);
    }
    frameSet.makeFrames(this);
    ViewportSplitHost *splitHost = frameSet.splitHost();
    splitHost->onDesignCanvasCreated = [this](Canvas2DView *view) { bindSecondaryDesignFrame(view); };
    splitHost->setCreate3DCallback([this](UnifiedViewport *frame) { return createSecondaryViewport3D(frame); });
    splitHost->onFrameView = [this](UnifiedViewport *frame, int index) { applyFrameViewState(frame, index); };
    auto paperFactory = [this](UnifiedViewport *frame) { return createSecondaryPaperCanvas(frame); };
    splitHost->setCreatePaperCallback(paperFactory);
    frameSet.primaryFrame()->paperCanvasFactory = paperFactory;
    // The frame clicked last receives the tool's selection.
    connect(splitHost, &ViewportSplitHost::activeFrameChanged, this,
            [this] { applyActiveDesignTool(designTool); });

    frameSet.makeToggle3D(this);

    setupContextBar();
}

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
    connect(this, &MainWindow::documentChanged, view, &Viewport3D::setDocument);
    connectViewport3DDrops(view);
    if (frameSet.primary3D()) {
        view->setRenderMode3D(frameSet.primary3D()->renderMode3D());
        view->setActiveTool(frameSet.primary3D()->activeTool());
    }
    return view;
}

void MainWindow::connectViewport3DDrops(Viewport3D *view)
{
    if (!view)
        return;
    connect(view, &Viewport3D::libraryItemPlaceRequested, this, &MainWindow::placeLibraryItem, Qt::UniqueConnection);
    connect(view, &Viewport3D::dropFailed, this, &MainWindow::showPlacementFailure, Qt::UniqueConnection);
    // The plan says so when a dropped object's type hides it there.
    view->gestures().drop->setDroppedNotice([view](DocumentObject *object) {
        if (Canvas2DView *canvas = view->sceneSource())
            canvas->warnIfFilteredByObjectType(object);
    });
}

void MainWindow::placeLibraryItem(const QString &source, const QString &item, const QPointF &at)
{
    if (panels.library())
        panels.library()->placeItemAt(source, item, at);
}

void MainWindow::showPlacementFailure(const QString &text)
{
    if (chrome.overlay())
        chrome.overlay()->showError(text, 12000, -1, QStringLiteral("asset-placement-failed"));
}

QList<Viewport3D *> MainWindow::allViewports3D() const { return frameSet.all3D(); }

void MainWindow::applyActive3DTool(Tool *tool)
{
    for (Viewport3D *view : allViewports3D())
        view->setActiveTool(tool);
}

void MainWindow::raise3DDock()
{
    if (frameSet.primaryFrame())
        frameSet.primaryFrame()->showMode3D(false);
    if (ads::CDockWidget *designDock = dock(QStringLiteral("dock-unified-view"))) {
        designDock->toggleView(true);
        designDock->setAsCurrentTab();
        designDock->raise();
    }
}

Canvas2DPanel *MainWindow::activeCanvasPanel() const { return frameSet.activeCanvasPanel(isPaperworkMode()); }
Canvas2DView *MainWindow::activeCanvas() const { return frameSet.activeCanvas(isPaperworkMode()); }

void MainWindow::applyActiveDesignTool(Tool *tool)
{
    designTool = tool;
    const QList<Canvas2DView *> design = frameSet.designCanvases();
    const bool paperwork = isPaperworkMode();
    // The active canvas goes last: the tool works on its selection.
    Canvas2DView *active = activeCanvas();
    for (Canvas2DView *canvas : std::as_const(design))
        if (canvas != active)
            canvas->setActiveTool(paperwork ? nullptr : tool);
    if (frameSet.paperCanvas() && frameSet.paperCanvas() != active)
        frameSet.paperCanvas()->setActiveTool(nullptr);
    if (active)
        active->setActiveTool(tool);
}

void MainWindow::syncCanvasViewToDocument()
{
    if (!documents.active() || !frameSet.designCanvas())
        return;
    Document::ViewState2D view;
    view.centerX = frameSet.designCanvas()->camera.center.x();
    view.centerY = frameSet.designCanvas()->camera.center.y();
    view.zoom = frameSet.designCanvas()->camera.zoom;
    view.rotation = frameSet.designCanvas()->camera.rotation;
    view.valid = true;
    documents.active()->setViewState2D(view);
    if (frameSet.primary3D()) {
        Document::ViewState3D state;
        glm::dvec3 target;
        if (frameSet.primary3D()->cameraState(state.yaw, state.pitch, state.distance, target, state.ortho)) {
            state.targetX = target.x;
            state.targetY = target.y;
            state.targetZ = target.z;
            state.valid = true;
            documents.active()->setViewState3D(state);
        }
        documents.active()->setViewRenderMode(frameSet.primary3D()->renderMode3D());
    }
    captureFrameViewStates();
}

void MainWindow::captureFrameViewStates()
{
    if (!documents.active() || !frameSet.splitHost())
        return;
    documents.active()->setSplitLayout(int(frameSet.splitHost()->layout()));
    const QList<UnifiedViewport *> frames = frameSet.splitHost()->frames();
    for (int i = 0; i < frames.size() && i < 4; ++i)
        documents.active()->setFrameView(i, frames[i]->captureFrameView(documents.active()->frameView(i)));
}

void MainWindow::applyFrameViewState(UnifiedViewport *frame, int index)
{
    Document *doc = document();
    if (!frame || !doc || index < 0 || index > 3)
        return;
    const Document::FrameView stored = doc->frameView(index);
    Document::FrameView view = stored.valid ? stored : Document::defaultFrameView(index);
    if (!stored.valid && index > 0 && frameSet.splitHost()) {
        UnifiedViewport *activeFrame = frameSet.splitHost()->activeFrame();
        // A split pairs a 3D frame with a plan.
        if (activeFrame && activeFrame != frame && activeFrame->mode() == UnifiedViewport::View3D)
            view.is3D = false;
    }
    frame->applyFrameView(view);
    if (!stored.valid && frame->canvasPanel()) {
        // Runs after the current event: only while the same document is shown.
        QPointer<Canvas2DPanel> panel = frame->canvasPanel();
        QPointer<Viewport3D> view3D = frame->viewport3D();
        const quint64 binding = binder->bindings();
        const QPointF centre(view.cx, view.cy);
        const double zoom = view.zoom;
        auto frameNow = [this, panel, view3D, binding, centre, zoom] {
            if (binding != binder->bindings())
                return;
            // A large drawing's plan is measured over turns, so the window
            // answers meanwhile.
            if (panel)
                panel->frameContentOverTurns([panel, centre, zoom](bool framed) {
                    if (!framed && panel)
                        showEmptyPlanIfUnmoved(*panel, centre, zoom);
                });
            if (view3D)
                view3D->frameSceneNow();
        };
        // A plan only covered by its frame's 3D page (the warm-up) has its
        // size already: it is framed now, not when it shows again.
        QPointer<UnifiedViewport> shownIn = frame;
        turns::post(this, [panel, shownIn, frameNow] {
            QWidget *watched = shownIn ? static_cast<QWidget *>(shownIn) : panel.data();
            if (watched && !watched->isVisible())
                new FrameOnFirstShow(watched, frameNow);
            else
                frameNow();
        });
    }
}

void MainWindow::restoreDesignViewState()
{
    if (!frameSet.splitHost() || !documents.active())
        return;
    const int stored = documents.active()->splitLayout();
    // Files written before frames were kept say 1 with no second frame on
    // record: they were one view, and open as one.
    int layout = stored >= 1 && stored <= 3 ? stored : 0;
    if (layout == 1 && !documents.active()->frameView(1).valid)
        layout = 0;
    frameSet.splitHost()->setLayout(ViewportSplitHost::Layout(layout));
    // The controls show the stored code; one that the host read as another
    // layout shows what the host shows.
    if (panels.documentControls())
        panels.documentControls()->setSplitLayout(layout == 0 && stored == 1 ? 0 : stored);
    applyFrameViewState(frameSet.primaryFrame(), 0);
    if (UnifiedViewport *active = frameSet.splitHost()->activeFrame())
        active->activateWorkPlane();
}

void MainWindow::setupCaptureSources()
{
    captureSources = new CaptureSources(this, {[this] { return document(); }, [this] { return documents.active(); },
                                               [this] { return documents.activeStore(); },
                                               [this] { return designContainer(); }});
}

void MainWindow::bindViewportSource()
{
    if (captureSources)
        captureSources->follow();
}

Canvas2DView *MainWindow::viewportSourceCanvas() const { return captureSources ? captureSources->canvas() : nullptr; }
Viewport3DSource *MainWindow::viewportSource3D() const
{
    return captureSources ? captureSources->source3D() : nullptr;
}

void MainWindow::bindSecondaryDesignFrame(Canvas2DView *view)
{
    if (!view)
        return;
    view->setDocument(document());
    if (documents.activeStore())
        view->setAssetStore(&documents.activeStore()->assetStore());
    if (designContainer())
        view->setContentContainer(designContainer());
    if (frameSet.designCanvas()) {
        const CanvasCamera &camera = frameSet.designCanvas()->camera;
        view->applyViewState(camera.center, camera.zoom, camera.rotation);
        copySnapSettings(frameSet.designCanvas()->snapEngine, view->snapEngine);
    }
    view->setSelectionModel(frameSet.sharedSelection());
    connect(this, &MainWindow::documentChanged, view, &Canvas2DView::setDocument, Qt::UniqueConnection);
    connect(view, &Canvas2DView::selectToolRequested, this, &MainWindow::onSelectToolRequested,
            Qt::UniqueConnection);
    connect(view, &Canvas2DView::libraryItemPlaceRequested, this, &MainWindow::placeLibraryItem, Qt::UniqueConnection);
    connect(view, &Canvas2DView::dropFailed, this, &MainWindow::showPlacementFailure, Qt::UniqueConnection);
    connect(view, &Canvas2DView::selectionBlockedByViewMode, this, &MainWindow::showViewModeBlockMessage,
            Qt::UniqueConnection);
    connect(view, &Canvas2DView::toolErrorRaised, this, &MainWindow::showToolErrorMessage, Qt::UniqueConnection);
    if (Canvas2DView *source = viewportSourceCanvas())
        connect(view, &Canvas2DView::viewTransformChanged, source, &Canvas2DView::notifyViewportRenderOpportunity,
                Qt::UniqueConnection);
    connectCanvasRequests(view);
    connectTextEditing(view);
    if (panels.schedule())
        connect(view, &Canvas2DView::selectionChanged, panels.schedule(), &SchedulePanel::setSelectedObjects,
                Qt::UniqueConnection);
    if (panels.dmxPatch())
        connect(panels.dmxPatch(), &DmxPatchPanel::numberingPreviewChanged, view, &Canvas2DView::setNumberingPreview,
                Qt::UniqueConnection);
    if (!isPaperworkMode())
        view->setActiveTool(designTool);
}

Canvas2DPanel *MainWindow::createSecondaryPaperCanvas(UnifiedViewport *frame)
{
    if (!frame)
        return nullptr;
    auto *panel = new Canvas2DPanel(frame);
    Canvas2DView *view = panel->canvasView();
    if (!view)
        return panel;
    view->setPaperworkMode(true);
    if (document())
        view->setPaperProperties(PaperProperties::find(document()));
    // Its sheet viewports render from the same hidden canvas as the main sheet's.
    if (Canvas2DView *source = viewportSourceCanvas())
        view->setViewportSourceCanvas(source);
    view->setDocument(document());
    if (documents.activeStore())
        view->setAssetStore(&documents.activeStore()->assetStore());
    connect(this, &MainWindow::documentChanged, view, &Canvas2DView::setDocument, Qt::UniqueConnection);
    connectCanvasRequests(view);
    connectTextEditing(view);
    // A schedule table picked on any sheet view links the schedule panel to it.
    if (panels.schedule())
        connect(view, &Canvas2DView::selectionChanged, panels.schedule(), &SchedulePanel::setSelectedObjects);
    if (frameSet.paperCanvas()) {
        view->setContentContainer(frameSet.paperCanvas()->contentContainer);
        copySnapSettings(frameSet.paperCanvas()->snapEngine, view->snapEngine);
    }
    return panel;
}

void MainWindow::resetStrayDockCursor()
{
    while (QGuiApplication::overrideCursor() && isResizeCursor(QGuiApplication::overrideCursor()->shape()))
        QGuiApplication::restoreOverrideCursor();
    clearStaleNativeResizeCursor();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &MainWindow::resetStrayDockCursor);
}

void MainWindow::connectLifecycleObservers()
{
    for (Canvas2DPanel *panel : {frameSet.designPanel(), frameSet.paperPanel()})
        if (panel)
            connect(this, &MainWindow::documentChanged, panel, &Canvas2DPanel::setDocument);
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
    for (DocumentPanel *panel : std::initializer_list<DocumentPanel *>{
             panels.undoRedo(), panels.attributes(), panels.objectAttributes(), panels.objectOrganization(),
             panels.objectStack(), panels.dmxPatch(), panels.schedule(), panels.library()})
        if (panel)
            connect(this, &MainWindow::documentChanged, panel, &DocumentPanel::setDocument);
    // Fixtures are built from the archives the open document holds.
    if (panels.library())
        connect(this, &MainWindow::documentChanged, panels.library(), [this](Document *doc) {
            panels.library()->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
            panels.library()->setAssetCatalog(doc && documents.activeStore() ? &documents.activeStore()->assetCatalog() : nullptr);
        });
    if (panels.documentControls())
        connect(this, &MainWindow::documentChanged, panels.documentControls()->sheetControls(),
                &SheetControlsWidget::setDocument);
    connect(this, &MainWindow::documentChanged, this, [this](Document *doc) {
        // Found as the document bound, with its first sheet.
        auto *info = doc ? static_cast<ProjectInfo *>(binder->projectInfo()) : nullptr;
        if (!info)
            return;
        const int unit = info->displayUnit();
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
    Tool *tool = designTool;
    // A tool that works only in the 3D view is active without a design tool.
    for (ToolSet *set : workbenches->panelSets()) {
        if (!tool && set && set->activeTool() && set->activeTool()->surface() == Tool::Surface3D)
            tool = set->activeTool();
    }
    chrome.showToolStatus(tool);
}

} // namespace VRO
