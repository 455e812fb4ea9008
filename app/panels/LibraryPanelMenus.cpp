// The Library panel's context menus. Each entry holds copies of what it
// needs, taken when the menu opens: a command run from the menu may rebuild
// the tree and grid, and with them every tile and node.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryOps.h"
#include "library/LibrarySource.h"
#include "platform/desktop/DesktopServices.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectTypeCatalog.h"
#include "storage/UserLibraryStore.h"

#include <QKeySequence>
#include <QMenu>

namespace VRO {

namespace {

// Builds the right-click menus of the panel's grid and tree and runs them at the clicked point. A
// show function asks its build function for a menu, runs it modally and destroys it when it
// closes. The build functions first deal with the special tiles and nodes, each with a short menu
// and an early return, then assemble the general menu from what the source allows. The entries are
// lambdas that call back into the panel or the source. Both menus join source id, this separator
// and folder path into a favourite's key, so the two must keep the same order to match each
// other's entries.
const QChar kSeparator(0x1f);

// The menu is the connection's context, so the lambda and the values it captured live until that
// menu or submenu is destroyed.
QAction *addEntry(QMenu *menu, const QString &text, std::function<void()> run)
{
    QAction *action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, menu, std::move(run));
    return action;
}

// A separator only between entries, never first.
void separate(QMenu *menu)
{
    // The empty test comes first because constLast() must not be called on an empty list.
    if (!menu->actions().isEmpty() && !menu->actions().constLast()->isSeparator())
        menu->addSeparator();
}

void setShortcut(QAction *action, const QKeySequence &keys)
{
    action->setShortcut(keys);
    // The default context would make the keys active across the whole window while the menu
    // exists, where they could clash with another action using the same keys.
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

// Shared by the grid and tree menus. Both call it only after canEditFolders() has passed and with
// the path of a real folder, so it checks neither.
void LibraryPanel::addFolderEditEntries(QMenu *menu, LibrarySource *source, const QString &path)
{
    addEntry(menu, tr("Rename Folder\u2026"), [this, source, path] { renameFolderInteractive(source, path); });
    addEntry(menu, tr("Delete Folder"), [source, path] { source->deleteFolder(path); });
    menu->addSeparator();
    addEntry(menu, tr("Set Folder Colour\u2026"), [this, source, path] { setFolderColourInteractive(source, path); });
    // An invalid colour means the folder has none: the entry appears only when there is one to
    // clear, and clears it by storing a default QColor.
    if (source->folderColour(path).isValid())
        addEntry(menu, tr("Clear Folder Colour"), [source, path] { source->setFolderColour(path, QColor()); });
}

void LibraryPanel::showGridContextMenu(const QPoint &pos)
{
    // The position is in viewport coordinates, as itemAt() expects, so it is mapped through the
    // viewport and not the grid itself. A non-null menu also proves that ui.grid exists, since the
    // build function returns null without it.
    if (std::unique_ptr<QMenu> menu = buildGridContextMenu(pos))
        menu->exec(ui.grid->viewport()->mapToGlobal(pos));
}

void LibraryPanel::showTreeContextMenu(const QPoint &pos)
{
    if (std::unique_ptr<QMenu> menu = buildTreeContextMenu(pos))
        menu->exec(ui.tree->viewport()->mapToGlobal(pos));
}

// The build functions give the menu without running it; null when
// nothing applies.
std::unique_ptr<QMenu> LibraryPanel::buildGridContextMenu(const QPoint &pos)
{
    LibrarySource *current = currentSource();
    if (!ui.grid || !current)
        return nullptr;
    QListWidgetItem *tile = ui.grid->itemAt(pos);
    // The panel is the Qt parent, but the unique_ptr is the owner: an early null return destroys
    // the half-built menu at once instead of leaving it with the panel.
    auto menu = std::make_unique<QMenu>(this);
    QMenu *m = menu.get();

    // A click on empty space concerns the folder being shown; where folders cannot be edited there
    // is nothing to offer and no menu opens.
    if (!tile) {
        if (!current->canEditFolders())
            return nullptr;
        const QString folder = currentFolder();
        addEntry(m, tr("Create Folder\u2026"), [this, current, folder] { createFolderUnder(current, folder); });
        return menu;
    }
    if (tile->data(LibraryRoles::RequestTileRole).toBool()) {
        // On a request tile the folder path role holds the text to send, not a path, so this case
        // has to return before the folder handling below.
        const QString query = tile->data(LibraryRoles::FolderPathRole).toString();
        addEntry(m, tr("Request This Asset\u2026"), [this, query] { request.send(query); });
        return menu;
    }
    if (tile->data(LibraryRoles::IsFolderRole).toBool()) {
        const QString path = tile->data(LibraryRoles::FolderPathRole).toString();
        const QString sourceId = current->sourceId();
        addEntry(m, tr("Open"), [this, sourceId, path] { navigateToFolder(sourceId, path); });
        if (current->canEditFolders()) {
            addEntry(m, tr("Create Folder\u2026"), [this, current, path] { createFolderUnder(current, path); });
            m->addSeparator();
            addFolderEditEntries(m, current, path);
        }
        const QString key = sourceId + kSeparator + path;
        // Leaving the entry out for an existing favourite keeps duplicates from the list. The
        // entry reads the list again when it runs and appends to its state at that time.
        if (!favoriteEntries().contains(key)) {
            m->addSeparator();
            addEntry(m, tr("Add to Favorites"), [this, key] { setFavoriteEntries(favoriteEntries() << key); });
        }
        return menu;
    }

    // A right-click on an unselected tile makes it the whole selection, while one inside the
    // selection keeps it. With three assets selected, clicking one of them gives n = 3, and
    // clicking a fourth asset gives n = 1. This must happen before the selection is read.
    if (!tile->isSelected()) {
        ui.grid->clearSelection();
        tile->setSelected(true);
        ui.grid->setCurrentItem(tile);
    }
    const QList<QListWidgetItem *> selected = selectedAssetItems();
    if (selected.isEmpty())
        return nullptr;
    // Everything the entries use is read now, not when they run.
    const TileData clicked = tileData(tile);
    const QString type = tile->data(LibraryRoles::ContentTypeRole).toString();
    QList<TileData> tiles;
    QStringList ids;
    for (QListWidgetItem *each : selected) {
        tiles << tileData(each);
        ids << tiles.constLast().itemId;
    }
    const int n = int(ids.size());
    // The clicked item's own source can differ from the current one, which only steps in when the
    // id matches no source.
    LibrarySource *source = sourceById(clicked.sourceId);
    if (!source)
        source = current;
    DocumentSource *documents = docSource;
    const bool documentItem = documents && source == documents;
    // Textures and title blocks are left out of placing, editing, replacing, refreshing and the
    // exports that work on an Asset.
    const bool ordinary =
        documentItem && type != QLatin1String("texture") && type != QLatin1String("title-block");
    // One permitting id is enough to show an entry, yet the entry receives the full selection:
    // with one deletable item out of three, Delete gets all three tiles. The lambda refers to the
    // local ids, so it may be used only while building and never captured by an entry.
    const auto anyId = [&ids](auto allows) {
        for (const QString &id : ids)
            if (allows(id))
                return true;
        return false;
    };

    if (ordinary && n == 1)
        addEntry(m, tr("Place in Document"), [this, id = clicked.itemId] {
            // The document and its source are looked up again when the entry runs, and without an
            // asset no signal is sent.
            if (Asset *asset = document() && docSource ? docSource->placedAssetOf(id) : nullptr)
                emit actorDoubleClicked(asset);
        });
    if (source->canImport() && document())
        addEntry(m, n == 1 ? tr("Import to Document") : tr("Import %1 Assets to Document").arg(n),
                 [this, source, ids] { importItemsInteractive(source, ids); });
    CloudCatalogSource *catalogue = catalogueSource();
    // Offered only while the catalogue is in developer editing and the items come from the user
    // library with an open store, from which addFromStore() takes them one by one.
    if (catalogue && catalogue->isDevEditing() && globalSource && source == globalSource && globalSource->store() &&
        globalSource->store()->isOpen())
        addEntry(m, n == 1 ? tr("Add to VRO Library") : tr("Add %1 to VRO Library").arg(n),
                 [catalogue, store = globalSource->store(), ids] {
                     for (const QString &id : ids)
                         catalogue->addFromStore(store, id);
                 });
    separate(m);
    if (n == 1 && source->canRenameItem(clicked.itemId)) {
        QAction *rename = addEntry(m, tr("Rename\u2026"), [this, clicked] { renameItemInteractive(clicked); });
        setShortcut(rename, QKeySequence(Qt::Key_F2));
    }
    if (anyId([source](const QString &id) { return source->canDuplicateItem(id); })) {
        QAction *duplicate = addEntry(m, tr("Duplicate"), [this, tiles] { duplicateTiles(tiles); });
        setShortcut(duplicate, QKeySequence(tr("Ctrl+D")));
    }
    if (anyId([source](const QString &id) { return source->canDeleteItem(id); })) {
        QAction *remove = addEntry(m, tr("Delete\u2026"), [this, tiles] { deleteTiles(tiles); });
        setShortcut(remove, QKeySequence::Delete);
    }
    if (ordinary) {
        m->addSeparator();
        if (n == 1)
            addEntry(m, tr("Edit Asset"), [this, id = clicked.itemId] {
                if (Asset *asset = assetForItem(id))
                    emit actorEditRequested(asset);
            });
        // With a quantity of 0 there are no instances to replace, so the entry is left out.
        if (n == 1 && documents->quantityOf(clicked.itemId) != 0)
            addEntry(m, tr("Replace Instances With\u2026"),
                     [this, id = clicked.itemId] { replaceInstancesInteractive(id); });
        addEntry(m, n == 1 ? tr("Export to Library") : tr("Export %1 to Library").arg(n), [this, ids] {
            for (const QString &id : ids)
                if (Asset *asset = assetForItem(id))
                    emit actorExportToLibraryRequested(asset);
        });
        const Asset *asset = documents->assetById(clicked.itemId);
        if (n == 1 && asset && LibraryOps::hasOrigin(asset)) {
            // Staleness is judged once, as the menu opens, and changes only the label; both labels
            // run the same refresh.
            const bool stale = LibraryOps::originIsStale(asset, globalSource ? globalSource->store() : nullptr);
            addEntry(m, stale ? tr("Refresh from Source  (origin updated)") : tr("Refresh from Source"),
                     [this, id = clicked.itemId] { refreshFromSourceInteractive(id); });
        }
        addEntry(m, n == 1 ? tr("Export to .VRO File\u2026") : tr("Export %1 to .VRO File\u2026").arg(n),
                 [this, ids] { exportToDocumentFileInteractive(ids); });
    }
    // Layouts are exported by id through a signal of their own. As the ordinary case excludes this
    // type, only one library export entry can appear.
    if (documentItem && type == QLatin1String("title-block")) {
        m->addSeparator();
        addEntry(m, tr("Export to Library"), [this, ids] {
            for (const QString &id : ids)
                emit titleBlockLayoutExportRequested(id);
        });
    }
    if (documentItem)
        addEntry(m, n == 1 ? tr("Extract Image\u2026") : tr("Extract %1 Images\u2026").arg(n),
                 [this, tiles] { extractImages(tiles); });
    if (source->canEditFolders()) {
        m->addSeparator();
        QMenu *move = m->addMenu(tr("Move to Folder"));
        // An empty path stands for the top level of the source.
        addEntry(move, tr("(Root)"), [source, ids] {
            for (const QString &id : ids)
                source->moveItem(id, QString());
        });
        for (const QString &path : source->folders())
            addEntry(move, path, [source, ids, path] {
                for (const QString &id : ids)
                    source->moveItem(id, path);
            });
        move->addSeparator();
        addEntry(move, tr("Create Folder\u2026"), [this, source, ids] {
            const QString path = createFolderUnder(source, QString());
            // An empty result means no folder was made, and the items then stay where they are.
            if (!path.isEmpty())
                for (const QString &id : ids)
                    source->moveItem(id, path);
        });
        if (documentItem && anyId([documents](const QString &id) { return documents->assetById(id) != nullptr; })) {
            QMenu *types = m->addMenu(tr("Set Object Type"));
            // Captures by value, because the entries keep copies of this lambda that run after the
            // function has returned.
            const auto setType = [documents, ids](const QString &name) {
                for (const QString &id : ids)
                    documents->setItemEquipmentType(id, name);
            };
            addEntry(types, tr("None (no object type)"), [setType] { setType(QString()); });
            types->addSeparator();
            for (const QString &category : objectTypeCategories()) {
                QMenu *group = types->addMenu(category);
                // The whole catalogue is scanned once per category, so an entry whose category is
                // not listed by objectTypeCategories() does not appear.
                for (const ObjectTypeCatalogEntry &entry : objectTypeCatalog())
                    if (entry.category == category)
                        addEntry(group, entry.name, [setType, name = entry.name] { setType(name); });
            }
        }
        addEntry(m, tr("Edit Tags\u2026"),
                 [this, source, ids, tags = clicked.tags] { editTagsInteractive(source, ids, tags); });
    }
    m->addSeparator();
    QMenu *collections = m->addMenu(tr("Add to Collection"));
    const QStringList names = collectionNames();
    for (const QString &name : names)
        addEntry(collections, name,
                 [this, name, sourceId = clicked.sourceId, ids] { addToCollection(name, sourceId, ids); });
    if (!names.isEmpty())
        collections->addSeparator();
    addEntry(collections, tr("New Collection\u2026"),
             [this, sourceId = clicked.sourceId, ids] { newCollectionInteractive(sourceId, ids); });
    // The tree's current node tells which collection the grid shows; an empty name means none, and
    // nothing can be removed from it.
    const QString shown = LibraryCollections::shownBy(ui.tree->currentItem());
    if (!shown.isEmpty())
        addEntry(m, tr("Remove from \"%1\"").arg(shown),
                 [this, shown, sourceId = clicked.sourceId, ids] { lists.remove(shown, sourceId, ids); });
    if (n == 1) {
        const QString file = source->itemFilePath(clicked.itemId);
        if (!file.isEmpty()) {
            m->addSeparator();
            addEntry(m, tr("Show in Explorer"), [file] { DesktopServices::revealFile(file); });
        }
    }
    return menu;
}

std::unique_ptr<QMenu> LibraryPanel::buildTreeContextMenu(const QPoint &pos)
{
    if (!ui.tree)
        return nullptr;
    QTreeWidgetItem *node = ui.tree->itemAt(pos);
    auto menu = std::make_unique<QMenu>(this);
    QMenu *m = menu.get();
    // Over empty space there is no node, and both strings stay empty; the code below relies on
    // that instead of testing the node each time.
    const QString nodeSourceId = node ? node->data(0, TreeRoles::SourceId).toString() : QString();
    const QString folder = node ? node->data(0, TreeRoles::FolderPath).toString() : QString();

    // Tested first because a favourite also carries a source id and folder, and would otherwise
    // get the folder's own menu.
    if (node && node->data(0, TreeRoles::Favourite).toBool()) {
        const QString key = nodeSourceId + kSeparator + folder;
        addEntry(m, tr("Open"), [this, nodeSourceId, folder] { navigateToFolder(nodeSourceId, folder); });
        addEntry(m, tr("Remove from Favorites"), [this, key] {
            QStringList entries = favoriteEntries();
            entries.removeAll(key);
            setFavoriteEntries(entries);
        });
        return menu;
    }
    if (node && node->data(0, TreeRoles::GroupKind).toString() == QLatin1String("collections")) {
        addEntry(m, tr("New Collection\u2026"), [this] { newCollectionInteractive(QString(), {}); });
        return menu;
    }
    const QString collection = node ? node->data(0, TreeRoles::Collection).toString() : QString();
    if (!collection.isEmpty()) {
        addEntry(m, tr("Rename Collection\u2026"), [this, collection] { lists.renameInteractive(collection); });
        addEntry(m, tr("Delete Collection"), [this, collection] { lists.erase(collection); });
        return menu;
    }

    // Empty space, or a node whose id matches no source, falls back to the current source. The
    // folder is then usually empty, so Create Folder works at the top level.
    LibrarySource *source = node ? sourceById(nodeSourceId) : nullptr;
    if (!source)
        source = currentSource();
    const QString sourceId = source ? source->sourceId() : QString();
    const bool isFolder = !folder.isEmpty();
    if (source && source->canEditFolders()) {
        addEntry(m, tr("Create Folder\u2026"), [this, source, folder] { createFolderUnder(source, folder); });
        if (isFolder) {
            addFolderEditEntries(m, source, folder);
        }
    }
    // For a source's top node the folder is empty and the key ends with the separator, which still
    // tells it apart from the source's folders.
    const QString key = sourceId + kSeparator + folder;
    if (node && source && !favoriteEntries().contains(key)) {
        separate(m);
        addEntry(m, tr("Add to Favorites"), [this, key] { setFavoriteEntries(favoriteEntries() << key); });
    }
    if (node && !isFolder && sourceId.startsWith(QLatin1String("mount:"))) {
        m->addSeparator();
        // Drops the six characters of "mount:", so "mount:/data/rigs" gives "/data/rigs". Only a
        // mount's top node gets these entries, not the folders inside it.
        const QString path = sourceId.mid(6);
        addEntry(m, tr("Show in Explorer"), [path] { DesktopServices::showFolder(path); });
        addEntry(m, tr("Remove Library Folder"), [this, sourceId] { removeLibraryMount(sourceId); });
    }
    if (source && source == docSource && document()) {
        separate(m);
        addEntry(m, tr("Purge Unused\u2026"), [this] { purgeUnusedInteractive(); });
    }
    separate(m);
    // Added whatever was clicked, so every menu that reaches this point has at least one entry.
    addEntry(m, tr("Add Library Folder\u2026"), [this] { addLibraryFolderInteractive(); });
    return menu;
}

} // namespace VRO
