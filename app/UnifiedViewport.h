#pragma once

#include "scene/data/document/Document.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace VRO {

class Canvas2DPanel;
class Viewport3D;

// One design frame: its 2D canvas panel and its 3D view, one of them shown.
// A frame without a 3D view makes one through its factory the first time it
// is asked for 3D; without a factory it keeps a stored 3D camera as it was
// and shows its plan. A paper canvas can be made through the paper factory.
class UnifiedViewport : public QWidget
{
    Q_OBJECT

public:
    enum Mode { Mode2D = 0, Mode3D = 1, ModePaperwork = 2 };

    UnifiedViewport(Canvas2DPanel *canvasPanel, Viewport3D *view3D, QWidget *parent = nullptr);

    Canvas2DPanel *canvasPanel() const { return panel; }
    Viewport3D *viewport3D() const;
    Mode mode() const { return currentMode; }

    // Shows a stored view: its 2D camera on the canvas, or its 3D camera
    // in the 3D view when it is a 3D view.
    void applyFrameView(const Document::FrameView &view);
    // The frame's current view, starting from `start`.
    Document::FrameView captureFrameView(const Document::FrameView &start) const;
    void toggleMode();
    // Switches to 3D, making the 3D view when there is none yet.
    void showMode3D(bool deferRebuild);
    void showMode2D();
    void activateWorkPlane();
    // Renders the 3D view once, then calls back: after the shown 3D view's
    // next frame, else on the next turn of the event loop. Never from within
    // the call and never twice; dropped when the frame goes first.
    void warmup3D(std::function<void()> callback);

    std::function<Canvas2DPanel *(UnifiedViewport *)> paperCanvasFactory;
    std::function<Viewport3D *(UnifiedViewport *)> view3DFactory;

signals:
    void modeChanged(VRO::UnifiedViewport::Mode mode);

private:
    bool ensureView3D();

    Canvas2DPanel *panel = nullptr;
    QPointer<Viewport3D> view3D;
    Mode currentMode = Mode2D;
    Document::FrameView stored3D;
};

} // namespace VRO
