// The Library panel's item and folder commands, deleting and purging. Every
// command works through the source interface; what a change means for the
// stored data is the source's business.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryAssetDialogs.h"
#include "library/LibraryOps.h"
#include "library/LibraryPickerDialog.h"
#include "library/LibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentAssetStore.h"
#include "ui/organisation/NewFolderDialog.h"

#include <QSet>

namespace VRO {

// Copies what the commands need out of the tile, so that they hold no pointer into a grid that may
// be rebuilt under them. A null tile gives empty data.
LibraryPanel::TileData LibraryPanel::tileData(const QListWidgetItem *tile)
{
    if (!tile)
        return {};
    return {tile->data(LibraryRoles::ItemIdRole).toString(), tile->data(LibraryRoles::SourceIdRole).toString(), tile->text(),
            tile->data(LibraryRoles::TagsRole).toStringList()};
}

// Goes through the rows, so the tiles come in grid order whatever order they were selected in.
// Folder and request tiles are left out, as they stand for no library item.
QList<QListWidgetItem *> LibraryPanel::selectedAssetItems() const
{
    QList<QListWidgetItem *> tiles;
    if (!ui.grid)
        return tiles;
    for (int row = 0; row < ui.grid->count(); ++row) {
        QListWidgetItem *tile = ui.grid->item(row);
        if (tile->isSelected() && !tile->data(LibraryRoles::IsFolderRole).toBool() &&
            !tile->data(LibraryRoles::RequestTileRole).toBool())
            tiles << tile;
    }
    return tiles;
}

Asset *LibraryPanel::assetForItem(QListWidgetItem *tile) const
{
    return tile ? assetForItem(tile->data(LibraryRoles::ItemIdRole).toString()) : nullptr;
}

void LibraryPanel::renameItemInteractive(QListWidgetItem *tile)
{
    // Read before the dialog: a source change while it is open rebuilds the grid.
    if (tile)
        renameItemInteractive(tileData(tile));
}

// Works from the copied ids and looks the source up twice: once to see whether the item may be
// renamed, and again after the prompt, whose event loop may have removed the source.
void LibraryPanel::renameItemInteractive(const TileData &data)
{
    LibrarySource *source = sourceById(data.sourceId);
    if (!source || !source->canRenameItem(data.itemId))
        return;
    QString name = data.caption;
    if (!prompts.text(tr("Rename Asset"), tr("Name:"), name))
        return;
    // A name of blanks alone counts as no name and leaves the item as it was.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    if (LibrarySource *again = sourceById(data.sourceId))
        again->renameItem(data.itemId, name);
}

void LibraryPanel::renameFolderInteractive(LibrarySource *source, const QString &path)
{
    if (!source || path.isEmpty())
        return;
    // Only the last segment is offered for editing. For "Stage/Lights" the parent is "Stage" and
    // the name "Lights"; entering "Lamps" renames the folder to "Stage/Lamps". A top-level folder
    // has no slash and so an empty parent.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash < 0 ? QString() : path.left(slash);
    QString name = slash < 0 ? path : path.mid(slash + 1);
    if (!prompts.text(tr("Rename Folder"), tr("Folder name:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // A "/" would move the folder instead, or leave an empty segment that
    // no folder view lists, hiding what it holds.
    if (name.contains(QLatin1Char('/'))) {
        prompts.warning(tr("Invalid Name"), tr("A folder name cannot contain '/'."));
        return;
    }
    source->renameFolder(path, parent.isEmpty() ? name : parent + QLatin1Char('/') + name);
}

// The new folder's path; empty when nothing was created.
QString LibraryPanel::createFolderUnder(LibrarySource *source, const QString &parent)
{
    if (!source || !source->canEditFolders())
        return {};
    // The dialog gets the bare names of the folders already there: under "Stage", the path
    // "Stage/Lights" is passed as "Lights".
    QList<QString> names;
    for (const QString &path : immediateSubfolders(source, parent)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        names << (slash < 0 ? path : path.mid(slash + 1));
    }
    NewFolderDialog dialog(parent, names, this);
    if (prompts.run(dialog) != QDialog::Accepted || dialog.folderName().isEmpty())
        return {};
    // An empty parent means the top level, where the path must not begin with a slash.
    const QString path = parent.isEmpty() ? dialog.folderName() : parent + QLatin1Char('/') + dialog.folderName();
    source->createFolder(path);
    return path;
}

void LibraryPanel::setFolderColourInteractive(LibrarySource *source, const QString &path)
{
    if (!source)
        return;
    // A folder without a colour of its own starts the chooser at white. An invalid colour coming
    // back means nothing was chosen, and the stored one is kept.
    const QColor stored = source->folderColour(path);
    const QColor chosen = prompts.colour(stored.isValid() ? stored : QColor(Qt::white));
    if (chosen.isValid())
        source->setFolderColour(path, chosen);
}

// What is entered replaces the whole tag list of every item given; startTags only fills the field
// beforehand, so tags that other items had and the field doesn't show are lost.
void LibraryPanel::editTagsInteractive(LibrarySource *source, const QStringList &itemIds, const QStringList &startTags)
{
    if (!source)
        return;
    QString text = startTags.join(QStringLiteral(", "));
    if (!prompts.text(tr("Edit Tags"), tr("Comma-separated tags:"), text))
        return;
    // Entering "red, , blue," gives the two tags "red" and "blue".
    QStringList tags;
    // A part of blanks alone is no tag either.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString tag = part.trimmed(); !tag.isEmpty())
            tags << tag;
    // An empty list is written as well, which is how clearing the field removes the tags.
    for (const QString &id : itemIds)
        source->setItemTags(id, tags);
}

// The copies are taken before a command changes anything, so it can work through the whole
// selection even if its first change rebuilds the grid.
QList<LibraryPanel::TileData> LibraryPanel::selectedTileData() const
{
    QList<TileData> tiles;
    for (QListWidgetItem *tile : selectedAssetItems())
        tiles << tileData(tile);
    return tiles;
}

void LibraryPanel::duplicateSelected()
{
    duplicateTiles(selectedTileData());
}

// Items whose source is gone or doesn't allow duplicating are passed over without a message.
void LibraryPanel::duplicateTiles(const QList<TileData> &tiles)
{
    for (const TileData &tile : tiles) {
        LibrarySource *source = sourceById(tile.sourceId);
        if (source && source->canDuplicateItem(tile.itemId))
            source->duplicateItem(tile.itemId);
    }
}

void LibraryPanel::replaceInstancesInteractive(const QString &itemId)
{
    DocumentSource *documents = documentSource();
    Document *doc = documents ? documents->document() : nullptr;
    // Document items that are no assets have no instances to replace, so they end here.
    if (!doc || !documents->assetById(itemId))
        return;
    LibraryPickerDialog picker({documents}, QStringLiteral("asset"), tr("Replace Instances With"), this);
    // The asset itself is kept out of the choice, as replacing it with itself would change
    // nothing.
    picker.setExcludedItemId(itemId);
    if (prompts.run(picker) != QDialog::Accepted || picker.selectedItemId().isEmpty())
        return;
    // Looked up again: the dialog's event loop may have run document changes.
    Asset *old = documents->assetById(itemId);
    Asset *replacement = documents->assetById(picker.selectedItemId());
    if (!old || !replacement || replacement == old)
        return;
    // Only the instances change hands; no step here deletes the old asset.
    LibraryOps::replaceActorsAsset(doc, LibraryOps::actorsOfAsset(doc, old), replacement);
    documents->refresh();
}

void LibraryPanel::refreshFromSourceInteractive(const QString &itemId)
{
    DocumentSource *documents = documentSource();
    Asset *asset = documents ? documents->assetById(itemId) : nullptr;
    if (!asset || !documents->document())
        return;
    // The user library's store is passed along if there is one, and null otherwise.
    if (!LibraryOps::refreshSymbolFromOrigin(documents->document(), asset, globalSource ? globalSource->store() : nullptr))
        prompts.warning(tr("Refresh Failed"), tr("The original source could not be read (moved or deleted?)."));
    // Runs after a failed attempt too, so the list shows the document as it now stands.
    documents->refresh();
}

// Writes all the items to the one file chosen up front. Ids that lead to no asset are passed over,
// while the first failed export shows its error and ends the run, leaving the rest unwritten.
void LibraryPanel::exportToDocumentFileInteractive(const QStringList &itemIds)
{
    const QString path = prompts.saveFile(tr("Export to .VRO File"), QString(), tr("VRO documents (*.VRO)"), false);
    if (path.isEmpty())
        return;
    for (const QString &id : itemIds) {
        Asset *asset = assetForItem(id);
        if (!asset)
            continue;
        QString error;
        if (!LibraryOps::exportSymbolToVROFile(asset, path, &error)) {
            prompts.warning(tr("Export Failed"), error);
            return;
        }
    }
}

void LibraryPanel::extractImagesInteractive()
{
    extractImages(selectedTileData());
}

// One tile asks for a file name, several ask for a folder and get names made from their captions.
// The pictures are the document source's thumbnails, requested at size 512, not the stored image
// data.
void LibraryPanel::extractImages(const QList<TileData> &tiles)
{
    DocumentSource *documents = documentSource();
    if (tiles.isEmpty() || !documents)
        return;
    if (tiles.size() == 1) {
        const QString path = prompts.saveFile(tr("Extract Image"), tiles.front().caption + QStringLiteral(".png"),
                                              tr("PNG images (*.png)"), true);
        if (path.isEmpty())
            return;
        const QPixmap picture = documents->thumbnail(tiles.front().itemId, 512);
        // A missing picture and a failed write are reported alike.
        if (picture.isNull() || !picture.save(path, "PNG"))
            prompts.warning(tr("Extract Failed"), tr("Could not write %1").arg(path));
        return;
    }
    const QString folder = prompts.folder(tr("Extract Images To\u2026"));
    if (folder.isEmpty())
        return;
    int written = 0;
    // Names are compared folded: two captions that differ in case alone
    // would share a file where the file system ignores case.
    QSet<QString> used;
    for (const TileData &tile : tiles) {
        const QPixmap picture = documents->thumbnail(tile.itemId, 512);
        // A tile without a picture writes no file and shows only as a lower count in the closing
        // message.
        if (picture.isNull())
            continue;
        // Characters that Windows doesn't allow in file names, among them both slashes, become
        // underscores: "A/B: left" is saved as "A_B_ left.png". A slash left in would point into
        // another folder.
        QString base = tile.caption;
        for (QChar &c : base)
            if (QStringLiteral("\\/:*?\"<>|").contains(c))
                c = QLatin1Char('_');
        // Two tiles of one caption each get a file of their own.
        QString name = base;
        // Captions "Lamp", "lamp" and "Lamp" give "Lamp", "lamp (2)" and "Lamp (3)": the third
        // finds both "lamp" and "lamp (2)" in the set.
        for (int n = 2; used.contains(name.toCaseFolded()); ++n)
            name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        // The name is used up even if the save below fails.
        used.insert(name.toCaseFolded());
        if (picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG"))
            ++written;
    }
    prompts.information(tr("Extract Images"), tr("%1 image%2 written to %3")
                                                  .arg(written)
                                                  .arg(written == 1 ? QString() : QStringLiteral("s"), folder));
}

void LibraryPanel::deleteSelected()
{
    deleteTiles(selectedTileData());
}

// Narrows the tiles to what their sources allow to be deleted, then asks once for all of them. A
// single document asset with instances goes to deleteSymbolInteractive instead, which offers a
// choice about the instances.
void LibraryPanel::deleteTiles(const QList<TileData> &tiles)
{
    if (tiles.isEmpty())
        return;
    DocumentSource *documents = documentSource();
    // The checks and instance counts below must reflect the document as it is now.
    if (documents)
        documents->refresh();
    // The source pointer serves up to the question; after it, only sourceId is used to find the
    // source again.
    struct Victim
    {
        LibrarySource *source;
        QString sourceId;
        QString itemId;
        QString label;
    };
    QList<Victim> victims;
    for (const TileData &data : tiles) {
        LibrarySource *source = sourceById(data.sourceId);
        if (source && source->canDeleteItem(data.itemId))
            victims.push_back({source, data.sourceId, data.itemId, data.caption});
    }
    if (victims.isEmpty())
        return;
    // Holds its own copy of the pointer, so it compares with the source the victims were collected
    // from. It must not be used after the question.
    const auto isDocument = [documents](const Victim &victim) {
        return documents && victim.source == documents;
    };
    // In a larger selection there is no such choice, and the instances are deleted along with
    // their assets.
    if (victims.size() == 1 && isDocument(victims.front()) && documents->assetById(victims.front().itemId) &&
        documents->quantityOf(victims.front().itemId) != 0) {
        deleteSymbolInteractive(victims.front().itemId);
        return;
    }
    // Mesh items are kept apart because they go to the document source in one call and get their
    // own sentence in the question; the others are deleted one at a time.
    QList<QString> meshIds;
    QList<Victim> others;
    int instances = 0;
    int storeUsers = 0;
    for (const Victim &victim : std::as_const(victims)) {
        if (isDocument(victim) && documents->isMeshItem(victim.itemId)) {
            meshIds << victim.itemId;
            continue;
        }
        others << victim;
        if (!isDocument(victim))
            continue;
        // Only an asset's instances go with it; the users of an embedded
        // file stay behind and lose the file.
        if (documents->assetById(victim.itemId))
            instances += int(documents->quantityOf(victim.itemId));
        else
            storeUsers += int(documents->quantityOf(victim.itemId));
    }
    // The question grows by one sentence for each consequence that applies.
    QString text = victims.size() == 1 ? QStringLiteral("Delete \"%1\"?").arg(victims.front().label)
                                       : QStringLiteral("Delete %1 assets?").arg(victims.size());
    if (!meshIds.isEmpty())
        text += QStringLiteral("\nThe placed fixtures stay; the deleted mesh%1 %2 removed from their 3D representation.")
                    .arg(meshIds.size() == 1 ? QString() : QStringLiteral("es"),
                         meshIds.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    if (instances > 0)
        text += QStringLiteral("\n%1 placed instance%2 in the document will also be deleted.")
                    .arg(instances)
                    .arg(instances == 1 ? QString() : QStringLiteral("s"));
    // The last argument fills both verb endings: one object "stays and loses the file", three
    // "stay and lose the file". Whether it says "it" or "them" depends on the number of items
    // other than meshes.
    if (storeUsers > 0)
        text += QStringLiteral("\n%1 object%2 using %3 stay%4 and lose%4 the file; this cannot be undone.")
                    .arg(storeUsers)
                    .arg(storeUsers == 1 ? QString() : QStringLiteral("s"),
                         others.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                         storeUsers == 1 ? QStringLiteral("s") : QString());
    if (!prompts.question(QStringLiteral("Delete Asset"), text))
        return;
    // Fetched anew, since the document source may have changed or gone while the question was
    // open.
    documents = documentSource();
    if (!meshIds.isEmpty() && documents)
        documents->deleteMeshItems(meshIds);
    for (const Victim &victim : std::as_const(others))
        // By id: the question's event loop may have removed a source.
        if (LibrarySource *source = sourceById(victim.sourceId))
            source->deleteItem(victim.itemId);
}

// Asks what shall become of the asset's instances and carries it out: turn them into groups, give
// them another asset, or delete them too. Deleting an asset whose instances matter should come
// through here, as deleteTiles does for a single one.
void LibraryPanel::deleteSymbolInteractive(const QString &itemId)
{
    DocumentSource *documents = documentSource();
    Document *doc = documents ? documents->document() : nullptr;
    Asset *asset = doc ? documents->assetById(itemId) : nullptr;
    if (!asset)
        return;
    const int count = int(documents->quantityOf(itemId));
    const QString name = asset->name().isEmpty() ? QStringLiteral("Unnamed") : asset->name();
    DeleteAssetDialog dialog(name, count, DeleteAssetDialog::candidatesFor(*documents, asset), this);
    if (prompts.run(dialog) != QDialog::Accepted)
        return;
    // The dialog ran an event loop: the asset must still be there.
    asset = documents->assetById(itemId);
    if (!asset)
        return;
    switch (dialog.mode()) {
    case LibraryOps::ConvertToGroups: {
        const QList<SceneGroup *> groups = LibraryOps::deleteSymbol(doc, asset, LibraryOps::ConvertToGroups, nullptr);
        // The new groups are announced only if there are any; an asset without instances produces
        // none.
        if (!groups.isEmpty())
            emit groupsCreatedFromActors(groups);
        break;
    }
    case LibraryOps::ReplaceInstances: {
        // The replacement may have gone while the dialog was open. Then nothing is deleted, as the
        // instances would have nothing to change to.
        Asset *replacement = documents->assetById(dialog.replacementId());
        if (!replacement || replacement == asset)
            return;
        LibraryOps::deleteSymbol(doc, asset, LibraryOps::ReplaceInstances, replacement);
        break;
    }
    // Any other mode deletes the instances with the asset.
    default:
        LibraryOps::deleteSymbol(doc, asset, LibraryOps::DeleteInstances, nullptr);
        break;
    }
    documents->refresh();
}

void LibraryPanel::purgeUnusedInteractive()
{
    DocumentSource *documents = documentSource();
    Document *doc = documents ? documents->document() : nullptr;
    if (!doc)
        return;
    // The rows offered are built from the source, so it has to be up to date first.
    documents->refresh();
    const QList<PurgeUnusedDialog::Row> rows = PurgeUnusedDialog::rowsFor(*documents);
    if (rows.isEmpty()) {
        prompts.information(QStringLiteral("Purge Unused"),
                            QStringLiteral("Every asset in this document is in use \u2014 nothing to purge."));
        return;
    }
    PurgeUnusedDialog dialog(rows, this);
    if (prompts.run(dialog) != QDialog::Accepted)
        return;
    QList<Asset *> symbols;
    QStringList plain;
    // Ids that lead to an asset are purged through the document; the remaining ones name files in
    // the asset store, which are removed there directly.
    for (const QString &id : dialog.checkedIds()) {
        if (Asset *asset = documents->assetById(id))
            symbols << asset;
        else
            plain << id;
    }
    if (!symbols.isEmpty())
        LibraryOps::purgeSymbols(doc, symbols);
    if (!plain.isEmpty() && assets) {
        bool removed = false;
        // The call stands before the "||" on purpose: the other way round, the first success would
        // short-circuit the rest and leave their files in place.
        for (const QString &id : std::as_const(plain))
            removed = assets->removeAsset(id) || removed;
        // No undo step records this removal, so nothing else tells the
        // document it must be saved.
        if (removed)
            doc->setModified(true);
    }
    // Purged items would otherwise stay listed in the panel.
    documents->refresh();
}

} // namespace VRO
