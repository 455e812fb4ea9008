#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>

#include <QMenu>
#include <QWidget>

namespace QWK {

// Makes a top-level widget frameless and gives its application-drawn title
// bar the behaviour of a system caption: drag to move, double-click to
// maximise, edges to resize, a system menu on the window icon. Where the
// platform cannot move or resize a window itself (no window manager), the
// agent does it by hand.
class WidgetWindowAgent : public QObject
{
    Q_OBJECT
public:
    enum SystemButton { Unknown, WindowIcon, Help, Minimize, Maximize, Close };
    Q_ENUM(SystemButton)

    explicit WidgetWindowAgent(QObject *parent = nullptr);
    ~WidgetWindowAgent() override;

    // Returns false when `w` is null, not a window, or already set up.
    bool setup(QWidget *w);
    QWidget *window() const { return m_window; }

    QWidget *titleBar() const { return m_titleBar; }
    void setTitleBar(QWidget *titleBar);

    QWidget *systemButton(SystemButton button) const;
    void setSystemButton(SystemButton button, QWidget *widget);

    // A hit-test visible widget inside the title bar gets its own clicks
    // instead of dragging the window.
    bool isHitTestVisible(const QWidget *widget) const;
    void setHitTestVisible(const QWidget *widget, bool visible = true);

    void showSystemMenu(const QPoint &globalPos);
    QMenu *systemMenu() const { return m_systemMenu; }

    // Width of the edge zones that resize the window, in pixels.
    static constexpr int kResizeBorder = 6;

    // The edges of a window-local point that lie in the resize zones.
    static Qt::Edges edgesAt(const QRect &windowRect, const QPoint &pos, int border = kResizeBorder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, Move, Resize };

    bool inCaption(QWidget *receiver) const;
    bool isSystemButtonOrInside(QWidget *receiver, SystemButton *which) const;
    void toggleMaximized();
    void applyManualResize(const QPoint &globalPos);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_titleBar;
    QHash<SystemButton, QPointer<QWidget>> m_buttons;
    QSet<const QWidget *> m_hitTestVisible;
    QPointer<QMenu> m_systemMenu;

    Drag m_drag = Drag::None;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    bool m_cursorSet = false;
};

} // namespace QWK
