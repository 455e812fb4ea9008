#pragma once

#include "scene/data/document/Document.h"
#include "view3d/ViewCamera.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QToolButton;

namespace VRO {

class Canvas2DPanel;
class UnifiedViewportWarmup;
class Viewport3D;

// One view frame: the same rectangle shows its 2D canvas, its 3D view or a
// paperwork canvas, one page of a stack. One camera is carried across the
// switches, so 3D opens looking straight down at what the plan showed and
// the plan comes back centred where the 3D view looked. The 3D view and the
// paper canvas are made through the factories the first time they are asked
// for; an empty factory, or one that makes nothing, leaves the frame as it is.
class UnifiedViewport : public QWidget
{
    Q_OBJECT

public:
    enum Mode { View2D = 0, View3D = 1, Paperwork = 2 };
    Q_ENUM(Mode)

    // A secondary frame: makes its own design canvas panel.
    explicit UnifiedViewport(QWidget *parent = nullptr);
    UnifiedViewport(Canvas2DPanel *canvasPanel, Viewport3D *view3D, QWidget *parent = nullptr);
    ~UnifiedViewport() override;

    Canvas2DPanel *canvasPanel() const { return panel; }
    Viewport3D *viewport3D() const;
    Canvas2DPanel *paperCanvasPanel() const;
    Mode mode() const { return currentMode; }
    const ViewCamera &sharedCamera() const { return camera; }
    QToolButton *overlayButton() const { return to3DButton; }

    // Once: later views, and null, are ignored.
    void attachView3D(Viewport3D *view);
    // The 3D view, made through the factory when there is none yet.
    Viewport3D *ensureView3D();
    // The paper canvas, made through the factory when there is none yet;
    // a new one is added to the stack but not shown.
    Canvas2DPanel *ensurePaperCanvas();
    void reconcileFrom2D();
    void reconcileFrom3D();
    void syncViewportSize();
    void positionOverlay();
    // The working plane that fits the 3D camera, or the ground plane.
    void activateWorkPlane();

    // Shows a stored view: its 3D camera in the 3D view, or its plan.
    void applyFrameView(const Document::FrameView &view);
    // The frame's current view, starting from `prior`.
    Document::FrameView captureFrameView(const Document::FrameView &prior) const;

    std::function<Canvas2DPanel *(UnifiedViewport *)> paperCanvasFactory;
    std::function<Viewport3D *(UnifiedViewport *)> view3DFactory;

public slots:
    void showMode2D();
    void showMode3D(bool deferRebuild = false);
    void showModePaperwork();
    void toggleMode();
    // Once its scene is compiled on Qt's loader thread, draws the 3D view at
    // the page's size with all but one pixel clipped, the page shown staying
    // in front, until it has drawn the whole drawing, at most 1.5 s from the
    // call; `onDone` runs once after that.
    // Only the first warm-up of a frame waits: later ones call back at once.
    void warmup3D(std::function<void()> onDone = {});

signals:
    void modeChanged(VRO::UnifiedViewport::Mode mode);
    void view3DCreated(VRO::Viewport3D *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp(Viewport3D *view);
    void buildUi();
    ViewCamera planCamera() const;
    void loadCameraFromCanvas();
    void applyTopDownTo3D();
    // The 3D view's orbit; false while it has none to report.
    bool read3DCamera(ViewCamera &out) const;

    Canvas2DPanel *panel = nullptr;
    QPointer<Viewport3D> view3D;
    QPointer<Canvas2DPanel> paperPanel;
    QStackedWidget *stack = nullptr;
    QToolButton *to3DButton = nullptr;
    ViewCamera camera;
    Mode currentMode = View2D;
    UnifiedViewportWarmup *warmup = nullptr;
};

} // namespace VRO
