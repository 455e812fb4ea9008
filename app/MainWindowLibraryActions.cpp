// The window's library commands hand over to its library actions.
#include "app/LibraryActions.h"
#include "app/MainWindow.h"
#include "scene/data/organisation/Asset.h"

namespace VRO {

// Turns the window's library slots and script calls into calls on the library actions object,
// whose string, id or success flag comes back unchanged. Pointers and ids are not checked here, so
// that object receives null or empty arguments just as they were given. It must exist before the
// first of these calls.
void MainWindow::onReplaceSymbolRequested(const QList<Actor *> &actors) { parts.libraryActions->replaceSymbol(actors); }
void MainWindow::onActorDoubleClicked(Asset *asset) { parts.libraryActions->actorDoubleClicked(asset); }
QString MainWindow::exportToUserLibrary(const QString &objectId)
{
    return parts.libraryActions->exportToUserLibrary(objectId);
}
QString MainWindow::exportLayoutToUserLibrary(TitleBlockLayout *layout)
{
    return parts.libraryActions->exportLayoutToUserLibrary(layout);
}
void MainWindow::onExportAssetToLibrary(Asset *asset) { parts.libraryActions->exportAsset(asset); }
void MainWindow::onExportTitleBlockLayoutToLibrary(const QString &layoutId)
{
    parts.libraryActions->exportTitleBlockLayout(layoutId);
}
UniqueId MainWindow::scriptImportLibraryItem(const QString &sourceId, const QString &itemId)
{
    return parts.libraryActions->importLibraryItem(sourceId, itemId);
}
// The canvas request wiring calls this when a view reports a new title block part, with that view
// read from a guarded pointer.
void MainWindow::openPartOriginWindow(Canvas2DView *view, Asset *asset, Actor *actor)
{
    parts.libraryActions->openPartOriginWindow(view, asset, actor);
}
bool MainWindow::perfInteractArmLightingPlacement(const QString &sourceId, const QString &itemId,
                                                   const QString &displayName)
{
    return parts.libraryActions->armLightingPlacement(sourceId, itemId, displayName);
}

} // namespace VRO
