/*
 * Keeps one dock container in a tool window and carries that window under the mouse until a
 * release docks its contents. A drag starts in startDragging, which grabs the mouse, goes through
 * updateDrag while the mouse moves, and ends in finishDrag, which reads the target and zone from
 * the overlay that updateDrag maintains. The m_dragging flag routes mouse events into this path
 * and holds back the on-screen correction meanwhile. Outside a drag, updateWindowState derives
 * title, visibility and deletion from the docks the container still holds.
 */
#include "platform/docking/FloatingDockContainer.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockContainerWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockOverlay.h"
#include "platform/docking/DockWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace ads {

CFloatingDockContainer::CFloatingDockContainer(CDockManager *manager)
    : QWidget(manager, Qt::Tool)
    , m_manager(manager)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_container = new CDockContainerWidget(manager, this);
    layout->addWidget(m_container);
    resize(320, 400);
}

CFloatingDockContainer::~CFloatingDockContainer()
{
    // The manager is also the parent widget, so this can run during its destruction; the guarded
    // pointer is tested because it may already read null.
    if (m_manager)
        m_manager->floatingContainerDestroyed(this);
}

void CFloatingDockContainer::updateWindowState()
{
    bool anyOpen = false;
    const auto docks = m_container->dockWidgets();
    // deleteLater puts the deletion off until the event loop runs again, so a caller still inside
    // one of this window's methods can return first.
    if (docks.isEmpty()) {
        hide();
        deleteLater();
        return;
    }
    for (CDockWidget *dock : docks)
        anyOpen = anyOpen || !dock->isClosed();
    if (docks.size() == 1)
        setWindowTitle(docks.first()->windowTitle());
    // Closed docks keep the window alive but hidden. It comes back when one is open again,
    // provided the manager itself is visible.
    if (!anyOpen && isVisible())
        hide();
    else if (anyOpen && !isVisible() && m_manager && m_manager->isVisible())
        show();
}

void CFloatingDockContainer::closeEvent(QCloseEvent *e)
{
    // A dock that handles closing itself decides; others close only when
    // every one of them may.
    const auto docks = m_container->dockWidgets();
    for (CDockWidget *dock : docks) {
        if (!dock->isClosed() && dock->features().testFlag(CDockWidget::CustomCloseHandling)) {
            e->ignore();
            Q_EMIT dock->closeRequested();
            return;
        }
    }
    for (CDockWidget *dock : docks) {
        if (!dock->isClosed() && !dock->features().testFlag(CDockWidget::DockWidgetClosable)) {
            e->ignore();
            return;
        }
    }
    e->ignore(); // the window hides itself once its docks are closed
    for (CDockWidget *dock : docks)
        if (!dock->isClosed())
            dock->closeDockWidget();
}

void CFloatingDockContainer::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Laid out for showing, it may have grown past the screen's edge; its
    // frame is known only once the window system has it.
    if (m_manager && !m_dragging) {
        m_manager->keepOnScreen(this);
        QTimer::singleShot(0, this, [this] {
            if (m_manager && !m_dragging && isVisible())
                m_manager->keepOnScreen(this);
        });
    }
}

void CFloatingDockContainer::startDragging(const QPoint &globalPos, const QPoint &offset)
{
    m_dragOffset = offset;
    m_dragging = true;
    // The offset is the grab point inside the window: a mouse at (500, 300) with offset (40, 10)
    // puts the window at (460, 290).
    move(globalPos - m_dragOffset);
    show();
    raise();
    grabMouse();
}

void CFloatingDockContainer::updateDrag(const QPoint &globalPos)
{
    move(globalPos - m_dragOffset);
    if (!m_manager)
        return;
    CDockAreaWidget *target = m_manager->dockAreaAt(globalPos);
    if (!target) {
        if (m_overlay)
            m_overlay->hide();
        return;
    }
    // An overlay belongs to the window it covers, so crossing into a target in another window
    // needs a new one.
    if (!m_overlay || m_overlay->parentWidget() != target->window()) {
        delete m_overlay;
        m_overlay = new CDockOverlay(target->window());
    }
    m_overlay->showOver(target, globalPos);
}

void CFloatingDockContainer::finishDrag(const QPoint &globalPos)
{
    m_dragging = false;
    releaseMouse();
    // One last update makes the overlay match the release point; target and zone must then be read
    // before the overlay is deleted.
    updateDrag(globalPos);
    CDockAreaWidget *target = m_overlay && m_overlay->isVisible() ? m_overlay->targetArea() : nullptr;
    const DockWidgetArea zone = m_overlay ? m_overlay->currentZone() : NoDockWidgetArea;
    delete m_overlay;
    if (!target || zone == NoDockWidgetArea || !m_manager)
        return;
    // Dock every widget of this window; an emptied window deletes itself.
    const auto docks = m_container->dockWidgets();
    CDockAreaWidget *landed = nullptr;
    // The first dock takes the chosen zone and the rest become tabs beside it. If the manager
    // refuses that first drop, the loop ends and the docks stay here.
    for (CDockWidget *dock : docks) {
        if (!landed) {
            if (!m_manager->dropDockWidget(dock, target, zone))
                return;
            landed = dock->dockAreaWidget();
        } else {
            m_manager->addDockWidgetTabToArea(dock, landed);
        }
    }
}

void CFloatingDockContainer::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging) {
        updateDrag(e->globalPosition().toPoint());
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void CFloatingDockContainer::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging && e->button() == Qt::LeftButton) {
        finishDrag(e->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

bool CFloatingDockContainer::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress && m_dragging) {
        // Escape leaves the window floating where it is.
        m_dragging = false;
        releaseMouse();
        delete m_overlay;
    }
    return QWidget::event(e);
}

} // namespace ads
