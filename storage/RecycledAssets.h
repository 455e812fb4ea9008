#pragma once

#include <QStringList>

namespace VRO {

class Document;
class DocumentAssetStore;

// Brings back from the store's bin every file an object of the document
// still names (a redone step, a file saved with its redo list); gives the
// ids that came back.
QStringList restoreRecycledAssetsInUse(const Document &document, DocumentAssetStore &store);

} // namespace VRO
