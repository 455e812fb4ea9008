#include "platform/frameless/WidgetWindowAgent.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace QWK {

WidgetWindowAgent::WidgetWindowAgent(QObject *parent)
    : QObject(parent)
{
}

WidgetWindowAgent::~WidgetWindowAgent()
{
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_systemMenu;
}

bool WidgetWindowAgent::setup(QWidget *w)
{
    if (!w || !w->isWindow() || m_window)
        return false;
    m_window = w;
    w->setWindowFlag(Qt::FramelessWindowHint, true);
    w->setMouseTracking(true);
    qApp->installEventFilter(this);

    m_systemMenu = new QMenu;
    QAction *restore = m_systemMenu->addAction(tr("Restore"));
    QAction *minimise = m_systemMenu->addAction(tr("Minimise"));
    QAction *maximise = m_systemMenu->addAction(tr("Maximise"));
    m_systemMenu->addSeparator();
    QAction *close = m_systemMenu->addAction(tr("Close"));
    connect(restore, &QAction::triggered, this, [this] { if (m_window) m_window->showNormal(); });
    connect(minimise, &QAction::triggered, this, [this] { if (m_window) m_window->showMinimized(); });
    connect(maximise, &QAction::triggered, this, [this] { if (m_window) m_window->showMaximized(); });
    connect(close, &QAction::triggered, this, [this] { if (m_window) m_window->close(); });
    connect(m_systemMenu, &QMenu::aboutToShow, this, [this, restore, maximise] {
        const bool maximised = m_window && m_window->isMaximized();
        restore->setEnabled(maximised);
        maximise->setEnabled(!maximised);
    });
    return true;
}

void WidgetWindowAgent::setTitleBar(QWidget *titleBar)
{
    m_titleBar = titleBar;
}

QWidget *WidgetWindowAgent::systemButton(SystemButton button) const
{
    return m_buttons.value(button);
}

void WidgetWindowAgent::setSystemButton(SystemButton button, QWidget *widget)
{
    if (button == Unknown)
        return;
    m_buttons.insert(button, widget);
}

bool WidgetWindowAgent::isHitTestVisible(const QWidget *widget) const
{
    return m_hitTestVisible.contains(widget);
}

void WidgetWindowAgent::setHitTestVisible(const QWidget *widget, bool visible)
{
    if (!widget)
        return;
    if (visible)
        m_hitTestVisible.insert(widget);
    else
        m_hitTestVisible.remove(widget);
}

void WidgetWindowAgent::showSystemMenu(const QPoint &globalPos)
{
    if (m_systemMenu)
        m_systemMenu->popup(globalPos);
}

Qt::Edges WidgetWindowAgent::edgesAt(const QRect &windowRect, const QPoint &pos, int border)
{
    Qt::Edges edges;
    if (!windowRect.contains(pos))
        return edges;
    if (pos.x() < windowRect.left() + border)
        edges |= Qt::LeftEdge;
    else if (pos.x() > windowRect.right() - border)
        edges |= Qt::RightEdge;
    if (pos.y() < windowRect.top() + border)
        edges |= Qt::TopEdge;
    else if (pos.y() > windowRect.bottom() - border)
        edges |= Qt::BottomEdge;
    return edges;
}

bool WidgetWindowAgent::isSystemButtonOrInside(QWidget *receiver, SystemButton *which) const
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        QWidget *button = it.value();
        if (button && (button == receiver || button->isAncestorOf(receiver))) {
            if (which)
                *which = it.key();
            return true;
        }
    }
    return false;
}

bool WidgetWindowAgent::inCaption(QWidget *receiver) const
{
    if (!m_titleBar || !(receiver == m_titleBar || m_titleBar->isAncestorOf(receiver)))
        return false;
    for (QWidget *w = receiver; w && w != m_titleBar; w = w->parentWidget())
        if (m_hitTestVisible.contains(w))
            return false;
    return !m_hitTestVisible.contains(m_titleBar.data());
}

void WidgetWindowAgent::toggleMaximized()
{
    if (!m_window)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WidgetWindowAgent::applyManualResize(const QPoint &globalPos)
{
    const QPoint d = globalPos - m_pressGlobal;
    QRect g = m_pressGeometry;
    const QSize minimum = m_window->minimumSize().expandedTo(QSize(2 * kResizeBorder + 1, 2 * kResizeBorder + 1));
    if (m_edges & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + d.x(), g.right() - minimum.width() + 1));
    if (m_edges & Qt::RightEdge)
        g.setRight(std::max(g.right() + d.x(), g.left() + minimum.width() - 1));
    if (m_edges & Qt::TopEdge)
        g.setTop(std::min(g.top() + d.y(), g.bottom() - minimum.height() + 1));
    if (m_edges & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + d.y(), g.top() + minimum.height() - 1));
    m_window->setGeometry(g);
}

bool WidgetWindowAgent::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!m_window || !target || target->window() != m_window)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint global = me->globalPosition().toPoint();
    // An ignored press travels up to the parents; judge by the widget that
    // is really under the pointer.
    QWidget *receiver = m_window->childAt(m_window->mapFromGlobal(global));
    if (!receiver)
        receiver = m_window;

    if (m_drag != Drag::None) {
        if (type == QEvent::MouseMove) {
            if (m_drag == Drag::Move)
                m_window->move(m_pressGeometry.topLeft() + (global - m_pressGlobal));
            else
                applyManualResize(global);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
            m_drag = Drag::None;
            return true;
        }
    }

    const bool normalState = !m_window->isMaximized() && !m_window->isFullScreen();
    const bool resizable = normalState && m_window->minimumSize() != m_window->maximumSize();
    const QPoint local = m_window->mapFromGlobal(global);
    const Qt::Edges edges = resizable ? edgesAt(m_window->rect(), local) : Qt::Edges();

    if (type == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
        // Resize cursors over the edge zones only.
        if (edges) {
            Qt::CursorShape shape = Qt::SizeHorCursor;
            if ((edges & (Qt::LeftEdge | Qt::TopEdge)) == (Qt::LeftEdge | Qt::TopEdge)
                || (edges & (Qt::RightEdge | Qt::BottomEdge)) == (Qt::RightEdge | Qt::BottomEdge))
                shape = Qt::SizeFDiagCursor;
            else if ((edges & (Qt::RightEdge | Qt::TopEdge)) == (Qt::RightEdge | Qt::TopEdge)
                     || (edges & (Qt::LeftEdge | Qt::BottomEdge)) == (Qt::LeftEdge | Qt::BottomEdge))
                shape = Qt::SizeBDiagCursor;
            else if (edges & (Qt::TopEdge | Qt::BottomEdge))
                shape = Qt::SizeVerCursor;
            m_window->setCursor(shape);
            m_cursorSet = true;
        } else if (m_cursorSet) {
            m_window->unsetCursor();
            m_cursorSet = false;
        }
        return false;
    }

    if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        if (edges) {
            QWindow *handle = m_window->windowHandle();
            if (!handle || !handle->startSystemResize(edges)) {
                m_drag = Drag::Resize;
                m_edges = edges;
                m_pressGlobal = global;
                m_pressGeometry = m_window->geometry();
            }
            return true;
        }
        SystemButton which = Unknown;
        if (isSystemButtonOrInside(receiver, &which)) {
            if (which == WindowIcon) {
                QWidget *icon = m_buttons.value(WindowIcon);
                showSystemMenu(icon->mapToGlobal(QPoint(0, icon->height())));
                return true;
            }
            return false; // caption buttons handle their own clicks
        }
        if (inCaption(receiver)) {
            QWindow *handle = m_window->windowHandle();
            // A maximised window stays put when moved by hand; the press is
            // still the caption's (a double-click restores it).
            if ((!handle || !handle->startSystemMove()) && normalState) {
                m_drag = Drag::Move;
                m_pressGlobal = global;
                m_pressGeometry = QRect(m_window->pos(), m_window->size());
            }
            return true;
        }
        return false;
    }

    if (type == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton && !edges
        && !isSystemButtonOrInside(receiver, nullptr) && inCaption(receiver)) {
        m_drag = Drag::None;
        toggleMaximized();
        return true;
    }
    return false;
}

} // namespace QWK
