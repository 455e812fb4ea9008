#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace ads {

class CDockAreaWidget;
class CDockContainerWidget;
class CDockManager;
class CDockOverlay;

// A top-level window holding dock widgets that left the main window.
class CFloatingDockContainer : public QWidget
{
    Q_OBJECT
public:
    explicit CFloatingDockContainer(CDockManager *manager);
    ~CFloatingDockContainer() override;

    CDockContainerWidget *dockContainer() const { return m_container; }
    CDockManager *dockManager() const { return m_manager; }

    // Follows the mouse until release, then docks where the overlay allows.
    void startDragging(const QPoint &globalPos, const QPoint &offset);
    bool isDragging() const { return m_dragging; }
    void updateDrag(const QPoint &globalPos);
    void finishDrag(const QPoint &globalPos);

    // Hides the window when nothing in it is open.
    void updateWindowState();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool event(QEvent *e) override;

private:
    QPointer<CDockManager> m_manager;
    CDockContainerWidget *m_container;
    QPointer<CDockOverlay> m_overlay;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace ads
