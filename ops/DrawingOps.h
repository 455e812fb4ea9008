#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace VRO {
class CircleObject;
class Document;
class EllipseObject;
class LineObject;
class PolylineObject;
class RectangleObject;
class TextObject;
}

namespace VRO::Ops {

// Each adds one 2D primitive with its geometry relative to "Location" (z 0),
// as one undo step or inside the caller's transaction; null when the
// document is null or the input is invalid (then nothing changes).
LineObject *drawLine(Document *document, const QPointF &start, const QPointF &end);
CircleObject *drawCircle(Document *document, const QPointF &centre, double radius);
RectangleObject *drawRectangle(Document *document, const QPointF &corner1, const QPointF &corner2);
PolylineObject *drawPolyline(Document *document, const QList<QPointF> &points, bool closed);
EllipseObject *drawEllipse(Document *document, const QPointF &centre, double semiMajor, double semiMinor,
                           double rotation);
TextObject *drawText(Document *document, const QRectF &rect, const QString &text);
// A text whose box follows what it holds ("Draw Text"), its corner at `at`;
// null when `at` is not finite.
TextObject *drawTextAt(Document *document, const QPointF &at, const QString &text);

} // namespace VRO::Ops
