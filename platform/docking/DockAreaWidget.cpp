#include "platform/docking/DockAreaWidget.h"

#include "platform/docking/DockAreaTitleBar.h"
#include "platform/docking/DockContainerWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockSplitter.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/DockWidgetTab.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QAbstractButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace ads {

CDockAreaWidget::CDockAreaWidget(CDockManager *manager, CDockContainerWidget *parent)
    : QFrame(parent)
    , m_manager(manager)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stackHost = new QWidget(this);
    m_stack = new QStackedLayout(m_stackHost);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_titleBar = new CDockAreaTitleBar(this);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_stackHost, 1);
}

CDockAreaWidget::~CDockAreaWidget()
{
    // Docks still inside die with the area; their tabs and back pointers
    // must not outlive it.
    for (CDockWidget *dock : std::as_const(m_docks)) {
        dock->m_area = nullptr;
        if (dock->m_tab)
            dock->m_tab->setParent(nullptr);
    }
}

CDockManager *CDockAreaWidget::dockManager() const
{
    return m_manager;
}

CDockContainerWidget *CDockAreaWidget::dockContainer() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *container = qobject_cast<CDockContainerWidget *>(w))
            return container;
    return nullptr;
}

CDockSplitter *CDockAreaWidget::parentSplitter() const
{
    return qobject_cast<CDockSplitter *>(parentWidget());
}

QAbstractButton *CDockAreaWidget::titleBarButton(TitleBarButton which) const
{
    return m_titleBar->button(which);
}

int CDockAreaWidget::openDockWidgetsCount() const
{
    return int(openedDockWidgets().size());
}

QList<CDockWidget *> CDockAreaWidget::openedDockWidgets() const
{
    QList<CDockWidget *> result;
    for (CDockWidget *dock : m_docks)
        if (!dock->isClosed())
            result.append(dock);
    return result;
}

CDockWidget *CDockAreaWidget::dockWidget(int index) const
{
    return index >= 0 && index < m_docks.size() ? m_docks.at(index) : nullptr;
}

int CDockAreaWidget::currentIndex() const
{
    return indexOf(currentDockWidget());
}

CDockWidget *CDockAreaWidget::currentDockWidget() const
{
    return qobject_cast<CDockWidget *>(m_stack->currentWidget());
}

void CDockAreaWidget::setCurrentDockWidget(CDockWidget *dock)
{
    setCurrentIndex(indexOf(dock));
}

void CDockAreaWidget::setCurrentIndex(int index)
{
    CDockWidget *dock = dockWidget(index);
    if (!dock)
        return;
    if (m_stack->currentWidget() != dock)
        m_stack->setCurrentWidget(dock);
    for (CDockWidget *d : std::as_const(m_docks))
        d->m_tab->setActiveTab(d == dock);
    m_titleBar->updateButtons();
    Q_EMIT currentChanged(index);
}

void CDockAreaWidget::addDockWidget(CDockWidget *dock)
{
    insertDockWidget(int(m_docks.size()), dock);
}

void CDockAreaWidget::insertDockWidget(int index, CDockWidget *dock, bool activate)
{
    if (!dock)
        return;
    if (CDockAreaWidget *old = dock->dockAreaWidget(); old && old != this)
        old->removeDockWidget(dock);
    else if (old == this)
        detachDockWidget(dock);
    if (index < 0 || index > m_docks.size())
        index = int(m_docks.size());
    m_docks.insert(index, dock);
    // Known before the stack shows it: an area already on screen shows the
    // dock as it goes in, and what follows its showing asks for the area.
    dock->setDockArea(this);
    m_stack->insertWidget(index, dock);
    m_titleBar->tabBar()->insertTab(index, dock->m_tab);
    dock->m_tab->setVisible(!dock->isClosed());
    if (m_manager && dock->m_manager != m_manager)
        m_manager->registerDockWidget(dock);
    if (activate && !dock->isClosed())
        setCurrentDockWidget(dock);
    updateOpenState();
    dock->notifyTopLevel();
}

void CDockAreaWidget::detachDockWidget(CDockWidget *dock)
{
    const int index = indexOf(dock);
    if (index < 0)
        return;
    m_docks.removeAt(index);
    m_stack->removeWidget(dock);
    m_titleBar->tabBar()->removeTab(dock->m_tab);
    dock->m_tab->setParent(nullptr);
    dock->m_area = nullptr;
}

void CDockAreaWidget::removeDockWidget(CDockWidget *dock)
{
    if (indexOf(dock) < 0)
        return;
    const bool wasCurrent = currentDockWidget() == dock;
    detachDockWidget(dock);
    dock->hide();
    dock->setParent(nullptr);
    CDockContainerWidget *container = dockContainer();
    if (m_docks.isEmpty()) {
        if (container)
            container->removeDockArea(this);
        return;
    }
    if (wasCurrent)
        m_stack->setCurrentIndex(-1);
    updateOpenState();
}

void CDockAreaWidget::updateOpenState()
{
    CDockWidget *current = currentDockWidget();
    if (!current || current->isClosed()) {
        // Prefer the next open dock after the old current one.
        const int from = std::max(0, indexOf(current));
        CDockWidget *next = nullptr;
        for (int i = 0; i < m_docks.size() && !next; ++i) {
            CDockWidget *candidate = m_docks.at((from + i) % m_docks.size());
            if (!candidate->isClosed())
                next = candidate;
        }
        if (next)
            setCurrentDockWidget(next);
    }
    for (CDockWidget *dock : std::as_const(m_docks))
        dock->m_tab->setVisible(!dock->isClosed());
    // A new area is hidden only implicitly, and a splitter that is shown
    // shows every child not hidden on purpose: hide an empty one explicitly.
    const bool open = openDockWidgetsCount() > 0;
    if (open ? isHidden() : !testAttribute(Qt::WA_WState_ExplicitShowHide) || !isHidden())
        setVisible(open);
    m_titleBar->updateButtons();
    if (CDockContainerWidget *container = dockContainer())
        container->updateSplitterVisibility();
}

void CDockAreaWidget::closeArea()
{
    if (CDockManager::testConfigFlag(CDockManager::DockAreaCloseButtonClosesTab)) {
        if (CDockWidget *dock = currentDockWidget())
            dock->requestCloseDockWidget();
        return;
    }
    for (CDockWidget *dock : openedDockWidgets()) {
        const auto features = dock->features();
        if (features.testFlag(CDockWidget::CustomCloseHandling))
            dock->requestCloseDockWidget();
        else if (features.testFlag(CDockWidget::DockWidgetClosable))
            dock->closeDockWidget();
    }
}

void CDockAreaWidget::toggleView(bool open)
{
    for (CDockWidget *dock : dockWidgets())
        dock->toggleView(open);
    Q_EMIT viewToggled(open);
}

} // namespace ads
