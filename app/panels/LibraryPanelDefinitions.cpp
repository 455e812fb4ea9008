// Bringing a library item's definition into the panel's document without
// placing anything.
#include "app/panels/WindowPanels.h"

#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "library/LibrarySource.h"
#include "scene/data/document/Document.h"

namespace VRO {

DocumentObject *LibraryPanel::importDefinitionNow(LibrarySource *source, const QString &itemId)
{
    Document *doc = document();
    if (!source || !doc || !source->canImport() || itemId.isEmpty())
        return nullptr;
    // An item is imported once per document.
    if (DocumentObject *earlier = LibraryAssetCodec::findImported(doc, itemId))
        return earlier;
    // A catalogue item is fetched first; the import waits for it.
    if (itemNeedsDownload(source->sourceId(), itemId) && !ensureItemLocalNow(source->sourceId(), itemId))
        return nullptr;
    if (!importItemAt(source, itemId, QPointF())) {
        emit placementFailed(tr("Couldn't import that item \u2014 its source data could not be read."));
        return nullptr;
    }
    if (docSource)
        docSource->refresh();
    return LibraryAssetCodec::findImported(doc, itemId);
}

DocumentObject *LibraryPanel::importDefinition(const QString &sourceId, const QString &itemId)
{
    Document *doc = document();
    if (!doc)
        return nullptr;
    if (sourceId == QLatin1String("document")) {
        const UniqueId id = UniqueId::fromString(itemId);
        return id.isNull() ? nullptr : doc->objectById(id);
    }
    return importDefinitionNow(librarySource(sourceId), itemId);
}

} // namespace VRO
