#pragma once

#include "platform/docking/DockContainerWidget.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace ads {

class CDockWidget;
class CFloatingDockContainer;

// Owns the docking layout of a main window: the main container, the floating
// windows and every dock widget added to them; saves and restores them.
class CDockManager : public CDockContainerWidget
{
    Q_OBJECT
public:
    enum eConfigFlag {
        ActiveTabHasCloseButton = 0x0001,
        DockAreaHasCloseButton = 0x0002,
        DockAreaCloseButtonClosesTab = 0x0004,
        OpaqueSplitterResize = 0x0008,
        FocusHighlighting = 0x200000,
        DefaultConfig = ActiveTabHasCloseButton | DockAreaHasCloseButton | OpaqueSplitterResize
    };
    Q_DECLARE_FLAGS(ConfigFlags, eConfigFlag)

    // Auto-hide side bars are not offered; the flags are kept for callers.
    enum eAutoHideFlag {
        AutoHideFeatureEnabled = 0x01,
        AutoHideShowOnMouseOver = 0x20,
        AutoHideHasMinimizeButton = 0x100,
        DefaultAutoHideConfig = 0x00
    };
    Q_DECLARE_FLAGS(AutoHideFlags, eAutoHideFlag)

    // Applied by managers created afterwards.
    static void setConfigFlags(ConfigFlags flags);
    static void setConfigFlag(eConfigFlag flag, bool on = true);
    static bool testConfigFlag(eConfigFlag flag);
    static ConfigFlags configFlags();
    static void setAutoHideConfigFlags(AutoHideFlags flags);
    static void setAutoHideConfigFlag(eAutoHideFlag flag, bool on = true);
    static bool testAutoHideConfigFlag(eAutoHideFlag flag);
    static AutoHideFlags autoHideConfigFlags();

    // With a QMainWindow as parent the manager becomes its central widget.
    explicit CDockManager(QWidget *parent = nullptr);
    ~CDockManager() override;

    CDockAreaWidget *addDockWidget(DockWidgetArea area, CDockWidget *dock,
                                   CDockAreaWidget *target = nullptr, int index = -1) override;
    // An empty area where addDockWidget would put the area of a dock added
    // with the same area and target (null for an edge of the window; never
    // the centre), for a dock made inside it, in its dockHost(): under a
    // style sheet a dock moved into the tree is polished again, widget by
    // widget, and one made in its place only once. Null for the centre or a
    // target outside this window's docked tree.
    CDockAreaWidget *addDockArea(DockWidgetArea area, CDockAreaWidget *target = nullptr);
    CDockAreaWidget *addDockWidgetTab(DockWidgetArea area, CDockWidget *dock);
    CDockAreaWidget *addDockWidgetTabToArea(CDockWidget *dock, CDockAreaWidget *area, int index = -1);
    CFloatingDockContainer *addDockWidgetFloating(CDockWidget *dock);
    void removeDockWidget(CDockWidget *dock) override;

    // A dock made only once something needs it: found by name, listed with
    // the others, named by a state being restored, or made with the rest by
    // makeDeferredDocks(). `make` returns the dock of `objectName` (or null),
    // made hidden in this window; it then stands closed and in no area, as a
    // dock that a restored state leaves out, and opens floating. A name
    // already taken is ignored.
    void addDeferredDockWidget(const QString &objectName, std::function<CDockWidget *()> make);
    bool isDeferred(const QString &objectName) const { return m_deferred.contains(objectName); }
    void makeDeferredDocks();

    // These make a deferred dock they name or list.
    CDockWidget *findDockWidget(const QString &objectName) const;
    // Keyed and ordered by object name.
    QMap<QString, CDockWidget *> dockWidgetsMap() const;
    QList<CDockWidget *> allDockWidgets() const;
    QList<CFloatingDockContainer *> floatingWidgets() const;

    // Moves a dock onto a zone of `target`; false (nothing moved) when the
    // area refuses that zone or the dock may not move.
    bool dropDockWidget(CDockWidget *dock, CDockAreaWidget *target, DockWidgetArea zone);

    QList<int> splitterSizes(CDockAreaWidget *area) const;
    void setSplitterSizes(CDockAreaWidget *area, const QList<int> &sizes);

    QByteArray saveState(int version = 0) const;
    // Rebuilds the layout from a saved state; a damaged state, or one saved
    // with another version, returns false and leaves the layout as it was.
    bool restoreState(const QByteArray &state, int version = 0);
    QString lastRestoreError() const { return m_restoreError; }

Q_SIGNALS:
    void dockWidgetAdded(ads::CDockWidget *dock);
    void dockWidgetAboutToBeRemoved(ads::CDockWidget *dock);
    void dockWidgetRemoved(ads::CDockWidget *dock);
    void floatingWidgetCreated(ads::CFloatingDockContainer *floating);
    void dockAreaCreated(ads::CDockAreaWidget *area);
    void restoringState();
    void stateRestored();

protected:
    // Floating windows restored before the window showed come up with it.
    void showEvent(QShowEvent *event) override;
    // The window raised and activated (as after the splash) keeps its
    // floating windows above it.
    bool event(QEvent *event) override;

private:
    friend class CDockAreaWidget;
    friend class CDockWidget;
    friend class CDockContainerWidget;
    friend class CFloatingDockContainer;

    void registerDockWidget(CDockWidget *dock);
    void unregisterDockWidget(CDockWidget *dock);
    // The deferred dock of that name made now; null when there is none.
    CDockWidget *makeDeferred(const QString &objectName);
    CFloatingDockContainer *createFloatingContainer();
    void floatingContainerDestroyed(CFloatingDockContainer *floating);
    // The screen area a floating window at `frame` must stay inside.
    QRect availableAreaFor(const QRect &frame) const;
    // Moves a floating window, at its final size, whole onto its screen.
    void keepOnScreen(CFloatingDockContainer *floating) const;
    // Without a window manager a window mapped or raised later covers the
    // floating windows; they are put back on top.
    void raiseFloatingWidgets() const;

    QList<CDockWidget *> m_docks;
    QMap<QString, std::function<CDockWidget *()>> m_deferred;
    QList<QPointer<CFloatingDockContainer>> m_floating;
    QString m_restoreError;
};

} // namespace ads

Q_DECLARE_OPERATORS_FOR_FLAGS(ads::CDockManager::ConfigFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(ads::CDockManager::AutoHideFlags)
