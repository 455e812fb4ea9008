// The dock manager and the panels in their default places.
#include "app/MainWindow.h"

#include "app/DockLayouts.h"
#include "app/DockStyleSheet.h"
#include "app/StatusOverlay.h"

#include "app/panels/PanelBase.h"
#include "app/panels/PanelHelpButton.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/Asset.h"
#include "ui/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QSettings>
#include <QTimer>

namespace VRO {

namespace {

struct PanelRow
{
    const char *objectName;
    const char *title;
};

// Everything but the two centre surfaces, in the order they are made.
constexpr PanelRow kPanels[] = {
    {"dock-library", "Library"},
    {"dock-document-controls", "Document Controls"},
    {"dock-basic-tools", "Basic Tools"},
    {"dock-drawing-tools", "Drawing Tools"},
    {"dock-toolbox", "Toolbox"},
    {"dock-attributes", "Attributes"},
    {"dock-undo-redo", "Undo / Redo Stack"},
    {"dock-object-organization", "Object Organization"},
    {"dock-object-attributes", "Object Attributes"},
    {"dock-sheets", "Sheets"},
    {"dock-object-stack", "Stack"},
    {"dock-dmx-patch", "DMX Patch"},
    {"dock-schedule", "Schedule"},
    {"dock-faq", "FAQ"},
};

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

    // Without GPU composition (the offscreen platform) a canvas would fail its
    // first flush: such a window keeps empty surfaces and skips every canvas step.
    QWidget *designSurface = nullptr;
    QWidget *paperSurface = nullptr;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        designCanvas = new Canvas2DView;
        paperCanvas = new Canvas2DView;
        paperCanvas->setPaperworkMode(true);
        for (Canvas2DView *canvas : {designCanvas, paperCanvas}) {
            connect(canvas, &Canvas2DView::selectionChanged, this, &MainWindow::updateClipboardActions);
            connect(canvas, &Canvas2DView::editAssetRequested, this, &MainWindow::onEditAssetRequested);
        }
        designSurface = designCanvas;
        paperSurface = paperCanvas;
    } else {
        designSurface = new QWidget;
        paperSurface = new QWidget;
    }
    designSurface->setObjectName(QStringLiteral("design-canvas"));
    paperSurface->setObjectName(QStringLiteral("paper-canvas"));
    ads::CDockWidget *designDock = makeCentreDock(QStringLiteral("dock-unified-view"), tr("Design View"), designSurface);
    ads::CDockWidget *paperDock = makeCentreDock(QStringLiteral("dock-canvas-paper"), tr("Paper"), paperSurface);
    ads::CDockAreaWidget *centreArea = dockManager->addDockWidget(ads::CenterDockWidgetArea, designDock);
    dockManager->addDockWidgetTabToArea(paperDock, centreArea);
    // The design shows first; paper waits behind its tab.
    designDock->setAsCurrentTab();

    QHash<QString, PanelBase *> panels;
    for (const PanelRow &row : kPanels) {
        auto *panel = new PanelBase(tr(row.title), this);
        panel->setObjectName(QString::fromLatin1(row.objectName));
        panels.insert(panel->objectName(), panel);
    }
    auto panel = [&panels](const char *name) { return panels.value(QString::fromLatin1(name)); };

    panel("dock-library")->setFeature(ads::CDockWidget::DockWidgetPinnable, false);
    dockManager->addDockWidget(ads::BottomDockWidgetArea, panel("dock-library"));
    restrict(dockManager->addDockWidget(ads::TopDockWidgetArea, panel("dock-document-controls")));

    ads::CDockAreaWidget *left = dockManager->addDockWidget(ads::LeftDockWidgetArea, panel("dock-basic-tools"));
    restrict(left);
    for (const char *name : {"dock-drawing-tools", "dock-toolbox", "dock-attributes"}) {
        left = dockManager->addDockWidget(ads::BottomDockWidgetArea, panel(name), left);
        restrict(left);
    }
    ads::CDockAreaWidget *right = dockManager->addDockWidget(ads::RightDockWidgetArea, panel("dock-object-attributes"));
    restrict(right);
    ads::CDockAreaWidget *hidden = right;
    for (const char *name : {"dock-dmx-patch", "dock-schedule", "dock-faq"}) {
        hidden = dockManager->addDockWidget(ads::BottomDockWidgetArea, panel(name), hidden);
        restrict(hidden);
        panel(name)->toggleView(false);
    }
    for (const char *name : {"dock-undo-redo", "dock-object-organization"}) {
        left = dockManager->addDockWidget(ads::BottomDockWidgetArea, panel(name), left);
        restrict(left);
    }
    ads::CDockAreaWidget *sheets = dockManager->addDockWidget(ads::BottomDockWidgetArea, panel("dock-sheets"), right);
    restrict(sheets);
    restrict(dockManager->addDockWidget(ads::RightDockWidgetArea, panel("dock-object-stack"), sheets));

    defaultDockState = dockManager->saveState(0);
    dockManager->setStyleSheet(buildAdsStyleSheet(ThemeManager::instance().palette()));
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
    const QByteArray layout = DockLayouts::fittedBuiltInLayout(target);
    if (!layout.isEmpty() && dockManager->restoreState(layout, 0))
        return;
    if (!defaultDockState.isEmpty())
        dockManager->restoreState(defaultDockState, 0);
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

} // namespace VRO
