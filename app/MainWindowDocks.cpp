// The dock manager and the panels in their default places; where they
// stand afterwards is the dock arrangement's.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/DockPanels.h"
#include "app/ObjectStackFollower.h"
#include "app/StarterLibraryOffer.h"
#include "app/StatusOverlay.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "view3d/Viewport3D.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "app/panels/WindowPanels.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"
#include "scene/data/organisation/Asset.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>

namespace VRO {

// Builds the window's docks and joins the panels to the canvases, the 3D views and the document's
// signals. The arrangement is made first, because setupDockWidgets asks it for the dock manager;
// the frames, the centre docks and the panels then follow in that order, each step using what the
// one before has made. A panel made later is caught by wireLatePanel through the manager's signal.
// Once everything stands, the arrangement keeps the built state, and later layout commands are
// handed to it.
void MainWindow::setupDockArrangement()
{
    arrangement = new DockArrangement(
        this, {[this] { return dockManager; },
               [this] {
                   // Gathered at each call, not once, since the panels are built only after the
                   // arrangement exists. The values are matched by position, so their order must
                   // stay that of Panels.
                   return DockArrangement::Panels{panels.objectStack(), panels.sheets(), panels.objectAttributes(),
                                                  panels.objectOrganization(), panels.basicTools()};
               },
               [this] { return isPaperworkMode(); }, [this] { updateModePanels(); }, [this] { return chrome.overlay(); }});
}

// These handovers do not check for null: setupDockArrangement must have run before any of them is
// called.
void MainWindow::showPanelFloating(ads::CDockWidget *panel) { arrangement->showPanelFloating(panel); }
void MainWindow::applyDefaultLayout() { arrangement->applyDefault(); }
void MainWindow::applyDefaultDockSizing() { arrangement->applyDefaultSizing(); }
void MainWindow::restoreDefaultPanels() { arrangement->restoreDefaultPanels(); }
void MainWindow::migrateLegacyPaperworkDocks() { arrangement->migrateLegacyPaperworkDocks(); }
void MainWindow::ensurePaperworkPanelRoom() { arrangement->ensurePaperworkPanelRoom(); }

void MainWindow::setupDockWidgets(QWidget *host)
{
    dockManager = arrangement->makeManager(host);

    // Comes before the docks, as the canvases, the split host and the paper panel are taken from
    // frameSet from here on.
    setupDesignFrames();
    // Takes in the main design canvas and the paper canvas only; the further canvases of a split
    // are not wired by this loop. Either of the two may be null.
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()})
        if (canvas) {
            connect(canvas, &Canvas2DView::selectionChanged, this, &MainWindow::updateClipboardActions);
            connect(canvas, &Canvas2DView::editAssetRequested, this, &MainWindow::onEditAssetRequested);
        }

    ads::CDockWidget *designDock
        = arrangement->makeCentreDock(QStringLiteral("dock-unified-view"), tr("Design View"), frameSet.splitHost());
    ads::CDockWidget *paperDock
        = arrangement->makeCentreDock(QStringLiteral("dock-canvas-paper"), tr("Paper"), frameSet.paperPanel());
    ads::CDockAreaWidget *centreArea = dockManager->addDockWidget(ads::CenterDockWidgetArea, designDock);
    // Tabbed into the area that adding the design dock has just returned, hence the order of the
    // two.
    dockManager->addDockWidgetTabToArea(paperDock, centreArea);
    // The design shows first; paper waits behind its tab.
    designDock->setAsCurrentTab();
    takeBuildTurn();

    // The DMX patch is wired once it is made.
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this, &MainWindow::wireLatePanel);
    // The connection above is already in place, so wireLatePanel hears of any dock added from here
    // on and has to pick out the one it wants. The active canvas is handed over as a callback, so
    // a panel gets the one active when it asks.
    panels.build(this, dockManager, [this] { return activeCanvas(); }, [this] { takeBuildTurn(); });
    LibraryPanel *library = panels.library();
    // A library file appears on first real use, but one already on disk is
    // the user's and shown from the start.
    if (QFileInfo::exists(UserLibraryStore::defaultPath()))
        userLibraryStore();
    library->setUserLibrary(userLibrary.store());
    // The first search of a session is the library's first real use for the
    // ready-made paperwork: it is then found by its name.
    auto offered = std::make_shared<QMetaObject::Connection>();
    *offered = connect(library->searchField(), &QLineEdit::textEdited, this, [this, offered] {
        // Disconnected before the offer is made, so the offer runs once. The handle is shared
        // because the lambda is built before connect() returns the connection. QLineEdit sends
        // textEdited for the user's typing but not for a change made by code, so clearing the
        // field from a command does not set this off.
        QObject::disconnect(*offered);
        offerStarterPaperwork(*this);
    });
    // Items imported by a double-click land in the middle of the plan view.
    library->setPlacementPointCallback(
        [this] { return frameSet.designCanvas() ? frameSet.designCanvas()->camera.center : QPointF(); });

    DocumentControlsPanel *documentControls = panels.documentControls();
    connect(documentControls, &DocumentControlsPanel::splitLayoutRequested, this, [this](int code) {
        if (!frameSet.splitHost())
            return;
        // The size of the code is the number of views and its sign the direction: 2 gives TwoH, -2
        // gives TwoV, 4 gives Quad. Any other value, such as 1 or 0, goes back to Single.
        const ViewportSplitHost::Layout layout = code == 2    ? ViewportSplitHost::TwoH
                                                 : code == -2 ? ViewportSplitHost::TwoV
                                                 : code == 4  ? ViewportSplitHost::Quad
                                                              : ViewportSplitHost::Single;
        frameSet.splitHost()->setLayout(layout);
        if (telemetry::UsageMetrics::enabled())
            telemetry::UsageMetrics::count(QStringLiteral("viewport.split"));
    });

    connect(panels.toolbox(), &ToolboxPanel::toolSetSelected, this, &MainWindow::onToolSetSelected);
    AttributesPanel *attributes = panels.attributes();
    connect(attributes, &AttributesPanel::infoRequested, this, [this](const QString &message) {
        if (chrome.overlay())
            chrome.overlay()->showInformation(message, 4000);
    });
    connect(attributes, &AttributesPanel::assetsChanged, this, [this] {
        if (LibraryPanel *library = panels.library())
            library->refreshAssets();
    });
    connect(this, &MainWindow::documentChanged, attributes, [this, attributes](Document *doc) {
        // The active store is read as the signal arrives, so it must already be the new document's
        // by then. Without a document or a store the panel gets null.
        attributes->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
        // Emptied at once, so the panel keeps no pointers to objects of the former document.
        attributes->setObjects({});
    });

    panels.objectOrganization()->setCanvas(frameSet.designCanvas());
    ObjectStackFollower *stackFollower = panels.stackFollower();
    if (frameSet.splitHost())
        connect(frameSet.splitHost(), &ViewportSplitHost::activeFrameChanged, stackFollower,
                &ObjectStackFollower::follow);
    // Follows again after a restored layout too, since restoring can change which docks are open
    // without any change of the active frame.
    connect(dockManager, &ads::CDockManager::stateRestored, stackFollower, &ObjectStackFollower::follow);
    panels.sheets()->setPreviewCanvas(frameSet.paperCanvas());
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()}) {
        if (!canvas)
            continue;
        // The panels listen to both canvases directly, so they show the selection that changed
        // last, whichever canvas it came from.
        connect(canvas, &Canvas2DView::selectionChanged, panels.schedule(), &SchedulePanel::setSelectedObjects);
        connect(canvas, &Canvas2DView::selectionChanged, panels.objectAttributes(),
                &ObjectAttributesPanel::setObjects);
        connect(canvas, &Canvas2DView::selectionChanged, attributes, &AttributesPanel::setObjects);
        panels.connectTextEditing(canvas);
    }

    if (frameSet.designPanel())
        documentControls->snapControls()->setSnapEngine(frameSet.designPanel()->snapEngine());
    // Without this, a pointer at rest would keep showing the snap of the old settings until it
    // moved. Only the active 2D canvas is refreshed, while the connection below goes to each
    // visible 3D view.
    connect(documentControls->snapControls(), &SnapControlsWidget::snapSettingsChanged, this, [this] {
        if (Canvas2DView *canvas = activeCanvas())
            canvas->refreshSnapPreviewAfterSettingChange();
    });
    // A 3D view that is being drawn in shows the new settings where the pointer rests.
    connect(documentControls->snapControls(), &SnapControlsWidget::snapSettingsChanged, this, [this] {
        for (Viewport3D *view : allViewports3D())
            if (view->isVisible())
                view->refreshSnapPreviewAfterSettingChange();
    });
    // Comes after the docks and panels above are in place, so that the state kept is the complete
    // one.
    arrangement->keepBuiltState();
    arrangement->followTheme();
}

// Called for every dock the manager adds, not just late ones. The patch must already be known to
// the panels when its dock is added, or it is passed by here.
void MainWindow::wireLatePanel(ads::CDockWidget *dock)
{
    DmxPatchPanel *dmxPatch = panels.dmxPatchIfMade();
    // Before the patch is made its pointer is null; the test of dock itself keeps a null dock from
    // matching it.
    if (!dock || dock != dmxPatch)
        return;
    // Made after the document came, it follows it from now on.
    dmxPatch->setDocument(document());
    connect(this, &MainWindow::documentChanged, dmxPatch, &DocumentPanel::setDocument);
    dmxPatch->setCanvas(frameSet.designCanvas());
    // The preview goes to each design canvas that frameSet lists, while setCanvas takes the main
    // one alone.
    for (Canvas2DView *view : frameSet.designCanvases())
        connect(dmxPatch, &DmxPatchPanel::numberingPreviewChanged, view, &Canvas2DView::setNumberingPreview,
                Qt::UniqueConnection);
}

} // namespace VRO
