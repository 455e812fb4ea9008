#pragma once

#include "widgets/help/DemoPieces.h"

#include <QPointF>
#include <QRectF>

#include <span>

// The click-to-draw film shared by the drawing and mode demonstrations: the
// cursor glides to each anchor in turn and rests 0.02 of the loop after
// every click.
namespace VRO::demo {

struct Anchor
{
    QPointF at;   // fractions of the frame
    double click; // loop phase of its click
};

// The cursor at phase t, in frame coordinates.
QPointF cursorOnTimeline(const QRectF &frame, QPointF start, std::span<const Anchor> anchors, double t);

// How many anchors have been clicked by t.
int clickedBy(std::span<const Anchor> anchors, double t);

// Dots on every clicked anchor, then the ripples (0.18 of the loop each).
void drawAnchorMarks(QPainter &painter, const QRectF &frame, std::span<const Anchor> anchors, double t,
                     const QColor &accent, const Metrics &m, bool interleaved = false);

} // namespace VRO::demo
