#include "platform/docking/DockAreaTitleBar.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/DockWidgetTab.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace ads {

CDockAreaTabBar::CDockAreaTabBar(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
}

void CDockAreaTabBar::insertTab(int index, CDockWidgetTab *tab)
{
    index = std::clamp(index, 0, count());
    m_layout->insertWidget(index, tab);
}

void CDockAreaTabBar::removeTab(CDockWidgetTab *tab)
{
    m_layout->removeWidget(tab);
}

int CDockAreaTabBar::count() const
{
    return m_layout->count() - 1; // the trailing stretch
}

namespace {

QToolButton *makeButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    return button;
}

} // namespace

CDockAreaTitleBar::CDockAreaTitleBar(CDockAreaWidget *area)
    : QFrame(area)
    , m_area(area)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_tabBar = new CDockAreaTabBar(this);
    m_layout->addWidget(m_tabBar, 1);

    m_tabsMenuButton = makeButton(this, "tabsMenuButton", QStyle::SP_TitleBarUnshadeButton, tr("List All Tabs"));
    m_tabsMenuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_tabsMenuButton);
    m_tabsMenuButton->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &CDockAreaTitleBar::fillTabsMenu);
    m_layout->addWidget(m_tabsMenuButton);

    m_undockButton = makeButton(this, "detachGroupButton", QStyle::SP_TitleBarNormalButton, tr("Detach Group"));
    connect(m_undockButton, &QToolButton::clicked, this, [this] {
        if (CDockWidget *dock = m_area->currentDockWidget())
            dock->setFloating();
    });
    m_layout->addWidget(m_undockButton);

    m_closeButton = makeButton(this, "dockAreaCloseButton", QStyle::SP_TitleBarCloseButton, tr("Close Group"));
    connect(m_closeButton, &QToolButton::clicked, m_area, &CDockAreaWidget::closeArea);
    m_layout->addWidget(m_closeButton);
    updateButtons();
}

QAbstractButton *CDockAreaTitleBar::button(TitleBarButton which) const
{
    switch (which) {
    case TitleBarButtonTabsMenu:
        return m_tabsMenuButton;
    case TitleBarButtonUndock:
        return m_undockButton;
    case TitleBarButtonClose:
        return m_closeButton;
    default:
        return nullptr;
    }
}

int CDockAreaTitleBar::indexOf(QWidget *widget) const
{
    return m_layout->indexOf(widget);
}

void CDockAreaTitleBar::insertWidget(int index, QWidget *widget)
{
    m_layout->insertWidget(index, widget);
}

void CDockAreaTitleBar::updateButtons()
{
    CDockWidget *current = m_area->currentDockWidget();
    const auto features = current ? current->features() : CDockWidget::DockWidgetFeatures();
    // A dock that cannot be closed shows no close button; custom close
    // handling alone does not make one.
    m_closeButton->setVisible(CDockManager::testConfigFlag(CDockManager::DockAreaHasCloseButton)
                              && features.testFlag(CDockWidget::DockWidgetClosable));
    m_undockButton->setEnabled(features.testFlag(CDockWidget::DockWidgetFloatable));
}

void CDockAreaTitleBar::fillTabsMenu()
{
    QMenu *menu = m_tabsMenuButton->menu();
    menu->clear();
    for (CDockWidget *dock : m_area->openedDockWidgets()) {
        QAction *action = menu->addAction(dock->windowTitle());
        connect(action, &QAction::triggered, dock, &CDockWidget::setAsCurrentTab);
    }
}

void CDockAreaTitleBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && qobject_cast<CFloatingDockContainer *>(window())) {
        m_pressed = true;
        m_pressGlobal = e->globalPosition().toPoint();
        e->accept();
        return;
    }
    QFrame::mousePressEvent(e);
}

void CDockAreaTitleBar::mouseMoveEvent(QMouseEvent *e)
{
    auto *floating = qobject_cast<CFloatingDockContainer *>(window());
    if (!m_pressed || !floating || !(e->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(e);
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    // The window keeps under the pointer the point that was pressed; from
    // here it follows the drag and may dock where the overlay allows.
    floating->startDragging(global, m_pressGlobal - floating->pos());
}

void CDockAreaTitleBar::mouseReleaseEvent(QMouseEvent *e)
{
    m_pressed = false;
    QFrame::mouseReleaseEvent(e);
}

} // namespace ads
