#include "app/FrameSet.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "view3d/Viewport3D.h"

#include <QAction>
#include <QCoreApplication>

namespace VRO {

void FrameSet::makeCanvases(QWidget *window)
{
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

} // namespace VRO
