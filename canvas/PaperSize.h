#pragma once

#include <QSizeF>

namespace VRO {

class PaperProperties;

// The sheet's width and height in millimetres after orientation, read from
// its stored size, orientation and custom size.
QSizeF paperSizeMm(const PaperProperties &paper);

} // namespace VRO
