// The Library panel's own lists: favourite folders, named collections of
// items, saved and recent searches, and the request for a missing asset.
// They live in the per-user settings and name library content by text only.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/LibrarySource.h"
#include "library/LibraryTypeFilter.h"
#include "platform/desktop/DesktopServices.h"

#include <QApplication>
#include <QCompleter>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace VRO {

namespace {

const QChar kSeparator(0x1f);
const QString kFavourites = QStringLiteral("Library/favorites");
const QString kCollections = QStringLiteral("Library/Collections");
const QString kSavedFilters = QStringLiteral("Library/savedFilters");
const QString kRecent = QStringLiteral("Library/recentSearches");
const QString kRequestAddress = QStringLiteral("Library/requestAddress");
const QString kDefaultRequestAddress = QStringLiteral("library@vroquillet.example");
constexpr int kRecentLimit = 10;

QString member(const QString &sourceId, const QString &itemId)
{
    return sourceId + kSeparator + itemId;
}

} // namespace

QStringList LibraryPanel::favoriteEntries() const
{
    return QSettings().value(kFavourites).toStringList();
}

void LibraryPanel::setFavoriteEntries(const QList<QString> &entries)
{
    QSettings().setValue(kFavourites, QStringList(entries));
    rebuildTree();
}

QStringList LibraryPanel::collectionNames() const
{
    QSettings settings;
    settings.beginGroup(kCollections);
    QStringList names = settings.childKeys();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList LibraryPanel::collectionMembers(const QString &name) const
{
    QSettings settings;
    settings.beginGroup(kCollections);
    return settings.value(name).toStringList();
}

void LibraryPanel::setCollectionMembers(const QString &name, const QList<QString> &members)
{
    QSettings settings;
    settings.beginGroup(kCollections);
    if (members.isEmpty() && !settings.contains(name))
        return;
    settings.setValue(name, QStringList(members));
}

void LibraryPanel::addToCollection(const QString &name, const QString &sourceId, const QList<QString> &itemIds)
{
    QStringList members = collectionMembers(name);
    bool added = false;
    for (const QString &id : itemIds) {
        const QString entry = member(sourceId, id);
        if (!members.contains(entry)) {
            members << entry;
            added = true;
        }
    }
    if (!added)
        return;
    setCollectionMembers(name, members);
    rebuildTree();
}

void LibraryPanel::removeFromCollection(const QString &name, const QString &sourceId, const QList<QString> &itemIds)
{
    QStringList members = collectionMembers(name);
    for (const QString &id : itemIds)
        members.removeAll(member(sourceId, id));
    // Kept, though empty: the collection goes only when deleted.
    storeCollection(name, members);
}

void LibraryPanel::storeCollection(const QString &name, const QStringList &members)
{
    QSettings settings;
    settings.beginGroup(kCollections);
    settings.setValue(name, members);
    settings.endGroup();
    rebuildTree();
}

bool LibraryPanel::collectionNameAllowed(const QString &name)
{
    // The settings store reads "/" and "\" in a key as groups: such a name
    // would land on another key, or vanish from the list.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
        return true;
    prompts.warning(tr("Invalid Name"), tr("A collection name cannot contain '/' or '\\'."));
    return false;
}

void LibraryPanel::newCollectionInteractive(const QString &sourceId, const QList<QString> &itemIds)
{
    QString name;
    if (!prompts.text(tr("New Collection"), tr("Collection name:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty() || !collectionNameAllowed(name))
        return;
    for (const QString &existing : collectionNames())
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            prompts.warning(tr("Name Already In Use"), tr("A collection named \"%1\" already exists.").arg(name));
            return;
        }
    QStringList members;
    for (const QString &id : itemIds)
        members << member(sourceId, id);
    // Also when empty: an empty collection is one the user made.
    storeCollection(name, members);
}

void LibraryPanel::renameCollectionInteractive(const QString &name)
{
    QString renamed = name;
    if (!prompts.text(tr("Rename Collection"), tr("Name:"), renamed))
        return;
    renamed = renamed.trimmed();
    if (renamed.isEmpty() || renamed == name || !collectionNameAllowed(renamed))
        return;
    // Names clash regardless of case, as at creation: the keys of a case
    // blind store would merge the two.
    for (const QString &existing : collectionNames())
        if (existing != name && existing.compare(renamed, Qt::CaseInsensitive) == 0) {
            prompts.warning(tr("Name Already In Use"), tr("A collection named \"%1\" already exists.").arg(renamed));
            return;
        }
    QSettings settings;
    settings.beginGroup(kCollections);
    const QVariant members = settings.value(name);
    settings.remove(name);
    settings.setValue(renamed, members.isValid() ? members : QVariant(QStringList()));
    settings.endGroup();
    rebuildTree();
}

void LibraryPanel::deleteCollection(const QString &name)
{
    QSettings settings;
    settings.beginGroup(kCollections);
    settings.remove(name);
    settings.endGroup();
    rebuildTree();
}

QString LibraryPanel::currentCollection() const
{
    const QTreeWidgetItem *node = folderTree() ? folderTree()->currentItem() : nullptr;
    return node ? node->data(0, TreeRoles::Collection).toString() : QString();
}

void LibraryPanel::populateCollectionGrid(const QString &name)
{
    QList<QString> order;
    QHash<QString, QSet<QString>> wanted;
    for (const QString &entry : collectionMembers(name)) {
        const qsizetype at = entry.indexOf(kSeparator);
        if (at < 0)
            continue;
        const QString sourceId = entry.left(at);
        if (!wanted.contains(sourceId))
            order << sourceId;
        wanted[sourceId].insert(entry.mid(at + 1));
    }
    for (const QString &sourceId : std::as_const(order)) {
        const LibrarySource *source = sourceById(sourceId);
        if (!source)
            continue;
        const QSet<QString> &ids = wanted[sourceId];
        for (const LibraryItem &item : allItemsOf(source)) {
            if (!ids.contains(item.id) || (types && !passesPills(item)))
                continue;
            if (inUse && inUse->isChecked() && item.quantity == 0)
                continue;
            if (unused && unused->isChecked() && item.quantity != 0)
                continue;
            addAssetTile(item, source);
        }
    }
    updateCountLabel();
    if (!thumbTimer->isActive())
        thumbTimer->start();
}

void LibraryPanel::rebuildSavedFilterMenu()
{
    QMenu *menu = savedSearches ? savedSearches->menu() : nullptr;
    if (!menu)
        return;
    menu->clear();
    connect(menu->addAction(tr("Save Current Search\u2026")), &QAction::triggered, this,
            &LibraryPanel::saveCurrentSearchInteractive);
    const QStringList saved = QSettings().value(kSavedFilters).toStringList();
    if (!saved.isEmpty()) {
        menu->addSeparator();
        for (const QString &entry : saved) {
            const qsizetype at = entry.indexOf(kSeparator);
            const QString name = at < 0 ? entry : entry.left(at);
            const QString query = at < 0 ? entry : entry.mid(at + 1);
            QAction *apply = menu->addAction(name);
            apply->setToolTip(query);
            connect(apply, &QAction::triggered, this, [this, query] { search->setText(query); });
        }
        menu->addSeparator();
        QMenu *remove = menu->addMenu(tr("Delete Saved Search"));
        for (const QString &entry : saved) {
            const qsizetype at = entry.indexOf(kSeparator);
            connect(remove->addAction(at < 0 ? entry : entry.left(at)), &QAction::triggered, this, [this, entry] {
                QStringList list = QSettings().value(kSavedFilters).toStringList();
                list.removeAll(entry);
                QSettings().setValue(kSavedFilters, list);
                // Not from inside the menu's own handler: clearing the menu
                // deletes the action that is running.
                QTimer::singleShot(0, this, &LibraryPanel::rebuildSavedFilterMenu);
            });
        }
    }
    if (!recent.isEmpty()) {
        menu->addSeparator();
        menu->addAction(tr("Recent Searches"))->setEnabled(false);
        for (const QString &text : std::as_const(recent))
            connect(menu->addAction(text), &QAction::triggered, this, [this, text] { search->setText(text); });
    }
}

void LibraryPanel::saveCurrentSearchInteractive()
{
    const QString query = search->text().trimmed();
    if (query.isEmpty())
        return;
    QString name = query;
    if (!prompts.text(tr("Save Search"), tr("Name:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    QStringList saved = QSettings().value(kSavedFilters).toStringList();
    saved << name + kSeparator + query;
    QSettings().setValue(kSavedFilters, saved);
    QTimer::singleShot(0, this, &LibraryPanel::rebuildSavedFilterMenu);
}

void LibraryPanel::pushRecentSearch()
{
    const QString text = search->text().trimmed();
    if (text.isEmpty())
        return;
    recent.removeAll(text);
    recent.prepend(text);
    while (recent.size() > kRecentLimit)
        recent.removeLast();
    QSettings().setValue(kRecent, recent);
    // The line edit deletes the completer it owned.
    search->setCompleter(new QCompleter(recent, search));
    rebuildSavedFilterMenu();
}

QUrl LibraryPanel::assetRequestLink(const QString &address, const QString &query)
{
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Missing Asset"));
    const QByteArray body = QUrl::toPercentEncoding(
        QStringLiteral("I searched for \"%1\" in the library but couldn't find what I was expecting. "
                       "I was trying to find: ")
            .arg(query));
    // The address is percent-encoded too: a setting holding "?" or "&"
    // must not add fields of its own to the message.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@+") + "?subject=" + subject +
                                 "&body=" + body,
                             QUrl::StrictMode);
}

void LibraryPanel::addRequestAssetTile(const QString &text)
{
    auto *tile = new QListWidgetItem(grid);
    tile->setText(QStringLiteral("Request \u201c%1\u201d").arg(text));
    tile->setToolTip(
        QStringLiteral("Can't find it? Ask for \u201c%1\u201d to be added to the VRO Library.\nClick to send a request.")
            .arg(text));
    tile->setData(LibraryRoles::RequestTileRole, true);
    tile->setData(LibraryRoles::FolderPathRole, text);
    tile->setFlags(Qt::ItemIsEnabled);
}

void LibraryPanel::openAssetRequest(QListWidgetItem *tile)
{
    if (!tile || !tile->data(LibraryRoles::RequestTileRole).toBool())
        return;
    sendAssetRequest(tile->data(LibraryRoles::FolderPathRole).toString());
}

void LibraryPanel::sendAssetRequest(const QString &query)
{
    // A double-click delivers a click and an activation: one request.
    if (requestClock.isValid() && requestClock.elapsed() < QApplication::doubleClickInterval() + 200)
        return;
    requestClock.restart();
    const QString address = QSettings().value(kRequestAddress, kDefaultRequestAddress).toString();
    DesktopServices::openMailLink(assetRequestLink(address, query));
}

} // namespace VRO
