/*
 * Keeps one dock panel's content, tool bar, tab and toggle action in step with its features, title
 * and open state. Opening and closing go through toggleView, which records the state with
 * setClosedState and then emits the signals; setClosedState also tells the area and any floating
 * window to refresh. Layout queries hold no state of their own: they follow m_area to its
 * container and floating window, and give null or false while the dock is in no area. Placement is
 * left to the manager, which must be set before the dock can float.
 */
#include "platform/docking/DockWidget.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidgetTab.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace ads {

CDockWidget::CDockWidget(const QString &title, QWidget *parent)
    : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The tab and the action must exist before setWindowTitle below, because the title change is
    // delivered to event(), which writes to both.
    m_tab = new CDockWidgetTab(this, nullptr);
    m_toggleViewAction = new QAction(title, this);
    m_toggleViewAction->setCheckable(true);
    m_toggleViewAction->setChecked(true);
    // triggered fires for user activation but not for setChecked, so setClosedState can update the
    // check mark without coming back into toggleView.
    connect(m_toggleViewAction, &QAction::triggered, this, &CDockWidget::toggleView);
    setWindowTitle(title);
    setObjectName(title);
    m_tab->setText(title);
}

CDockWidget::~CDockWidget()
{
    // Subclass slots are gone by now; leaving the area must not call them.
    blockSignals(true);
    if (CDockAreaWidget *area = m_area) {
        area->detachDockWidget(this);
        CDockContainerWidget *container = area->dockContainer();
        // An area that has lost its last dock is removed from its container; otherwise the
        // remaining docks need the area's open state worked out again.
        if (area->dockWidgetsCount() == 0 && container)
            container->removeDockArea(area);
        else
            area->updateOpenState();
    }
    if (m_manager)
        m_manager->unregisterDockWidget(this);
    // The tab was created without a parent, so the dock deletes it itself.
    delete m_tab;
}

// Replaces the content and deletes the previous one, wrapper included; call takeWidget() first to
// keep it. With AutoScrollArea a QLabel gets wrapped while a QTreeView goes in directly;
// ForceScrollArea wraps both.
void CDockWidget::setWidget(QWidget *widget, eInsertMode insertMode)
{
    if (m_widget) {
        m_layout->removeWidget(m_widget);
        delete m_widget;
    }
    QWidget *content = widget;
    const bool isScrollArea = qobject_cast<QAbstractScrollArea *>(widget) != nullptr;
    if (insertMode == ForceScrollArea || (insertMode == AutoScrollArea && !isScrollArea)) {
        auto *scroll = new QScrollArea(this);
        // This name marks the wrapper, letting widget() and takeWidget() tell it from a
        // QScrollArea supplied by the caller.
        scroll->setObjectName(QStringLiteral("dockWidgetScrollArea"));
        scroll->setWidgetResizable(true);
        scroll->setWidget(widget);
        content = scroll;
    }
    m_widget = content;
    m_layout->addWidget(content, 1);
    content->show();
}

QWidget *CDockWidget::widget() const
{
    if (auto *scroll = qobject_cast<QScrollArea *>(m_widget.data());
        scroll && scroll->objectName() == QLatin1String("dockWidgetScrollArea"))
        return scroll->widget();
    return m_widget;
}

// Hands the content to the caller, who then owns it: it comes back without a parent, or as null if
// there was none.
QWidget *CDockWidget::takeWidget()
{
    QWidget *content = m_widget;
    if (!content)
        return nullptr;
    m_layout->removeWidget(content);
    QWidget *result = content;
    if (auto *scroll = qobject_cast<QScrollArea *>(content);
        scroll && scroll->objectName() == QLatin1String("dockWidgetScrollArea")) {
        // The content has to leave the wrapper before the wrapper is deleted, or it would be
        // destroyed as its child.
        result = scroll->takeWidget();
        delete scroll;
    }
    m_widget = nullptr;
    if (result)
        result->setParent(nullptr);
    return result;
}

CDockWidgetTab *CDockWidget::tabWidget() const
{
    return m_tab;
}

void CDockWidget::setFeatures(DockWidgetFeatures features)
{
    if (m_features == features)
        return;
    m_features = features;
    m_tab->updateCloseButton();
    if (m_area)
        m_area->updateOpenState();
    Q_EMIT featuresChanged(m_features);
}

void CDockWidget::setFeature(DockWidgetFeature flag, bool on)
{
    DockWidgetFeatures features = m_features;
    features.setFlag(flag, on);
    setFeatures(features);
}

CDockWidget::DockWidgetFeatures CDockWidget::features() const
{
    return m_features;
}

CDockManager *CDockWidget::dockManager() const
{
    return m_manager;
}

CDockContainerWidget *CDockWidget::dockContainer() const
{
    return m_area ? m_area->dockContainer() : nullptr;
}

CDockAreaWidget *CDockWidget::dockAreaWidget() const
{
    return m_area;
}

CFloatingDockContainer *CDockWidget::floatingDockContainer() const
{
    CDockContainerWidget *container = dockContainer();
    return container ? container->floatingWidget() : nullptr;
}

bool CDockWidget::isFloating() const
{
    CDockContainerWidget *container = dockContainer();
    return container && container->isFloating() && container->dockWidgets().size() == 1;
}

bool CDockWidget::isInFloatingContainer() const
{
    CDockContainerWidget *container = dockContainer();
    return container && container->isFloating();
}

bool CDockWidget::isClosed() const
{
    return m_closed;
}

bool CDockWidget::isCurrentTab() const
{
    return m_area && m_area->currentDockWidget() == this;
}

bool CDockWidget::isTabbed() const
{
    return m_area && m_area->openDockWidgetsCount() > 1;
}

QAction *CDockWidget::toggleViewAction() const
{
    return m_toggleViewAction;
}

QToolBar *CDockWidget::toolBar() const
{
    return m_toolBar;
}

QToolBar *CDockWidget::createDefaultToolBar()
{
    if (!m_toolBar) {
        auto *bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("dockWidgetToolBar"));
        bar->setIconSize(QSize(16, 16));
        setToolBar(bar);
    }
    return m_toolBar;
}

// Takes ownership of the bar and deletes the one it replaces; null just removes the current bar.
// Index 0 keeps it above the content.
void CDockWidget::setToolBar(QToolBar *toolBar)
{
    if (m_toolBar == toolBar)
        return;
    delete m_toolBar;
    m_toolBar = toolBar;
    if (toolBar) {
        toolBar->setParent(this);
        m_layout->insertWidget(0, toolBar);
        toolBar->show();
    }
}

void CDockWidget::toggleView(bool open)
{
    // Remembered before anything changes, so that viewToggled and closed are emitted only on a
    // real change; reopening an open dock just makes it current.
    const bool wasClosed = m_closed;
    if (open) {
        if (!m_area) {
            // A dock without an area is opened in a floating window. The code below dereferences
            // m_area, so it relies on this call having placed the dock in one.
            if (m_manager)
                m_manager->addDockWidgetFloating(this);
            else
                return;
        }
        setClosedState(false);
        m_area->setCurrentDockWidget(this);
        if (CFloatingDockContainer *floating = floatingDockContainer())
            floating->updateWindowState();
    } else {
        setClosedState(true);
    }
    if (wasClosed != m_closed) {
        Q_EMIT viewToggled(open);
        if (m_closed)
            Q_EMIT closed();
    }
}

// Emits none of the dock's own signals; toggleView does that. The flag is set first so that code
// run by the refreshes below sees the new value through isClosed().
void CDockWidget::setClosedState(bool closed)
{
    m_closed = closed;
    {
        const QSignalBlocker blocker(m_toggleViewAction);
        m_toggleViewAction->setChecked(!closed);
    }
    if (m_area)
        m_area->updateOpenState();
    if (CFloatingDockContainer *floating = floatingDockContainer())
        floating->updateWindowState();
}

void CDockWidget::setAsCurrentTab()
{
    if (m_area && !m_closed)
        m_area->setCurrentDockWidget(this);
}

// Does nothing if the dock is already alone in a floating window, but a dock sharing one with
// others is moved out into its own.
void CDockWidget::setFloating()
{
    if (!m_manager || isFloating() || !m_features.testFlag(DockWidgetFloatable))
        return;
    m_manager->addDockWidgetFloating(this);
}

void CDockWidget::closeDockWidget()
{
    if (m_features.testFlag(DockWidgetDeleteOnClose)) {
        // Closing first lets viewToggled and closed go out while the dock is still registered with
        // its manager.
        toggleView(false);
        deleteDockWidget();
        return;
    }
    toggleView(false);
}

void CDockWidget::requestCloseDockWidget()
{
    if (m_features.testFlag(CustomCloseHandling))
        Q_EMIT closeRequested();
    else
        closeDockWidget();
}

void CDockWidget::deleteDockWidget()
{
    if (m_manager)
        m_manager->removeDockWidget(this);
    // Deferred because the request can come from the close button of the dock's own tab, which the
    // destructor deletes; that click must finish first.
    deleteLater();
}

void CDockWidget::setDockArea(CDockAreaWidget *area)
{
    m_area = area;
    m_tab->updateCloseButton();
}

void CDockWidget::setDockManager(CDockManager *manager)
{
    m_manager = manager;
}

// Compares with the last reported value, so moving from one floating window to another emits
// nothing, while docking back into a non-floating container emits false.
void CDockWidget::notifyTopLevel()
{
    const bool topLevel = isInFloatingContainer();
    if (topLevel != m_lastTopLevel) {
        m_lastTopLevel = topLevel;
        Q_EMIT topLevelChanged(topLevel);
    }
}

bool CDockWidget::event(QEvent *e)
{
    if (e->type() == QEvent::WindowTitleChange && m_tab) {
        const QString title = windowTitle();
        m_tab->setText(title);
        m_toggleViewAction->setText(title);
        Q_EMIT titleChanged(title);
    }
    return QFrame::event(e);
}

// Follows actual showing and hiding, so visibilityChanged can fire while isClosed() stays the
// same, as when the surrounding window is hidden.
void CDockWidget::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    Q_EMIT visibilityChanged(true);
}

void CDockWidget::hideEvent(QHideEvent *e)
{
    QFrame::hideEvent(e);
    Q_EMIT visibilityChanged(false);
}

} // namespace ads
