#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace VRO {

// A frameless floating window that hosts one appearance editor beside the
// control that opened it. It never takes the focus, closes on Escape or a
// click elsewhere (not once the user has dragged it), and stays on screen.
class AppearancePopover : public QWidget
{
    Q_OBJECT

public:
    explicit AppearancePopover(QWidget *owner);

    void setBody(QWidget *body);
    void setTitle(const QString &title);
    void moveToAnchor(const QPoint &globalPoint);

    // Clicks on the anchor and its children are left to the anchor, which
    // toggles the popover itself; none means no such exemption.
    void setAnchor(QWidget *anchor);
    QWidget *anchor() const { return m_anchor; }
    bool isMovedByUser() const { return m_moved; }
    void clearMovedByUser() { m_moved = false; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_moved = false;
    bool m_filtering = false;
};

} // namespace VRO
