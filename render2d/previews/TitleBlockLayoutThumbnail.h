#pragma once

#include <QPixmap>

namespace VRO {

class Document;
class TitleBlockLayout;

// A square pixmap of `size` pixels: a landscape sheet with the layout's
// slots placed on it, each showing its part's content; null for a null
// document or layout or a size below 1.
QPixmap renderTitleBlockLayoutThumbnail(Document *document, const TitleBlockLayout *layout, int size);

} // namespace VRO
