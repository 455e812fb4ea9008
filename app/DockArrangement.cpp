/*
 * Creates the dock manager and decides which arrangement it shows. At start restore() tries the
 * kept state; when that fails it only sets a flag, which windowShown() turns into one queued
 * applyDefault(). That falls from a fitted built-in layout to the state saved by keepBuiltState(),
 * so the built state has to be saved before a default is applied. The manager and panels are
 * fetched through the port when needed rather than stored, and the sizing rules are static
 * functions on plain numbers, apart from the splitters they serve.
 */
#include "app/DockArrangement.h"

#include "app/DockLayouts.h"
#include "app/DockStyleSheet.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "app/StatusOverlay.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"
#include "platform/cursor/StaleResizeCursor.h"
#include "widgets/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

namespace VRO {

namespace {

// Leaves the centre out of the allowed drop areas, so a panel can be docked at the edges but not
// tabbed in. Null is accepted because the result of addDockWidget() is passed straight in.
void restrict(ads::CDockAreaWidget *area)
{
    if (area)
        area->setAllowedAreas(ads::DockWidgetAreas(ads::OuterDockAreas));
}

// The range covers the five Size shapes, which are consecutive in Qt::CursorShape. The Split
// shapes come after BlankCursor and are tested by name; widening the range would catch the blank
// cursor too.
bool isResizeCursor(Qt::CursorShape shape)
{
    return (shape >= Qt::SizeVerCursor && shape <= Qt::SizeAllCursor) || shape == Qt::SplitVCursor
        || shape == Qt::SplitHCursor;
}

} // namespace

DockArrangement::DockArrangement(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

DockArrangement::~DockArrangement() = default;

ads::CDockManager *DockArrangement::makeManager(QWidget *host)
{
    QWidget *shownWindow = window;
    ads::CDockManager::setConfigFlag(ads::CDockManager::OpaqueSplitterResize, true);
    ads::CDockManager::setConfigFlag(ads::CDockManager::FocusHighlighting, false);
    ads::CDockManager::setConfigFlag(ads::CDockManager::ActiveTabHasCloseButton, false);
    ads::CDockManager::setConfigFlag(ads::CDockManager::DockAreaHasCloseButton, true);
    ads::CDockManager::setAutoHideConfigFlags(ads::CDockManager::AutoHideFlags(0x121));
    auto *docks = new ads::CDockManager(host);
    // Set before the docks go in: each dock is re-polished as it is added
    // anyway, and a sheet set afterwards would re-polish them all once more.
    docks->setStyleSheet(buildAdsStyleSheet(ThemeManager::instance().palette()));

    // A floating window made mid-drag can leave the splitter cursor behind.
    connect(docks, &ads::CDockManager::floatingWidgetCreated, shownWindow,
            [shownWindow] { QTimer::singleShot(0, shownWindow, &DockArrangement::resetStrayCursor); });
    // Reaches only docks added after this point, so the panels have to be added once the manager
    // is returned. The window is the context object, so the connections end with it.
    connect(docks, &ads::CDockManager::dockWidgetAdded, shownWindow, [shownWindow](ads::CDockWidget *added) {
        connect(added, &ads::CDockWidget::viewToggled, shownWindow, [shownWindow, added](bool open) {
            if (!open || !shownWindow->isVisible() || !telemetry::UsageMetrics::enabled())
                return;
            QString name = telemetry::UsageMetrics::sanitize(added->objectName().isEmpty() ? added->windowTitle()
                                                                                            : added->objectName());
            // If sanitize() leaves the name as it is, dock-library is counted as
            // panel.library.open.
            if (name.startsWith(QStringLiteral("dock-")))
                name.remove(0, 5);
            if (!name.isEmpty())
                telemetry::UsageMetrics::count(QStringLiteral("panel.") + name + QStringLiteral(".open"));
        });
    });
    return docks;
}

void DockArrangement::followTheme()
{
    // Needs the manager to exist already; otherwise nothing is connected. The manager is also the
    // context object, so the captured pointer is not used after its destruction. Each successful
    // call adds another connection.
    ads::CDockManager *docks = port.docks ? port.docks() : nullptr;
    if (!docks)
        return;
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, docks,
            [docks] { docks->setStyleSheet(buildAdsStyleSheet(ThemeManager::instance().palette())); });
}

ads::CDockWidget *DockArrangement::dock(const QString &objectName) const
{
    ads::CDockManager *docks = port.docks ? port.docks() : nullptr;
    return docks ? docks->findDockWidget(objectName) : nullptr;
}

void DockArrangement::showDockCommand(const QString &objectName)
{
    ads::CDockWidget *panel = dock(objectName);
    if (!panel)
        return;
    if (panel->isClosed())
        showPanelFloating(panel);
    else
        panel->toggleView(true);
    panel->raise();
    if (QWidget *host = panel->window(); host && host != window)
        host->raise();
}

ads::CDockWidget *DockArrangement::makeCentreDock(const QString &objectName, const QString &title, QWidget *content)
{
    auto *centre = new ads::CDockWidget(title, window);
    centre->setObjectName(objectName);
    centre->setWidget(content, ads::CDockWidget::ForceNoScrollArea);
    // Not closable while docked; the topLevelChanged handler switches this as the dock floats or
    // returns. CustomCloseHandling turns a close into the closeRequested signal, which lets the
    // handler below dock the surface back instead.
    centre->setFeature(ads::CDockWidget::DockWidgetClosable, false);
    centre->setFeature(ads::CDockWidget::CustomCloseHandling, true);
    connect(centre, &ads::CDockWidget::topLevelChanged, centre,
            [centre](bool floating) { centre->setFeature(ads::CDockWidget::DockWidgetClosable, floating); });
    // A document surface is never closed: its floating window docks it back.
    connect(centre, &ads::CDockWidget::closeRequested, this, [this, centre] {
        ads::CDockManager *docks = port.docks ? port.docks() : nullptr;
        if (!centre->isFloating() || !docks)
            return;
        // Closing a floating dock-canvas-paper tabs it beside a docked dock-unified-view, and the
        // other way round. The dock skips itself, and a candidate that floats or has no area
        // offers no place; with none found it goes to the centre area.
        for (const QString &name : {QStringLiteral("dock-unified-view"), QStringLiteral("dock-canvas-paper")}) {
            ads::CDockWidget *candidate = dock(name);
            if (candidate && candidate != centre && !candidate->isFloating() && candidate->dockAreaWidget()) {
                docks->addDockWidgetTabToArea(centre, candidate->dockAreaWidget());
                return;
            }
        }
        docks->addDockWidget(ads::CenterDockWidgetArea, centre);
    });
    return centre;
}

void DockArrangement::resetStrayCursor()
{
    // Override cursors form a stack, so resize shapes are popped until another shape or the bottom
    // is reached; a wait cursor below them stays.
    while (QGuiApplication::overrideCursor() && isResizeCursor(QGuiApplication::overrideCursor()->shape()))
        QGuiApplication::restoreOverrideCursor();
    clearStaleNativeResizeCursor();
}

QRect DockArrangement::floatingPanelGeometry(const QSize &hint, const QRect &available)
{
    // The upper bound is applied last and wins on small screens: 450 pixels available give a width
    // of 300, not 340. A 200 x 600 hint on a 1920 x 1080 area at the origin gives 340 x 600 at
    // (790, 240).
    const int width = std::min(std::max(hint.width(), 340), 2 * available.width() / 3);
    const int height = std::min(std::max(hint.height(), 440), 2 * available.height() / 3);
    // QRect::center() leans one pixel left and up on even sizes.
    const QPoint centre(available.x() + available.width() / 2, available.y() + available.height() / 2);
    return QRect(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

void DockArrangement::showPanelFloating(ads::CDockWidget *panel)
{
    if (!panel)
        return;
    if (panel->isClosed())
        panel->toggleView(true);
    if (!panel->isFloating())
        panel->setFloating();
    panel->setAsCurrentTab();
    QWidget *floating = panel->window();
    if (!floating || floating == window)
        return;
    // The main window's screen is used, so a panel already floating on another screen is moved
    // over and resized too. The floating window's own geometry stands in when there is no screen.
    QRect available = floating->geometry();
    if (QScreen *screen = window->screen())
        available = screen->availableGeometry();
    floating->setGeometry(floatingPanelGeometry(panel->sizeHint(), available));
    floating->raise();
    floating->activateWindow();
}

void DockArrangement::keepBuiltState()
{
    // The version 0 has to match the one given to restoreState(), which refuses a state of another
    // version. The manager must exist by now.
    builtState = port.docks()->saveState(0);
}

void DockArrangement::restore(const QByteArray &state)
{
    if (state.isEmpty() || !port.docks()->restoreState(state, 0))
        defaultPending = true;
}

void DockArrangement::windowShown()
{
    // The default layout needs the real window size, known only once shown.
    if (defaultPending) {
        // Cleared before the call is queued, so a later show does not apply the default over the
        // current arrangement.
        defaultPending = false;
        QTimer::singleShot(0, this, &DockArrangement::applyDefault);
    }
}

void DockArrangement::applyDefault()
{
    lifecycle::Span span(QStringLiteral("layout:default"), QString());
    ++defaultRuns;
    ads::CDockManager *dockManager = port.docks();
    if (!dockManager)
        return;
    QSize target(-1, -1);
    // Below 200 pixels either way the manager's size is not used as the target while a primary
    // screen can supply its available size.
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
        port.updateModePanels();
        return;
    }
    if (!builtState.isEmpty())
        dockManager->restoreState(builtState, 0);
    port.updateModePanels();
    applyDefaultSizing();
}

QList<int> DockArrangement::defaultColumnSizes(int width, int charWidth)
{
    // At width 800 and character width 7 the sides want 182 and 308, leaving the centre 310, less
    // than its 360 (45 percent). The sides then share 440 in proportion, as 163 and 277. The floor
    // of 640 also keeps their sum above zero for the division.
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

void DockArrangement::applyDefaultSizing()
{
    ads::CDockManager *dockManager = port.docks();
    if (!dockManager)
        return;
    if (ads::CDockWidget *design = dock(QStringLiteral("dock-unified-view")); design && design->dockAreaWidget()) {
        // The walk does not stop at the first splitter, so outer ends as the outermost one. The
        // sizes are applied only if that is a row of exactly three columns.
        QSplitter *outer = nullptr;
        for (QWidget *w = design->dockAreaWidget()->parentWidget(); w; w = w->parentWidget())
            if (auto *splitter = qobject_cast<QSplitter *>(w))
                outer = splitter;
        if (outer && outer->orientation() == Qt::Horizontal && outer->count() == 3)
            outer->setSizes(defaultColumnSizes(outer->width(), window->fontMetrics().averageCharWidth()));
    }
    if (ads::CDockWidget *library = dock(QStringLiteral("dock-library")); library && library->dockAreaWidget()) {
        if (dockManager->splitterSizes(library->dockAreaWidget()).size() == 3)
            dockManager->setSplitterSizes(library->dockAreaWidget(), {4, 80, 16});
    }
    if (ads::CDockWidget *tools = dock(QStringLiteral("dock-basic-tools")); tools && tools->dockAreaWidget()) {
        QList<int> sizes = dockManager->splitterSizes(tools->dockAreaWidget());
        if (sizes.size() == 4) {
            // Moves half of the third pane to the first without changing the total: 100, 50, 301,
            // 80 become 250, 50, 151, 80.
            const int half = sizes[2] / 2;
            sizes[2] -= half;
            sizes[0] += half;
            dockManager->setSplitterSizes(tools->dockAreaWidget(), sizes);
        }
    }
}

void DockArrangement::restoreDefaultPanels()
{
    applyDefault();
    if (StatusOverlay *overlay = port.overlay())
        overlay->showInformation(tr("Restored the default panel layout."), 3000);
}

void DockArrangement::migrateLegacyPaperworkDocks()
{
    ads::CDockManager *dockManager = port.docks();
    // The names bind by position, so they must follow the member order of Panels. Object
    // Attributes anchors the new place; without its area nothing is moved.
    const auto [objectStack, sheets, objectAttributes, objectOrganization, basicTools] = port.panels();
    if (!dockManager || !objectStack || !sheets || !objectAttributes || !objectAttributes->dockAreaWidget())
        return;
    ads::CDockAreaWidget *attributesArea = objectAttributes->dockAreaWidget();
    ads::CDockAreaWidget *stackArea = objectStack->dockAreaWidget();
    ads::CDockAreaWidget *sheetsArea = sheets->dockAreaWidget();
    // A panel without an area has no place in the layout yet and is given one. The tests below run
    // only while migrate is false, so both areas are non-null in them.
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
    // Sheets goes first, because Stack is placed relative to the area Sheets has just received.
    ads::CDockAreaWidget *sheetsRow = dockManager->addDockWidget(ads::BottomDockWidgetArea, sheets, attributesArea);
    restrict(sheetsRow);
    restrict(dockManager->addDockWidget(ads::RightDockWidgetArea, objectStack, sheets->dockAreaWidget()));
}

bool DockArrangement::balanceSideBySide(int &first, int &second)
{
    const int total = first + second;
    // 100 and 500 become 300 and 300; 200 and 400 stay, as 200 is a third of 600. An odd pixel
    // goes to first.
    if (total <= 0 || std::min(first, second) >= total / 3)
        return false;
    second = total / 2;
    first = total - total / 2;
    return true;
}

bool DockArrangement::growPanelShares(QList<int> &sizes, const QList<QPair<int, double>> &wanted)
{
    qint64 total = 0;
    for (int size : std::as_const(sizes))
        total += size;
    if (total < 1)
        return false;
    // Works on a copy, so a false return leaves the caller's sizes untouched. With sizes 600, 100,
    // 300 and the middle pane wanting 0.3, the target is 300; 100 is under two thirds of that, so
    // the deficit is 200. The others give 133 and 66, and the result is 467, 299, 234.
    QList<int> grown = sizes;
    QList<bool> isWanted(sizes.size(), false);
    qint64 deficit = 0;
    for (const QPair<int, double> &pair : wanted) {
        const int index = pair.first;
        if (index < 0 || index >= grown.size())
            continue;
        isWanted[index] = true;
        const int target = int(double(total) * pair.second);
        if (grown[index] < (2 * target) / 3) {
            deficit += target - grown[index];
            grown[index] = target;
        }
    }
    if (deficit < 1)
        return false;
    qint64 others = 0;
    int firstWanted = -1;
    for (int i = 0; i < grown.size(); ++i) {
        if (!isWanted[i])
            others += grown[i];
        else if (firstWanted < 0)
            firstWanted = i;
    }
    // The wanted panes never take more than the others can give.
    if (deficit >= others)
        return false;
    qint64 taken = 0;
    for (int i = 0; i < grown.size(); ++i) {
        if (isWanted[i] || grown[i] <= 0)
            continue;
        // The deficit is below others here, so the divisor is positive and each share is smaller
        // than its pane: no pane is squeezed to zero.
        const qint64 share = deficit * grown[i] / others;
        grown[i] -= int(share);
        taken += share;
    }
    // Rounding goes to the first wanted pane, so the total stays.
    grown[firstWanted] += int(taken - deficit);
    sizes = grown;
    return true;
}

void DockArrangement::ensurePaperworkPanelRoom()
{
    const Panels panels = port.panels();
    ads::CDockWidget *objectStack = panels.stack;
    ads::CDockWidget *sheets = panels.sheets;
    if (!port.paperworkMode() || !objectStack || objectStack->isFloating() || !objectStack->dockAreaWidget())
        return;
    QWidget *stackArea = objectStack->dockAreaWidget();
    QWidget *sheetsArea = nullptr;
    if (sheets && sheets->isVisible() && !sheets->isFloating())
        sheetsArea = sheets->dockAreaWidget();

    // unit is the widget filling one slot of the vertical column: Stack's area alone, or the
    // horizontal splitter when Sheets sits beside it in the same one.
    QWidget *unit = stackArea;
    auto *pair = qobject_cast<QSplitter *>(stackArea->parentWidget());
    if (pair && pair->orientation() == Qt::Horizontal && sheetsArea && pair->indexOf(sheetsArea) >= 0) {
        QList<int> sizes = pair->sizes();
        const int a = pair->indexOf(stackArea);
        const int b = pair->indexOf(sheetsArea);
        if (balanceSideBySide(sizes[a], sizes[b]))
            pair->setSizes(sizes);
        unit = pair;
    }
    auto *column = qobject_cast<QSplitter *>(unit->parentWidget());
    if (!column || column->orientation() != Qt::Vertical)
        return;
    QList<QPair<int, double>> wanted;
    // Separate areas ask for 0.3 and 0.16 of the column, a side-by-side pair for 0.5. In a 900
    // pixel column a pair of 200 is below two thirds of its 450 target and grows to that, taking
    // 250 from a neighbour of 700.
    if (unit == stackArea) {
        wanted << qMakePair(column->indexOf(stackArea), 0.3);
        if (sheetsArea && column->indexOf(sheetsArea) >= 0)
            wanted << qMakePair(column->indexOf(sheetsArea), 0.16);
    } else {
        wanted << qMakePair(column->indexOf(unit), 0.5);
    }
    QList<int> sizes = column->sizes();
    if (growPanelShares(sizes, wanted))
        column->setSizes(sizes);
}

} // namespace VRO
