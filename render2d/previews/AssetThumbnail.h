#pragma once

#include <QByteArray>
#include <QPixmap>

namespace VRO {

class Asset;

// A square pixmap of `size` pixels with the asset's 2D content drawn on a
// transparent background, fitted and centred; null when there is nothing to
// paint.
QPixmap renderAssetThumbnail(const Asset *asset, int size);

// The picture as PNG bytes, as library rows store thumbnails; empty for a
// null picture.
QByteArray thumbnailPngBytes(const QPixmap &pixmap);

} // namespace VRO
