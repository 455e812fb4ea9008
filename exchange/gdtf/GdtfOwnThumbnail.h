#pragma once

#include <QByteArray>
#include <QImage>

namespace VRO {

// The picture a fixture-type file brings of itself: the file its fixture
// type's Thumbnail names, with ".png", else "thumbnail.png", at the root of
// its archive, read as PNG alone (whatever its bytes look like) and only
// when its header names at most kMaxSide pixels a side, so that a damaged or
// hostile file gives no picture instead of a huge allocation.
namespace GdtfOwnThumbnail {

inline constexpr int kMaxSide = 2048;

// Null when the archive does not read, has no such entry, or the entry is no
// PNG within the bound.
QImage read(const QByteArray &archive);

// The picture fitted into `side` pixels a side, as PNG bytes; empty when
// the archive has none.
QByteArray card(const QByteArray &archive, int side);

} // namespace GdtfOwnThumbnail

} // namespace VRO
