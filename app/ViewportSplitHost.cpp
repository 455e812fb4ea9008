/*
 * Shows one, two or four view frames and keeps track of which one is active. A layout change first
 * adds or removes secondary frames at the end of the list, then rebuilds the splitters around the
 * survivors, and only then reports a changed active frame. Event filters on each frame, its design
 * canvas and its 3D view turn clicks and focus into an active index, where 0 is the primary frame
 * and n is entry n - 1 of the secondary list. The factories and callbacks given by the owner equip
 * secondary frames as they are made.
 */
#include "app/ViewportSplitHost.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"
#include "view3d/Viewport3D.h"

#include <QEvent>
#include <QQuickView>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace VRO {

ViewportSplitHost::ViewportSplitHost(UnifiedViewport *primary, QWidget *parent)
    : QWidget(parent)
    , primaryFrame(primary)
{
    box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // A null primary is allowed: frames() leaves it out, and activeFrame() can then return null.
    if (primaryFrame) {
        primaryFrame->setParent(this);
        watchFrame(primaryFrame);
    }
    arrange();
}

void ViewportSplitHost::setCreatePaperCallback(std::function<Canvas2DPanel *(UnifiedViewport *)> factory)
{
    // Kept as well as handed out, because makeSecondaryFrame() gives the stored copy to frames
    // made later.
    paperFactory = std::move(factory);
    for (UnifiedViewport *frame : frames())
        frame->paperCanvasFactory = paperFactory;
}

void ViewportSplitHost::setCreate3DCallback(std::function<Viewport3D *(UnifiedViewport *)> factory)
{
    view3DFactory = std::move(factory);
    for (const SecondaryFrame &secondary : std::as_const(secondaries))
        if (secondary.frame)
            secondary.frame->view3DFactory = view3DFactory;
}

int ViewportSplitHost::frameCountFor(Layout layout) const
{
    switch (layout) {
    case TwoH:
    case TwoV:
        return 2;
    case Quad:
        return 4;
    // Single and values outside the enum both leave the switch and count as one frame.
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
    // The pointers are guarded, so a frame destroyed elsewhere reads as null and is skipped;
    // positions in this result can then differ from active indexes.
    for (const SecondaryFrame &secondary : secondaries)
        if (secondary.frame)
            all << secondary.frame.data();
    return all;
}

QList<Canvas2DView *> ViewportSplitHost::secondaryCanvases() const
{
    QList<Canvas2DView *> canvases;
    for (const SecondaryFrame &secondary : secondaries)
        if (Canvas2DPanel *panel = secondary.frame ? secondary.frame->canvasPanel() : nullptr; panel && panel->canvasView())
            canvases << panel->canvasView();
    return canvases;
}

QList<Canvas2DView *> ViewportSplitHost::secondaryPaperCanvases() const
{
    QList<Canvas2DView *> canvases;
    for (const SecondaryFrame &secondary : secondaries)
        if (Canvas2DPanel *panel = secondary.frame ? secondary.frame->paperCanvasPanel() : nullptr;
            panel && panel->canvasView())
            canvases << panel->canvasView();
    return canvases;
}

QList<Viewport3D *> ViewportSplitHost::secondary3DViews() const
{
    QList<Viewport3D *> views;
    for (const SecondaryFrame &secondary : secondaries)
        if (Viewport3D *view = secondary.frame ? secondary.frame->viewport3D() : nullptr)
            views << view;
    return views;
}

UnifiedViewport *ViewportSplitHost::activeFrame() const
{
    // Index 2 means secondaries[1]. The range check matters after destroySecondaryFrames(), which
    // empties the list but keeps the index; the primary frame then stands in.
    if (activeIndex >= 1 && activeIndex <= secondaries.size())
        if (UnifiedViewport *frame = secondaries[activeIndex - 1].frame)
            return frame;
    return primaryFrame;
}

Canvas2DPanel *ViewportSplitHost::activeDesignCanvasPanel() const
{
    UnifiedViewport *frame = activeFrame();
    return frame ? frame->canvasPanel() : nullptr;
}

void ViewportSplitHost::setActiveIndex(int index)
{
    if (index < 0 || index > secondaries.size())
        index = 0;
    // Without this, a mouse press followed by the focus it brings would announce the same frame
    // twice.
    if (index == activeIndex)
        return;
    activeIndex = index;
    emit activeFrameChanged();
}

void ViewportSplitHost::setActiveFrame(UnifiedViewport *frame)
{
    if (!frame || frame == primaryFrame) {
        setActiveIndex(0);
        return;
    }
    // A frame that is not found leaves the active index alone, unlike null, which selects the
    // primary frame.
    for (int i = 0; i < secondaries.size(); ++i)
        if (secondaries[i].frame == frame) {
            setActiveIndex(i + 1);
            return;
        }
}

void ViewportSplitHost::setActiveFrame(int index)
{
    setActiveIndex(index);
}

bool ViewportSplitHost::applyActiveToolToSecondaryIfActive(Tool *tool)
{
    if (activeIndex < 1 || activeIndex > secondaries.size())
        return false;
    if (UnifiedViewport *frame = secondaries[activeIndex - 1].frame)
        if (Canvas2DPanel *panel = frame->canvasPanel())
            panel->setActiveTool(tool);
    return true;
}

void ViewportSplitHost::setAllFramesPaperwork(bool on)
{
    // Switching off touches just the frames that are in paperwork mode, so a frame showing 3D
    // keeps its view.
    for (UnifiedViewport *frame : frames()) {
        if (on)
            frame->showModePaperwork();
        else if (frame->mode() == UnifiedViewport::Paperwork)
            frame->showMode2D();
    }
}

void ViewportSplitHost::rebindSecondaryFrames()
{
    for (int i = 0; i < secondaries.size(); ++i) {
        UnifiedViewport *frame = secondaries[i].frame;
        if (!frame)
            continue;
        // Same order as in makeSecondaryFrame(): the canvas is equipped before the stored view is
        // shown on it.
        Canvas2DPanel *panel = frame->canvasPanel();
        if (onDesignCanvasCreated && panel && panel->canvasView())
            onDesignCanvasCreated(panel->canvasView());
        if (onFrameView)
            onFrameView(frame, i + 1);
    }
}

void ViewportSplitHost::removeFrame(UnifiedViewport *frame)
{
    if (!frame)
        return;
    frame->hide();
    // Taking the frame out of its splitter stops it from holding a share of the space while its
    // deletion is pending.
    frame->setParent(this);
    // Later: the frame may be inside the call that removes it.
    frame->deleteLater();
}

void ViewportSplitHost::destroySecondaryFrames()
{
    for (const SecondaryFrame &secondary : std::as_const(secondaries))
        removeFrame(secondary.frame);
    secondaries.clear();
}

void ViewportSplitHost::watchView3D(Viewport3D *view)
{
    if (!view)
        return;
    // Installing again only moves the filter to the front.
    view->installEventFilter(this);
    // Input inside the 3D view goes to its Qt Quick window and not to the widget, so both need the
    // filter.
    if (QQuickView *window = view->quickWindow())
        window->installEventFilter(this);
}

void ViewportSplitHost::watchFrame(UnifiedViewport *frame)
{
    frame->installEventFilter(this);
    if (Canvas2DPanel *panel = frame->canvasPanel(); panel && panel->canvasView())
        panel->canvasView()->installEventFilter(this);
    // Covers a 3D view made later, while the direct call below covers one that already exists.
    connect(frame, &UnifiedViewport::view3DCreated, this, &ViewportSplitHost::watchView3D, Qt::UniqueConnection);
    watchView3D(frame->viewport3D());
    QPointer<UnifiedViewport> guarded(frame);
    // Qt::UniqueConnection does not work with lambdas, so calling watchFrame() twice for one frame
    // would double this reaction. The constructor and makeSecondaryFrame() each call it once per
    // frame.
    connect(frame, &UnifiedViewport::modeChanged, this, [this, guarded] {
        if (!guarded)
            return;
        // The Qt Quick window appears when the 3D view is first shown.
        watchView3D(guarded->viewport3D());
        // The frame is the same but its visible view is not, so listeners are told as if the
        // active frame had changed.
        if (guarded == activeFrame())
            emit activeFrameChanged();
    });
}

UnifiedViewport *ViewportSplitHost::makeSecondaryFrame(int index)
{
    auto *frame = new UnifiedViewport(this);
    // Both factories are set before the callbacks below run, so a callback that switches the
    // frame's mode finds them in place.
    frame->paperCanvasFactory = paperFactory;
    frame->view3DFactory = view3DFactory;
    watchFrame(frame);
    Canvas2DPanel *panel = frame->canvasPanel();
    if (onDesignCanvasCreated && panel && panel->canvasView())
        onDesignCanvasCreated(panel->canvasView());
    if (onFrameView)
        onFrameView(frame, index);
    return frame;
}

void ViewportSplitHost::setLayout(Layout layout)
{
    if (layout < Single || layout > Quad)
        layout = Single;
    if (layout == currentLayout)
        return;
    currentLayout = layout;
    const int wanted = frameCountFor(layout) - 1;
    // Frames leave from the end, so the remaining ones keep their indexes: going from Quad to TwoH
    // drops frames 3 and 2 and keeps frame 1.
    while (secondaries.size() > wanted)
        removeFrame(secondaries.takeLast().frame);
    // The list size before the append plus one is the new frame's index: with one secondary
    // present, the next is frame 2.
    while (secondaries.size() < wanted)
        secondaries.append(SecondaryFrame{makeSecondaryFrame(int(secondaries.size()) + 1)});
    arrange();
    // With frame 3 active in Quad, a change to TwoV leaves one secondary, so the index falls back
    // to 0. The signal comes after arrange(), so listeners see the finished layout.
    if (activeIndex != 0 && activeIndex > secondaries.size()) {
        activeIndex = 0;
        emit activeFrameChanged();
    }
}

QSplitter *ViewportSplitHost::makeSplitter(Qt::Orientation orientation, QWidget *parent)
{
    auto *splitter = new QSplitter(orientation, parent);
    // No frame is dragged away to nothing.
    splitter->setChildrenCollapsible(false);
    return splitter;
}

void ViewportSplitHost::arrange()
{
    // The old splitter must outlive the moves below: it is the parent of the frames, and deleting
    // it first would delete them too. Adding a frame to a new splitter or to the box takes it
    // over.
    QSplitter *previous = outer;
    outer = nullptr;
    if (primaryFrame)
        box->removeWidget(primaryFrame);
    const QList<UnifiedViewport *> all = frames();
    // Also taken when a split layout has fewer than two frames left to show.
    if (currentLayout == Single || all.size() < 2) {
        if (primaryFrame) {
            primaryFrame->setParent(this);
            box->addWidget(primaryFrame);
            primaryFrame->show();
        }
    } else if (currentLayout == Quad) {
        QSplitter *rows = makeSplitter(Qt::Vertical, this);
        QSplitter *upper = makeSplitter(Qt::Horizontal, rows);
        QSplitter *lower = makeSplitter(Qt::Horizontal, rows);
        // Frames 0 and 1 fill the upper row, 2 and 3 the lower one.
        for (int i = 0; i < all.size(); ++i) {
            (i < 2 ? upper : lower)->addWidget(all[i]);
            all[i]->show();
        }
        rows->addWidget(upper);
        rows->addWidget(lower);
        // QSplitter treats sizes as shares and stretches them to the space available, so two ones
        // give equal halves.
        upper->setSizes({1, 1});
        lower->setSizes({1, 1});
        rows->setSizes({1, 1});
        outer = rows;
        box->addWidget(rows);
        rows->show();
    } else {
        // TwoV stacks the frames one above the other; TwoH sets them side by side.
        QSplitter *pair = makeSplitter(currentLayout == TwoV ? Qt::Vertical : Qt::Horizontal, this);
        for (UnifiedViewport *frame : all) {
            pair->addWidget(frame);
            frame->show();
        }
        if (all.size() == 2)
            pair->setSizes({1, 1});
        outer = pair;
        box->addWidget(pair);
        pair->show();
    }
    if (previous) {
        box->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
    // Every canvas draws again at its new size.
    QTimer::singleShot(0, this, [this] {
        // Asks for the frames when the timer fires, not when it is set, so frames removed in
        // between are not touched.
        for (UnifiedViewport *frame : frames())
            if (Canvas2DPanel *panel = frame->canvasPanel(); panel && panel->canvasView())
                panel->canvasView()->update();
    });
}

int ViewportSplitHost::frameIndexOf(const QObject *watched) const
{
    auto holds = [watched](const UnifiedViewport *frame) {
        if (!frame)
            return false;
        if (watched == frame)
            return true;
        if (Canvas2DPanel *panel = frame->canvasPanel(); panel && watched == panel->canvasView())
            return true;
        if (Viewport3D *view = frame->viewport3D())
            return watched == view || (view->quickWindow() && watched == view->quickWindow());
        return false;
    };
    // The result uses the same numbering as the active index; -1 tells the event filter that the
    // object belongs to no frame.
    if (holds(primaryFrame))
        return 0;
    for (int i = 0; i < secondaries.size(); ++i)
        if (holds(secondaries[i].frame))
            return i + 1;
    return -1;
}

bool ViewportSplitHost::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::FocusIn) {
        const int index = frameIndexOf(watched);
        if (index >= 0)
            setActiveIndex(index);
    } else if (type == QEvent::ChildAdded) {
        // The 3D view's Qt Quick window is made with its container.
        if (auto *view = qobject_cast<Viewport3D *>(watched))
            QTimer::singleShot(0, this, [this, guarded = QPointer<Viewport3D>(view)] { watchView3D(guarded); });
    }
    // The event is passed on, so the click that activates a frame still does its work there.
    return QWidget::eventFilter(watched, event);
}

} // namespace VRO
