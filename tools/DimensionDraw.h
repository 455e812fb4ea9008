#pragma once

#include <QPainterPath>
#include <QPointF>

namespace VRO {

class Document;

// Outlines of dimensions being placed, for the tools' previews.
namespace DimensionDraw {

struct Shape
{
    QPainterPath path;       // two extension lines, the dimension line, two closed arrowheads
    QPointF textPos;         // middle of the dimension line
    double textAngle = 0.0;  // radians, from the line's first end to its second
    double value = 0.0;      // the measured length (su)
};

// A linear dimension of a and b measured along `angle` (radians), its line
// through offsetPoint, arrowheads of length arrowSize.
Shape linearDimension(const QPointF &a, const QPointF &b, const QPointF &offsetPoint, double angle,
                      double arrowSize);

// The preview arrow length: 150 mm of model, or its paper size (about
// 2 mm) when the document's active container is a sheet.
double arrowSizeFor(const Document *document);

// A closed arrowhead with its tip at `tip`, pointing along `direction`
// (need not be unit; a zero direction points along +X).
void addArrowhead(QPainterPath &path, const QPointF &tip, const QPointF &direction, double length);

} // namespace DimensionDraw
} // namespace VRO
