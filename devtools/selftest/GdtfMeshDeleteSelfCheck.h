#pragma once

#include "exchange/gdtf/GdtfImporter.h"

class QTextStream;

namespace VRO {

class Document;
class DocumentAssetStore;

// Deletes the mesh blobs of the fixture built into `document` through the
// document's library, reports what the delete and its undo did to parts,
// store, library and placements, and judges it. True for a pass, and for a
// fixture without mesh blobs (reported as SKIP).
bool runGdtfMeshDeleteSelfCheck(Document &document, DocumentAssetStore &store, const GdtfImporter::GdtfFixture &fixture,
                                QTextStream &out);

} // namespace VRO
