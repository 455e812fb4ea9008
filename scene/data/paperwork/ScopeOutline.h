#pragma once

#include "scene/data/paperwork/Viewport.h"

#include <QJsonArray>
#include <QList>
#include <QPointF>

namespace VRO::ScopeOutline {

// One print pixel of the viewport's picture in paper units, as its capture
// size counts them.
double printPixel(const Viewport *viewport);

// What the sheet needs of projected points: their outline, with no two
// corners of a long one closer than `pixel` paper units. Every vertex of a
// venue drawing's details, kept twice, made a viewport's stored row
// megabytes long.
QList<QPointF> printOutline(const QList<QPointF> &points, double pixel);

// Points as the stored footprints write them: [x, y] pairs.
QJsonArray footprintJson(const QList<QPointF> &points);

// `snapshot` as a 3D source stores it: every record's outline, and every
// footprint its contributors name, reduced to what one print pixel (`pixel`)
// tells apart. A snapshot already so comes back the same.
Viewport::ScopeSnapshot printBounded(Viewport::ScopeSnapshot snapshot, double pixel);

} // namespace VRO::ScopeOutline
