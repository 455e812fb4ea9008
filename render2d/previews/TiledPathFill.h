#pragma once

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <cstddef>

namespace VRO {

// Fills `path` into `image` exactly as an antialiased QPainter::fillPath
// with `transform` and `brush` would, pixel for pixel, but tile by tile on
// the pool. Qt's antialiased rasteriser keeps each scanline's cells in a
// list that it walks for every cell it adds, so a path of tens of thousands
// of small subpaths (a mesh's projected triangles) costs the row's width for
// each of them; a tile sees only the subpaths that reach it. Brushes other
// than a solid colour take one fill. `image` must be a format QPainter paints
// on; it is written from several threads at once.
//
// Subpaths stacked on one spot reach the same tiles over and over: once the
// 16-pixel tiles would hold maxPlacements subpaths between them the rest are
// left out, and the fill says so by returning false. The tiles filled are as
// large as Qt's work on the subpaths taken makes cheapest, up to the image.
inline constexpr std::size_t kMaxTiledSubpaths = std::size_t(1) << 20;
bool fillPathInTiles(QImage &image, const QTransform &transform, const QPainterPath &path, const QBrush &brush,
                     std::size_t maxPlacements = kMaxTiledSubpaths);

} // namespace VRO
