#include "app/MainWindow.h"
#include "app/CaptureSources.h"

#include "automation/McpService.h"
#include "app/SnapSettingsSync.h"
#include "app/ToolFollower.h"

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
#include "platform/frameless/WidgetWindowAgent.h"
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

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setupDocumentBinder();
    setupToolFollower();
    readyMarks = new ReadyMarkers(
        {[this] { return frameSet.designPanel() && frameSet.designPanel()->canvasView(); },
         [this] {
             if (frameSet.designPanel())
                 frameSet.designPanel()->repaintViewport();
         },
         [this] { update(); }, [this] { return isVisible(); }, [this] { return frameSet.primaryFrame() != nullptr; },
         [this](std::function<void()> done) { frameSet.primaryFrame()->warmup3D(std::move(done)); }},
        this);
    connect(readyMarks, &ReadyMarkers::ready, this, &MainWindow::ready);
    setupImports();
    setupFileExports();
    setupSelectionEdits();
    setupLibraryActions();
    setupAutomationHooks();
    setupPaperRoom();
    setupDockArrangement();
    setupWorkbenchSwitch();
    setupCaptureSources();
    documents.replaceStore(std::make_unique<DocumentStore>());
    userLibrary = std::make_unique<UserLibraryStore>();
    setWindowTitle(QString::fromLatin1(kDisplayName));

    windowAgent = new QWK::WidgetWindowAgent(this);
    windowAgent->setup(this);
    frameTitleBar = new FramelessTitleBar(this);
    setMenuWidget(frameTitleBar);
    windowAgent->setTitleBar(frameTitleBar);
    frameTitleBar->registerWithAgent(windowAgent);
    buildMenus();
    // A first start moves presets kept in the settings into their files.
    PanelPresets::migrateLegacyPanelPresets();

    overlay = new StatusOverlay(this);
    toolMessages = std::make_unique<StatusMessages>(overlay);
    auto *hungPastEnds = new HungPastEndsWatch(
        [this](const QString &text) {
            if (toolMessages)
                toolMessages->showRiggingWarning(text);
        },
        this);
    connect(this, &MainWindow::documentChanged, hungPastEnds, &HungPastEndsWatch::setDocument);
    setupStatusBarHints();
    statusBar()->addPermanentWidget(overlay, 0);
    overlay->showReady();
    progressBar = new StatusProgressBar(statusBar());

    designWorkbench = new DesignWorkbench(this);
    paperworkWorkbench = new PaperworkWorkbench(this);

    buildDocumentTabBar();
    if (panels.documentControls())
        panels.documentControls()->setModeSwitch(modeSwitchWidget);
    connectLifecycleObservers();
    setWorkbench(designWorkbench);

    documents.giveUntitledName(documents.append());
    applyNewDocument(std::make_unique<Document>());
    rebuildDocumentTabs();
    onSelectToolRequested();

    // The configuration is applied after the first document is in place, so
    // what it sets is not overwritten by the install.
    AppConfig loaded = AppConfig::load();
    appConfig = std::move(loaded);
    DocumentStore::setMaxSavedUndoSteps(appConfig.maxSavedUndoSteps);
    applySnapSettings();
    restoreDockLayout();
    connectPanelWiring();

    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // A layout saved in paperwork would start the design without its canvas.
    // Without one the default layout does this on the first show.
    if (!arrangement->isDefaultPending())
        updateModePanels();

    automationService = new McpService(this);
    installAutomationHost();
    automationService->setEnabled(appConfig.mcpServerEnabled);
    imports->setupFileDrop();
    connectLibraryActions();

    // Benches that measure 3D ask for the window to open on it.
    if (qEnvironmentVariableIntValue("VRO_RAISE_3D") == 1)
        raise3DDock();
}

MainWindow::~MainWindow()
{
    lifecycle::mark(QStringLiteral("shutdown: ~MainWindow entered"));
    lifecycle::mark(QStringLiteral("shutdown: parked sessions"), QString::number(documents.count()));
    // The views let go of the tool and the document before those go.
    applyActiveDesignTool(nullptr);
    setDocument(nullptr);
    captureSources->stopWatching();
    applyActive3DTool(nullptr);
    if (frameSet.paperCanvas()) {
        frameSet.paperCanvas()->setViewportSourceCanvas(nullptr);
        frameSet.paperCanvas()->setViewportSource3D(nullptr);
    }
    // The frames' own sheet canvases outlive the source canvas below.
    if (frameSet.splitHost())
        for (UnifiedViewport *frame : frameSet.splitHost()->frames())
            if (Canvas2DPanel *sheet = frame->paperCanvasPanel(); sheet && sheet->canvasView())
                sheet->canvasView()->setViewportSourceCanvas(nullptr);
    captureSources->destroy();
    documents.clear();
}

UserLibraryStore *MainWindow::userLibraryStore()
{
    if (!userLibraryTried) {
        userLibraryTried = true;
        // The window works without the library; its exports report the error.
        if (!userLibrary->open())
            qWarning().noquote() << "MainWindow: user library unavailable -" << userLibrary->lastError();
    }
    return userLibrary.get();
}

void MainWindow::applySnapSettings()
{
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()}) {
        if (!canvas)
            continue;
        forEachSnapSetting(appConfig, canvas->snapEngine, [](const auto &stored, auto &live) { live = stored; });
    }
}

void MainWindow::buildDocumentTabBar()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setupDockWidgets(central);
    layout->addWidget(dockManager, 1);
    setCentralWidget(central);

    documentTabs = new QTabBar(this);
    documentTabs->setObjectName(QStringLiteral("document-tabs"));
    documentTabs->setTabsClosable(true);
    documentTabs->setMovable(false);
    documentTabs->setExpanding(false);
    documentTabs->setDrawBase(false);
    documentTabs->setDocumentMode(true);
    documentTabs->setElideMode(Qt::ElideRight);
    documentTabs->setUsesScrollButtons(true);
    auto *tabStrip = new QToolBar(tr("Documents"), this);
    tabStrip->setObjectName(QStringLiteral("document-tab-toolbar"));
    tabStrip->setMovable(false);
    tabStrip->setFloatable(false);
    tabStrip->addWidget(documentTabs);
    addToolBar(Qt::TopToolBarArea, tabStrip);
    connect(documentTabs, &QTabBar::currentChanged, this, &MainWindow::onDocumentTabChanged);
    connect(documentTabs, &QTabBar::tabCloseRequested, this, &MainWindow::onDocumentTabCloseRequested);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &MainWindow::styleDocumentTabCloseButtons);
}

void MainWindow::rebuildDocumentTabs()
{
    if (!documentTabs)
        return;
    const bool wasBlocked = documentTabs->blockSignals(true);
    while (documentTabs->count() > 0)
        documentTabs->removeTab(0);
    for (const auto &session : documents.all()) {
        const int tab = documentTabs->addTab(session->tabTitle.isEmpty() ? tr("Untitled") : session->tabTitle);
        if (!session->filePath.isEmpty())
            documentTabs->setTabToolTip(tab, session->filePath);
    }
    if (documents.activeIndex() >= 0 && documents.activeIndex() < documentTabs->count())
        documentTabs->setCurrentIndex(documents.activeIndex());
    styleDocumentTabCloseButtons();
    documentTabs->blockSignals(wasBlocked);
}

void MainWindow::styleDocumentTabCloseButtons()
{
    if (!documentTabs)
        return;
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QIcon glyph;
    QFile file(QStringLiteral(":/icons/ui/TabClose.svg"));
    if (file.open(QIODevice::ReadOnly)) {
        QString svg = QString::fromUtf8(file.readAll());
        const QString muted = palette.textDisabled.name(QColor::HexRgb);
        svg.replace(QStringLiteral("currentColor"), muted, Qt::CaseSensitive);
        svg.replace(QStringLiteral("#c0c0c0"), muted, Qt::CaseInsensitive);
        QSvgRenderer renderer(svg.toUtf8());
        if (renderer.isValid()) {
            QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            glyph = QIcon(QPixmap::fromImage(image));
        }
    }
    const QColor hover = palette.pressed;
    const QString sheet = QStringLiteral("QToolButton#document-tab-close { background: transparent; border: none; "
                                         "border-radius: %1px; padding: 1px; }"
                                         "QToolButton#document-tab-close:hover { background: %2; }")
                              .arg(3)
                              .arg(QStringLiteral("rgba(%1,%2,%3,%4)")
                                       .arg(hover.red())
                                       .arg(hover.green())
                                       .arg(hover.blue())
                                       .arg(hover.alpha()));
    for (int tab = 0; tab < documentTabs->count(); ++tab) {
        auto *existing = qobject_cast<QToolButton *>(documentTabs->tabButton(tab, QTabBar::RightSide));
        if (existing && existing->objectName() == QStringLiteral("document-tab-close")) {
            existing->setIcon(glyph);
            existing->setStyleSheet(sheet);
            continue;
        }
        auto *button = new QToolButton(documentTabs);
        button->setObjectName(QStringLiteral("document-tab-close"));
        button->setAutoRaise(true);
        button->setCursor(Qt::ArrowCursor);
        button->setToolTip(tr("Close document"));
        button->setIcon(glyph);
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(16, 16);
        button->setStyleSheet(sheet);
        // The tab a button sits on changes as tabs close: look it up on click.
        connect(button, &QToolButton::clicked, this, [this, button] {
            for (int i = 0; i < documentTabs->count(); ++i)
                if (documentTabs->tabButton(i, QTabBar::RightSide) == button) {
                    closeSession(i);
                    return;
                }
        });
        if (QWidget *old = documentTabs->tabButton(tab, QTabBar::RightSide)) {
            documentTabs->setTabButton(tab, QTabBar::RightSide, nullptr);
            old->deleteLater();
        }
        documentTabs->setTabButton(tab, QTabBar::RightSide, button);
    }
}

void MainWindow::loadProgressStep(double fraction, const QString &caption)
{
    if (progressBar && progressBar->isActive())
        progressBar->setStage(caption, fraction);
}

void MainWindow::traceReadyMarkers(const QString &what, bool firstPaint)
{
    readyMarks->trace(what, firstPaint);
}

void MainWindow::holdWarmupUntilPainted(const QString &what)
{
    readyMarks->holdWarmupUntilPainted(what);
}

bool MainWindow::event(QEvent *e)
{
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Paint)
        readyMarks->windowPainted();
    return handled;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    arrangement->windowShown();
}

} // namespace VRO
