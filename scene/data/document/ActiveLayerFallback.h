#pragma once

#include <QString>

namespace VRO {

class Document;
class DocumentObject;

// Name of the property a new design layer carries: the identifier of the
// layer that was active when it was made, so that undoing its creation can
// make that one active again.
inline constexpr char kLayerActiveBefore[] = "vroLayerActiveBefore";

// The layer with identifier `preferred` when it is still a design layer of
// the document, else the document's first design layer, else null.
DocumentObject *fallbackDesignLayer(const Document &document, const QString &preferred);

} // namespace VRO
