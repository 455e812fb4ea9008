#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace VRO {

// What the catalogue knows of one embedded asset.
struct AssetCatalogEntry
{
    QString folder; // empty: the root
    int colour = 0; // ARGB; 0: none
    QStringList tags;

    bool isEmpty() const { return folder.isEmpty() && colour == 0 && tags.isEmpty(); }
};

// Folders, folder colours and per-asset folder, colour and tags of a
// document's embedded assets; kept in the document file as one JSON text.
// Pure data: it never checks that an asset id exists.
class DocumentAssetCatalog
{
public:
    void createFolder(const QString &path);
    // Every known folder with its ancestors, each once, sorted (case-sensitive).
    // Paths are listed normalised: empty segments are dropped.
    QStringList folders() const;
    bool hasFolder(const QString &path) const;
    // Moves the folder, those below it and their items; false for an empty
    // or equal path or one that is already a folder.
    bool renameFolder(const QString &from, const QString &to);
    // The folder and those below it; their items go to the root.
    bool deleteFolder(const QString &path);
    int folderColourOf(const QString &path) const { return m_folderColours.value(path, 0); }
    void setFolderColourOf(const QString &path, int colour);

    QString folderOf(const QString &assetId) const { return m_entries.value(assetId).folder; }
    void setFolderOf(const QString &assetId, const QString &path) { m_entries[assetId].folder = path; }
    int colourOf(const QString &assetId) const { return m_entries.value(assetId).colour; }
    void setColourOf(const QString &assetId, int colour) { m_entries[assetId].colour = colour; }
    QStringList tagsOf(const QString &assetId) const { return m_entries.value(assetId).tags; }
    void setTagsOf(const QString &assetId, const QStringList &tags) { m_entries[assetId].tags = tags; }

    void clear();
    // Compact JSON with sorted keys; an empty string when there is nothing to keep.
    QString toJson() const;
    // Replaces the whole content; unreadable parts are skipped.
    void fromJson(const QString &json);

private:
    static void addWithAncestors(QSet<QString> &into, const QString &path);

    QHash<QString, AssetCatalogEntry> m_entries;
    QSet<QString> m_folders;
    QHash<QString, int> m_folderColours;
};

} // namespace VRO
