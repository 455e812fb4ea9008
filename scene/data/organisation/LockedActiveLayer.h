#pragma once

#include <QString>

namespace VRO {

class Document;

// Why new objects may not be placed now: the active design layer is locked,
// and an object put on it could be neither edited nor deleted. Empty when
// they may be placed, also when the active container (a sheet) files its
// objects on no layer. The text names the layer and the way out.
QString lockedActiveLayerRefusal(const Document &document);

} // namespace VRO
