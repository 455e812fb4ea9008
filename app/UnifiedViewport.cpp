#include "app/UnifiedViewport.h"

#include "app/Canvas2DPanel.h"
#include "canvas/Canvas2DView.h"

#include <QVBoxLayout>

namespace VRO {

UnifiedViewport::UnifiedViewport(Canvas2DPanel *canvasPanel, QWidget *view, QWidget *parent)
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

void UnifiedViewport::applyFrameView(const Document::FrameView &view)
{
    stored3D = view;
    if (panel && (!view.is3D || !view3D))
        panel->applyCameraState(QPointF(view.cx, view.cy), view.zoom, view.rot);
    if (view.is3D && view3D)
        showMode3D(true);
}

Document::FrameView UnifiedViewport::captureFrameView(const Document::FrameView &start) const
{
    Document::FrameView view = start;
    view.valid = true;
    // What the frame cannot show it hands back as it was given.
    view.is3D = stored3D.valid ? stored3D.is3D : start.is3D;
    view.hasCam = stored3D.valid ? stored3D.hasCam : start.hasCam;
    if (stored3D.valid) {
        view.tx = stored3D.tx;
        view.ty = stored3D.ty;
        view.tz = stored3D.tz;
        view.yaw = stored3D.yaw;
        view.pitch = stored3D.pitch;
        view.dist = stored3D.dist;
        view.ortho = stored3D.ortho;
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
    if (currentMode == Mode3D) {
        currentMode = Mode2D;
        if (view3D)
            view3D->hide();
        if (panel)
            panel->show();
        emit modeChanged(currentMode);
    } else {
        showMode3D(false);
    }
}

void UnifiedViewport::showMode3D(bool)
{
    if (!view3D || currentMode == Mode3D)
        return;
    currentMode = Mode3D;
    if (panel)
        panel->hide();
    view3D->show();
    emit modeChanged(currentMode);
}

void UnifiedViewport::activateWorkPlane()
{
}

} // namespace VRO
