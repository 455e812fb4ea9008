#pragma once

#include <QList>

namespace VRO {

class Document;
class PolylineObject;
class SceneObject2D;

// Folds imported wipeout fills onto the outlines they cover: the covered
// object takes the fill and closes, the wipeout goes. Returns how many merged.
int compressWipeoutFills(Document *document, const QList<PolylineObject *> &wipeouts,
                         const QList<SceneObject2D *> &candidates);

// The arc a polyline bulge describes between two points, in the plan's
// flipped-Y angle sense; the end angle is start plus the signed sweep.
void arcFromBulge(double x1, double y1, double x2, double y2, double bulge, double &centreX, double &centreY,
                  double &radius, double &startAngle, double &endAngle);

} // namespace VRO
