/*
 * Treats folders as plain slash-separated strings: a folder exists because it was created, or
 * because an entry or a deeper path names it, so the folder list is worked out at each call and
 * not stored. Renaming and deleting sweep m_folders, m_folderColours and m_entries with one shared
 * prefix test, which keeps the three in step. toJson() and fromJson() carry the same three through
 * one text; defaults are left out on writing and come back as defaults on reading.
 */
#include "storage/DocumentAssetCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace VRO {

void DocumentAssetCatalog::createFolder(const QString &path)
{
    if (!path.isEmpty())
        m_folders.insert(path);
}

void DocumentAssetCatalog::setFolderColourOf(const QString &path, int colour)
{
    if (path.isEmpty())
        return;
    // Zero is never stored, so folderColourOf() falls back to 0 and toJson() has no entry to write
    // for this folder.
    if (colour == 0)
        m_folderColours.remove(path);
    else
        m_folderColours.insert(path, colour);
}

namespace {

// The added slash keeps siblings apart: for folder "A/B" the path "A/B/C" matches, but "A/Bc" does
// not.
bool isAtOrBelow(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QStringList DocumentAssetCatalog::folders() const
{
    QSet<QString> all;
    for (const QString &folder : m_folders)
        addWithAncestors(all, folder);
    // A folder that was never created is still listed as long as an entry lies in it.
    for (const AssetCatalogEntry &entry : m_entries)
        addWithAncestors(all, entry.folder);
    QStringList list(all.cbegin(), all.cend());
    list.sort(Qt::CaseSensitive);
    return list;
}

// Builds and sorts the whole list for each call. An ancestor counts too: with only "A/B" created,
// "A" is found.
bool DocumentAssetCatalog::hasFolder(const QString &path) const
{
    return folders().contains(path);
}

void DocumentAssetCatalog::addWithAncestors(QSet<QString> &into, const QString &path)
{
    // Stray separators ("A//B/") are dropped here only: stored paths stay
    // as given, so what was read is written back unchanged.
    QString prefix;
    // "A//B/" adds "A" and then "A/B"; the empty root path adds nothing.
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix = prefix.isEmpty() ? segment : prefix + QLatin1Char('/') + segment;
        into.insert(prefix);
    }
}

bool DocumentAssetCatalog::renameFolder(const QString &from, const QString &to)
{
    // The check against folders() also covers folders that exist only through entries or deeper
    // paths, so a rename never merges two listed folders.
    if (from.isEmpty() || to.isEmpty() || from == to || folders().contains(to))
        return false;
    // From "A/B" to "X", "A/B/C" becomes "X" + "/C"; for "A/B" itself mid() gives an empty rest,
    // leaving "X".
    auto renamed = [&](const QString &path) { return to + path.mid(from.size()); };
    // Collected in a new set, since inserting into m_folders during the loop could disturb the
    // iteration.
    QSet<QString> folderSet;
    for (const QString &folder : std::as_const(m_folders))
        folderSet.insert(isAtOrBelow(folder, from) ? renamed(folder) : folder);
    m_folders = folderSet;
    QHash<QString, int> colours;
    for (auto it = m_folderColours.cbegin(); it != m_folderColours.cend(); ++it)
        colours.insert(isAtOrBelow(it.key(), from) ? renamed(it.key()) : it.key(), it.value());
    m_folderColours = colours;
    for (AssetCatalogEntry &entry : m_entries)
        if (isAtOrBelow(entry.folder, from))
            entry.folder = renamed(entry.folder);
    return true;
}

// True when a folder or an entry was affected; dropping a colour alone does not count.
bool DocumentAssetCatalog::deleteFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    bool removed = false;
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (isAtOrBelow(*it, path)) {
            it = m_folders.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Without this, a folder created later under the same path would take on the old colour.
    for (auto it = m_folderColours.begin(); it != m_folderColours.end();)
        it = isAtOrBelow(it.key(), path) ? m_folderColours.erase(it) : std::next(it);
    for (AssetCatalogEntry &entry : m_entries)
        if (isAtOrBelow(entry.folder, path)) {
            // Only the folder is cleared; the entry keeps its colour and tags.
            entry.folder.clear();
            removed = true;
        }
    return removed;
}

void DocumentAssetCatalog::clear()
{
    m_entries.clear();
    m_folders.clear();
    m_folderColours.clear();
}

QString DocumentAssetCatalog::toJson() const
{
    QJsonObject root;
    if (!m_folders.isEmpty()) {
        QJsonArray folders;
        for (const QString &folder : m_folders)
            folders.append(folder);
        root.insert(QStringLiteral("folders"), folders);
    }
    if (!m_folderColours.isEmpty()) {
        QJsonObject colours;
        for (auto it = m_folderColours.cbegin(); it != m_folderColours.cend(); ++it)
            colours.insert(it.key(), it.value());
        root.insert(QStringLiteral("folderColours"), colours);
    }
    QJsonObject items;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const AssetCatalogEntry &entry = it.value();
        // The setters create an entry even for default values, so entries that hold nothing are
        // filtered out here.
        if (entry.isEmpty())
            continue;
        QJsonObject item;
        if (!entry.folder.isEmpty())
            item.insert(QStringLiteral("folder"), entry.folder);
        if (entry.colour != 0)
            item.insert(QStringLiteral("colour"), entry.colour);
        if (!entry.tags.isEmpty())
            item.insert(QStringLiteral("tags"), QJsonArray::fromStringList(entry.tags));
        items.insert(it.key(), item);
    }
    if (!items.isEmpty())
        root.insert(QStringLiteral("items"), items);
    if (root.isEmpty())
        return QString();
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

void DocumentAssetCatalog::fromJson(const QString &json)
{
    // Cleared before the text is looked at, so empty or unreadable text leaves an empty catalogue.
    clear();
    if (json.isEmpty())
        return;
    // Text that does not parse to a JSON object gives an empty object here, and each section below
    // is then skipped.
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();

    const QJsonValue folders = root.value(QLatin1String("folders"));
    if (folders.isArray()) {
        for (const QJsonValue &folder : folders.toArray())
            if (folder.isString())
                m_folders.insert(folder.toString());
    }
    const QJsonValue colours = root.value(QLatin1String("folderColours"));
    if (colours.isObject()) {
        const QJsonObject object = colours.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Colours travel as signed numbers: 0xFFFF0000 in an int is written as -65536 and read
            // back the same. A value that is no integer reads as 0 and is dropped.
            const int colour = it.value().toInt(0);
            if (colour != 0)
                m_folderColours.insert(it.key(), colour);
        }
    }
    const QJsonValue items = root.value(QLatin1String("items"));
    if (items.isObject()) {
        const QJsonObject object = items.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // The entry is made before its value is checked, so an id with a malformed value stays
            // as a default entry, which toJson() leaves out.
            AssetCatalogEntry &entry = m_entries[it.key()];
            if (!it.value().isObject())
                continue;
            const QJsonObject item = it.value().toObject();
            entry.folder = item.value(QLatin1String("folder")).toString();
            entry.colour = item.value(QLatin1String("colour")).toInt(0);
            for (const QJsonValue &tag : item.value(QLatin1String("tags")).toArray())
                if (tag.isString())
                    entry.tags << tag.toString();
        }
    }
}

} // namespace VRO
