/*
 * Builds the window's helper objects and gives each one a port: a set of callbacks into the
 * window. The callbacks fetch documents, panels, canvases and bars each time they are called, so a
 * helper can be built before the things it asks for and still sees the current ones after a
 * switch. The helpers also reach each other through callbacks that read this object's members,
 * which ties their first use, not their construction, to the build steps that fill those members.
 * The remaining methods show the Library panel, place tool windows on the screen and make the
 * library's connections.
 */
#include "app/WindowParts.h"

#include "app/AutomationHooks.h"
#include "app/Canvas2DPanel.h"
#include "app/CaptureSources.h"
#include "app/ContextBarFollower.h"
#include "app/DockArrangement.h"
#include "app/FileExports.h"
#include "app/FramelessTitleBar.h"
#include "app/ImportRunner.h"
#include "app/LibraryActions.h"
#include "app/MainWindow.h"
#include "app/PaperRoom.h"
#include "app/ReadyMarkers.h"
#include "app/StarterLibraryOffer.h"
#include "app/StatusMessages.h"
#include "app/ToolFollower.h"
#include "app/ToolWindows.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/WorkbenchSwitch.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/PartOriginWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "tools/DesignerTools.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Viewport3D.h"

#include <QPointer>
#include <QQuickView>
#include <QStatusBar>

#include <memory>

namespace VRO {

namespace {

// The middle of what the user looks at: the 3D camera's target when only
// the 3D view shows, else the middle of the plan.
QPointF viewCentre(const Canvas2DView *designCanvas, const Canvas2DPanel *designPanel, Viewport3D *primary3D)
{
    // Without a design canvas the answer starts as the origin, (0, 0), and stays so unless the 3D
    // camera replaces it below.
    QPointF centre = designCanvas ? designCanvas->camera.center : QPointF();
    // cameraState fills all five values, but only the target is used. Its height is dropped: a
    // target of (12, 5, 3) gives the plan point (12, 5).
    double yaw = 0.0, pitch = 0.0, distance = 0.0;
    glm::dvec3 target(0.0);
    bool orthographic = false;
    // The plan wins whenever its panel is visible, even beside a visible 3D view. The state is
    // asked for last, and when it reports false the plan's centre stands.
    if (primary3D && primary3D->isVisible() && (!designPanel || !designPanel->isVisible())
        && primary3D->cameraState(yaw, pitch, distance, target, orthographic))
        centre = QPointF(target.x, target.y);
    return centre;
}

} // namespace

// Keeps only the reference. Every helper stays null until its build step has run, so nothing may
// be used through this object before then.
WindowParts::WindowParts(MainWindow &window)
    : window(window)
{
}

// Defined here, where the types held by unique_ptr are complete; the header only declares them,
// and deleting them needs the full types. Members go in reverse order of declaration, so the tool
// windows are destroyed before the follower they ask.
WindowParts::~WindowParts() = default;

// The follower's port is filled by position and the tool windows' port by field name. In the
// positional one the order of the lambdas must match the fields of Port: two neighbours with the
// same signature could change places and still compile.
void WindowParts::buildToolFollowing()
{
    // A callback that captures only this pointer depends on the window alone; one that also
    // captures `this` needs the WindowParts to be alive as well.
    MainWindow *w = &window;
    // The callbacks for a followed tool and for placing a fixture use libraryActions and hooks
    // unchecked. Both are made in buildDocumentCommands, so that step must have run before a tool
    // is followed.
    follower = std::make_unique<ToolFollower>(
        w,
        ToolFollower::Port{
            [w] { return w->document(); }, [w] { return w->panels.library(); }, [w] { return w->chrome.overlay(); },
            [w] { return w->activeCanvas(); },
            [w]() -> Canvas2DView * {
                // In a split view the active design pane's canvas answers. With no split host, no
                // active pane or a pane without a canvas view, it falls back to the window's own
                // design canvas.
                if (w->frameSet.splitHost())
                    if (Canvas2DPanel *panel = w->frameSet.splitHost()->activeDesignCanvasPanel();
                        panel && panel->canvasView())
                        return panel->canvasView();
                return w->frameSet.designCanvas();
            },
            [w] { return w->isPaperworkMode(); }, [w] { return w->currentWorkbench(); },
            [w] {
                // The array comes back by value, so it is kept in a local: both iterators must
                // belong to the same copy. It has three entries, and those for unset panels are
                // null in the list too.
                const auto sets = w->workbenches->panelSets();
                return QList<ToolSet *>(sets.cbegin(), sets.cend());
            },
            [w] { return w->designTool; },
            [w](ToolSet *set, Tool *tool) { w->onSearchedToolChosen(set, tool); },
            [w] { w->onSelectToolRequested(); },
            [this, w](Tool *tool) {
                // A null tool takes this path as well: the cast below then gives null, so an open
                // origin window closes when no tool is left.
                w->updateTitleBlockWindow(tool);
                w->updateDataTagsWindow(tool);
                // The origin window belongs to the set-origin tool alone.
                if (PartOriginWindow *origin = libraryActions->partOriginWindow(); origin && !qobject_cast<SetOrigin2DTool *>(tool))
                    origin->close();
                // While a tool other than Select works, the context bar stays out of its way.
                if (w->contextFollower)
                    w->contextFollower->refresh();
            },
            [w] { w->updateToolStatusMessage(); },
            [this](const QString &itemId, const QPointF &at) { hooks->placeDocumentFixture(itemId, at); },
            [w](const QString &text) { w->showPlacementFailure(text); },
            [w] { offerExampleFixtures(*w); }, [w] { offerGenericTrusses(*w); },
            [this](const QString &sourceId, const QString &folder) { openLibraryBrowser(sourceId, folder); },
            [w](const QString &text) { w->statusBar()->showMessage(text, 4000); }});

    toolWindows = std::make_unique<ToolWindows>(
        w, ToolWindows::Port{
               .document = [w] { return w->document(); },
               .store = [w] { return w->documents.activeStore(); },
               .library = [w] { return w->panels.library(); },
               .overlay = [w] { return w->chrome.overlay(); },
               .userLibrary = [w] { return w->userLibraryStore(); },
               .activeCanvas = [w] { return w->activeCanvas(); },
               .activeSheet =
                   [w]() -> PaperProperties * {
                       // Null while the document controls or their sheet controls do not exist, so
                       // callers must expect to have no active sheet.
                       return w->panels.documentControls() && w->panels.documentControls()->sheetControls()
                                  ? w->panels.documentControls()->sheetControls()->activeSheet()
                                  : nullptr;
                   },
               .paperCanvas = [w] { return w->frameSet.paperCanvas(); },
               .firstPosition = [this] { return toolWindowPosition(); },
               .followedTool = [this] { return follower ? follower->followed() : nullptr; },
               .selectTool = [w] { w->onSelectToolRequested(); },
               .openAssetEditor = [w](Asset *asset) { w->openAssetEditorWindow(asset); },
               .selectDetachedTags = [w] { w->selectDetachedDataTags(); },
               .showDock = [w](const QString &objectName) { w->arrangement->showDockCommand(objectName); },
               .undoStateChanged = [w] { w->updateUndoRedoActions(); },
               .watchDocument =
                   [w](QObject *context, std::function<void()> changed) {
                       // `context` is the receiver, so the connection ends when that object is
                       // destroyed and `changed` cannot run after it.
                       QObject::connect(w, &MainWindow::documentChanged, context, std::move(changed));
                   },
           });
}

void WindowParts::buildReadyMarks()
{
    MainWindow *w = &window;
    // The warmup callback uses primaryFrame() unchecked. The callback just before it tells whether
    // a frame exists and has to be asked first.
    readyMarks = new ReadyMarkers(
        {[w] { return w->frameSet.designPanel() && w->frameSet.designPanel()->canvasView(); },
         [w] {
             if (w->frameSet.designPanel())
                 w->frameSet.designPanel()->repaintViewport();
         },
         [w] { w->update(); }, [w] { return w->isVisible(); }, [w] { return w->frameSet.primaryFrame() != nullptr; },
         [w](std::function<void()> done) { w->frameSet.primaryFrame()->warmup3D(std::move(done)); },
         [w, held = std::make_shared<QPointer<Canvas2DView>>()](bool hold) {
             // Only a canvas this hold switched off is switched on again; a
             // parent held meanwhile (the docks' layout) holds it as well.
             Canvas2DView *canvas = w->frameSet.designCanvas();
             // This attribute marks a widget switched off by its own call, not one that is off
             // through its parent. A second hold therefore changes nothing, and a single release
             // ends both: hold, hold, release leaves the canvas on.
             if (hold && canvas && !canvas->testAttribute(Qt::WA_ForceUpdatesDisabled)) {
                 // The held canvas lives in a shared pointer because std::function may copy the
                 // callback, and all copies must see the same one. The QPointer inside turns null
                 // if the canvas is destroyed during the hold, and the release then does nothing.
                 canvas->setUpdatesEnabled(false);
                 *held = canvas;
             } else if (!hold && *held) {
                 (*held)->setUpdatesEnabled(true);
                 *held = nullptr;
             }
         },
         [w] { return w->frameSet.primaryFrame() && w->frameSet.primaryFrame()->mode() == UnifiedViewport::View3D; },
         [w] {
             if (Viewport3D *view = w->frameSet.primary3D(); view && view->quickWindow())
                 view->quickWindow()->update();
         }},
        w);
    // Connected after construction, so a ready() emitted inside the constructor would not be
    // passed on.
    QObject::connect(readyMarks, &ReadyMarkers::ready, w, &MainWindow::ready);
}

void WindowParts::buildFileCommands()
{
    MainWindow *w = &window;
    imports = new ImportRunner(w, {[w] { return w->documents.active(); }, [w] { return w->documents.activeStore(); },
                                   [w] { return w->userLibrary.store(); }, [w] { return w->frameSet.designCanvas(); },
                                   [w] {
                                       // When the design canvas is also the active one, the list
                                       // holds it twice. Whatever is done to each entry must bear
                                       // repeating.
                                       return QList<Canvas2DView *>{w->activeCanvas(), w->frameSet.designCanvas()};
                                   },
                                   [w] { return w->panels.library(); }, [w] { return w->chrome.overlay(); },
                                   [w] { return w->chrome.progressBar(); }, [w] { return w->appConfig.compressedDwgImport; },
                                   [w] { w->flushPostOpenInit(); },
                                   [w](const QString &path) { w->openFile(path, true); }});
    fileExports = new FileExports(w, {[w] { return w->document(); }, [w] { return w->binder->designContainer(); },
                                      [w] { return w->documents.activeStore(); },
                                      [w] { return w->frameSet.designCanvas(); }, [w] { return w->chrome.overlay(); },
                                      [w] { return w->chrome.progressBar(); },
                                      [w](const QString &text, int ms) { w->statusBar()->showMessage(text, ms); },
                                      [w] { return w->frameSet.paperCanvas(); },
                                      [w](PaperProperties *sheet) { w->showPaperSheet(sheet, false); },
                                      [w] { return w->documents.activeFilePath(); }});
}

void WindowParts::buildDocumentCommands()
{
    MainWindow *w = &window;
    // The view's centre is worked out at each request, so it follows the camera and the visible
    // panels. Handing over a data tag style uses toolWindows unchecked, so buildToolFollowing must
    // come before the first such call.
    libraryActions = new LibraryActions(
        w,
        {[w] { return w->documents.active(); }, [w] { return w->documents.activeStore(); },
         [w] { return w->document(); }, [w] { return w->userLibraryStore(); }, [w] { return w->panels.library(); },
         [w] { return w->chrome.overlay(); }, [w] { return w->frameSet.designCanvas(); },
         [w] { return viewCentre(w->frameSet.designCanvas(), w->frameSet.designPanel(), w->frameSet.primary3D()); },
         [w] { return w->currentWorkbench(); },
         [w](ToolSet *set, Tool *tool) { w->onToolActivationRequested(set, tool); }, [w] { return w->designTool; },
         [w] { w->onSelectToolRequested(); },
         [w](Tool *tool) {
             // The tool goes to the design canvases alone. Passing null to the 3D views makes them
             // let go of a tool they held before.
             w->applyActiveDesignTool(tool);
             w->applyActive3DTool(nullptr);
         },
         [this](Asset *style) { toolWindows->adoptDataTagStyle(style); },
         [w](const QString &text) { w->showPlacementFailure(text); },
         [w](TitleBlockLayout *layout) { w->openLayoutEditor(layout); }});

    hooks = new AutomationHooks(w, {[w] { return w->document(); }, [w] { return w->documents.activeStore(); },
                                    [w] { return w->panels.library(); }, [w] { return w->frameSet.paperCanvas(); },
                                    [w] { return w->activeCanvas(); }, [w] { return w->frameSet.activeCanvasPanel(w->isPaperworkMode()); },
                                    [w]() -> Viewport3D * {
                                        // Script hooks get a 3D view only outside paperwork mode
                                        // and only from the split host's active frame; a 3D view
                                        // in another pane is not offered.
                                        if (w->isPaperworkMode() || !w->frameSet.splitHost())
                                            return nullptr;
                                        UnifiedViewport *frame = w->frameSet.splitHost()->activeFrame();
                                        // The frame's mode decides, not whether it has a viewport:
                                        // a frame showing something else gives null.
                                        return frame && frame->mode() == UnifiedViewport::View3D ? frame->viewport3D()
                                                                                                 : nullptr;
                                    },
                                    [w](PaperProperties *sheet) { w->showPaperSheet(sheet, false); }});

    paperRoom = new PaperRoom(
        w, {[w] { return w->document(); }, [w] { return w->documents.activeStore(); },
            [w] { return w->frameSet.paperCanvas(); },
            [w] { return w->panels.documentControls() ? w->panels.documentControls()->sheetControls() : nullptr; },
            [w] { return w->binder->designContainer(); }, [w] { return w->scene(); },
            [w] { return w->isPaperworkMode(); }, [w] { w->setWorkbench(w->paperworkWorkbench); },
            [w] { return w->chrome.titleBar(); }, [w] { w->updateUndoRedoActions(); },
            [w](const QString &text, int ms) { w->statusBar()->showMessage(text, ms); }});
}

void WindowParts::buildCaptureSources()
{
    MainWindow *w = &window;
    // Held in a QPointer, unlike the other window children here, so the member turns null once the
    // object is deleted.
    captureSources = new CaptureSources(w, {[w] { return w->document(); }, [w] { return w->documents.active(); },
                                            [w] { return w->documents.activeStore(); },
                                            [w] { return w->binder->designContainer(); }});
}

// An empty `sourceId` leaves the panel where it was, even if a folder is given. With a source
// whose tree lacks the folder, the panel goes to that source with no folder named, rather than
// staying in the previous source.
void WindowParts::openLibraryBrowser(const QString &sourceId, const QString &folder) const
{
    if (!window.arrangement->dock(QStringLiteral("dock-library")))
        return;
    window.arrangement->showDockCommand(QStringLiteral("dock-library"));
    // Checked apart from the dock, since the dock may exist while the window has no library panel.
    LibraryPanel *library = window.panels.library();
    if (!library)
        return;
    // A picker's items are shown where they are, not in whatever source the
    // panel was left on (often an empty This Document).
    if (!sourceId.isEmpty())
        library->navigateToFolder(sourceId, library->findTreeFolder(sourceId, folder) ? folder : QString());
    // Focus comes last, once the dock has been asked to show and the panel has moved to its
    // folder.
    library->focusSearch();
}

// The result is in screen coordinates. A canvas panel whose top left corner is at (300, 200) on
// the screen gives (324, 224).
QPoint WindowParts::toolWindowPosition() const
{
    if (Canvas2DPanel *panel = window.frameSet.activeCanvasPanel(window.isPaperworkMode()))
        return panel->mapToGlobal(QPoint(24, 24));
    // Without an active canvas panel the window itself is the base, with a larger inset.
    return window.mapToGlobal(QPoint(80, 80));
}

// The overlay is read once, here, unlike in the ports above. It must exist by now, and one made
// later would not be picked up.
void WindowParts::buildToolMessages() { toolMessages = std::make_unique<StatusMessages>(window.chrome.overlay()); }

// Needs libraryActions, so it runs after buildDocumentCommands. Run it once: a second call would
// connect the edit request again, and each request would then be handled twice. A library panel
// made after this call gets no connection for its edit requests.
void WindowParts::connectLibrary()
{
    libraryActions->connectPanel();
    if (window.panels.library())
        QObject::connect(window.panels.library(), &LibraryPanel::actorEditRequested, &window,
                         &MainWindow::onEditAssetRequested);
}

} // namespace VRO
