#pragma once

#include "widgets/help/DemoPieces.h"

#include <QString>

class QFont;

// The flat panel shapes the panel demonstrations draw with; open for tests.
// Each leaves the pen and brush it set.
namespace VRO::demo {

// Nothing for an invisible colour (alpha 0.01 or less).
void strokeRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &colour, double width = 1.0);
void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &colour);
// A pill standing for one line of text; nothing for a length of 0 or less.
void drawTextBar(QPainter &painter, const QPointF &leftCentre, double length, double thickness, const QColor &colour);
// A line, box, ellipse or arc in the middle of a cell, by kind & 3.
void drawCellGlyph(QPainter &painter, const QRectF &cell, int kind, const QColor &colour, double width);
// Points right at openness 0, down at 1.
void drawChevron(QPainter &painter, const QPointF &centre, double size, const QColor &colour, double openness,
                 double width);
// An opaque linear mix, k clamped to [0, 1].
QColor mixCol(const QColor &a, const QColor &b, double k);
// The pixel size drawFittedText ends at: shrunk one pixel at a time until the
// text fits, never measured below 6.
int fittedPixelSize(const QFont &font, const QString &text, double width, double pixelSize);
void drawFittedText(QPainter &painter, const QRectF &box, const QString &text, const QColor &colour, double pixelSize);

} // namespace VRO::demo
