/*
 * Creates lines, rectangles, points and actors from placed points. Points and actors need one
 * click; lines and rectangles need two, with hasStart or hasCorner telling which click is next. A
 * successful placement emits objectInserted, and finishDrawing ends the round. For rectangles,
 * hasCorner also switches the preview, typed input and readout from the base behaviour to that of
 * a box. Primitives3DTool only sets its label, icon and tooltip here.
 */
#include "tools/DraftingTools.h"

#include "ops/DrawingOps.h"
#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "tools/DrawingPreviewPaths.h"

#include <cmath>

namespace VRO {

LineTool::LineTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Line"));
    setIconPath(QStringLiteral(":/icons/tools/design/Line.svg"));
    buildTooltip();
}

RectangleTool::RectangleTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Rectangle"));
    setIconPath(QStringLiteral(":/icons/tools/design/Rectangle.svg"));
    buildTooltip();
}

PointTool::PointTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Point"));
    setIconPath(QStringLiteral(":/icons/tools/design/Point.svg"));
    buildTooltip();
}

PlaceActorTool::PlaceActorTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Place Actor"));
    setIconPath(QStringLiteral(":/icons/tools/design/Actor.svg"));
    buildTooltip();
}

void PlaceActorTool::setAsset(Asset *asset)
{
    placedAsset = asset;
}

Asset *PlaceActorTool::asset() const
{
    // The asset is held by a QPointer, so this returns null once the asset has been destroyed.
    return placedAsset.data();
}

QPainterPath PlaceActorTool::previewPath() const
{
    constexpr double arm = 500.0;
    QPainterPath cross;
    cross.moveTo(current.x() - arm, current.y());
    cross.lineTo(current.x() + arm, current.y());
    cross.moveTo(current.x(), current.y() - arm);
    cross.lineTo(current.x(), current.y() + arm);
    return cross;
}

void PlaceActorTool::onPointPlaced(const QPointF &point, Document *document)
{
    Actor *actor = nullptr;
    // An actor linking an asset of another document would dangle once that
    // document closes.
    if (document && placedAsset && document->objectById(placedAsset->id()) == placedAsset.data()) {
        // The transaction covers adding the actor, linking it and moving it, and goes out of scope
        // before objectInserted is emitted.
        Ops::OperationTransaction transaction(document, QStringLiteral("Place Actor"));
        actor = document->addObject<Actor>();
        actor->assetDef().setLink(placedAsset);
        actor->setLocation({point.x(), point.y(), 0.0});
    }
    if (actor)
        emit objectInserted(actor);
    // Runs even when nothing was placed, so a click without a usable asset still ends the round.
    finishDrawing();
}

Primitives3DTool::Primitives3DTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("3D Primitives"));
    setIconPath(QStringLiteral(":/icons/tools/threed/Primitives3D.svg"));
    buildTooltip();
}

void LineTool::onPointPlaced(const QPointF &point, Document *doc)
{
    // The first click only raises the flag; the start of the line is read from the inherited
    // anchor on the second.
    if (!hasStart) {
        hasStart = true;
        return;
    }
    // If no line results, hasStart stays set and the next click is again taken as an end point.
    if (LineObject *line = Ops::drawLine(doc, anchor, point)) {
        emit objectInserted(line);
        finishDrawing();
        hasStart = false;
    }
}

QLineF RectangleTool::previewLine() const
{
    // Once a corner is set the outline from previewPath takes over, so the straight preview line
    // is left empty.
    return hasCorner ? QLineF() : DrawingTool::previewLine();
}

QPainterPath RectangleTool::previewPath() const
{
    QPainterPath path;
    if (hasCorner)
        path.addRect(spannedRect(corner, current));
    return path;
}

QPointF RectangleTool::previewTextPos() const
{
    return readoutPos(current);
}

void RectangleTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!hasCorner) {
        corner = point;
        hasCorner = true;
        return;
    }
    // The corner is given up only after a rectangle was made; otherwise it stays and the next
    // click tries another opposite corner.
    if (RectangleObject *rectangle = Ops::drawRectangle(doc, corner, point)) {
        emit objectInserted(rectangle);
        hasCorner = false;
        finishDrawing();
    }
}

QList<DrawingTool::TypedField> RectangleTool::typedFields() const
{
    return hasCorner ? boxTypedFields() : DrawingTool::typedFields();
}

QPointF RectangleTool::typedEnd(const QPointF &reference) const
{
    // The typed size is applied from the fixed corner, with the reference point passed along;
    // before the first click the base class handles typed input.
    return hasCorner ? typedBoxEnd(corner, reference) : DrawingTool::typedEnd(reference);
}

QString RectangleTool::creationReadoutText() const
{
    if (!hasCorner)
        return {};
    const double w = std::abs(current.x() - corner.x());
    const double h = std::abs(current.y() - corner.y());
    // Only a box with no extent in both directions is silent; a width of 0 with a height of 500
    // still shows both figures.
    if (w < 1e-9 && h < 1e-9)
        return {};
    return formatLength(w) + QStringLiteral(" \u00d7 ") + formatLength(h);
}

void PointTool::onPointPlaced(const QPointF &point, Document *doc)
{
    PointObject *marker = nullptr;
    // Without a document no marker is made and no signal sent, but the drawing still finishes.
    if (doc) {
        Ops::OperationTransaction transaction(doc, QStringLiteral("Draw Point"));
        marker = doc->addObject<PointObject>();
        marker->setLocation({point.x(), point.y(), 0.0});
    }
    if (marker)
        emit objectInserted(marker);
    finishDrawing();
}

} // namespace VRO
