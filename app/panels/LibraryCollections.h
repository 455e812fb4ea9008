#pragma once

// The Library's own lists: favourite folders, named collections of items,
// saved and recent searches. They live in the per-user settings and name
// library content by text only: a member is a source id and an item id
// joined by a unit separator, a saved search a name and its query.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QTreeWidgetItem;

namespace VRO {

struct LibraryPrompts;

class LibraryCollections
{
public:
    static constexpr int k_recentLimit = 10;

    // The questions go through `prompts`, which must outlive this.
    explicit LibraryCollections(const LibraryPrompts &prompts);

    // Told after a change of what the tree shows: favourites or collections.
    std::function<void()> changed;
    // Told after a saved search came or went.
    std::function<void()> searchesChanged;

    QStringList favourites() const;
    void setFavourites(const QStringList &entries);

    static QString member(const QString &sourceId, const QString &itemId);
    // The members' item ids by source, sources in the order first named;
    // a member without a separator names nothing.
    static QList<QPair<QString, QStringList>> membersBySource(const QStringList &members);
    // Case-blind in alphabetical order.
    QStringList names() const;
    QStringList members(const QString &name) const;
    // Creates no collection for an empty list.
    void setMembers(const QString &name, const QStringList &members);
    // False when every item was a member already.
    bool add(const QString &name, const QString &sourceId, const QList<QString> &itemIds);
    // Kept, though empty: a collection goes only when deleted.
    void remove(const QString &name, const QString &sourceId, const QList<QString> &itemIds);
    // Also when empty: an empty collection is one the user made.
    void store(const QString &name, const QStringList &members);
    void erase(const QString &name);
    // Asks for a name; a name in use (regardless of case) or holding a
    // slash is refused with a warning. False when nothing was created.
    bool createInteractive(const QString &sourceId, const QList<QString> &itemIds);
    bool renameInteractive(const QString &name);
    // The collection a tree node shows; empty for other nodes.
    static QString shownBy(const QTreeWidgetItem *node);

    // Saved searches as (name, query); an entry without a name is its own.
    QList<QPair<QString, QString>> savedSearches() const;
    QStringList savedSearchEntries() const;
    void removeSavedSearch(const QString &entry);
    // Asks for a name for `query`; nothing for an empty query.
    bool saveSearchInteractive(const QString &query);

    // Newest first, each once, at most the limit; kept in the settings.
    const QStringList &recentSearches() const { return recent; }
    // False for an empty text.
    bool pushRecent(const QString &text);

private:
    // Refuses a name the settings store would read as a path.
    bool nameAllowed(const QString &name) const;
    bool nameFree(const QString &name, const QString &except) const;
    void tell() const;

    const LibraryPrompts &prompts;
    QStringList recent;
};

} // namespace VRO
