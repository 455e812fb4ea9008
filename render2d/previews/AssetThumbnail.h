#pragma once

#include <QByteArray>
#include <QPixmap>

namespace VRO {

class Asset;

// A square pixmap of `size` pixels with the asset's 2D content, nested
// placements included, drawn on a transparent background, fitted with a
// tenth of the side as margin and centred; a title block part gives its
// tile instead. Null when there is nothing to paint.
QPixmap renderAssetThumbnail(const Asset *asset, int size);

// The picture as PNG bytes, as library rows store thumbnails; empty for a
// null picture.
QByteArray thumbnailPngBytes(const QPixmap &pixmap);

} // namespace VRO
