#pragma once

#include "platform/docking/ads_globals.h"

#include <QFrame>
#include <QPointer>

class QAction;
class QToolBar;
class QVBoxLayout;

namespace ads {

class CDockAreaWidget;
class CDockContainerWidget;
class CDockManager;
class CDockWidgetTab;
class CFloatingDockContainer;

// One dockable panel: a title, a content widget, an optional tool bar and
// the features that say what the user may do with it.
class CDockWidget : public QFrame
{
    Q_OBJECT
public:
    enum DockWidgetFeature {
        DockWidgetClosable = 0x001,
        DockWidgetMovable = 0x002,
        DockWidgetFloatable = 0x004,
        DockWidgetDeleteOnClose = 0x008,
        CustomCloseHandling = 0x010,
        DockWidgetFocusable = 0x020,
        DockWidgetForceCloseWithArea = 0x040,
        NoTab = 0x080,
        DeleteContentOnClose = 0x100,
        DockWidgetPinnable = 0x200,
        DefaultDockWidgetFeatures = DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable
            | DockWidgetFocusable | DockWidgetPinnable,
        AllDockWidgetFeatures = DefaultDockWidgetFeatures | DockWidgetDeleteOnClose | CustomCloseHandling,
        NoDockWidgetFeatures = 0x000
    };
    Q_DECLARE_FLAGS(DockWidgetFeatures, DockWidgetFeature)

    enum eInsertMode { AutoScrollArea, ForceScrollArea, ForceNoScrollArea };

    explicit CDockWidget(const QString &title, QWidget *parent = nullptr);
    ~CDockWidget() override;

    // AutoScrollArea puts a scroll area in as it is and wraps anything else.
    void setWidget(QWidget *widget, eInsertMode insertMode = AutoScrollArea);
    QWidget *widget() const;
    QWidget *takeWidget();

    CDockWidgetTab *tabWidget() const;

    void setFeatures(DockWidgetFeatures features);
    void setFeature(DockWidgetFeature flag, bool on);
    DockWidgetFeatures features() const;

    CDockManager *dockManager() const;
    CDockContainerWidget *dockContainer() const;
    CDockAreaWidget *dockAreaWidget() const;
    CFloatingDockContainer *floatingDockContainer() const;

    // Alone in a floating window.
    bool isFloating() const;
    bool isInFloatingContainer() const;
    bool isClosed() const;
    bool isCurrentTab() const;
    bool isTabbed() const;

    // This docking system has no auto-hide side bars: a dock is never in
    // one, and asking to leave one changes nothing.
    bool isAutoHide() const { return false; }
    void setAutoHide(bool enable, SideBarLocation location = SideBarNone, int tabIndex = -1)
    {
        Q_UNUSED(enable);
        Q_UNUSED(location);
        Q_UNUSED(tabIndex);
    }

    QAction *toggleViewAction() const;

    QToolBar *toolBar() const;
    QToolBar *createDefaultToolBar();
    void setToolBar(QToolBar *toolBar);

public Q_SLOTS:
    void toggleView(bool open = true);
    void setAsCurrentTab();
    void setFloating();
    void closeDockWidget();
    // Emits closeRequested for custom close handling, else closes.
    void requestCloseDockWidget();
    void deleteDockWidget();

Q_SIGNALS:
    void viewToggled(bool open);
    void closed();
    void titleChanged(const QString &title);
    void topLevelChanged(bool topLevel);
    void closeRequested();
    void visibilityChanged(bool visible);
    void featuresChanged(ads::CDockWidget::DockWidgetFeatures features);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    friend class CDockAreaWidget;
    friend class CDockContainerWidget;
    friend class CDockManager;

    void setDockArea(CDockAreaWidget *area);
    void setDockManager(CDockManager *manager);
    void setClosedState(bool closed);
    void notifyTopLevel();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_widget;
    QPointer<QToolBar> m_toolBar;
    CDockWidgetTab *m_tab = nullptr;
    QAction *m_toggleViewAction = nullptr;
    QPointer<CDockAreaWidget> m_area;
    QPointer<CDockManager> m_manager;
    DockWidgetFeatures m_features = DefaultDockWidgetFeatures;
    bool m_closed = false;
    bool m_lastTopLevel = false;
};

} // namespace ads

Q_DECLARE_OPERATORS_FOR_FLAGS(ads::CDockWidget::DockWidgetFeatures)
