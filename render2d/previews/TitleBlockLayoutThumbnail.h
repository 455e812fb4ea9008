#pragma once

#include <QPixmap>

namespace VRO {

class Asset;
class Document;
class TitleBlockLayout;

// Paper-like tiles: an opaque off-white square with the line work and text
// in ink dark enough to read on it (very light colours are drawn dark grey),
// fills under all lines and text on top. Null only for a side below 1.

// One title block part's contents, in scene units.
QPixmap renderTitleBlockPartThumbnail(const Asset *part, int size);

// A whole layout, its parts placed at their natural size in the layout area
// of an A3 landscape sheet; the plain tile for a null document or layout or
// when no part could be placed.
QPixmap renderTitleBlockLayoutThumbnail(Document *document, const TitleBlockLayout *layout, int size);

} // namespace VRO
