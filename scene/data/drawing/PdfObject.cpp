/*
 * Describes a page as a rectangle around the local origin. worldBounds() and keyVertices() both
 * map the corners from cornersLocal() through a PlanFrame, so they agree.
 */
#include "scene/data/drawing/PdfObject.h"

#include "scene/data/geometry/PlanFrame.h"

namespace VRO {

PdfObject::PdfObject()
{
    addAttribute(&m_width, QStringLiteral("Width"));
    addAttribute(&m_height, QStringLiteral("Height"));
    addAttribute(&m_pageNumber, QStringLiteral("PageNumber"));
    addAttribute(&m_sourceAssetId, QStringLiteral("SourceAssetId"));
    m_label.setValue(QStringLiteral("PDF Page"));
}

QString PdfObject::typeName() const
{
    return QStringLiteral("PdfObject");
}

std::array<QPointF, 4> PdfObject::cornersLocal() const
{
    // Width 200 and height 100 give corners from (-100, -50) to (100, 50), listed around the
    // rectangle so that neighbours share an edge.
    const double w = width() / 2.0, h = height() / 2.0;
    return {QPointF(-w, -h), QPointF(w, -h), QPointF(w, h), QPointF(-w, h)};
}

QRectF PdfObject::worldBounds() const
{
    const PlanFrame frame(*this);
    PlanBox box;
    for (const QPointF &c : cornersLocal())
        box.add(frame.map(c));
    // An empty box falls back to a zero-size one at the frame's origin.
    if (box.isEmpty())
        return QRectF(frame.origin(), QSizeF(0.0, 0.0));
    return box.rect();
}

QList<QPointF> PdfObject::keyVertices() const
{
    const PlanFrame frame(*this);
    QList<QPointF> result;
    result.reserve(4);
    for (const QPointF &c : cornersLocal())
        result.append(frame.map(c));
    return result;
}

} // namespace VRO
