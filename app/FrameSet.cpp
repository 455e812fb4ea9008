#include "app/FrameSet.h"

#include "app/Canvas2DPanel.h"
#include "app/EmptyPlanView.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "view3d/Viewport3D.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace VRO {

namespace {

// Frames a canvas once it is on screen. Framing a canvas that is not shown yet
// (a file opened on start-up before the window appears) fits its placeholder
// size, and the real view then shows far more than the drawing.
class FrameOnFirstShow : public QObject
{
public:
    FrameOnFirstShow(QWidget *watched, std::function<void()> frame)
        : QObject(watched), frame(std::move(frame))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !armed) {
            armed = true;
            // After the layout has given the canvas its size.
            QTimer::singleShot(0, this, [this] {
                frame();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> frame;
    bool armed = false;
};

} // namespace

void FrameSet::makeCanvases(QWidget *window)
{
    owner = window;
    design = new Canvas2DPanel(window);
    design->setObjectName(QStringLiteral("design-canvas"));
    paper = new Canvas2DPanel(window, QCoreApplication::translate("VRO::MainWindow", "Paper"));
    paper->setObjectName(QStringLiteral("paper-canvas"));
    designView = design->canvasView();
    paperView = paper->canvasView();
    if (paperView)
        paperView->setPaperworkMode(true);
    selection = new SelectionModel(window);
    if (designView)
        designView->setSelectionModel(selection);
}

void FrameSet::makePrimary3D()
{
    view3D = new Viewport3D();
    view3D->setObjectName(QStringLiteral("design-3d-view"));
    view3D->setSceneSource(designView);
}

void FrameSet::makeFrames(QWidget *window)
{
    frame = new UnifiedViewport(design, view3D, window);
    host = new ViewportSplitHost(frame, window);
    host->onFrameView = [this](UnifiedViewport *shown, int index) { applyViewState(shown, index); };
}

void FrameSet::makeToggle3D(QWidget *window)
{
    toggle = new QAction(QCoreApplication::translate("VRO::MainWindow", "Toggle 2D / 3D View"), window);
    toggle->setObjectName(QStringLiteral("toggle-2d-3d-view"));
    toggle->setShortcut(QKeySequence(Qt::Key_F4));
    toggle->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(toggle, &QAction::triggered, toggle, [this] {
        UnifiedViewport *active = host ? host->activeFrame() : frame;
        if (active)
            active->toggleMode();
    });
    window->addAction(toggle);
}

Canvas2DPanel *FrameSet::activeCanvasPanel(bool paperwork) const
{
    if (paperwork && paper)
        return paper;
    if (host)
        if (Canvas2DPanel *panel = host->activeDesignCanvasPanel())
            return panel;
    return design;
}

Canvas2DView *FrameSet::activeCanvas(bool paperwork) const
{
    if (paperwork && paperView)
        return paperView;
    Canvas2DPanel *panel = activeCanvasPanel(paperwork);
    return panel && panel->canvasView() ? panel->canvasView() : designView;
}

QList<Canvas2DView *> FrameSet::designCanvases() const
{
    QList<Canvas2DView *> canvases;
    if (designView)
        canvases << designView;
    if (host)
        canvases << host->secondaryCanvases();
    return canvases;
}

QList<Viewport3D *> FrameSet::all3D() const
{
    QList<Viewport3D *> views;
    if (view3D)
        views << view3D;
    if (host)
        views << host->secondary3DViews();
    return views;
}

UnifiedViewport *FrameSet::workFrame() const
{
    return host && host->activeFrame() ? host->activeFrame() : frame;
}

void FrameSet::set3DTool(Tool *tool) const
{
    for (Viewport3D *view : all3D())
        view->setActiveTool(tool);
}

void FrameSet::focusShownCanvas(bool paperwork) const
{
    // Typed lengths and tool keys belong to the canvas the tool works on,
    // unless the frame shows its 3D view.
    UnifiedViewport *shown = workFrame();
    if (shown && shown->mode() == UnifiedViewport::View3D)
        return;
    Canvas2DPanel *panel = activeCanvasPanel(paperwork);
    Canvas2DView *view = panel ? panel->canvasView() : nullptr;
    if (view && view->isVisible())
        view->setFocus(Qt::OtherFocusReason);
}

void FrameSet::setDocuments(Documents given) { documents = std::move(given); }

void FrameSet::captureViewStates() const
{
    Document *active = documents.active ? documents.active() : nullptr;
    if (!active || !host)
        return;
    active->setSplitLayout(int(host->layout()));
    const QList<UnifiedViewport *> frames = host->frames();
    for (int i = 0; i < frames.size() && i < 4; ++i)
        active->setFrameView(i, frames[i]->captureFrameView(active->frameView(i)));
}

void FrameSet::applyViewState(UnifiedViewport *shownFrame, int index) const
{
    Document *doc = documents.bound ? documents.bound() : nullptr;
    if (!shownFrame || !doc || index < 0 || index > 3)
        return;
    const Document::FrameView stored = doc->frameView(index);
    Document::FrameView view = stored.valid ? stored : Document::defaultFrameView(index);
    if (!stored.valid && index > 0 && host) {
        UnifiedViewport *activeFrame = host->activeFrame();
        // A split pairs a 3D frame with a plan.
        if (activeFrame && activeFrame != shownFrame && activeFrame->mode() == UnifiedViewport::View3D)
            view.is3D = false;
    }
    shownFrame->applyFrameView(view);
    if (!stored.valid && shownFrame->canvasPanel()) {
        // Runs after the current event: only while the same document is shown.
        QPointer<Canvas2DPanel> panel = shownFrame->canvasPanel();
        QPointer<Viewport3D> view3DOfFrame = shownFrame->viewport3D();
        const std::function<quint64()> bindings = documents.bindings;
        const quint64 binding = bindings ? bindings() : 0;
        const QPointF centre(view.cx, view.cy);
        const double zoom = view.zoom;
        QPointer<UnifiedViewport> frameOfPlan = shownFrame;
        // The framing begins turns later: a view the user set meanwhile stands.
        const Canvas2DView *planView = panel ? panel->canvasView() : nullptr;
        const CanvasCamera applied = planView ? planView->camera : CanvasCamera{};
        auto frameNow = [panel, view3DOfFrame, frameOfPlan, bindings, binding, centre, zoom, applied] {
            if (bindings && binding != bindings())
                return;
            const Canvas2DView *plan = panel ? panel->canvasView() : nullptr;
            const bool moved = plan
                && (plan->camera.center != applied.center || plan->camera.zoom != applied.zoom
                    || plan->camera.rotation != applied.rotation);
            // A large drawing's plan is measured over turns, so the window
            // answers meanwhile; under the 3D view the user sees, that view's
            // rebuild goes first.
            if (panel && !moved)
                panel->frameContentOverTurns(
                    [panel, centre, zoom](bool framed) {
                        if (!framed && panel)
                            showEmptyPlanIfUnmoved(*panel, centre, zoom);
                    },
                    [frameOfPlan] { return frameOfPlan && frameOfPlan->mode() == UnifiedViewport::View3D; });
            if (view3DOfFrame)
                view3DOfFrame->frameSceneNow();
        };
        // A plan only covered by its frame's 3D page (the warm-up) has its
        // size already: it is framed now, not when it shows again.
        QPointer<UnifiedViewport> shownIn = shownFrame;
        turns::post(owner ? static_cast<QObject *>(owner) : shownFrame, [panel, shownIn, frameNow] {
            QWidget *watched = shownIn ? static_cast<QWidget *>(shownIn) : panel.data();
            if (watched && !watched->isVisible())
                new FrameOnFirstShow(watched, frameNow);
            else
                frameNow();
        });
    }
}

void FrameSet::compile3DAhead() const
{
    if (view3D)
        view3D->compileSceneAhead({});
}

void FrameSet::restoreViewState() const
{
    Document *active = documents.active ? documents.active() : nullptr;
    if (!host || !active)
        return;
    const int stored = active->splitLayout();
    // Files written before frames were kept say 1 with no second frame on
    // record: they were one view, and open as one.
    int layout = stored >= 1 && stored <= 3 ? stored : 0;
    if (layout == 1 && !active->frameView(1).valid)
        layout = 0;
    host->setLayout(ViewportSplitHost::Layout(layout));
    // The controls show the stored code; one that the host read as another
    // layout shows what the host shows.
    if (documents.showSplitLayout)
        documents.showSplitLayout(layout == 0 && stored == 1 ? 0 : stored);
    applyViewState(frame, 0);
    if (UnifiedViewport *activeFrame = host->activeFrame())
        activeFrame->activateWorkPlane();
}

void FrameSet::documentBound(bool paperwork)
{
    restorePending = paperwork;
    if (!restorePending)
        restoreViewState();
}

void FrameSet::designShown()
{
    if (!restorePending)
        return;
    restorePending = false;
    restoreViewState();
}

} // namespace VRO
