#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QToolButton;

namespace ads {

class CDockWidget;

// The tab of a dock widget in its area's title bar. Pressing it selects the
// dock; dragging it out lifts the dock into a floating window.
class CDockWidgetTab : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool activeTab READ isActiveTab WRITE setActiveTab)
public:
    explicit CDockWidgetTab(CDockWidget *dockWidget, QWidget *parent = nullptr);

    CDockWidget *dockWidget() const { return m_dock; }
    void setText(const QString &text);
    QString text() const;
    bool isActiveTab() const { return m_active; }
    void setActiveTab(bool active);
    void updateCloseButton();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    CDockWidget *m_dock;
    QLabel *m_label;
    QToolButton *m_closeButton;
    QPoint m_pressGlobal;
    bool m_pressed = false;
    bool m_active = false;
};

} // namespace ads
