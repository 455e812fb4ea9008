#pragma once

#include "scene/data/Document.h"

#include <QWidget>

#include <functional>

namespace VRO {

class Canvas2DPanel;

// One design frame: its 2D canvas panel and the view it stands for. This
// build has no 3D view, so a frame keeps a stored 3D camera as it was and
// shows its plan; a paper canvas can be made through the factory.
class UnifiedViewport : public QWidget
{
    Q_OBJECT

public:
    enum Mode { Mode2D = 0, Mode3D = 1, ModePaperwork = 2 };

    UnifiedViewport(Canvas2DPanel *canvasPanel, QWidget *view3D, QWidget *parent = nullptr);

    Canvas2DPanel *canvasPanel() const { return panel; }
    Mode mode() const { return currentMode; }

    // Shows a stored view: its 2D camera on the canvas; its 3D fields are
    // kept for the next capture.
    void applyFrameView(const Document::FrameView &view);
    // The frame's current view, starting from `start`.
    Document::FrameView captureFrameView(const Document::FrameView &start) const;
    void toggleMode();
    // Without a 3D view the frame stays in 2D.
    void showMode3D(bool deferRebuild);
    void activateWorkPlane();

    std::function<Canvas2DPanel *(UnifiedViewport *)> paperCanvasFactory;

signals:
    void modeChanged(VRO::UnifiedViewport::Mode mode);

private:
    Canvas2DPanel *panel = nullptr;
    QWidget *view3D = nullptr;
    Mode currentMode = Mode2D;
    Document::FrameView stored3D;
};

} // namespace VRO
