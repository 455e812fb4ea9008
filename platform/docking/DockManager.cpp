#include "platform/docking/DockManager.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockSplitter.h"
#include "platform/docking/DockState.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QLayout>
#include <QScreen>
#include <QSet>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace ads {

namespace {

// The frame moved (and cut down if need be) so that all of it is on `area`:
// without a window manager a window off the screen, or over the menu bar,
// cannot be moved away.
QRect keptInside(QRect frame, const QRect &area)
{
    if (!area.isValid())
        return frame;
    frame.setSize(frame.size().boundedTo(area.size()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.left() + area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.top() + area.height() - frame.height()));
    return frame;
}

} // namespace

namespace {

CDockManager::ConfigFlags g_configFlags = CDockManager::DefaultConfig;
CDockManager::AutoHideFlags g_autoHideFlags = CDockManager::DefaultAutoHideConfig;

state::Item saveSplitter(const CDockSplitter *splitter)
{
    state::Item item;
    item.kind = state::Item::Splitter;
    item.orientation = splitter->orientation();
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget *w = splitter->widget(i);
        if (auto *child = qobject_cast<CDockSplitter *>(w)) {
            item.children.push_back(saveSplitter(child));
        } else if (auto *area = qobject_cast<CDockAreaWidget *>(w)) {
            state::Item a;
            a.kind = state::Item::Area;
            a.allowedAreas = area->allowedAreas();
            for (CDockWidget *dock : area->dockWidgets())
                a.widgets.append({dock->objectName(), dock->isClosed()});
            if (CDockWidget *current = area->currentDockWidget())
                a.current = current->objectName();
            item.children.push_back(std::move(a));
        }
    }
    item.sizes = splitter->savedSizes();
    while (item.sizes.size() < qsizetype(item.children.size()))
        item.sizes.append(0);
    item.sizes.resize(qsizetype(item.children.size()));
    return item;
}

} // namespace

void CDockManager::setConfigFlags(ConfigFlags flags) { g_configFlags = flags; }
void CDockManager::setConfigFlag(eConfigFlag flag, bool on) { g_configFlags.setFlag(flag, on); }
bool CDockManager::testConfigFlag(eConfigFlag flag) { return g_configFlags.testFlag(flag); }
CDockManager::ConfigFlags CDockManager::configFlags() { return g_configFlags; }
void CDockManager::setAutoHideConfigFlags(AutoHideFlags flags) { g_autoHideFlags = flags; }
void CDockManager::setAutoHideConfigFlag(eAutoHideFlag flag, bool on) { g_autoHideFlags.setFlag(flag, on); }
bool CDockManager::testAutoHideConfigFlag(eAutoHideFlag flag) { return g_autoHideFlags.testFlag(flag); }
CDockManager::AutoHideFlags CDockManager::autoHideConfigFlags() { return g_autoHideFlags; }

CDockManager::CDockManager(QWidget *parent)
    : CDockContainerWidget(nullptr, parent)
{
    setDockManagerOf(this);
    setObjectName(QStringLiteral("dockManager"));
    m_root->setOpaqueResize(testConfigFlag(OpaqueSplitterResize));
    if (auto *mainWindow = qobject_cast<QMainWindow *>(parent))
        mainWindow->setCentralWidget(this);
}

CDockManager::~CDockManager()
{
    // Docks die with their areas below; they must not call back into a
    // manager that is half gone.
    for (CDockWidget *dock : std::as_const(m_docks))
        dock->m_manager = nullptr;
    const auto floating = m_floating;
    m_floating.clear();
    for (const auto &f : floating)
        delete f.data();
    // Containers a restore dropped may still wait for their deferred delete.
    qDeleteAll(findChildren<CFloatingDockContainer *>(Qt::FindDirectChildrenOnly));
}

void CDockManager::registerDockWidget(CDockWidget *dock)
{
    if (m_docks.contains(dock))
        return;
    m_docks.append(dock);
    dock->setDockManager(this);
    Q_EMIT dockWidgetAdded(dock);
}

void CDockManager::unregisterDockWidget(CDockWidget *dock)
{
    m_docks.removeAll(dock);
}

CDockAreaWidget *CDockManager::addDockWidget(DockWidgetArea area, CDockWidget *dock,
                                             CDockAreaWidget *target, int index)
{
    if (!dock)
        return nullptr;
    // Docks adopted before restoring a state must already be known.
    registerDockWidget(dock);
    CDockContainerWidget *container = target ? target->dockContainer() : this;
    if (!container)
        container = this;
    CDockAreaWidget *result = container == this
        ? CDockContainerWidget::addDockWidget(area, dock, target, index)
        : container->addDockWidget(area, dock, target, index);
    for (CDockSplitter *splitter : findChildren<CDockSplitter *>())
        splitter->setOpaqueResize(testConfigFlag(OpaqueSplitterResize));
    return result;
}

CDockAreaWidget *CDockManager::addDockArea(DockWidgetArea area, CDockAreaWidget *target)
{
    if (area == NoDockWidgetArea || area == CenterDockWidgetArea || (target && target->dockContainer() != this))
        return nullptr;
    auto *added = new CDockAreaWidget(this, this);
    insertDockArea(added, area, target);
    for (CDockSplitter *splitter : findChildren<CDockSplitter *>())
        splitter->setOpaqueResize(testConfigFlag(OpaqueSplitterResize));
    Q_EMIT dockAreaCreated(added);
    return added;
}

CDockAreaWidget *CDockManager::addDockWidgetTab(DockWidgetArea area, CDockWidget *dock)
{
    const auto areas = dockAreas();
    if (!areas.isEmpty() && area != CenterDockWidgetArea) {
        // Tab into the area that sits furthest toward that edge.
        CDockAreaWidget *best = areas.first();
        auto key = [area](CDockAreaWidget *a) {
            const QRect r(a->mapTo(a->window(), QPoint(0, 0)), a->size());
            switch (area) {
            case LeftDockWidgetArea: return r.left();
            case RightDockWidgetArea: return -r.right();
            case TopDockWidgetArea: return r.top();
            default: return -r.bottom();
            }
        };
        for (CDockAreaWidget *a : areas)
            if (key(a) < key(best))
                best = a;
        return addDockWidget(CenterDockWidgetArea, dock, best);
    }
    return addDockWidget(area, dock);
}

CDockAreaWidget *CDockManager::addDockWidgetTabToArea(CDockWidget *dock, CDockAreaWidget *area, int index)
{
    return addDockWidget(CenterDockWidgetArea, dock, area, index);
}

CFloatingDockContainer *CDockManager::createFloatingContainer()
{
    auto *floating = new CFloatingDockContainer(this);
    m_floating.append(floating);
    Q_EMIT floatingWidgetCreated(floating);
    return floating;
}

void CDockManager::floatingContainerDestroyed(CFloatingDockContainer *floating)
{
    m_floating.removeAll(QPointer<CFloatingDockContainer>(floating));
}

CFloatingDockContainer *CDockManager::addDockWidgetFloating(CDockWidget *dock)
{
    if (!dock)
        return nullptr;
    registerDockWidget(dock);
    const bool shown = dock->isVisible();
    const QSize size = shown ? dock->size() : dock->sizeHint();
    // A shown dock floats where it lay; any other over the middle of this window.
    const QPoint place = shown ? dock->mapToGlobal(QPoint(0, 0)) : QPoint();
    if (CDockAreaWidget *old = dock->dockAreaWidget())
        old->removeDockWidget(dock);
    CFloatingDockContainer *floating = createFloatingContainer();
    floating->dockContainer()->addDockWidget(CenterDockWidgetArea, dock);
    if (size.isValid())
        floating->resize(size.expandedTo(QSize(160, 120)).expandedTo(floating->minimumSizeHint()));
    QRect frame(place, floating->size());
    if (!shown)
        frame.moveCenter(mapToGlobal(rect().center()));
    frame = keptInside(frame, availableAreaFor(frame));
    floating->move(frame.topLeft());
    floating->resize(frame.size());
    if (!dock->isClosed() && isVisible())
        floating->show();
    return floating;
}

QRect CDockManager::availableAreaFor(const QRect &frame) const
{
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CDockManager::keepOnScreen(CFloatingDockContainer *floating) const
{
    // Its panels as they are laid out now may want more room than it was given.
    const QSize whole = floating->size().expandedTo(floating->minimumSizeHint());
    if (whole != floating->size())
        floating->resize(whole);
    const QRect frame = floating->frameGeometry();
    const QRect kept = keptInside(frame, availableAreaFor(frame));
    if (kept.size() != frame.size())
        floating->resize(floating->size() - (frame.size() - kept.size()));
    if (kept.topLeft() != frame.topLeft())
        floating->move(floating->pos() + (kept.topLeft() - frame.topLeft()));
}

void CDockManager::showEvent(QShowEvent *event)
{
    CDockContainerWidget::showEvent(event);
    for (CFloatingDockContainer *floating : floatingWidgets())
        floating->updateWindowState();
    // The window itself is mapped after its children's show events.
    QTimer::singleShot(0, this, &CDockManager::raiseFloatingWidgets);
}

bool CDockManager::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        raiseFloatingWidgets();
    return CDockContainerWidget::event(event);
}

void CDockManager::raiseFloatingWidgets() const
{
    for (CFloatingDockContainer *floating : floatingWidgets())
        if (floating->isVisible())
            floating->raise();
}

void CDockManager::removeDockWidget(CDockWidget *dock)
{
    if (!dock || !m_docks.contains(dock))
        return;
    Q_EMIT dockWidgetAboutToBeRemoved(dock);
    if (CDockAreaWidget *area = dock->dockAreaWidget())
        area->removeDockWidget(dock);
    unregisterDockWidget(dock);
    dock->setDockManager(nullptr);
    Q_EMIT dockWidgetRemoved(dock);
}

void CDockManager::addDeferredDockWidget(const QString &objectName, std::function<CDockWidget *()> make)
{
    for (CDockWidget *dock : std::as_const(m_docks))
        if (dock->objectName() == objectName)
            return;
    if (make && !objectName.isEmpty())
        m_deferred.insert(objectName, std::move(make));
}

CDockWidget *CDockManager::makeDeferred(const QString &objectName)
{
    const auto it = m_deferred.find(objectName);
    if (it == m_deferred.end())
        return nullptr;
    // Out of the list before it is made: what its making asks for by name
    // finds nothing instead of making it again.
    const std::function<CDockWidget *()> make = std::move(it.value());
    m_deferred.erase(it);
    CDockWidget *dock = make();
    if (!dock)
        return nullptr;
    dock->setObjectName(objectName);
    dock->hide();
    dock->m_closed = true;
    dock->m_toggleViewAction->setChecked(false);
    registerDockWidget(dock);
    return dock;
}

void CDockManager::makeDeferredDocks()
{
    while (!m_deferred.isEmpty())
        makeDeferred(m_deferred.firstKey());
}

CDockWidget *CDockManager::findDockWidget(const QString &objectName) const
{
    for (CDockWidget *dock : m_docks)
        if (dock->objectName() == objectName)
            return dock;
    return const_cast<CDockManager *>(this)->makeDeferred(objectName);
}

QMap<QString, CDockWidget *> CDockManager::dockWidgetsMap() const
{
    const_cast<CDockManager *>(this)->makeDeferredDocks();
    QMap<QString, CDockWidget *> map;
    for (CDockWidget *dock : m_docks)
        map.insert(dock->objectName(), dock);
    return map;
}

QList<CDockWidget *> CDockManager::allDockWidgets() const
{
    const_cast<CDockManager *>(this)->makeDeferredDocks();
    return m_docks;
}

QList<CFloatingDockContainer *> CDockManager::floatingWidgets() const
{
    QList<CFloatingDockContainer *> result;
    for (const auto &f : m_floating)
        if (f)
            result.append(f);
    return result;
}

bool CDockManager::dropDockWidget(CDockWidget *dock, CDockAreaWidget *target, DockWidgetArea zone)
{
    if (!dock || !target || zone == NoDockWidgetArea || !target->allowedAreas().testFlag(zone))
        return false;
    if (!dock->features().testFlag(CDockWidget::DockWidgetMovable))
        return false;
    if (target->dockManager() != this)
        return false;
    if (dock->dockAreaWidget() == target && (zone == CenterDockWidgetArea || target->dockWidgetsCount() == 1))
        return false;
    addDockWidget(zone, dock, target);
    dock->toggleView(true);
    return true;
}

QList<int> CDockManager::splitterSizes(CDockAreaWidget *area) const
{
    CDockSplitter *splitter = area ? area->parentSplitter() : nullptr;
    return splitter ? splitter->sizes() : QList<int>();
}

void CDockManager::setSplitterSizes(CDockAreaWidget *area, const QList<int> &sizes)
{
    CDockSplitter *splitter = area ? area->parentSplitter() : nullptr;
    if (splitter && sizes.size() == splitter->count())
        splitter->setSizes(sizes);
}

QByteArray CDockManager::saveState(int version) const
{
    state::State s;
    s.userVersion = version;
    state::Container main;
    main.root = saveSplitter(m_root);
    s.containers.push_back(std::move(main));
    for (CFloatingDockContainer *floating : floatingWidgets()) {
        CDockContainerWidget *container = floating->dockContainer();
        if (container->dockWidgets().isEmpty())
            continue;
        state::Container c;
        c.floating = true;
        // Frame position and client size: what move() and resize() take back.
        c.geometry = QRect(floating->pos(), floating->size());
        c.root = saveSplitter(container->rootSplitter());
        s.containers.push_back(std::move(c));
    }
    return state::compress(state::writeXml(s));
}

bool CDockManager::restoreState(const QByteArray &bytes, int version)
{
    m_restoreError.clear();
    const auto xml = state::decode(bytes, &m_restoreError);
    if (!xml)
        return false;
    const auto parsed = state::readXml(*xml, version, &m_restoreError);
    if (!parsed)
        return false;

    Q_EMIT restoringState();
    // Deferred docks the state places are made first; the others wait on.
    std::function<void(const state::Item &)> makeNamed = [&](const state::Item &item) {
        for (const state::Widget &w : item.widgets)
            makeDeferred(w.name);
        for (const state::Item &child : item.children)
            makeNamed(child);
    };
    for (const state::Container &c : parsed->containers)
        makeNamed(c.root);
    QMap<QString, CDockWidget *> byName;
    for (CDockWidget *dock : std::as_const(m_docks))
        byName.insert(dock->objectName(), dock);

    // The docks go from the old tree to the new one without leaving this
    // window: each move re-polishes a dock's whole subtree under the style
    // sheet, and a way out of the window and back cost two more of them.
    QList<CDockWidget *> detached;
    for (CDockWidget *dock : std::as_const(m_docks)) {
        if (CDockAreaWidget *area = dock->dockAreaWidget()) {
            area->detachDockWidget(dock);
            dock->hide();
            detached.append(dock);
        }
    }
    const auto oldFloating = floatingWidgets();
    m_floating.clear();
    for (CFloatingDockContainer *floating : oldFloating)
        floating->hide();
    CDockSplitter *oldRoot = m_root;
    oldRoot->hide();
    layout()->removeWidget(oldRoot);
    // What the areas see as the root while the new tree is built.
    m_root = new CDockSplitter(Qt::Horizontal, this);
    layout()->addWidget(m_root);
    m_root->show();

    QSet<CDockWidget *> placed;
    // Splitters are made in their place in the tree, which is in the
    // container but not shown until it is complete.
    std::function<QWidget *(const state::Item &, CDockContainerWidget *, CDockSplitter *)> build;
    const auto fill = [&](CDockSplitter *splitter, const state::Item &item, CDockContainerWidget *container) {
        splitter->setOpaqueResize(testConfigFlag(OpaqueSplitterResize));
        QList<int> sizes;
        for (size_t i = 0; i < item.children.size(); ++i)
            if (build(item.children[i], container, splitter))
                sizes.append(item.sizes.value(qsizetype(i)));
        splitter->setPendingSizes(sizes);
    };
    build = [&](const state::Item &item, CDockContainerWidget *container, CDockSplitter *into) -> QWidget * {
        if (item.kind == state::Item::Area) {
            auto *area = new CDockAreaWidget(this, container);
            area->setAllowedAreas(item.allowedAreas);
            into->addWidget(area);
            CDockWidget *current = nullptr;
            for (const state::Widget &w : item.widgets) {
                CDockWidget *dock = byName.value(w.name);
                if (!dock || placed.contains(dock))
                    continue; // a dock this window no longer has
                placed.insert(dock);
                dock->m_closed = w.closed;
                dock->m_toggleViewAction->setChecked(!w.closed);
                area->insertDockWidget(area->dockWidgetsCount(), dock, false);
                if (w.name == item.current && !w.closed)
                    current = dock;
            }
            if (area->dockWidgetsCount() == 0) {
                delete area;
                return nullptr;
            }
            if (current)
                area->setCurrentDockWidget(current);
            // The area stands in its splitter before its docks go in, so each
            // dock moves once: a move re-polishes it under the style sheet.
            // Its parts took their sizes while it was empty and are told
            // again, so the tree has its real smallest size before it shows.
            area->updateOpenState();
            area->ensurePolished();
            for (QWidget *part : area->findChildren<QWidget *>())
                part->updateGeometry();
            Q_EMIT dockAreaCreated(area);
            return area;
        }
        auto *splitter = new CDockSplitter(item.orientation);
        into->addWidget(splitter);
        fill(splitter, item, container);
        return splitter;
    };

    auto install = [&](const state::Item &root, CDockContainerWidget *container) {
        CDockSplitter *splitter = nullptr;
        if (root.kind == state::Item::Area) {
            splitter = new CDockSplitter(Qt::Horizontal, container);
            if (build(root, container, splitter))
                splitter->setPendingSizes({100});
        } else {
            splitter = new CDockSplitter(root.orientation, container);
            fill(splitter, root, container);
        }
        // Not replaceRootSplitter: the tree is in this container already,
        // and taking it out would re-polish every dock in it.
        QSplitter *previous = container->m_root;
        container->layout()->removeWidget(previous);
        container->m_root = splitter;
        container->layout()->addWidget(splitter);
        splitter->show();
        delete previous;
        container->updateSplitterVisibility();
    };

    for (const state::Container &c : parsed->containers) {
        if (!c.floating) {
            install(c.root, this);
            continue;
        }
        CFloatingDockContainer *floating = createFloatingContainer();
        install(c.root, floating->dockContainer());
        if (c.geometry.isValid()) {
            // Saved on another screen arrangement, it still comes back whole.
            const QRect frame = keptInside(c.geometry, availableAreaFor(c.geometry));
            floating->move(frame.topLeft());
            floating->resize(frame.size());
        }
        else if (!c.savedGeometry.isEmpty())
            floating->restoreGeometry(c.savedGeometry);
        floating->updateWindowState();
    }

    // The old tree goes once every dock is out of it; docks the state does
    // not place leave it as before, without a parent.
    for (CDockWidget *dock : std::as_const(detached))
        if (!placed.contains(dock))
            dock->setParent(nullptr);
    oldRoot->setParent(nullptr);
    oldRoot->deleteLater();
    for (CFloatingDockContainer *floating : oldFloating)
        floating->deleteLater();

    // Docks the state does not mention stay closed until shown again.
    for (CDockWidget *dock : std::as_const(m_docks)) {
        if (!placed.contains(dock)) {
            dock->m_closed = true;
            dock->m_toggleViewAction->setChecked(false);
        }
        dock->notifyTopLevel();
    }
    Q_EMIT stateRestored();
    return true;
}

} // namespace ads
