#include "app/Canvas2DPanel.h"

#include "canvas/Canvas2DView.h"
#include "ui/palette/RulerWidget.h"

#include <QGridLayout>
#include <QGuiApplication>

namespace VRO {

Canvas2DPanel::Canvas2DPanel(QWidget *parent, const QString &title)
    : QWidget(parent)
{
    setWindowTitle(title);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    view = new Canvas2DView(this);
    topRuler = new RulerWidget(Qt::Horizontal, view, this);
    sideRuler = new RulerWidget(Qt::Vertical, view, this);
    auto *corner = new QWidget(this);
    corner->setFixedSize(20, 20);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(topRuler, 0, 1);
    grid->addWidget(sideRuler, 1, 0);
    grid->addWidget(view, 1, 1);
    connect(view, &Canvas2DView::framePainted, this, &Canvas2DPanel::framePainted);
}

SnapEngine *Canvas2DPanel::snapEngine() const
{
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
    return view && view->frameVisibleContent();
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
