#pragma once

#include "storage/Sqlite.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace VRO {

// One asset as the library panel lists it.
struct UserLibraryEntry
{
    QString id;
    QString name;
    QString type;
    QString folderPath;
    // ARGB bits as QColor::rgba() gives them; 0 means no colour.
    int colour = 0;
    QStringList tags;
};

// The per-user asset library (user_assets.db), also used for the online
// catalogue's local cache. Every call runs synchronously on the caller's
// thread. Failures are reported by the result; where a failure is worth
// telling the user, its text is kept in lastError(), which a success never
// clears.
class UserLibraryStore
{
public:
    struct SourceRecord
    {
        QString assetId;
        int importVersion = 0;
        int thumbnailVersion = 0;
        bool found = false;
    };

    // Converted model files of one asset and mesh key: relative path to bytes.
    using BalsamFiles = QHash<QString, QByteArray>;

    UserLibraryStore() = default;
    ~UserLibraryStore();
    UserLibraryStore(const UserLibraryStore &) = delete;
    UserLibraryStore &operator=(const UserLibraryStore &) = delete;

    static QString defaultPath();

    // An empty path opens defaultPath(); missing folders are created.
    bool open(const QString &path = QString());
    bool isOpen() const { return m_db.isOpen(); }
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }

    QList<UserLibraryEntry> entries() const;
    // The row's listing entry; an empty id when there is no such row.
    UserLibraryEntry entry(const QString &id) const;
    QStringList folders() const;
    bool hasAsset(const QString &id) const;
    // Whether some asset's id begins with `prefix` (taken as it is, no pattern); false for an empty one.
    bool hasAssetWithIdPrefix(const QString &prefix) const;
    QByteArray thumbnail(const QString &id) const;
    QString geometryJson(const QString &id) const;
    QByteArray modelBlob(const QString &id) const;
    QString modelFormat(const QString &id) const;
    long long modifiedAt(const QString &id) const;
    int folderColour(const QString &path) const;
    SourceRecord sourceRecord(const QString &sig) const;
    bool hasBalsamOutput(const QString &assetId, const QString &meshKey) const;
    BalsamFiles balsamOutput(const QString &assetId, const QString &meshKey) const;
    QHash<QString, BalsamFiles> allBalsamOutput(const QString &assetId) const;

    bool setThumbnail(const QString &id, const QByteArray &png);
    bool setFolder(const QString &id, const QString &folderPath);
    // Many rows into one folder in one transaction; returns how many moved.
    // A failure stops there with lastError() set, and the rows moved before
    // it stay moved.
    int setFolderOfRows(const QStringList &ids, const QString &folderPath);
    bool setColour(const QString &id, int colour);
    bool setTags(const QString &id, const QStringList &tags);
    bool setName(const QString &id, const QString &name);
    bool createFolder(const QString &path);
    bool setFolderColour(const QString &path, int colour);
    bool recordSource(const QString &sig, const QString &assetId, int importVersion,
                      int thumbnailVersion);
    bool setThumbnailVersion(const QString &assetId, int thumbnailVersion);
    bool clearBalsamOutputExcept(const QString &assetId, const QString &keepPrefix);

    bool exportAsset(const QString &id, const QString &name, const QString &geometryJson,
                     const QByteArray &thumbnail, const QString &type, const QString &folderPath,
                     const QByteArray &modelBlob, const QString &modelFormat);
    // The id of the copy, or a null string on failure.
    QString duplicateAsset(const QString &id);
    bool removeAsset(const QString &id);
    bool renameFolder(const QString &oldPath, const QString &newPath);
    bool deleteFolder(const QString &path);
    bool storeBalsamOutput(const QString &assetId, const QString &meshKey, const BalsamFiles &files);

    // The writes from beginBatch() to endBatch() share one transaction, so
    // they pay for one sync to disk instead of one each; a write that fails
    // inside still undoes only itself. Until endBatch() other connections
    // see none of them and a crash loses them all, so a batch is one
    // finished piece of work. endBatch() is true once the writes are on disk.
    bool beginBatch();
    bool endBatch();
    bool inBatch() const { return m_batchOpen; }

private:
    bool ensureSchema();
    bool schemaComplete() const;
    bool createOrMigrateSchema();

    // Reading does not change the store, but statements need the connection.
    mutable Sqlite m_db;
    QString m_path;
    QString m_lastError;
    bool m_batchOpen = false;
};

} // namespace VRO
