#include "app/ViewportSplitHost.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"

#include <QEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace VRO {

ViewportSplitHost::ViewportSplitHost(UnifiedViewport *primary, QWidget *parent)
    : QWidget(parent)
    , primaryFrame(primary)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (primaryFrame) {
        primaryFrame->setParent(this);
        primaryFrame->installEventFilter(this);
        if (Canvas2DPanel *panel = primaryFrame->canvasPanel(); panel && panel->canvasView())
            panel->canvasView()->installEventFilter(this);
    }
    arrange();
}

void ViewportSplitHost::setCreatePaperCallback(std::function<Canvas2DPanel *(UnifiedViewport *)> factory)
{
    paperFactory = std::move(factory);
    for (UnifiedViewport *frame : std::as_const(secondaries))
        frame->paperCanvasFactory = paperFactory;
}

void ViewportSplitHost::setCreate3DCallback(std::function<Viewport3D *(UnifiedViewport *)> factory)
{
    view3DFactory = std::move(factory);
    for (UnifiedViewport *frame : std::as_const(secondaries))
        frame->view3DFactory = view3DFactory;
}

QList<Viewport3D *> ViewportSplitHost::secondary3DViews() const
{
    QList<Viewport3D *> views;
    for (UnifiedViewport *frame : secondaries)
        if (Viewport3D *view = frame->viewport3D())
            views << view;
    return views;
}

int ViewportSplitHost::frameCount(Layout layout)
{
    switch (layout) {
    case SideBySide:
    case Stacked:
        return 2;
    case Quad:
        return 4;
    case Single:
        break;
    }
    return 1;
}

QList<UnifiedViewport *> ViewportSplitHost::frames() const
{
    QList<UnifiedViewport *> all;
    if (primaryFrame)
        all << primaryFrame;
    all << secondaries;
    return all;
}

QList<Canvas2DView *> ViewportSplitHost::secondaryCanvases() const
{
    QList<Canvas2DView *> canvases;
    for (UnifiedViewport *frame : secondaries)
        if (Canvas2DPanel *panel = frame->canvasPanel(); panel && panel->canvasView())
            canvases << panel->canvasView();
    return canvases;
}

UnifiedViewport *ViewportSplitHost::activeFrame() const
{
    return active ? active.data() : primaryFrame;
}

Canvas2DPanel *ViewportSplitHost::activeDesignCanvasPanel() const
{
    UnifiedViewport *frame = activeFrame();
    return frame ? frame->canvasPanel() : nullptr;
}

void ViewportSplitHost::setActiveFrame(UnifiedViewport *frame)
{
    if (frame && frame != primaryFrame && !secondaries.contains(frame))
        return;
    if (activeFrame() == (frame ? frame : primaryFrame))
        return;
    active = frame;
    emit activeFrameChanged();
}

UnifiedViewport *ViewportSplitHost::makeSecondaryFrame()
{
    auto *panel = new Canvas2DPanel(nullptr);
    auto *frame = new UnifiedViewport(panel, nullptr, this);
    frame->paperCanvasFactory = paperFactory;
    frame->view3DFactory = view3DFactory;
    frame->installEventFilter(this);
    if (Canvas2DView *view = panel->canvasView()) {
        view->installEventFilter(this);
        if (onDesignCanvasCreated)
            onDesignCanvasCreated(view);
    }
    return frame;
}

void ViewportSplitHost::setLayout(Layout layout)
{
    if (layout < Single || layout > Quad)
        layout = Single;
    const int wanted = frameCount(layout) - 1;
    QList<UnifiedViewport *> made;
    while (secondaries.size() < wanted) {
        secondaries << makeSecondaryFrame();
        made << secondaries.last();
    }
    bool lostActive = false;
    while (secondaries.size() > wanted) {
        UnifiedViewport *gone = secondaries.takeLast();
        lostActive = lostActive || gone == active;
        delete gone;
    }
    currentLayout = layout;
    arrange();
    for (UnifiedViewport *frame : std::as_const(made))
        if (onFrameView)
            onFrameView(frame, int(secondaries.indexOf(frame)) + 1);
    if (lostActive) {
        active = nullptr;
        emit activeFrameChanged();
    }
}

void ViewportSplitHost::arrange()
{
    // The frames move into a fresh arrangement; the old splitters go empty.
    QList<UnifiedViewport *> all = frames();
    for (UnifiedViewport *frame : std::as_const(all))
        frame->setParent(this);
    delete arrangement;
    arrangement = nullptr;
    QWidget *root = nullptr;
    if (currentLayout == Single || all.size() < 2) {
        root = primaryFrame;
    } else if (currentLayout == Quad && all.size() >= 4) {
        auto *rows = new QSplitter(Qt::Vertical, this);
        for (int r = 0; r < 2; ++r) {
            auto *cells = new QSplitter(Qt::Horizontal, rows);
            cells->addWidget(all[2 * r]);
            cells->addWidget(all[2 * r + 1]);
        }
        arrangement = rows;
        root = rows;
    } else {
        auto *pair = new QSplitter(currentLayout == Stacked ? Qt::Vertical : Qt::Horizontal, this);
        pair->addWidget(all[0]);
        pair->addWidget(all[1]);
        arrangement = pair;
        root = pair;
    }
    if (root) {
        if (QWidget::layout()->indexOf(root) < 0)
            QWidget::layout()->addWidget(root);
        root->show();
    }
    for (UnifiedViewport *frame : std::as_const(all))
        frame->show();
}

bool ViewportSplitHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        for (UnifiedViewport *frame : frames()) {
            Canvas2DPanel *panel = frame->canvasPanel();
            if (watched == frame || (panel && watched == panel->canvasView())) {
                setActiveFrame(frame == primaryFrame ? nullptr : frame);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace VRO
