#include "tools/DrawingTool.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "tools/DrawingPreviewPaths.h"

#include <QCoreApplication>

#include <cmath>

namespace VRO {

TextTool::TextTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Text"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Text.svg"));
    buildTooltip();
}

QPainterPath TextTool::previewPath() const
{
    QPainterPath path;
    if (!hasCorner)
        return path;
    const QRectF box = spannedRect(corner, current);
    if (box.width() == 0.0 && box.height() == 0.0)
        return path;
    path.addRect(box);
    return path;
}

void TextTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!hasCorner) {
        corner = point;
        hasCorner = true;
        return;
    }
    if (TextObject *text = Ops::drawText(doc, spannedRect(corner, point), QStringLiteral("<p>Text</p>"))) {
        emit objectInserted(text);
        hasCorner = false;
        finishDrawing();
    }
}

QList<DrawingTool::TypedField> TextTool::typedFields() const
{
    return hasCorner ? boxTypedFields() : DrawingTool::typedFields();
}

QPointF TextTool::typedEnd(const QPointF &reference) const
{
    return hasCorner ? typedBoxEnd(corner, reference) : DrawingTool::typedEnd(reference);
}

QString TextTool::warningForView(double scale, const QSize &viewSize) const
{
    if (!(scale > 0.0) || viewSize.width() <= 0)
        return {};
    const double k = TextScale::suPerPtForContainer(document ? document->activeContainer() : nullptr);
    // The default text size (12 pt) at half its height, against the view width.
    const double ratio = k * 12.0 * 0.5 * scale / double(viewSize.width());
    if (ratio > 0.3)
        return QCoreApplication::translate("QObject", "Zoomed in too far to view text at current font size");
    // Below 0.001 the text is about 2 px high in a view of common width, where
    // the plan greeks it; at 0.01 it warned about text 30 px high that reads well.
    if (ratio < 0.001)
        return QCoreApplication::translate("QObject", "Zoomed out too far to view text at current font size");
    return {};
}

} // namespace VRO
