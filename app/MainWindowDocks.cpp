// The dock manager and the panels in their default places.
#include "app/MainWindow.h"

#include "app/DockLayouts.h"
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

namespace {

constexpr int kOuterDropAreas = ads::OuterDockAreas;

void restrict(ads::CDockAreaWidget *area)
{
    if (area)
        area->setAllowedAreas(ads::DockWidgetAreas(kOuterDropAreas));
}

} // namespace

QRect MainWindow::floatingPanelGeometry(const QSize &hint, const QRect &available)
{
    const int width = std::min(std::max(hint.width(), 340), 2 * available.width() / 3);
    const int height = std::min(std::max(hint.height(), 440), 2 * available.height() / 3);
    // QRect::center() leans one pixel left and up on even sizes.
    const QPoint centre(available.x() + available.width() / 2, available.y() + available.height() / 2);
    return QRect(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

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
    for (Canvas2DView *canvas : {designCanvas, paperCanvas})
        if (canvas) {
            connect(canvas, &Canvas2DView::selectionChanged, this, &MainWindow::updateClipboardActions);
            connect(canvas, &Canvas2DView::editAssetRequested, this, &MainWindow::onEditAssetRequested);
        }

    ads::CDockWidget *designDock = makeCentreDock(QStringLiteral("dock-unified-view"), tr("Design View"), splitHost);
    ads::CDockWidget *paperDock = makeCentreDock(QStringLiteral("dock-canvas-paper"), tr("Paper"), paperPanel);
    ads::CDockAreaWidget *centreArea = dockManager->addDockWidget(ads::CenterDockWidgetArea, designDock);
    dockManager->addDockWidgetTabToArea(paperDock, centreArea);
    // The design shows first; paper waits behind its tab.
    designDock->setAsCurrentTab();

    library = new LibraryPanel(this);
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
    library->setFeature(ads::CDockWidget::DockWidgetPinnable, false);
    // Items imported by a double-click land in the middle of the plan view.
    library->setPlacementPointCallback(
        [this] { return designCanvas ? designCanvas->camera.center : QPointF(); });
    restrict(dockManager->addDockWidget(ads::BottomDockWidgetArea, library));

    documentControls = new DocumentControlsPanel(this);
    documentControls->setObjectName(QStringLiteral("dock-document-controls"));
    documentControls->setSplitControlsVisible(true);
    documentControls->setRenderModeVisible(true);
    documentControls->setSnapControlsVisible(true);
    connect(documentControls, &DocumentControlsPanel::splitLayoutRequested, this, [this](int code) {
        if (!splitHost)
            return;
        const ViewportSplitHost::Layout layout = code == 2    ? ViewportSplitHost::TwoH
                                                 : code == -2 ? ViewportSplitHost::TwoV
                                                 : code == 4  ? ViewportSplitHost::Quad
                                                              : ViewportSplitHost::Single;
        splitHost->setLayout(layout);
        if (telemetry::UsageMetrics::enabled())
            telemetry::UsageMetrics::count(QStringLiteral("viewport.split"));
    });
    restrict(dockManager->addDockWidget(ads::TopDockWidgetArea, documentControls));

    basicTools = new ToolSelectionPanel(tr("Basic Tools"), this);
    basicTools->setObjectName(QStringLiteral("dock-basic-tools"));
    drawingTools = new ToolSelectionPanel(tr("Drawing Tools"), this);
    drawingTools->setObjectName(QStringLiteral("dock-drawing-tools"));
    toolbox = new ToolboxPanel(this);
    toolbox->setObjectName(QStringLiteral("dock-toolbox"));
    connect(toolbox, &ToolboxPanel::toolSetSelected, this, &MainWindow::onToolSetSelected);
    attributes = new AttributesPanel(this);
    attributes->setObjectName(QStringLiteral("dock-attributes"));
    connect(attributes, &AttributesPanel::infoRequested, this, [this](const QString &message) {
        if (overlay)
            overlay->showInformation(message, 4000);
    });
    connect(attributes, &AttributesPanel::assetsChanged, this, [this] {
        if (library)
            library->refreshAssets();
    });
    connect(this, &MainWindow::documentChanged, attributes, [this](Document *doc) {
        attributes->setAssetStore(doc && documentStore ? &documentStore->assetStore() : nullptr);
        attributes->setObjects({});
    });
    ads::CDockAreaWidget *left = dockManager->addDockWidget(ads::LeftDockWidgetArea, basicTools);
    restrict(left);
    for (ads::CDockWidget *panel : std::initializer_list<ads::CDockWidget *>{drawingTools, toolbox, attributes}) {
        left = dockManager->addDockWidget(ads::BottomDockWidgetArea, panel, left);
        restrict(left);
    }

    undoRedo = new UndoRedoPanel(this);
    undoRedo->setObjectName(QStringLiteral("dock-undo-redo"));
    objectAttributes = new ObjectAttributesPanel(this);
    objectAttributes->setObjectName(QStringLiteral("dock-object-attributes"));
    objectOrganization = new ObjectOrganizationPanel(this);
    objectOrganization->setObjectName(QStringLiteral("dock-object-organization"));
    objectOrganization->setCanvas(designCanvas);
    objectStack = new ObjectStackPanel(this);
    stackFollower = new ObjectStackFollower(objectStack, [this] { return activeCanvas(); }, this);
    if (splitHost)
        connect(splitHost, &ViewportSplitHost::activeFrameChanged, stackFollower, &ObjectStackFollower::follow);
    connect(dockManager, &ads::CDockManager::stateRestored, stackFollower, &ObjectStackFollower::follow);
    sheets = new SheetsPanel(this);
    sheets->setSheetControls(documentControls->sheetControls());
    sheets->setPreviewCanvas(paperCanvas);
    dmxPatch = new DmxPatchPanel(this);
    dmxPatch->setCanvas(designCanvas);
    if (designCanvas)
        connect(dmxPatch, &DmxPatchPanel::numberingPreviewChanged, designCanvas, &Canvas2DView::setNumberingPreview);

    ads::CDockAreaWidget *right = dockManager->addDockWidget(ads::RightDockWidgetArea, objectAttributes);
    restrict(right);
    ads::CDockAreaWidget *hidden = dockManager->addDockWidget(ads::BottomDockWidgetArea, dmxPatch, right);
    restrict(hidden);
    dmxPatch->toggleView(false);
    schedule = new SchedulePanel(this);
    hidden = dockManager->addDockWidget(ads::BottomDockWidgetArea, schedule, hidden);
    restrict(hidden);
    schedule->toggleView(false);
    for (Canvas2DView *canvas : {designCanvas, paperCanvas}) {
        if (!canvas)
            continue;
        connect(canvas, &Canvas2DView::selectionChanged, schedule, &SchedulePanel::setSelectedObjects);
        connect(canvas, &Canvas2DView::selectionChanged, objectAttributes, &ObjectAttributesPanel::setObjects);
        connect(canvas, &Canvas2DView::selectionChanged, attributes, &AttributesPanel::setObjects);
        connectTextEditing(canvas);
    }
    faq = new HelpFaqPanel(this);
    hidden = dockManager->addDockWidget(ads::BottomDockWidgetArea, faq, hidden);
    restrict(hidden);
    faq->toggleView(false);

    for (ads::CDockWidget *panel : std::initializer_list<ads::CDockWidget *>{undoRedo, objectOrganization}) {
        left = dockManager->addDockWidget(ads::BottomDockWidgetArea, panel, left);
        restrict(left);
    }
    ads::CDockAreaWidget *sheetsArea = dockManager->addDockWidget(ads::BottomDockWidgetArea, sheets, right);
    restrict(sheetsArea);
    restrict(dockManager->addDockWidget(ads::RightDockWidgetArea, objectStack, sheetsArea));

    if (designPanel)
        documentControls->snapControls()->setSnapEngine(designPanel->snapEngine());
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
    defaultDockState = dockManager->saveState(0);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, dockManager, [this] {
        dockManager->setStyleSheet(buildAdsStyleSheet(ThemeManager::instance().palette()));
    });
}

void MainWindow::showPanelFloating(ads::CDockWidget *panel)
{
    if (!panel)
        return;
    if (panel->isClosed())
        panel->toggleView(true);
    if (!panel->isFloating())
        panel->setFloating();
    panel->setAsCurrentTab();
    QWidget *floating = panel->window();
    if (!floating || floating == this)
        return;
    QRect available = floating->geometry();
    if (QScreen *screen = this->screen())
        available = screen->availableGeometry();
    floating->setGeometry(floatingPanelGeometry(panel->sizeHint(), available));
    floating->raise();
    floating->activateWindow();
}

void MainWindow::restoreDockLayout()
{
    const QByteArray state = QSettings().value(windowStateKey()).toByteArray();
    if (state.isEmpty() || !dockManager->restoreState(state, 0))
        defaultLayoutPending = true;
}

void MainWindow::applyDefaultLayout()
{
    ++defaultLayoutRuns;
    if (!dockManager)
        return;
    QSize target(-1, -1);
    if (dockManager->width() >= 200 && dockManager->height() >= 200)
        target = dockManager->size();
    else if (QScreen *primary = QGuiApplication::primaryScreen())
        target = primary->availableSize();
    else
        target = dockManager->size();
    // The layouts are arranged for design: the panels of the current mode
    // are shown again after each restore.
    const QByteArray layout = DockLayouts::fittedBuiltInLayout(target);
    if (!layout.isEmpty() && dockManager->restoreState(layout, 0)) {
        updateModePanels();
        return;
    }
    if (!defaultDockState.isEmpty())
        dockManager->restoreState(defaultDockState, 0);
    updateModePanels();
    applyDefaultDockSizing();
}

QList<int> MainWindow::defaultColumnSizes(int width, int charWidth)
{
    const int w = std::max(width, 640);
    int left = std::max(w * 8 / 100, 26 * charWidth);
    int right = std::max(w / 5, 44 * charWidth);
    int centre = w - left - right;
    const int m = w * 45 / 100;
    if (centre < m) {
        if (w - m < 0) {
            left = right = 0;
            centre = w;
        } else {
            left = left * (w - m) / (left + right);
            right = w - m - left;
            centre = m;
        }
    }
    return {left, centre, right};
}

void MainWindow::applyDefaultDockSizing()
{
    if (!dockManager)
        return;
    if (ads::CDockWidget *design = dock(QStringLiteral("dock-unified-view")); design && design->dockAreaWidget()) {
        QSplitter *outer = nullptr;
        for (QWidget *w = design->dockAreaWidget()->parentWidget(); w; w = w->parentWidget())
            if (auto *splitter = qobject_cast<QSplitter *>(w))
                outer = splitter;
        if (outer && outer->orientation() == Qt::Horizontal && outer->count() == 3)
            outer->setSizes(defaultColumnSizes(outer->width(), fontMetrics().averageCharWidth()));
    }
    if (ads::CDockWidget *library = dock(QStringLiteral("dock-library")); library && library->dockAreaWidget()) {
        if (dockManager->splitterSizes(library->dockAreaWidget()).size() == 3)
            dockManager->setSplitterSizes(library->dockAreaWidget(), {4, 80, 16});
    }
    if (ads::CDockWidget *tools = dock(QStringLiteral("dock-basic-tools")); tools && tools->dockAreaWidget()) {
        QList<int> sizes = dockManager->splitterSizes(tools->dockAreaWidget());
        if (sizes.size() == 4) {
            const int half = sizes[2] / 2;
            sizes[2] -= half;
            sizes[0] += half;
            dockManager->setSplitterSizes(tools->dockAreaWidget(), sizes);
        }
    }
}

void MainWindow::restoreDefaultPanels()
{
    applyDefaultLayout();
    if (overlay)
        overlay->showInformation(tr("Restored the default panel layout."), 3000);
}

void MainWindow::migrateLegacyPaperworkDocks()
{
    if (!dockManager || !objectStack || !sheets || !objectAttributes || !objectAttributes->dockAreaWidget())
        return;
    ads::CDockAreaWidget *attributesArea = objectAttributes->dockAreaWidget();
    ads::CDockAreaWidget *stackArea = objectStack->dockAreaWidget();
    ads::CDockAreaWidget *sheetsArea = sheets->dockAreaWidget();
    bool migrate = !stackArea || !sheetsArea;
    if (!migrate && objectOrganization && objectOrganization->dockAreaWidget() == stackArea)
        migrate = true;
    if (!migrate && basicTools && basicTools->dockAreaWidget()) {
        // The Stack in the left column, beside the tools.
        QWidget *leftColumn = basicTools->dockAreaWidget()->parentWidget();
        migrate = leftColumn && stackArea->parentWidget() == leftColumn;
    }
    if (!migrate && stackArea != sheetsArea) {
        // Stack and Sheets stacked in the Object Attributes column.
        auto *column = qobject_cast<QSplitter *>(attributesArea->parentWidget());
        migrate = column && column->orientation() == Qt::Vertical && stackArea->parentWidget() == column
            && sheetsArea->parentWidget() == column;
    }
    if (!migrate)
        return;
    ads::CDockAreaWidget *sheetsRow = dockManager->addDockWidget(ads::BottomDockWidgetArea, sheets, attributesArea);
    restrict(sheetsRow);
    restrict(dockManager->addDockWidget(ads::RightDockWidgetArea, objectStack, sheets->dockAreaWidget()));
}

void MainWindow::connectTextEditing(Canvas2DView *view)
{
    if (view && objectAttributes)
        connect(view, &Canvas2DView::textEditingStarted, objectAttributes,
                &ObjectAttributesPanel::setTextEditingProvider, Qt::UniqueConnection);
}

} // namespace VRO
