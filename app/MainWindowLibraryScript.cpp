// Library items brought into the document for scripts, and the user library
// source as the window hands it to its commands.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"

namespace VRO {

GlobalLibrarySource *MainWindow::preparedUserLibrarySource()
{
    if (!library)
        return nullptr;
    userLibraryStore(); // a real use: the library file may now appear
    GlobalLibrarySource *source = library->userLibrarySource();
    // Fixtures and 3D models land in the active document's asset store.
    source->activeAssetStore = documentStore && documentStore->isOpen() ? &documentStore->assetStore() : nullptr;
    return source;
}

UniqueId MainWindow::scriptImportLibraryItem(const QString &sourceId, const QString &itemId)
{
    if (!boundDocument || !library || sourceId.isEmpty() || itemId.isEmpty())
        return UniqueId::createNull();
    preparedUserLibrarySource();
    DocumentObject *definition = library->importDefinition(sourceId, itemId);
    return definition ? definition->id() : UniqueId::createNull();
}

} // namespace VRO
