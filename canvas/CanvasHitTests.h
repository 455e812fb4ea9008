#pragma once

#include "render2d/PathTessellator.h"

#include <QPointF>
#include <QRectF>

namespace VRO {

struct Renderable2D;

// Point and band tests of render records, in world units; tolerances come
// from pixel sizes divided by the zoom.
namespace hit {

// Inside or on the edge of any triangle of the mesh.
bool solidMeshContains(const SolidFillMesh &mesh, const QPointF &point);
bool rectContainsRect(const QRectF &outer, const QRectF &inner);
// Whether a click at the point hits what the record draws.
bool recordContainsPoint(const Renderable2D &record, const QPointF &point, double tol, double zoom);
// Whether a crossing band touches the record's visible ink.
bool bandHitsVisibleInk(const Renderable2D &record, const QRectF &band, double zoom);

} // namespace hit
} // namespace VRO
