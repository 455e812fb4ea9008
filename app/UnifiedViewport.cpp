/*
 * Holds the pages of one frame in a stack and carries a single camera between them. Both
 * constructors go through setUp, which builds the stack and the button before a 3D view may join.
 * Going to 3D turns the canvas camera into a top-down orbit, and coming back turns the 3D orbit
 * into a centre and a zoom for the canvas. A switch changes the page, then currentMode, and emits
 * modeChanged last, so a listener that asks mode() gets the new one. The panel, its canvas and the
 * 3D view may each be null, so code that needs one tests for it first.
 */
#include "app/UnifiedViewport.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewportWarmup.h"
#include "canvas/Canvas2DView.h"
#include "canvas/ChromeHoverForwarder.h"
#include "platform/turns/TurnQueue.h"
#include "view3d/Environment3D.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

constexpr int kOverlayMargin = 12;

// The 13px radius is half the 26px minimum height, which rounds the ends of the button.
const char *const kOverlayStyle = "QToolButton {"
                                  "  background: rgba(30,32,34,0.78);"
                                  "  color: #c9cdd2;"
                                  "  border: 1px solid rgba(232,234,237,0.16);"
                                  "  border-radius: 13px;"
                                  "  padding: 0px 14px;"
                                  "  min-height: 26px;"
                                  "  font-size: 11px;"
                                  "  font-weight: bold;"
                                  "}"
                                  "QToolButton:hover { color: #e8eaed; border-color: #3b82c4; }";

// Null covers both a frame without a panel and a panel without a canvas, so callers test the
// result alone.
Canvas2DView *canvasOf(const Canvas2DPanel *panel)
{
    return panel ? panel->canvasView() : nullptr;
}

} // namespace

UnifiedViewport::UnifiedViewport(QWidget *parent)
    : QWidget(parent)
    , panel(new Canvas2DPanel(this))
{
    setUp(nullptr);
}

// Either pointer may be null. Pages added to the stack become its child widgets and are deleted
// with it.
UnifiedViewport::UnifiedViewport(Canvas2DPanel *canvasPanel, Viewport3D *view, QWidget *parent)
    : QWidget(parent)
    , panel(canvasPanel)
{
    setUp(view);
}

// buildUi must come first, because attachView3D adds its page to the stack. A view passed to the
// constructor is announced by view3DCreated before anyone outside can connect; viewport3D()
// returns it afterwards.
void UnifiedViewport::setUp(Viewport3D *view)
{
    buildUi();
    attachView3D(view);
    if (panel)
        stack->setCurrentWidget(panel);
    currentMode = View2D;
    if (canvasOf(panel))
        loadCameraFromCanvas();
    positionOverlay();
}

UnifiedViewport::~UnifiedViewport() = default;

void UnifiedViewport::buildUi()
{
    setObjectName(QStringLiteral("unified-viewport"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack = new QStackedWidget(this);
    layout->addWidget(stack);
    warmup = new UnifiedViewportWarmup(stack, this);
    if (panel)
        stack->addWidget(panel);

    Canvas2DView *canvas = canvasOf(panel);
    // The button lives in the canvas's overlay host if there is one, else in the canvas, else in
    // the frame itself. positionOverlay measures against whichever was chosen.
    QWidget *buttonParent = this;
    if (canvas)
        buttonParent = canvas->overlayHost ? canvas->overlayHost : static_cast<QWidget *>(canvas);
    to3DButton = new QToolButton(buttonParent);
    to3DButton->setObjectName(QStringLiteral("unified-view-to3d"));
    to3DButton->setText(tr("3D"));
    to3DButton->setToolTip(tr("Switch to 3D view (F4)"));
    to3DButton->setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the keyboard focus where it was.
    to3DButton->setFocusPolicy(Qt::NoFocus);
    to3DButton->setStyleSheet(QString::fromLatin1(kOverlayStyle));
    connect(to3DButton, &QToolButton::clicked, this, [this] { showMode3D(false); });
    // Lets eventFilter place the button again whenever its parent changes size.
    buttonParent->installEventFilter(this);
    if (canvas) {
        // The canvas keeps its hover feedback while the pointer crosses the button.
        auto *forwarder = new ChromeHoverForwarder(canvas, to3DButton);
        forwarder->watch(to3DButton);
        // Needed for the middle-button press that eventFilter looks for. Where the canvas is also
        // the button's parent, Qt keeps a filter installed twice as one.
        canvas->installEventFilter(this);
    }
}

Viewport3D *UnifiedViewport::viewport3D() const
{
    return view3D;
}

Canvas2DPanel *UnifiedViewport::paperCanvasPanel() const
{
    return paperPanel;
}

// The first view wins until it is destroyed; view3D then reads null again and another can be
// attached.
void UnifiedViewport::attachView3D(Viewport3D *view)
{
    if (!view || view3D)
        return;
    view3D = view;
    stack->addWidget(view);
    connect(view, &Viewport3D::exitTo2DRequested, this, &UnifiedViewport::showMode2D);
    view->setExitTo2DOffered(true);
    if (Canvas2DView *canvas = canvasOf(panel)) {
        // The canvas calls this later, when the view may be gone, so the callback holds a guarded
        // pointer. It returns true only if the hover was passed to the 3D view.
        QPointer<Viewport3D> guarded(view);
        canvas->setSnapOverlayHoverRedirect([guarded](const QPoint &global) {
            if (!guarded || !guarded->isVisible())
                return false;
            guarded->forwardHoverFromGlobal(global);
            return true;
        });
    }
    // Emitted once the view is stored and in the stack, so a listener can already use
    // viewport3D().
    emit view3DCreated(view);
}

// A factory that returns null leaves view3D null, as attachView3D ignores it, and is asked again
// at the next call.
Viewport3D *UnifiedViewport::ensureView3D()
{
    if (!view3D && view3DFactory)
        attachView3D(view3DFactory(this));
    return view3D;
}

Canvas2DPanel *UnifiedViewport::ensurePaperCanvas()
{
    if (!paperPanel && paperCanvasFactory) {
        if (Canvas2DPanel *made = paperCanvasFactory(this)) {
            paperPanel = made;
            stack->addWidget(made);
        }
    }
    return paperPanel;
}

void UnifiedViewport::syncViewportSize()
{
    camera.viewportWidth = stack->width();
    camera.viewportHeight = stack->height();
}

// The distance is measured against the stack, which the 3D view fills, so
// that the 3D view opens at the plan's scale and a round trip keeps the zoom.
ViewCamera UnifiedViewport::planCamera() const
{
    // A copy, so the size set below does not reach the canvas. The canvas is used without a test
    // here: callers check canvasOf(panel) first.
    CanvasCamera measured = canvasOf(panel)->camera;
    // A stack that has no size yet leaves the canvas's own size in place.
    if (stack->height() > 0 && stack->width() > 0)
        measured.viewportSize = QSizeF(stack->size());
    ViewCamera fromPlan = ViewCamera::fromCanvasCamera(measured);
    fromPlan.viewportWidth = stack->width();
    fromPlan.viewportHeight = stack->height();
    return fromPlan;
}

void UnifiedViewport::loadCameraFromCanvas()
{
    if (canvasOf(panel))
        camera = planCamera();
}

void UnifiedViewport::reconcileFrom2D()
{
    loadCameraFromCanvas();
}

// `out` is written only on success, so reconcileFrom3D can pass the shared camera itself and keep
// its old values when there is no orbit.
bool UnifiedViewport::read3DCamera(ViewCamera &out) const
{
    double yaw = 0.0;
    double pitch = 0.0;
    double distance = 0.0;
    glm::dvec3 target(0.0);
    bool ortho = true;
    if (!view3D || !view3D->cameraState(yaw, pitch, distance, target, ortho))
        return false;
    out.setOrbit(yaw, pitch, distance, target, ortho);
    return true;
}

void UnifiedViewport::reconcileFrom3D()
{
    if (read3DCamera(camera))
        syncViewportSize();
}

// Needs view3D, which both callers have tested. They also load the camera from the canvas first
// where there is one, so the orbit matches the plan.
void UnifiedViewport::applyTopDownTo3D()
{
    double yaw = 0.0;
    double pitch = -90.0;
    double distance = 0.0;
    glm::dvec3 target(0.0);
    bool ortho = true;
    camera.toTopDownOrbit(yaw, pitch, distance, target, ortho);
    view3D->applyDocCamera(yaw, pitch, distance, target, ortho);
}

void UnifiedViewport::positionOverlay()
{
    // A stacked widget lays out only the page it shows, so a hidden plan is given the frame's size
    // here.
    if (panel && stack && panel->size() != stack->size())
        panel->resize(stack->size());
    if (Canvas2DView *canvas = canvasOf(panel))
        canvas->positionSnapOverlay();
    if (!to3DButton)
        return;
    to3DButton->adjustSize();
    const QWidget *host = to3DButton->parentWidget();
    // Right-aligned, but never left of the margin: a host 400 wide and a button 60 wide give 328,
    // while a host 50 wide gives 12 instead of -22.
    const int x = std::max(kOverlayMargin, host->width() - to3DButton->width() - kOverlayMargin);
    to3DButton->move(x, kOverlayMargin);
    to3DButton->raise();
}

void UnifiedViewport::showMode2D()
{
    if (currentMode == View2D || !panel)
        return;
    reconcileFrom3D();
    QPointF centre;
    double zoom = 1.0;
    double angle = 0.0;
    camera.toCanvas2D(centre, zoom, angle);
    // The plan always comes back unrotated.
    panel->applyCameraState(centre, zoom, 0.0);
    // Read back from the canvas after it took the new state, so the hidden view follows the plan
    // and not the orbit just left.
    if (view3D && canvasOf(panel)) {
        // The hidden 3D view waits looking straight down at the plan.
        loadCameraFromCanvas();
        applyTopDownTo3D();
    }
    stack->setCurrentWidget(panel);
    to3DButton->show();
    positionOverlay();
    currentMode = View2D;
    emit modeChanged(currentMode);
}

void UnifiedViewport::showMode3D(bool deferRebuild)
{
    // The mode is tested first, so a frame already in 3D does not reach the factory.
    if (currentMode == View3D || !ensureView3D())
        return;
    if (canvasOf(panel))
        loadCameraFromCanvas();
    // A view still drawn aside by the warm-up gets its full page back, without being hidden, as it
    // is about to be the page shown.
    warmup->endAside(false);
    // Shown before the rebuild: a 3D view makes its scene when first shown,
    // and a rebuild without one bakes nothing. A large drawing made while
    // the view was hidden is made over turns, the window answering.
    stack->setCurrentWidget(view3D);
    if (deferRebuild) {
        // In a turn of its own, behind the work left for later before it: the
        // first rebuild makes the scene's window, and with the step that
        // deferred it (an open's building of its views) held the window long.
        QPointer<Viewport3D> view(view3D);
        turns::post(view3D, [view] {
            if (view)
                view->parts().rebuilds->unlessCurrent(true);
        });
    } else {
        view3D->parts().rebuilds->unlessCurrent(true);
    }
    // Replaces whatever orbit the view had. applyFrameView relies on this order and applies its
    // stored camera after this call.
    applyTopDownTo3D();
    to3DButton->hide();
    currentMode = View3D;
    positionOverlay();
    emit modeChanged(currentMode);
}

void UnifiedViewport::showModePaperwork()
{
    if (currentMode == Paperwork || !ensurePaperCanvas())
        return;
    // The orbit is saved into the shared camera while the 3D view is still the page shown.
    if (currentMode == View3D)
        reconcileFrom3D();
    stack->setCurrentWidget(paperPanel);
    to3DButton->hide();
    currentMode = Paperwork;
    emit modeChanged(currentMode);
}

// Only the plan leads to 3D; both 3D and paperwork lead back to the plan.
void UnifiedViewport::toggleMode()
{
    if (currentMode == View2D)
        showMode3D(false);
    else
        showMode2D();
}

void UnifiedViewport::activateWorkPlane()
{
    // A local camera, so the shared one stays as it is. Outside 3D, or without an orbit, the XY
    // plane is set on the shared Environment3D instance.
    ViewCamera live;
    if (currentMode == View3D && read3DCamera(live)) {
        view3D->setWorkPlaneForView(live.pitch, live.yaw);
        return;
    }
    Environment3D::instance()->setWorkingPlaneAxis(Environment3D::XY);
}

// Fields with no source here keep what `prior` held.
Document::FrameView UnifiedViewport::captureFrameView(const Document::FrameView &prior) const
{
    Document::FrameView view = prior;
    view.valid = true;
    view.is3D = currentMode == View3D;
    if (Canvas2DView *canvas = canvasOf(panel)) {
        view.cx = canvas->camera.center.x();
        view.cy = canvas->camera.center.y();
        view.zoom = canvas->camera.zoom;
        view.rot = canvas->camera.rotation;
    }
    ViewCamera orbit;
    if (read3DCamera(orbit)) {
        view.yaw = orbit.yaw;
        view.pitch = orbit.pitch;
        view.dist = orbit.distance;
        view.ortho = orbit.ortho;
    } else if (!view3D && canvasOf(panel)) {
        // A frame that never showed 3D saves the top-down view of its plan:
        // without it the reopened frame would show another frame's camera.
        planCamera().toTopDownOrbit(view.yaw, view.pitch, view.dist, orbit.target, view.ortho);
    } else {
        // A view that exists but reports no orbit: the camera fields and hasCam stay as in
        // `prior`.
        return view;
    }
    // Both branches above fill orbit.target, one through read3DCamera and the other as an output
    // of toTopDownOrbit.
    view.tx = orbit.target.x;
    view.ty = orbit.target.y;
    view.tz = orbit.target.z;
    view.hasCam = true;
    return view;
}

// The plan's camera is applied whenever the record holds one: files written
// before frames saved their 3D camera keep the plan in it with `hasCam`
// unset, and a frame shown in 3D keeps its own plan for later saves.
void UnifiedViewport::applyFrameView(const Document::FrameView &view)
{
    if (view.is3D) {
        if (!ensureView3D())
            return;
        if (panel)
            panel->applyCameraState(QPointF(view.cx, view.cy), view.zoom, view.rot);
        // showMode3D lays the plan's top-down orbit over the view, so the stored orbit must be
        // applied after it.
        if (currentMode != View3D)
            showMode3D(true);
        view3D->applyDocCamera(view.yaw, view.pitch, view.dist, glm::dvec3(view.tx, view.ty, view.tz), view.ortho);
        if (!view.hasCam)
            view3D->frameSceneNow();
        // Takes the orbit the view ended with, whether stored or framed.
        reconcileFrom3D();
        return;
    }
    // showMode2D writes a camera of its own into the plan, so the stored one has to follow it.
    if (currentMode != View2D)
        showMode2D();
    if (panel && view.valid)
        panel->applyCameraState(QPointF(view.cx, view.cy), view.zoom, view.rot);
}

bool UnifiedViewport::eventFilter(QObject *watched, QEvent *event)
{
    if (to3DButton && watched == to3DButton->parentWidget() && event->type() == QEvent::Resize)
        positionOverlay();
    Canvas2DView *canvas = canvasOf(panel);
    if (currentMode == View2D && canvas && watched == canvas && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::MiddleButton && (press->modifiers() & Qt::AltModifier)) {
            showMode3D(false);
            // showMode3D returns without switching when no view can be had; the press then goes on
            // to the canvas.
            if (currentMode == View3D && view3D) {
                // The orbit starts under the pointer, not at the canvas's own offset.
                view3D->beginOrbitHandoff(view3D->mapFromGlobal(press->globalPosition()));
                // Consumed, so the canvas does not start an action of its own with the same press.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UnifiedViewport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    positionOverlay();
}

// Does not make a view: with none attached yet, the warm-up calls `onDone` at once.
void UnifiedViewport::warmup3D(std::function<void()> onDone)
{
    warmup->start(view3D, std::move(onDone));
}

} // namespace VRO
