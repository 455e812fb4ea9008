/*
 * Builds a grid of a canvas and two rulers, then forwards the panel's calls to that canvas. The
 * constructor decides once whether the canvas exists, and `view` does not change afterwards. Each
 * forwarding method therefore tests `view` first, and those that return a bool answer false
 * without it. Painting reports travel the other way, from the canvas's signal out through the
 * panel's own.
 */
#include "app/Canvas2DPanel.h"

#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "ui/palette/RulerWidget.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace VRO {

Canvas2DPanel::Canvas2DPanel(QWidget *parent, const QString &title)
    : QWidget(parent)
{
    setWindowTitle(title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *container = new QWidget(this);
    outer->addWidget(container, 1);
    auto *grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Leaves after the title and layouts are set, so the panel is still a valid, empty widget with
    // `view` and both rulers null.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // Made before the rulers, which take it as a constructor argument.
    view = new Canvas2DView(container);
    topRuler = new RulerWidget(Qt::Horizontal, view, container);
    sideRuler = new RulerWidget(Qt::Vertical, view, container);
    auto *corner = new QWidget(container);
    corner->setFixedSize(20, 20);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(topRuler, 0, 1);
    grid->addWidget(sideRuler, 1, 0);
    grid->addWidget(view, 1, 1);
    connect(view, &Canvas2DView::framePainted, this, &Canvas2DPanel::framePainted);
}

SnapEngine *Canvas2DPanel::snapEngine() const
{
    // Points into the canvas itself, so it must not be kept beyond the canvas's life.
    return view ? &view->snapEngine : nullptr;
}

void Canvas2DPanel::setDocument(Document *document)
{
    if (view)
        view->setDocument(document);
}

void Canvas2DPanel::setActiveTool(Tool *tool)
{
    if (view)
        view->setActiveTool(tool);
}

void Canvas2DPanel::applyCameraState(QPointF centre, double zoom, double rotation)
{
    if (view)
        view->applyViewState(centre, zoom, rotation);
}

bool Canvas2DPanel::frameContent()
{
    if (!view)
        return false;
    bool lone = false;
    const QRectF content = view->visibleContentWorldRect(&lone);
    // Both sides must be zero to count as nothing: a level line measuring 50 by 0 is still framed,
    // while a 0 by 0 rectangle is not.
    if (content.width() == 0.0 && content.height() == 0.0)
        return false;
    return view->frameShownContent(content, CanvasNavigator::kFrameMargin, lone);
}

void Canvas2DPanel::frameContentOverTurns(std::function<void(bool framed)> done, std::function<bool()> hidden)
{
    // Without a canvas `done` is never called.
    if (view)
        view->owners().framing.start(std::move(done), std::move(hidden));
}

void Canvas2DPanel::frameWorldRect(const QRectF &world, double margin)
{
    if (view)
        view->frameWorldRect(world, margin);
}

bool Canvas2DPanel::frameSelection()
{
    return view && view->frameSelection();
}

bool Canvas2DPanel::frameSheet()
{
    return view && view->frameSheet();
}

void Canvas2DPanel::repaintViewport()
{
    if (view)
        view->repaintViewport();
}

} // namespace VRO

namespace VRO {

void Canvas2DPanel::insertBenchmarkObjects(int count, const QString &kind)
{
    if (view)
        view->insertBenchmarkObjects(count, kind);
}

void Canvas2DPanel::clearBenchmarkObjects()
{
    if (view)
        view->clearBenchmarkObjects();
}

} // namespace VRO
