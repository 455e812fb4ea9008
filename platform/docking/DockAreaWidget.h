#pragma once

#include "platform/docking/ads_globals.h"

#include <QFrame>
#include <QList>

class QAbstractButton;
class QStackedLayout;

namespace ads {

class CDockAreaTitleBar;
class CDockContainerWidget;
class CDockManager;
class CDockSplitter;
class CDockWidget;

// A group of dock widgets shown as tabs over a stack; one is current.
class CDockAreaWidget : public QFrame
{
    Q_OBJECT
public:
    CDockAreaWidget(CDockManager *manager, CDockContainerWidget *parent);
    ~CDockAreaWidget() override;

    CDockManager *dockManager() const;
    CDockContainerWidget *dockContainer() const;
    CDockSplitter *parentSplitter() const;
    CDockAreaTitleBar *titleBar() const { return m_titleBar; }
    QAbstractButton *titleBarButton(TitleBarButton which) const;

    int dockWidgetsCount() const { return int(m_docks.size()); }
    QList<CDockWidget *> dockWidgets() const { return m_docks; }
    int openDockWidgetsCount() const;
    QList<CDockWidget *> openedDockWidgets() const;
    CDockWidget *dockWidget(int index) const;
    int indexOf(CDockWidget *dock) const { return int(m_docks.indexOf(dock)); }
    int currentIndex() const;
    CDockWidget *currentDockWidget() const;
    void setCurrentDockWidget(CDockWidget *dock);

    DockWidgetAreas allowedAreas() const { return m_allowedAreas; }
    void setAllowedAreas(DockWidgetAreas areas) { m_allowedAreas = areas; }

    // The parent a dock takes to go into this area without moving.
    QWidget *dockHost() const { return m_stackHost; }
    void addDockWidget(CDockWidget *dock);
    void insertDockWidget(int index, CDockWidget *dock, bool activate = true);
    // Takes the dock out; an area left without docks removes itself.
    void removeDockWidget(CDockWidget *dock);

public Q_SLOTS:
    void setCurrentIndex(int index);
    // Closes the current dock or every closable dock, as configured.
    void closeArea();
    void toggleView(bool open);

Q_SIGNALS:
    void currentChanged(int index);
    void viewToggled(bool open);

private:
    friend class CDockWidget;
    friend class CDockContainerWidget;
    friend class CDockManager;

    // Shows or hides the area by whether any dock in it is open, and moves
    // the current tab off a closed dock.
    void updateOpenState();
    void detachDockWidget(CDockWidget *dock);

    CDockManager *m_manager;
    CDockAreaTitleBar *m_titleBar;
    QWidget *m_stackHost;
    QStackedLayout *m_stack;
    QList<CDockWidget *> m_docks;
    DockWidgetAreas m_allowedAreas = AllDockAreas;
};

} // namespace ads
