/*
 * Keeps the panel's document in a guarded pointer, which turns null when the document is
 * destroyed.
 */
#include "widgets/panels/DocumentPanel.h"

#include "scene/data/document/Document.h"

namespace VRO {

Document *DocumentPanel::document() const
{
    return static_cast<Document *>(boundDocument.data());
}

void DocumentPanel::setDocument(Document *document)
{
    boundDocument = document;
}

} // namespace VRO
