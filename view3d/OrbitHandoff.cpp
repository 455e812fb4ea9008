// Pointer input that starts outside the scene's window and is carried into it.
#include "view3d/OrbitHandoff.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickView>
#include <QTimer>

namespace VRO {

namespace {

// The press that began on the plan stays with the window that took it, so
// until the middle button is released its moves are re-sent, wherever they
// arrive, to the scene's window, which then orbits as if pressed there.
class OrbitHandoff : public QObject
{
public:
    OrbitHandoff(QQuickView *window, const QPointF &viewPos, QObject *parent)
        : QObject(parent)
        , window(window)
        , pressAt(viewPos)
    {
        qApp->installEventFilter(this);
        connect(window, &QQuickWindow::frameSwapped, this, &OrbitHandoff::start, Qt::QueuedConnection);
        // A window that never draws still gets the press.
        QTimer::singleShot(500, this, &OrbitHandoff::start);
        window->requestUpdate();
    }

    ~OrbitHandoff() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        if (!window) {
            deleteLater();
            return false;
        }
        if (watched == window || !(watched->isWidgetType() || watched->isWindowType()))
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF global = mouse->globalPosition();
        const QPointF local = window->mapFromGlobal(global);
        if (type == QEvent::MouseButtonRelease) {
            if (mouse->button() != Qt::MiddleButton)
                return false;
            if (started)
                send(QEvent::MouseButtonRelease, local, global, Qt::MiddleButton, Qt::NoButton, mouse->modifiers());
            finish();
            return true;
        }
        if (!(mouse->buttons() & Qt::MiddleButton)) {
            // The release went elsewhere: end the drag where the pointer is.
            if (started)
                send(QEvent::MouseButtonRelease, local, global, Qt::MiddleButton, Qt::NoButton, mouse->modifiers());
            finish();
            return false;
        }
        if (!started) {
            pressAt = local;
            return true;
        }
        send(QEvent::MouseMove, local, global, Qt::NoButton, mouse->buttons(), mouse->modifiers());
        return true;
    }

private:
    void start()
    {
        if (started || finished || !window)
            return;
        started = true;
        send(QEvent::MouseButtonPress, pressAt, window->mapToGlobal(pressAt), Qt::MiddleButton, Qt::MiddleButton,
             QGuiApplication::keyboardModifiers());
    }

    void finish()
    {
        finished = true;
        deleteLater();
    }

    void send(QEvent::Type type, const QPointF &local, const QPointF &global, Qt::MouseButton button,
              Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, local, global, button, buttons, modifiers, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window.data(), &event);
    }

    QPointer<QQuickView> window;
    QPointF pressAt;
    bool started = false;
    bool finished = false;
};

} // namespace

QObject *startOrbitHandoff(QQuickView *window, const QPointF &viewPos, QObject *parent)
{
    return new OrbitHandoff(window, viewPos, parent);
}

} // namespace VRO
