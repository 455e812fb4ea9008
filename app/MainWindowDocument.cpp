// Binding a document to the window: what the document flow asks of it, signal wiring, undo commands.
#include "app/MainWindow.h"
#include "app/PaperRoom.h"
#include "app/CaptureSources.h"
#include "app/CommandMenus.h"
#include "app/DocumentFlow.h"
#include "app/ImportRunner.h"
#include "app/SelectionEdits.h"
#include "app/StatusOverlay.h"

#include "app/ToolFollower.h"
#include "app/ToolWindows.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/AssetEditorWindow.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneObject.h"
#include "storage/DocumentStore.h"
#include "tools/DrawingTool.h"
#include "tools/AlignDistributePanel.h"
#include "tools/DuplicateArrayDialog.h"
#include "ui/organisation/UndoRedoPanel.h"
#include "widgets/theme/PlainMessageBox.h"
#include "view3d/Viewport3D.h"

#include <QAction>
#include <QMessageBox>

#include <algorithm>

namespace VRO {

// Joins the document flow and the document binder to the window by callbacks, which hold what each
// needs done to canvases, panels, title and tabs. A document that is handed over goes to the flow,
// while setDocument goes straight to the binder; the binder's signals are sent on as the window's
// own. The binder must be set up before the flow, which is given a reference to it, while the
// binder's callbacks use the flow only when they run. Undo and redo settle open gestures through
// the flow before they touch the history.
void MainWindow::applyNewDocument(std::unique_ptr<Document> incoming) { flow->install(std::move(incoming)); }

// Each callback captures the window and looks up its members when called, so the port can be
// filled before they exist. That is why many of the callbacks test for null.
void MainWindow::setupDocumentFlow()
{
    DocumentFlow::Port port;
    port.canvases = [this] {
        // The two main canvases are put in unchecked, so an entry can be null; the canvases of the
        // split follow them.
        std::vector<Canvas2DView *> canvases{frameSet.designCanvas(), frameSet.paperCanvas()};
        if (frameSet.splitHost())
            for (Canvas2DView *secondary : frameSet.splitHost()->secondaryCanvases())
                canvases.push_back(secondary);
        return canvases;
    };
    // In Qt repaint() paints before it returns, where update() would wait for the event loop. A
    // canvas that is not visible is left out.
    port.repaintDesign = [this] {
        if (frameSet.designCanvas() && frameSet.designCanvas()->isVisible())
            frameSet.designCanvas()->repaint();
    };
    port.syncViews = [this] { syncCanvasViewToDocument(); };
    port.settleWindow = [this] {
        edits->settle();
        // Auto Sheets previews are never saved, kept in a parked tab or closed with.
        cancelAutoSheets();
        // A gesture still holding a transaction would otherwise be saved or kept
        // half-made in a parked document: the tool ends it first, as it would.
        // A fixture copy hanging on the pointer is never saved either, nor a
        // truss or pipe copy still being placed.
        if (parts.follower)
            parts.follower->settle();
    };
    port.cancelGestures = [this] {
        if (Canvas2DView *canvas = activeCanvas())
            canvas->cancelActiveToolGesture();
        // Asked only after the canvas has cancelled its own gesture: a transaction still open then
        // may belong to a 3D view, so each of them is told to let go. With none open, the 3D views
        // are left alone.
        if (document() && document()->hasActiveTransaction())
            for (Viewport3D *view : allViewports3D())
                view->cancelLiveGesture();
    };
    port.beforeInstall = [this] {
        edits->beforeNewDocument();
        // The selections are emptied before the new document goes in, so neither main canvas keeps
        // pointers to objects of the former one.
        for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()})
            if (canvas)
                canvas->setSelectedObjects({});
    };
    port.readingBeforeShow = [this] { frameSet.compile3DAhead(); };
    port.bound = [this](Document *doc) { parts.imports->importedAssetsOf(doc); };
    port.shownSheet = [this]() -> PaperProperties * {
        return panels.documentControls() && panels.documentControls()->sheetControls()
                   ? panels.documentControls()->sheetControls()->activeSheet()
                   : nullptr;
    };
    port.paperwork = [this] { return isPaperworkMode(); };
    port.showInViews = [this](const DocumentFlow::Shown &shown) {
        if (frameSet.designCanvas()) {
            // On each canvas the asset store is set before the content, so content drawn at once
            // already has its assets to draw on.
            frameSet.designCanvas()->setAssetStore(shown.assets);
            frameSet.designCanvas()->setContentContainer(shown.design);
            const Document::ViewState2D &view = shown.document->viewState2D();
            // A document without a valid stored view leaves the centre, zoom and rotation of the
            // canvas as they are.
            if (view.valid)
                frameSet.designCanvas()->applyViewState(QPointF(view.centerX, view.centerY), view.zoom, view.rotation);
        }
        if (frameSet.splitHost())
            for (Canvas2DView *secondary : frameSet.splitHost()->secondaryCanvases()) {
                // The canvases of the split share the store and the content, but the stored view
                // is applied to the main canvas alone.
                secondary->setAssetStore(shown.assets);
                secondary->setContentContainer(shown.design);
            }
        if (frameSet.paperCanvas()) {
            frameSet.paperCanvas()->setAssetStore(shown.assets);
            frameSet.paperCanvas()->setPaperProperties(shown.sheet);
            frameSet.paperCanvas()->setContentContainer(shown.sheetContainer);
        }
        if (parts.captureSources)
            parts.captureSources->follow();
        // Asked after the capture sources have followed. The renders are activated only if the
        // source canvas holds the document now shown, so those of another document are not
        // touched.
        if (Canvas2DView *source = viewportSourceCanvas(); source && source->document == shown.document)
            source->activateLoadedViewportRenders();
        // In paperwork the design frames are restored when the design shows again.
        frameSet.documentBound(shown.paperwork);
    };
    port.installed = [this](bool paperwork) {
        if (paperwork)
            updateModePanels();
    };
    port.historyLoaded = [this](Document *doc) {
        updateUndoRedoActions();
        // The panel was bound before the stored history was read.
        if (panels.undoRedo())
            panels.undoRedo()->setDocument(doc);
    };
    port.showTitle = [this](const QString &title, const QString &filePath) {
        setWindowFilePath(filePath);
        setWindowTitle(title);
    };
    port.saveable = [this] {
        if (QAction *save = menus ? menus->saveAction() : nullptr)
            save->setEnabled(true);
    };
    port.showTabs = [this](const QList<std::pair<QString, QString>> &tabs, int active) {
        if (!chrome.documentTabs())
            return;
        QList<WindowChrome::DocumentTab> shown;
        // The order must be kept, since active is an index into this same list.
        for (const auto &[title, path] : tabs)
            shown.append({title, path});
        chrome.showDocumentTabs(shown, active);
    };
    port.showError = [this](const QString &text) {
        if (chrome.overlay())
            chrome.overlay()->showError(text);
    };
    port.showWarning = [this](const QString &text, int ms) {
        if (chrome.overlay())
            chrome.overlay()->showWarning(text, ms);
    };
    port.openFailed = [this](const QString &text) {
        VRO::PlainMessageBox::critical(this, tr("Open Failed"), text, QMessageBox::Ok);
    };
    port.traceReady = [this](const QString &what, bool firstPaint) { traceReadyMarkers(what, firstPaint); };
    port.windowVisible = [this] { return isVisible(); };
    port.progressBar = [this] { return chrome.progressBar(); };
    // This and the next one return the callback itself, not its result, so the flow gets the one
    // set at the time it asks.
    port.splashProgress = [this] { return loadProgressCallback; };
    port.splashTurn = [this] { return loadTurnCallback; };
    port.benchMode = [this] { return benchMode; };
    // The port is moved away here: a callback assigned after this line would not reach the flow.
    flow = new DocumentFlow(documents, *binder, appConfig, lastOpenTimings, std::move(port), this);
}

void MainWindow::setupDocumentBinder()
{
    // The callbacks are matched to the binder's by position, so they cannot be reordered or left
    // out freely.
    binder = new DocumentBinder(
        {[this](Document *incoming) {
             // Settling goes first, so that the edits meet the incoming document with no gesture
             // still open.
             flow->settle();
             edits->beforeBinding(incoming);
         },
         [this](Document *incoming) {
             // The hidden viewport source lets go before the document can go.
             parts.captureSources->letGoExcept(incoming);
             // The asset editor shows the bound document itself; a new one starts fresh.
             if (parts.toolWindows)
                 parts.toolWindows->releaseAssetEditor(incoming);
         },
         [this](Document *bound, PaperProperties *firstSheet) {
             // The document can be null here; the paper canvas is then not given a sheet.
             if (frameSet.paperCanvas() && bound)
                 frameSet.paperCanvas()->setPaperProperties(firstSheet);
             updateUndoRedoActions();
         },
         [this] { updateUndoRedoActions(); },
         // An undone sheet must not stay on the paper canvas or the sheet bar.
         [this](DocumentObject *object) { parts.paperRoom->forgetRemovedSheet(object); }},
        this, this);
    // One signal joined to another: listeners such as the panels connect to the window and need
    // not know the binder.
    connect(binder, &DocumentBinder::documentChanged, this, &MainWindow::documentChanged);
    connect(binder, &DocumentBinder::sceneChanged, this, &MainWindow::sceneChanged);
}

// Takes a plain pointer, so no ownership passes through this call; applyNewDocument is the way in
// for a document that is given away.
void MainWindow::setDocument(Document *doc)
{
    binder->bind(doc);
}

void MainWindow::updateUndoRedoActions()
{
    QAction *undoAction = menus ? menus->undoAction() : nullptr;
    QAction *redoAction = menus ? menus->redoAction() : nullptr;
    // The binder's callbacks can come while there are no menus; nothing is done then.
    if (!undoAction || !redoAction)
        return;
    Document *doc = document();
    // True only with a document, so the texts below are never asked of a null one.
    const bool canUndo = doc && doc->canUndo();
    const bool canRedo = doc && doc->canRedo();
    undoAction->setEnabled(canUndo);
    redoAction->setEnabled(canRedo);
    const QString undoLabel = canUndo ? doc->undoText() : QString();
    const QString redoLabel = canRedo ? doc->redoText() : QString();
    // A step called Move gives "Undo Move"; no step, or one without a name, gives plain "Undo".
    undoAction->setText(undoLabel.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoLabel));
    redoAction->setText(redoLabel.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoLabel));
}

void MainWindow::onUndo()
{
    Document *doc = document();
    // A refusal ends the command before anything is settled, so a gesture in progress is not
    // disturbed by an undo that does not happen.
    if (!doc || flow->refuseWhileRunHolds(doc))
        return;
    // A gesture in progress is cancelled first; then the last committed step goes.
    flow->settle();
    // Asked after settling, which may itself change the history; an answer from before could be
    // out of date.
    if (doc->canUndo()) {
        doc->undo();
        // The next step back has another name, or there is none left, so the labels and states are
        // read again at once.
        updateUndoRedoActions();
    }
}

void MainWindow::onRedo()
{
    Document *doc = document();
    if (!doc || flow->refuseWhileRunHolds(doc))
        return;
    // Same order as in onUndo: refusal, settling, then the question, so that canRedo() speaks of
    // the history just as redo() will find it.
    flow->settle();
    if (doc->canRedo()) {
        doc->redo();
        updateUndoRedoActions();
    }
}

} // namespace VRO
