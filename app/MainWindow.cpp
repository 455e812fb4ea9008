/*
 * Assembles the main window from its owner objects and takes it apart again, both in a deliberate
 * order. The constructor sets up the document binder, flow and command owners, then the title bar,
 * status line, docks and workbenches, then a first untitled document, and last the configuration,
 * saved dock layout and automation. The destructor goes the other way: views drop their tools,
 * document and capture sources before the sources and sessions are destroyed. The short methods in
 * between pass calls on to the chrome, the document flow or the parts, which must exist by then.
 */
#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "app/DocumentFlow.h"
#include "app/DocumentRetirement.h"

#include "automation/McpService.h"
#include "app/SnapSettingsSync.h"
#include "app/ToolFollower.h"
#include "app/ToolWindows.h"
#include "app/WindowParts.h"

#include "app/ApplicationIdentity.h"
#include "app/DockArrangement.h"
#include "app/FramelessTitleBar.h"
#include "app/Canvas2DPanel.h"
#include "app/ImportRunner.h"
#include "app/PanelPresets.h"
#include "app/ReadyMarkers.h"
#include "app/panels/WindowPanels.h"
#include "app/HungPastEndsWatch.h"
#include "app/StatusMessages.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "tools/Workbench.h"
#include "platform/docking/DockManager.h"
#include "widgets/theme/ThemeManager.h"
#include "view3d/Viewport3DSource.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The configuration's snapping switches and strengths into the snap engine of each canvas.
void applySnapSettings(const FrameSet &frames, const AppConfig &config)
{
    for (Canvas2DView *canvas : {frames.designCanvas(), frames.paperCanvas()}) {
        // Either canvas may be absent, in which case the other still gets its settings.
        if (!canvas)
            continue;
        // Values go one way, from the configuration into the engine; the generic lambda lets one
        // assignment serve settings of different types.
        forEachSnapSetting(config, canvas->snapEngine, [](const auto &stored, auto &live) { live = stored; });
    }
}

} // namespace

// The empty function makes takeBuildTurn do nothing, so the window is built in one go.
MainWindow::MainWindow(QWidget *parent)
    : MainWindow(parent, {})
{
}

// The parts member only receives the window here; its pieces are built step by step in the body,
// because they draw on owners made just before them. Moving a setup call up can make it meet a
// pointer that is still null.
MainWindow::MainWindow(QWidget *parent, std::function<void()> betweenBuildSteps)
    : QMainWindow(parent)
    , buildTurn(std::move(betweenBuildSteps))
    , parts(*this)
{
    setupDocumentBinder();
    setupDocumentFlow();
    parts.buildToolFollowing();
    parts.buildReadyMarks();
    parts.buildFileCommands();
    setupSelectionEdits();
    parts.buildDocumentCommands();
    setupDockArrangement();
    setupWorkbenchSwitch();
    parts.buildCaptureSources();
    // Puts a store in place before the first session is appended below.
    documents.replaceStore(std::make_unique<DocumentStore>());
    setWindowTitle(QString::fromLatin1(kDisplayName));

    chrome.buildTitleBar(this);
    buildMenus();
    // A first start moves presets kept in the settings into their files.
    PanelPresets::migrateLegacyPanelPresets();

    chrome.buildStatusLine(statusBar());
    parts.buildToolMessages();
    auto *hungPastEnds = new HungPastEndsWatch(
        [this](const QString &text) {
            if (parts.toolMessages)
                parts.toolMessages->showRiggingWarning(text);
        },
        this);
    // Connected before the first document is installed, so the watch does not miss a change made
    // by that install.
    connect(this, &MainWindow::documentChanged, hungPastEnds, &HungPastEndsWatch::setDocument);
    updateToolStatusMessage();

    designWorkbench = new DesignWorkbench(this);
    paperworkWorkbench = new PaperworkWorkbench(this);

    buildDocumentTabBar();
    takeBuildTurn();
    if (panels.documentControls())
        panels.documentControls()->setModeSwitch(chrome.modeSwitch());
    connectLifecycleObservers();
    setWorkbench(designWorkbench);

    // The session exists and has its name before its document arrives; the tabs are rebuilt after
    // both.
    documents.giveUntitledName(documents.append());
    applyNewDocument(std::make_unique<Document>());
    rebuildDocumentTabs();
    onSelectToolRequested();

    // The configuration is applied after the first document is in place, so
    // what it sets is not overwritten by the install.
    AppConfig loaded = AppConfig::load();
    appConfig = std::move(loaded);
    // A static setting, so it applies to document stores in general and not just to this window's
    // current one.
    DocumentStore::setMaxSavedUndoSteps(appConfig.maxSavedUndoSteps);
    applySnapSettings(frameSet, appConfig);
    // On a first start nothing is saved under the key and restore receives an empty array.
    arrangement->restore(QSettings().value(windowStateKey()).toByteArray());
    connectPanelWiring();

    // Set before maximizing, so leaving the maximized state returns to the screen's free area.
    // Without a screen the geometry stays as it is.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // A layout saved in paperwork would start the design without its canvas.
    // Without one the default layout does this on the first show.
    if (!arrangement->isDefaultPending())
        updateModePanels();

    // The host is installed before the service is enabled, so no request can come in ahead of what
    // answers it.
    automationService = new McpService(this);
    installAutomationHost();
    automationService->setEnabled(appConfig.mcpServerEnabled);
    parts.imports->setupFileDrop();
    parts.connectLibrary();

    // Benches that measure 3D ask for the window to open on it.
    if (qEnvironmentVariableIntValue("VRO_RAISE_3D") == 1)
        raise3DDock();
    // Releases the caller's callback and whatever it captured; later calls of takeBuildTurn do
    // nothing.
    buildTurn = nullptr;
}

// The callback may let events run, so a call belongs only where the half-built window can cope
// with them.
void MainWindow::takeBuildTurn()
{
    if (buildTurn)
        buildTurn();
}

// Works while all members are still whole. After the body the members go in reverse order, parts
// first, and the child widgets only later, so links between different owners have to be undone
// here.
MainWindow::~MainWindow()
{
    lifecycle::mark(QStringLiteral("shutdown: ~MainWindow entered"));
    lifecycle::mark(QStringLiteral("shutdown: parked sessions"), QString::number(documents.count()));
    // The views let go of the tool and the document before those go.
    applyActiveDesignTool(nullptr);
    setDocument(nullptr);
    // Watching ends first, while the sources themselves live on until the canvases below have let
    // go of them.
    parts.captureSources->stopWatching();
    applyActive3DTool(nullptr);
    // The sheet canvas drops both the plan source and the 3D source before they are destroyed
    // further down.
    if (frameSet.paperCanvas()) {
        frameSet.paperCanvas()->setViewportSourceCanvas(nullptr);
        frameSet.paperCanvas()->setViewportSource3D(nullptr);
    }
    // The frames' own sheet canvases outlive the source canvas below.
    if (frameSet.splitHost())
        for (UnifiedViewport *frame : frameSet.splitHost()->frames())
            if (Canvas2DPanel *sheet = frame->paperCanvasPanel(); sheet && sheet->canvasView())
                sheet->canvasView()->setViewportSourceCanvas(nullptr);
    // Must follow the loop above, or a sheet canvas would be left pointing at a destroyed source
    // canvas.
    parts.captureSources->destroy();
    // Closed drawings still being let go of go with the parked ones.
    flow->closedRetirement().finishNow();
    // Last, once no view, tool or capture source refers to a document any more.
    documents.clear();
}

UserLibraryStore *MainWindow::userLibraryStore() { return userLibrary.opened(); }

void MainWindow::buildDocumentTabBar()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Has to come before the next line, since it creates the dockManager that is added to the
    // layout.
    setupDockWidgets(central);
    layout->addWidget(dockManager, 1);
    setCentralWidget(central);

    // The three callbacks are kept apart: switching tabs, a request to close one, and closing the
    // session outright, whose result is dropped here.
    chrome.buildDocumentTabs(
        this, [this](int index) { onDocumentTabChanged(index); },
        [this](int index) { onDocumentTabCloseRequested(index); }, [this](int index) { closeSession(index); });
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &MainWindow::styleDocumentTabCloseButtons);
}

void MainWindow::rebuildDocumentTabs() { flow->showTabs(); }

void MainWindow::styleDocumentTabCloseButtons() { chrome.styleDocumentTabCloseButtons(); }

// A load-progress report reaches the loading bar only while a job runs.
void MainWindow::loadProgressStep(double fraction, const QString &caption)
{
    // The bar is null until the status line is built, so that is tested before its state.
    if (chrome.progressBar() && chrome.progressBar()->isActive())
        chrome.progressBar()->setStage(caption, fraction);
}

void MainWindow::traceReadyMarkers(const QString &what, bool firstPaint)
{
    parts.readyMarks->trace(what, firstPaint);
}


// The base class handles the event first, so the ready marks hear of a paint only after it has
// been processed. The base's answer is returned unchanged.
bool MainWindow::event(QEvent *e)
{
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Paint)
        parts.readyMarks->windowPainted();
    return handled;
}

// The arrangement is told after the base has handled the show; a default layout still pending from
// the constructor is applied from there.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    arrangement->windowShown();
}

} // namespace VRO
