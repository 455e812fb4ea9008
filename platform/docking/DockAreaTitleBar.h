#pragma once

#include "platform/docking/ads_globals.h"

#include <QFrame>
#include <QPoint>

class QAbstractButton;
class QHBoxLayout;
class QMouseEvent;
class QToolButton;

namespace ads {

class CDockAreaWidget;
class CDockWidgetTab;

// The tabs of an area in a row.
class CDockAreaTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit CDockAreaTabBar(QWidget *parent = nullptr);
    void insertTab(int index, CDockWidgetTab *tab);
    void removeTab(CDockWidgetTab *tab);
    int count() const;

private:
    QHBoxLayout *m_layout;
};

// Title bar of an area: the tab bar, then the tabs menu, undock and close
// buttons. Callers may insert their own widgets between them.
class CDockAreaTitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit CDockAreaTitleBar(CDockAreaWidget *area);

    CDockAreaTabBar *tabBar() const { return m_tabBar; }
    QAbstractButton *button(TitleBarButton which) const;
    int indexOf(QWidget *widget) const;
    void insertWidget(int index, QWidget *widget);
    void updateButtons();

protected:
    // In a floating window the bar moves that window, as a title bar does.
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void fillTabsMenu();

    CDockAreaWidget *m_area;
    QHBoxLayout *m_layout;
    CDockAreaTabBar *m_tabBar;
    QToolButton *m_tabsMenuButton;
    QToolButton *m_undockButton;
    QToolButton *m_closeButton;
    bool m_pressed = false;
    QPoint m_pressGlobal;
};

} // namespace ads
