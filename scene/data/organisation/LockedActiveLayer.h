#pragma once

#include <QList>
#include <QString>

namespace VRO {

class Document;
class DocumentObject;

// Why new objects may not be placed now: the active design layer is locked,
// and an object put on it could be neither edited nor deleted. Empty when
// they may be placed, also when the active container (a sheet) files its
// objects on no layer. The text names the layer and the way out.
QString lockedActiveLayerRefusal(const Document &document);

// Why `objects`, just made, may not stay where they were filed: one of them
// lies on a locked design layer (a paste files copies on their originals'
// layers). Empty when none does. The text names the layer and the way out.
QString lockedLayerRefusal(const QList<DocumentObject *> &objects);

// The same for one place: why nothing may be filed on `layer`, empty unless
// it is a locked design layer.
QString lockedLayerRefusal(const DocumentObject *layer);

} // namespace VRO
