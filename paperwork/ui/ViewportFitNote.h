#pragma once

#include <QSizeF>
#include <QString>

namespace VRO {

class Document;
class PaperProperties;

// What the user is told when a crop of `cropSize` (design units) at 1:`scale`
// would not fit beside the sheet's title block: its size, the room there and
// the scale that fits. Empty when it fits, or without a sheet.
QString viewportFitNote(const Document *document, const PaperProperties *sheet, const QSizeF &cropSize,
                        double scale);

} // namespace VRO
