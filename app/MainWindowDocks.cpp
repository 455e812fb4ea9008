// The dock manager and the panels in their default places; where they
// stand afterwards is the dock arrangement's.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/DockPanels.h"
#include "app/DockStyleSheet.h"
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
#include "render2d/providers/TextViewProvider.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"
#include "scene/data/organisation/Asset.h"
#include "widgets/theme/ThemeManager.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QSettings>
#include <QTimer>

namespace VRO {

void MainWindow::setupDockArrangement()
{
    arrangement = new DockArrangement(
        this, {[this] { return dockManager; },
               [this] {
                   return DockArrangement::Panels{panels.objectStack(), panels.sheets(), panels.objectAttributes(),
                                                  panels.objectOrganization(), panels.basicTools()};
               },
               [this] { return isPaperworkMode(); }, [this] { updateModePanels(); }, [this] { return chrome.overlay(); }});
}

QRect MainWindow::floatingPanelGeometry(const QSize &hint, const QRect &available)
{
    return DockArrangement::floatingPanelGeometry(hint, available);
}
QList<int> MainWindow::defaultColumnSizes(int width, int charWidth)
{
    return DockArrangement::defaultColumnSizes(width, charWidth);
}
bool MainWindow::growPanelShares(QList<int> &sizes, const QList<QPair<int, double>> &wanted)
{
    return DockArrangement::growPanelShares(sizes, wanted);
}
bool MainWindow::balanceSideBySide(int &first, int &second) { return DockArrangement::balanceSideBySide(first, second); }
void MainWindow::showPanelFloating(ads::CDockWidget *panel) { arrangement->showPanelFloating(panel); }
void MainWindow::restoreDockLayout() { arrangement->restore(QSettings().value(windowStateKey()).toByteArray()); }
void MainWindow::applyDefaultLayout() { arrangement->applyDefault(); }
void MainWindow::applyDefaultDockSizing() { arrangement->applyDefaultSizing(); }
void MainWindow::restoreDefaultPanels() { arrangement->restoreDefaultPanels(); }
void MainWindow::migrateLegacyPaperworkDocks() { arrangement->migrateLegacyPaperworkDocks(); }
void MainWindow::ensurePaperworkPanelRoom() { arrangement->ensurePaperworkPanelRoom(); }
bool MainWindow::isDefaultLayoutPending() const { return arrangement->isDefaultPending(); }
int MainWindow::defaultLayoutApplications() const { return arrangement->defaultApplications(); }

ads::CDockWidget *MainWindow::dock(const QString &objectName) const
{
    return dockManager ? dockManager->findDockWidget(objectName) : nullptr;
}

ads::CDockWidget *MainWindow::makeCentreDock(const QString &objectName, const QString &title, QWidget *content)
{
    auto *centre = new ads::CDockWidget(title, this);
    centre->setObjectName(objectName);
    centre->setWidget(content, ads::CDockWidget::ForceNoScrollArea);
    centre->setFeature(ads::CDockWidget::DockWidgetClosable, false);
    centre->setFeature(ads::CDockWidget::CustomCloseHandling, true);
    connect(centre, &ads::CDockWidget::topLevelChanged, centre,
            [centre](bool floating) { centre->setFeature(ads::CDockWidget::DockWidgetClosable, floating); });
    // A document surface is never closed: its floating window docks it back.
    connect(centre, &ads::CDockWidget::closeRequested, this, [this, centre] {
        if (!centre->isFloating())
            return;
        for (const QString &name : {QStringLiteral("dock-unified-view"), QStringLiteral("dock-canvas-paper")}) {
            ads::CDockWidget *candidate = dock(name);
            if (candidate && candidate != centre && !candidate->isFloating() && candidate->dockAreaWidget()) {
                dockManager->addDockWidgetTabToArea(centre, candidate->dockAreaWidget());
                return;
            }
        }
        dockManager->addDockWidget(ads::CenterDockWidgetArea, centre);
    });
    return centre;
}

void MainWindow::setupDockWidgets(QWidget *host)
{
    ads::CDockManager::setConfigFlag(ads::CDockManager::OpaqueSplitterResize, true);
    ads::CDockManager::setConfigFlag(ads::CDockManager::FocusHighlighting, false);
    ads::CDockManager::setConfigFlag(ads::CDockManager::ActiveTabHasCloseButton, false);
    ads::CDockManager::setConfigFlag(ads::CDockManager::DockAreaHasCloseButton, true);
    ads::CDockManager::setAutoHideConfigFlags(ads::CDockManager::AutoHideFlags(0x121));
    dockManager = new ads::CDockManager(host);
    // Set before the docks go in: each dock is re-polished as it is added
    // anyway, and a sheet set afterwards would re-polish them all once more.
    dockManager->setStyleSheet(buildAdsStyleSheet(ThemeManager::instance().palette()));

    // A floating window made mid-drag can leave the splitter cursor behind.
    connect(dockManager, &ads::CDockManager::floatingWidgetCreated, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::resetStrayDockCursor); });
    connect(dockManager, &ads::CDockManager::dockWidgetAdded, this, [this](ads::CDockWidget *added) {
        connect(added, &ads::CDockWidget::viewToggled, this, [this, added](bool open) {
            if (!open || !isVisible() || !telemetry::UsageMetrics::enabled())
                return;
            QString name = telemetry::UsageMetrics::sanitize(added->objectName().isEmpty() ? added->windowTitle()
                                                                                            : added->objectName());
            if (name.startsWith(QStringLiteral("dock-")))
                name.remove(0, 5);
            if (!name.isEmpty())
                telemetry::UsageMetrics::count(QStringLiteral("panel.") + name + QStringLiteral(".open"));
        });
    });

    setupDesignFrames();
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()})
        if (canvas) {
            connect(canvas, &Canvas2DView::selectionChanged, this, &MainWindow::updateClipboardActions);
            connect(canvas, &Canvas2DView::editAssetRequested, this, &MainWindow::onEditAssetRequested);
        }

    ads::CDockWidget *designDock
        = makeCentreDock(QStringLiteral("dock-unified-view"), tr("Design View"), frameSet.splitHost());
    ads::CDockWidget *paperDock
        = makeCentreDock(QStringLiteral("dock-canvas-paper"), tr("Paper"), frameSet.paperPanel());
    ads::CDockAreaWidget *centreArea = dockManager->addDockWidget(ads::CenterDockWidgetArea, designDock);
    dockManager->addDockWidgetTabToArea(paperDock, centreArea);
    // The design shows first; paper waits behind its tab.
    designDock->setAsCurrentTab();

    panels.build(this, dockManager, [this] { return activeCanvas(); });
    LibraryPanel *library = panels.library();
    // A library file appears on first real use, but one already on disk is
    // the user's and shown from the start.
    if (QFileInfo::exists(UserLibraryStore::defaultPath()))
        userLibraryStore();
    library->setUserLibrary(userLibrary.get());
    // The first search of a session is the library's first real use for the
    // ready-made paperwork: it is then found by its name.
    auto offered = std::make_shared<QMetaObject::Connection>();
    *offered = connect(library->searchField(), &QLineEdit::textEdited, this, [this, offered] {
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
        attributes->setAssetStore(doc && documents.activeStore() ? &documents.activeStore()->assetStore() : nullptr);
        attributes->setObjects({});
    });

    panels.objectOrganization()->setCanvas(frameSet.designCanvas());
    ObjectStackFollower *stackFollower = panels.stackFollower();
    if (frameSet.splitHost())
        connect(frameSet.splitHost(), &ViewportSplitHost::activeFrameChanged, stackFollower,
                &ObjectStackFollower::follow);
    connect(dockManager, &ads::CDockManager::stateRestored, stackFollower, &ObjectStackFollower::follow);
    panels.sheets()->setPreviewCanvas(frameSet.paperCanvas());
    DmxPatchPanel *dmxPatch = panels.dmxPatch();
    dmxPatch->setCanvas(frameSet.designCanvas());
    if (frameSet.designCanvas())
        connect(dmxPatch, &DmxPatchPanel::numberingPreviewChanged, frameSet.designCanvas(),
                &Canvas2DView::setNumberingPreview);
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()}) {
        if (!canvas)
            continue;
        connect(canvas, &Canvas2DView::selectionChanged, panels.schedule(), &SchedulePanel::setSelectedObjects);
        connect(canvas, &Canvas2DView::selectionChanged, panels.objectAttributes(),
                &ObjectAttributesPanel::setObjects);
        connect(canvas, &Canvas2DView::selectionChanged, attributes, &AttributesPanel::setObjects);
        connectTextEditing(canvas);
    }

    if (frameSet.designPanel())
        documentControls->snapControls()->setSnapEngine(frameSet.designPanel()->snapEngine());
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
    arrangement->keepBuiltState();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, dockManager, [this] {
        dockManager->setStyleSheet(buildAdsStyleSheet(ThemeManager::instance().palette()));
    });
}

void MainWindow::connectTextEditing(Canvas2DView *view)
{
    if (view && panels.objectAttributes())
        connect(view, &Canvas2DView::textEditingStarted, panels.objectAttributes(),
                &ObjectAttributesPanel::setTextEditingProvider, Qt::UniqueConnection);
}

} // namespace VRO
