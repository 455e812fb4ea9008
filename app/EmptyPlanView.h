#pragma once

#include <QRectF>

namespace VRO {

class Canvas2DPanel;

// The plan an empty drawing opens on: what a new sheet viewport shows, its
// 200 by 150 mm at 1:50, 10 by 7.5 m about the origin. The plain zoom of 1
// would show a few centimetres, where nothing a designer draws fits.
QRectF emptyPlanExtent();

// Frames the panel's canvas on a framing of its content that found nothing,
// unless the view moved since `zoom` and `centre` were set.
void showEmptyPlanIfUnmoved(Canvas2DPanel &panel, const QPointF &centre, double zoom);

} // namespace VRO
