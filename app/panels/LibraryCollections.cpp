/*
 * Keeps favourites, named collections, saved searches and recent searches in QSettings. Most calls
 * read the store afresh; the recent searches are also held in memory. The interactive methods
 * prompt for a name, check it and only then write. Changes to favourites and collections are
 * announced through the changed callback and those to saved searches through searchesChanged,
 * while setMembers and pushRecent write without telling anyone.
 */
#include "app/panels/LibraryCollections.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/LibraryPrompts.h"

#include <QCoreApplication>
#include <QSettings>

namespace VRO {

namespace {

// Joins source and item id, or a saved search's name and query. Entries are split at the first
// one, so the part before it must not contain this character; the part after it may.
const QChar kSeparator(0x1f);
const QString kFavourites = QStringLiteral("Library/favorites");
const QString kCollections = QStringLiteral("Library/Collections");
const QString kSavedFilters = QStringLiteral("Library/savedFilters");
const QString kRecent = QStringLiteral("Library/recentSearches");

// Looks the text up under the panel's translation context, as a free function has no class context
// of its own.
QString tr(const char *text)
{
    return QCoreApplication::translate("VRO::LibraryPanel", text);
}

} // namespace

LibraryCollections::LibraryCollections(const LibraryPrompts &prompts)
    : prompts(prompts)
    , recent(QSettings().value(kRecent).toStringList())
{
}

void LibraryCollections::tell() const
{
    if (changed)
        changed();
}

QStringList LibraryCollections::favourites() const
{
    return QSettings().value(kFavourites).toStringList();
}

void LibraryCollections::setFavourites(const QStringList &entries)
{
    QSettings().setValue(kFavourites, entries);
    tell();
}

QString LibraryCollections::member(const QString &sourceId, const QString &itemId)
{
    return sourceId + kSeparator + itemId;
}

// Splits the entries and gathers the item ids under their source. Sources keep the order of their
// first appearance: a/1, b/2, a/3 gives a with 1 and 3, then b with 2. An entry without a
// separator is skipped.
QList<QPair<QString, QStringList>> LibraryCollections::membersBySource(const QStringList &members)
{
    QList<QPair<QString, QStringList>> bySource;
    for (const QString &entry : members) {
        const qsizetype at = entry.indexOf(kSeparator);
        if (at < 0)
            continue;
        const QString sourceId = entry.left(at);
        auto it = std::find_if(bySource.begin(), bySource.end(), [&](const auto &each) { return each.first == sourceId; });
        if (it == bySource.end())
            it = bySource.insert(bySource.end(), {sourceId, {}});
        it->second << entry.mid(at + 1);
    }
    return bySource;
}

QStringList LibraryCollections::names() const
{
    QSettings settings;
    settings.beginGroup(kCollections);
    QStringList names = settings.childKeys();
    names.sort(Qt::CaseInsensitive);
    return names;
}

// An unknown name gives an empty list, just as an empty collection does.
QStringList LibraryCollections::members(const QString &name) const
{
    QSettings settings;
    settings.beginGroup(kCollections);
    return settings.value(name).toStringList();
}

void LibraryCollections::setMembers(const QString &name, const QStringList &members)
{
    QSettings settings;
    settings.beginGroup(kCollections);
    // An empty list does not bring a new collection into being, but it does empty an existing one,
    // whose name stays. Callers have to announce the change themselves.
    if (members.isEmpty() && !settings.contains(name))
        return;
    settings.setValue(name, members);
}

// Skips items already in the collection, and repeats within itemIds too, because the list grows as
// it is checked. If nothing is new, it returns false with no write and no callback.
bool LibraryCollections::add(const QString &name, const QString &sourceId, const QList<QString> &itemIds)
{
    QStringList list = members(name);
    bool added = false;
    for (const QString &id : itemIds) {
        const QString entry = member(sourceId, id);
        if (!list.contains(entry)) {
            list << entry;
            added = true;
        }
    }
    if (!added)
        return false;
    setMembers(name, list);
    tell();
    return true;
}

void LibraryCollections::remove(const QString &name, const QString &sourceId, const QList<QString> &itemIds)
{
    QStringList list = members(name);
    for (const QString &id : itemIds)
        list.removeAll(member(sourceId, id));
    store(name, list);
}

// Unlike setMembers, this writes an empty list even under a new name, which lets createInteractive
// make a collection without items. The callback comes after the write, so a listener that reads
// the store finds the new list.
void LibraryCollections::store(const QString &name, const QStringList &members)
{
    QSettings settings;
    settings.beginGroup(kCollections);
    settings.setValue(name, members);
    settings.endGroup();
    tell();
}

void LibraryCollections::erase(const QString &name)
{
    QSettings settings;
    settings.beginGroup(kCollections);
    settings.remove(name);
    settings.endGroup();
    tell();
}

bool LibraryCollections::nameAllowed(const QString &name) const
{
    // The settings store reads "/" and "\" in a key as groups: such a name
    // would land on another key, or vanish from the list.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
        return true;
    prompts.warning(tr("Invalid Name"), tr("A collection name cannot contain '/' or '\\'."));
    return false;
}

// The name passed as except is left out of the comparison, so a rename may change just the case,
// as from "Lamps" to "lamps".
bool LibraryCollections::nameFree(const QString &name, const QString &except) const
{
    // Names clash regardless of case: the keys of a case blind store would
    // merge the two.
    for (const QString &existing : names())
        if (existing != except && existing.compare(name, Qt::CaseInsensitive) == 0) {
            prompts.warning(tr("Name Already In Use"), tr("A collection named \"%1\" already exists.").arg(name));
            return false;
        }
    return true;
}

bool LibraryCollections::createInteractive(const QString &sourceId, const QList<QString> &itemIds)
{
    QString name;
    if (!prompts.text(tr("New Collection"), tr("Collection name:"), name))
        return false;
    name = name.trimmed();
    // Checked from left to right, stopping at the first failure: an empty name ends quietly, and
    // at most one warning appears.
    if (name.isEmpty() || !nameAllowed(name) || !nameFree(name, QString()))
        return false;
    QStringList list;
    for (const QString &id : itemIds)
        list << member(sourceId, id);
    store(name, list);
    return true;
}

bool LibraryCollections::renameInteractive(const QString &name)
{
    QString renamed = name;
    if (!prompts.text(tr("Rename Collection"), tr("Name:"), renamed))
        return false;
    renamed = renamed.trimmed();
    if (renamed.isEmpty() || renamed == name || !nameAllowed(renamed) || !nameFree(renamed, name))
        return false;
    QSettings settings;
    settings.beginGroup(kCollections);
    const QVariant list = settings.value(name);
    // The old key goes before the new one is written. In a case blind store, a rename that changes
    // only the case names the same key twice, and the reverse order would delete the list just
    // saved.
    settings.remove(name);
    // A name with no stored value still becomes a collection, with an empty list.
    settings.setValue(renamed, list.isValid() ? list : QVariant(QStringList()));
    settings.endGroup();
    tell();
    return true;
}

QString LibraryCollections::shownBy(const QTreeWidgetItem *node)
{
    return node ? node->data(0, TreeRoles::Collection).toString() : QString();
}

QStringList LibraryCollections::savedSearchEntries() const
{
    return QSettings().value(kSavedFilters).toStringList();
}

// An entry without a separator serves as both name and query, so plain "par" is listed as "par"
// and searches for "par".
QList<QPair<QString, QString>> LibraryCollections::savedSearches() const
{
    QList<QPair<QString, QString>> saved;
    for (const QString &entry : savedSearchEntries()) {
        const qsizetype at = entry.indexOf(kSeparator);
        saved.append({at < 0 ? entry : entry.left(at), at < 0 ? entry : entry.mid(at + 1)});
    }
    return saved;
}

// Takes the whole stored entry, name and query joined, as savedSearchEntries returns it; equal
// copies all go.
void LibraryCollections::removeSavedSearch(const QString &entry)
{
    QStringList list = savedSearchEntries();
    list.removeAll(entry);
    QSettings().setValue(kSavedFilters, list);
    if (searchesChanged)
        searchesChanged();
}

bool LibraryCollections::saveSearchInteractive(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The query itself is offered as the name, so accepting the prompt unchanged is enough.
    QString name = trimmed;
    if (!prompts.text(tr("Save Search"), tr("Name:"), name))
        return false;
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    // The plus signs bind tighter than the shift, so name, separator and query are appended as a
    // single entry.
    QSettings().setValue(kSavedFilters, savedSearchEntries() << name + kSeparator + trimmed);
    if (searchesChanged)
        searchesChanged();
    return true;
}

bool LibraryCollections::pushRecent(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Removed before being put in front, so a repeated search moves up instead of appearing twice:
    // pushing b onto a, b, c gives b, a, c. The comparison heeds case, so "Lamp" and "lamp" are
    // kept apart.
    recent.removeAll(trimmed);
    recent.prepend(trimmed);
    // The newest stands first, so trimming from the end drops the oldest.
    while (recent.size() > k_recentLimit)
        recent.removeLast();
    QSettings().setValue(kRecent, recent);
    return true;
}

} // namespace VRO
