#pragma once

#include "platform/docking/ads_globals.h"

#include <QFrame>
#include <QList>
#include <QPointer>

namespace ads {

class CDockAreaWidget;
class CDockManager;
class CDockSplitter;
class CDockWidget;
class CFloatingDockContainer;

// A tree of splitters whose leaves are dock areas. The dock manager is the
// container of the main window; each floating window holds one more.
class CDockContainerWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CDockContainerWidget(CDockManager *manager, QWidget *parent = nullptr);
    ~CDockContainerWidget() override;

    // Docks `dock` at `area` of the container, or of `target` when given
    // (CenterDockWidgetArea with a target adds a tab at `index`).
    virtual CDockAreaWidget *addDockWidget(DockWidgetArea area, CDockWidget *dock,
                                           CDockAreaWidget *target = nullptr, int index = -1);
    virtual void removeDockWidget(CDockWidget *dock);

    CDockManager *dockManager() const;
    bool isFloating() const;
    CFloatingDockContainer *floatingWidget() const;

    QList<CDockAreaWidget *> dockAreas() const;
    QList<CDockAreaWidget *> openedDockAreas() const;
    int dockAreaCount() const { return int(dockAreas().size()); }
    QList<CDockWidget *> dockWidgets() const;
    CDockAreaWidget *dockAreaAt(const QPoint &globalPos) const;
    CDockSplitter *rootSplitter() const { return m_root; }

Q_SIGNALS:
    void dockAreasAdded();
    void dockAreasRemoved();

protected:
    friend class CDockAreaWidget;
    friend class CDockManager;
    friend class CDockWidget;
    friend class CFloatingDockContainer;

    void setDockManagerOf(CDockManager *manager) { m_managerOf = manager; }
    // Places an existing area beside `target` (or the container's edge).
    void insertDockArea(CDockAreaWidget *area, DockWidgetArea where, CDockAreaWidget *target);
    // Takes an emptied area out of the tree and deletes it later.
    void removeDockArea(CDockAreaWidget *area);
    void replaceRootSplitter(CDockSplitter *root);
    // Hides splitters whose children are all hidden, and shows them again.
    void updateSplitterVisibility();

    QPointer<CDockManager> m_managerOf;
    CDockSplitter *m_root = nullptr;
};

} // namespace ads
