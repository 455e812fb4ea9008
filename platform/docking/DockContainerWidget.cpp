#include "platform/docking/DockContainerWidget.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockSplitter.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QVBoxLayout>

namespace ads {

namespace {

Qt::Orientation orientationFor(DockWidgetArea area)
{
    return (area == LeftDockWidgetArea || area == RightDockWidgetArea) ? Qt::Horizontal : Qt::Vertical;
}

bool appendsFor(DockWidgetArea area)
{
    return area == RightDockWidgetArea || area == BottomDockWidgetArea;
}

void collectAreas(QSplitter *splitter, QList<CDockAreaWidget *> &out)
{
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget *w = splitter->widget(i);
        if (auto *area = qobject_cast<CDockAreaWidget *>(w))
            out.append(area);
        else if (auto *child = qobject_cast<QSplitter *>(w))
            collectAreas(child, out);
    }
}

// Bottom-up: a splitter is shown exactly when some child is shown.
bool refreshVisibility(CDockSplitter *splitter, bool isRoot)
{
    bool any = false;
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget *w = splitter->widget(i);
        if (auto *child = qobject_cast<CDockSplitter *>(w))
            any = refreshVisibility(child, false) || any;
        else
            any = any || !w->isHidden();
    }
    if (!isRoot
        && (any ? splitter->isHidden() : !splitter->testAttribute(Qt::WA_WState_ExplicitShowHide) || !splitter->isHidden()))
        splitter->setVisible(any);
    return any;
}

} // namespace

CDockContainerWidget::CDockContainerWidget(CDockManager *manager, QWidget *parent)
    : QFrame(parent)
    , m_managerOf(manager)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_root = new CDockSplitter(Qt::Horizontal, this);
    layout->addWidget(m_root);
}

CDockContainerWidget::~CDockContainerWidget() = default;

CDockManager *CDockContainerWidget::dockManager() const
{
    return m_managerOf;
}

bool CDockContainerWidget::isFloating() const
{
    return floatingWidget() != nullptr;
}

CFloatingDockContainer *CDockContainerWidget::floatingWidget() const
{
    return qobject_cast<CFloatingDockContainer *>(parentWidget());
}

QList<CDockAreaWidget *> CDockContainerWidget::dockAreas() const
{
    QList<CDockAreaWidget *> areas;
    collectAreas(m_root, areas);
    return areas;
}

QList<CDockAreaWidget *> CDockContainerWidget::openedDockAreas() const
{
    QList<CDockAreaWidget *> result;
    for (CDockAreaWidget *area : dockAreas())
        if (!area->isHidden())
            result.append(area);
    return result;
}

QList<CDockWidget *> CDockContainerWidget::dockWidgets() const
{
    QList<CDockWidget *> result;
    for (CDockAreaWidget *area : dockAreas())
        result += area->dockWidgets();
    return result;
}

CDockAreaWidget *CDockContainerWidget::dockAreaAt(const QPoint &globalPos) const
{
    for (CDockAreaWidget *area : openedDockAreas()) {
        if (!area->isVisible())
            continue;
        const QRect rect(area->mapToGlobal(QPoint(0, 0)), area->size());
        if (rect.contains(globalPos))
            return area;
    }
    return nullptr;
}

CDockAreaWidget *CDockContainerWidget::addDockWidget(DockWidgetArea area, CDockWidget *dock,
                                                     CDockAreaWidget *target, int index)
{
    if (!dock || area == NoDockWidgetArea)
        return nullptr;
    if (CDockAreaWidget *old = dock->dockAreaWidget())
        old->removeDockWidget(dock);
    if (area == CenterDockWidgetArea) {
        if (!target) {
            const auto areas = dockAreas();
            target = areas.isEmpty() ? nullptr : areas.first();
        }
        if (target) {
            target->insertDockWidget(index < 0 ? target->dockWidgetsCount() : index, dock);
            return target;
        }
    }
    auto *newArea = new CDockAreaWidget(dockManager(), this);
    const DockWidgetArea where = area == CenterDockWidgetArea ? RightDockWidgetArea : area;
    if (floatingWidget()) {
        // A floating window is sized from the area at once: the area goes
        // in whole, its smallest size known.
        newArea->addDockWidget(dock);
        insertDockArea(newArea, where, target);
        newArea->updateOpenState();
    } else {
        // The area takes its place in the tree while it is empty: moved
        // there with the dock inside, every widget of the dock would be
        // polished again under the style sheet.
        insertDockArea(newArea, where, target);
        newArea->addDockWidget(dock);
    }
    dock->notifyTopLevel();
    if (CDockManager *manager = dockManager())
        Q_EMIT manager->dockAreaCreated(newArea);
    return newArea;
}

void CDockContainerWidget::insertDockArea(CDockAreaWidget *area, DockWidgetArea where, CDockAreaWidget *target)
{
    const Qt::Orientation orientation = orientationFor(where);
    const bool append = appendsFor(where);
    if (!target || target->dockContainer() != this) {
        if (m_root->count() <= 1)
            m_root->setOrientation(orientation);
        if (m_root->orientation() == orientation) {
            m_root->insertWidget(append ? m_root->count() : 0, area);
        } else {
            // Wrap the whole tree so the new area spans the container's edge.
            auto *newRoot = new CDockSplitter(orientation, this);
            CDockSplitter *oldRoot = m_root;
            replaceRootSplitter(newRoot);
            newRoot->addWidget(oldRoot);
            newRoot->insertWidget(append ? 1 : 0, area);
        }
    } else {
        auto *splitter = qobject_cast<CDockSplitter *>(target->parentWidget());
        const int at = splitter->indexOf(target);
        if (splitter->count() <= 1)
            splitter->setOrientation(orientation);
        if (splitter->orientation() == orientation) {
            splitter->insertWidget(append ? at + 1 : at, area);
        } else {
            const QList<int> sizes = splitter->sizes();
            auto *inner = new CDockSplitter(orientation);
            splitter->insertWidget(at, inner);
            inner->addWidget(target);
            inner->insertWidget(append ? 1 : 0, area);
            target->setVisible(target->openDockWidgetsCount() > 0);
            splitter->setSizes(sizes);
        }
    }
    area->show();
    updateSplitterVisibility();
    Q_EMIT dockAreasAdded();
}

void CDockContainerWidget::removeDockArea(CDockAreaWidget *area)
{
    auto *splitter = qobject_cast<CDockSplitter *>(area->parentWidget());
    area->hide();
    area->setParent(nullptr);
    area->deleteLater();
    // Drop splitters that were left empty, up to the root.
    while (splitter && splitter != m_root && splitter->count() == 0) {
        auto *parentSplitter = qobject_cast<CDockSplitter *>(splitter->parentWidget());
        splitter->hide();
        splitter->setParent(nullptr);
        splitter->deleteLater();
        splitter = parentSplitter;
    }
    updateSplitterVisibility();
    Q_EMIT dockAreasRemoved();
    if (CFloatingDockContainer *floating = floatingWidget())
        floating->updateWindowState();
}

void CDockContainerWidget::replaceRootSplitter(CDockSplitter *root)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->removeWidget(m_root);
    m_root->setParent(nullptr);
    m_root = root;
    root->setParent(this);
    layout->addWidget(root);
    root->show();
}

void CDockContainerWidget::removeDockWidget(CDockWidget *dock)
{
    if (CDockAreaWidget *area = dock ? dock->dockAreaWidget() : nullptr)
        area->removeDockWidget(dock);
}

void CDockContainerWidget::updateSplitterVisibility()
{
    refreshVisibility(m_root, true);
}

} // namespace ads
