#include "app/UnifiedViewportWarmup.h"

#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QQuickView>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

namespace VRO {

namespace {

constexpr int kWarmupTimeoutMs = 1500;

} // namespace

UnifiedViewportWarmup::UnifiedViewportWarmup(QStackedWidget *stack, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
{
}

void UnifiedViewportWarmup::start(Viewport3D *view, std::function<void()> onDone)
{
    if (!view || m_started || !m_stack) {
        if (onDone)
            onDone();
        return;
    }
    m_started = true;
    m_view = view;
    auto finished = std::make_shared<bool>(false);
    auto drawn = std::make_shared<QMetaObject::Connection>();
    QPointer<UnifiedViewportWarmup> self(this);
    auto complete = [self, finished, drawn, onDone = std::move(onDone)] {
        if (*finished || !self)
            return;
        *finished = true;
        QObject::disconnect(*drawn);
        // Hidden between two frames: hidden while the render thread draws
        // one, the window would wait for that frame to end.
        // A frame gone meanwhile drops the callback, as before the warm-up
        // completed.
        auto restore = [self, onDone] {
            if (!self)
                return;
            self->endAside(true);
            if (onDone)
                onDone();
        };
        if (self->m_view)
            self->m_view->whenFrameIdle(std::move(restore));
        else
            restore();
    };
    QTimer::singleShot(kWarmupTimeoutMs, Qt::PreciseTimer, this, complete);
    // The window is made once its scene is compiled, the plan answering.
    view->compileSceneAhead([self, finished, drawn, complete] {
        if (self && !*finished)
            self->draw(complete, *drawn);
    });
}

void UnifiedViewportWarmup::draw(const std::function<void()> &complete, QMetaObject::Connection &drawn)
{
    if (!m_view || !m_stack) {
        complete();
        return;
    }
    // Drawn at its own size with all but one pixel beyond the window that
    // clips it, its nearest native parent: the page shown stays in front and
    // answers while the render thread makes the scene's shaders and uploads
    // its geometry in frames the window does not wait for, and the first
    // switch to 3D finds them made for that size. Shown whole, the view
    // would cover the plan as long; drawn smaller, its shaders would be made
    // anew at the switch.
    if (m_stack->currentWidget() != m_view) {
        m_aside = true;
        const QRect page = m_stack->contentsRect();
        QWidget *clip = m_view->nativeParentWidget();
        QPoint corner(1 - page.width(), 1 - page.height());
        if (clip && clip != m_stack)
            corner = m_stack->mapFrom(clip, corner);
        m_view->setGeometry(QRect(corner, page.size()));
        m_view->show();
        m_view->raise();
    }
    // Done at a whole frame drawn after the drawing was made whole: a large
    // one is made over turns, the plan answering meanwhile.
    QPointer<QQuickView> window(m_view->quickWindow());
    auto settled = std::make_shared<bool>(false);
    drawn = connect(m_view, &Viewport3D::wholeFrameDrawn, this, [this, settled, window, complete] {
        const bool waiting = m_view && m_view->parts().rebuilds->refreshWaiting();
        if (*settled && !waiting) {
            complete();
            return;
        }
        *settled = !waiting;
        if (window)
            window->update();
    }, Qt::QueuedConnection);
    m_view->parts().rebuilds->unlessCurrent(true);
    // A scene with nothing new to draw would otherwise never present a frame.
    if (window)
        window->update();
}

void UnifiedViewportWarmup::endAside(bool hide)
{
    if (!m_aside || !m_view || !m_stack)
        return;
    m_aside = false;
    // A switch the user made meanwhile has the view shown already.
    if (hide && m_stack->currentWidget() != m_view)
        m_view->hide();
    m_view->setGeometry(m_stack->contentsRect());
}

} // namespace VRO
