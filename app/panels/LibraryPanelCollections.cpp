// The Library panel's own lists: favourite folders, named collections of
// items, saved and recent searches, and the request for a missing asset.
// They live in the per-user settings and name library content by text only.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryCollections.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/LibrarySource.h"
#include "library/LibraryTypeFilter.h"
#include "widgets/theme/PlainToolTip.h"

#include <QCompleter>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace VRO {

void LibraryPanel::addToCollection(const QString &name, const QString &sourceId, const QList<QString> &itemIds)
{
    lists.add(name, sourceId, itemIds);
}

void LibraryPanel::newCollectionInteractive(const QString &sourceId, const QList<QString> &itemIds)
{
    lists.createInteractive(sourceId, itemIds);
}

// Walks the collection source by source and leaves out members whose source or item can't be
// found; they stay in the collection. Tiles come in the order the source lists its items, not the
// order they were collected in.
void LibraryPanel::populateCollectionGrid(const QString &name)
{
    for (const auto &[sourceId, itemIds] : LibraryCollections::membersBySource(collectionMembers(name))) {
        const LibrarySource *source = sourceById(sourceId);
        if (!source)
            continue;
        // A set, because every item of the source is tested against it.
        const QSet<QString> ids(itemIds.begin(), itemIds.end());
        for (const LibraryItem &item : allItemsOf(source)) {
            if (!ids.contains(item.id) || (ui.types && !passesPills(item)))
                continue;
            if (!passesUse(item.quantity))
                continue;
            addAssetTile(item, source);
        }
    }
    updateCountLabel();
    // Starting a running timer would reset its countdown, so one already under way is left alone.
    if (!thumbTimer->isActive())
        thumbTimer->start();
}

void LibraryPanel::rebuildSavedFilterMenu()
{
    // The button may not exist, or may carry no menu; either way there is nothing to rebuild.
    QMenu *menu = ui.savedSearches ? ui.savedSearches->menu() : nullptr;
    if (!menu)
        return;
    menu->clear();
    connect(menu->addAction(tr("Save Current Search\u2026")), &QAction::triggered, this,
            [this] { lists.saveSearchInteractive(ui.search->text()); });
    const QList<QPair<QString, QString>> saved = lists.savedSearches();
    if (!saved.isEmpty()) {
        menu->addSeparator();
        for (const auto &[name, query] : saved) {
            QAction *apply = menu->addAction(name);
            apply->setToolTip(plainToolTip(query));
            connect(apply, &QAction::triggered, this, [this, query = query] { ui.search->setText(query); });
        }
        menu->addSeparator();
        QMenu *remove = menu->addMenu(tr("Delete Saved Search"));
        // The entries pair with the name and query list by index, and the double bound keeps a
        // shorter list from being overrun. Deleting passes the stored entry, not the name shown.
        const QStringList entries = lists.savedSearchEntries();
        for (qsizetype i = 0; i < entries.size() && i < saved.size(); ++i)
            connect(remove->addAction(saved.at(i).first), &QAction::triggered, this,
                    [this, entry = entries.at(i)] { lists.removeSavedSearch(entry); });
    }
    if (!lists.recentSearches().isEmpty()) {
        menu->addSeparator();
        // A disabled action serves as the heading of the list below it.
        menu->addAction(tr("Recent Searches"))->setEnabled(false);
        for (const QString &text : lists.recentSearches())
            connect(menu->addAction(text), &QAction::triggered, this, [this, text] { ui.search->setText(text); });
    }
}

void LibraryPanel::pushRecentSearch()
{
    // When the list reports no change, the completer and the menu stay as they are.
    if (!lists.pushRecent(ui.search->text()))
        return;
    // The line edit deletes the completer it owned.
    ui.search->setCompleter(new QCompleter(lists.recentSearches(), ui.search));
    // The menu shows the recent searches too, so it has to follow the list.
    rebuildSavedFilterMenu();
}

void LibraryPanel::addRequestAssetTile(const QString &text)
{
    // The grid as parent appends the tile to it. The wanted text travels in FolderPathRole, where
    // openAssetRequest reads it back.
    auto *tile = new QListWidgetItem(ui.grid);
    tile->setText(QStringLiteral("Request \u201c%1\u201d").arg(text));
    tile->setToolTip(plainToolTip(
        QStringLiteral("Can't find it? Ask for \u201c%1\u201d to be added to the VRO Library.\nClick to send a request.")
            .arg(text)));
    tile->setData(LibraryRoles::RequestTileRole, true);
    tile->setData(LibraryRoles::FolderPathRole, text);
    // Enabled alone: the tile can be activated, but not selected or dragged.
    tile->setFlags(Qt::ItemIsEnabled);
}

// Does nothing for any other tile, or within a double-click of the last
// request.
void LibraryPanel::openAssetRequest(QListWidgetItem *tile)
{
    // The marker has to be tested first, since on a folder tile FolderPathRole holds a real path.
    if (!tile || !tile->data(LibraryRoles::RequestTileRole).toBool())
        return;
    request.send(tile->data(LibraryRoles::FolderPathRole).toString());
}

} // namespace VRO
