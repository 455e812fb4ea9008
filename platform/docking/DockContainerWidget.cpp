#include "platform/docking/DockContainerWidget.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockSplitter.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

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

int along(Qt::Orientation orientation, const QSize &size)
{
    return orientation == Qt::Horizontal ? size.width() : size.height();
}

// A splitter laid out on screen gives a widget inserted into it what its
// neighbours leave over, often nothing but its title: the new area gets
// half of the area it was dropped beside, at least an even share, taken
// from that area first and then from the largest, none below its smallest.
void makeRoomFor(QSplitter *splitter, QWidget *added, QWidget *beside, const QList<int> &before)
{
    const int total = std::accumulate(before.begin(), before.end(), 0);
    const int at = splitter->indexOf(added);
    if (!splitter->isVisible() || total <= 0 || at < 0 || before.size() + 1 != splitter->count())
        return;
    const Qt::Orientation orientation = splitter->orientation();
    QList<int> sizes = before;
    sizes.insert(at, 0);
    auto smallest = [&](int i) {
        const QWidget *w = splitter->widget(i);
        if (w->isHidden())
            return 0;
        return std::max(along(orientation, w->minimumSizeHint()), along(orientation, w->minimumSize()));
    };
    int shown = 1;
    for (int i = 0; i < splitter->count(); ++i)
        shown += i != at && !splitter->widget(i)->isHidden() && sizes[i] > 0;
    const int besideAt = beside ? splitter->indexOf(beside) : -1;
    const int want = std::max({besideAt >= 0 ? sizes[besideAt] / 2 : 0, total / shown, smallest(at)});
    QList<int> givers;
    for (int i = 0; i < splitter->count(); ++i)
        if (i != at && i != besideAt)
            givers << i;
    std::stable_sort(givers.begin(), givers.end(), [&sizes](int a, int b) { return sizes[a] > sizes[b]; });
    if (besideAt >= 0)
        givers.prepend(besideAt);
    int taken = 0;
    for (int i : std::as_const(givers)) {
        const int give = std::min(want - taken, std::max(0, sizes[i] - smallest(i)));
        sizes[i] -= give;
        taken += give;
    }
    sizes[at] = taken;
    splitter->setSizes(sizes);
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
    QSplitter *grown = nullptr;
    QWidget *beside = nullptr;
    QList<int> before;
    if (!target || target->dockContainer() != this) {
        if (m_root->count() <= 1)
            m_root->setOrientation(orientation);
        if (m_root->orientation() == orientation) {
            grown = m_root;
            before = m_root->sizes();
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
            grown = splitter;
            beside = target;
            before = splitter->sizes();
            splitter->insertWidget(append ? at + 1 : at, area);
        } else {
            const QList<int> sizes = splitter->sizes();
            const int extent = along(orientation, target->size());
            auto *inner = new CDockSplitter(orientation);
            splitter->insertWidget(at, inner);
            inner->addWidget(target);
            inner->insertWidget(append ? 1 : 0, area);
            target->setVisible(target->openDockWidgetsCount() > 0);
            splitter->setSizes(sizes);
            // The pair shares the room the target had.
            grown = inner;
            beside = target;
            before = {extent};
        }
    }
    area->show();
    if (grown)
        makeRoomFor(grown, area, beside, before);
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
