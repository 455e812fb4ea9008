#include "app/UnifiedViewport.h"

#include "app/Canvas2DPanel.h"
#include "canvas/Canvas2DView.h"
#include "view3d/Viewport3D.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace VRO {

UnifiedViewport::UnifiedViewport(Canvas2DPanel *canvasPanel, Viewport3D *view, QWidget *parent)
    : QWidget(parent)
    , panel(canvasPanel)
    , view3D(view)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (panel)
        layout->addWidget(panel);
    if (view3D) {
        layout->addWidget(view3D);
        view3D->hide();
    }
}

Viewport3D *UnifiedViewport::viewport3D() const
{
    return view3D;
}

bool UnifiedViewport::ensureView3D()
{
    if (view3D)
        return true;
    if (!view3DFactory)
        return false;
    Viewport3D *made = view3DFactory(this);
    if (!made)
        return false;
    view3D = made;
    made->setParent(this);
    layout()->addWidget(made);
    made->hide();
    return true;
}

void UnifiedViewport::applyFrameView(const Document::FrameView &view)
{
    stored3D = view;
    if (panel)
        panel->applyCameraState(QPointF(view.cx, view.cy), view.zoom, view.rot);
    if (!view.is3D) {
        showMode2D();
        return;
    }
    if (!ensureView3D())
        return;
    if (view.hasCam)
        view3D->applyDocCamera(view.yaw, view.pitch, view.dist, glm::dvec3(view.tx, view.ty, view.tz), view.ortho);
    showMode3D(true);
}

Document::FrameView UnifiedViewport::captureFrameView(const Document::FrameView &start) const
{
    Document::FrameView view = start;
    view.valid = true;
    // What the frame cannot show it hands back as it was given.
    const Document::FrameView &kept = stored3D.valid ? stored3D : start;
    view.is3D = view3D ? currentMode == Mode3D : kept.is3D;
    view.hasCam = kept.hasCam;
    view.tx = kept.tx;
    view.ty = kept.ty;
    view.tz = kept.tz;
    view.yaw = kept.yaw;
    view.pitch = kept.pitch;
    view.dist = kept.dist;
    view.ortho = kept.ortho;
    glm::dvec3 target;
    if (view3D && view3D->cameraState(view.yaw, view.pitch, view.dist, target, view.ortho)) {
        view.hasCam = true;
        view.tx = target.x;
        view.ty = target.y;
        view.tz = target.z;
    }
    if (Canvas2DView *canvas = panel ? panel->canvasView() : nullptr) {
        view.cx = canvas->camera.center.x();
        view.cy = canvas->camera.center.y();
        view.zoom = canvas->camera.zoom;
        view.rot = canvas->camera.rotation;
    }
    return view;
}

void UnifiedViewport::toggleMode()
{
    if (currentMode == Mode3D)
        showMode2D();
    else
        showMode3D(false);
}

void UnifiedViewport::showMode2D()
{
    if (currentMode == Mode2D)
        return;
    currentMode = Mode2D;
    if (view3D)
        view3D->hide();
    if (panel)
        panel->show();
    emit modeChanged(currentMode);
}

void UnifiedViewport::showMode3D(bool deferRebuild)
{
    if (currentMode == Mode3D || !ensureView3D())
        return;
    currentMode = Mode3D;
    if (panel)
        panel->hide();
    view3D->show();
    if (!deferRebuild)
        view3D->forceRebuildNow();
    emit modeChanged(currentMode);
}

void UnifiedViewport::activateWorkPlane()
{
}

namespace {

// Waits for one frame of a 3D view, or for it to go away or hide.
class FrameWaiter : public QObject
{
public:
    FrameWaiter(QWidget *view, std::function<void()> done, QObject *parent)
        : QObject(parent)
        , finish(std::move(done))
    {
        view->installEventFilter(this);
        connect(view, &QObject::destroyed, this, [this] { settle(); });
        view->update();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::Hide) {
            watched->removeEventFilter(this);
            settle();
        }
        return false;
    }

private:
    // Called back once the frame is out, not while it is being painted.
    void settle()
    {
        if (!finish)
            return;
        QTimer::singleShot(0, parent(), std::exchange(finish, {}));
        deleteLater();
    }

    std::function<void()> finish;
};

} // namespace

void UnifiedViewport::warmup3D(std::function<void()> callback)
{
    if (!callback)
        return;
    if (view3D && view3D->isVisible()) {
        new FrameWaiter(view3D, std::move(callback), this);
        return;
    }
    QTimer::singleShot(0, this, std::move(callback));
}

} // namespace VRO
