#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

namespace VRO {

class Canvas2DView;

// Keeps the canvas's hover feedback (snap marker, input hints) alive while
// the pointer crosses the chrome floating over it: button-less moves over
// the watched widgets are re-sent to the canvas, unless the redirect takes
// them elsewhere. The watched widgets still receive every event.
class ChromeHoverForwarder : public QObject
{
public:
    ChromeHoverForwarder(Canvas2DView *canvas, QObject *parent);
    ~ChromeHoverForwarder() override;

    // Switches mouse tracking on for the widget and everything inside it
    // now, and watches each of them.
    void watch(QWidget *widget);

    std::function<bool(const QPoint &globalPos)> hoverRedirect;
    QPointer<Canvas2DView> canvas;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace VRO
