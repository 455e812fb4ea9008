#pragma once

#include "library/LibrarySource.h"

#include <QHash>

#include <memory>

class QFileSystemWatcher;

namespace VRO {

class Asset;

// A folder of library document files ("*.kwz", "*.VRO"): each file is one
// folder of the listing, each asset in it one item. Items are read, previewed
// and imported; nothing is edited. Each file is loaded once per modification
// time.
class VROFolderSource : public LibrarySource
{
    Q_OBJECT
public:
    VROFolderSource(QString dir, QString sourceId, QString displayName, QObject *parent = nullptr);
    // The per-user default folder as "vro-files", "Files".
    explicit VROFolderSource(QObject *parent = nullptr);

    static QString defaultDir();
    // "<absolute file path>|<asset id>"; split at the last "|".
    static QString makeItemId(const QString &path, const QString &assetId);
    static bool splitItemId(const QString &itemId, QString &path, QString &assetId);

    QString dir() const { return m_dir; }
    QString sourceId() const override { return m_sourceId; }
    QString displayName() const override { return m_displayName; }
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;
    // Only from a file already loaded and current: a preview never loads.
    QList<LibraryItem> folderPreviewItems(const QString &folder, int limit) const override;
    QPixmap thumbnail(const QString &itemId, int size) const override;
    QList<AssetPreviewEntry> previewEntries(const QString &itemId) const override;
    QString itemFilePath(const QString &itemId) const override;
    bool canImport() const override { return true; }
    // A copy of the asset with one placed instance, as one undo step carrying
    // a "kwz" origin record; true when an asset was made.
    bool importItem(const QString &itemId, Document *document) override;

    // The document in the file, from the cache while its time holds; null
    // when the file is missing or no document.
    std::shared_ptr<Document> loadVRO(const QString &path) const;
    void rescan() const;

private slots:
    void onDirChanged();

private:
    struct Cache
    {
        qint64 mtime = 0;
        std::shared_ptr<Document> doc;
    };

    QString pathOfFolder(const QString &folder) const;
    // The asset and the document holding it (kept alive by the pointer).
    Asset *findAsset(const QString &itemId, std::shared_ptr<Document> &holder) const;

    QString m_dir;
    QString m_sourceId;
    QString m_displayName;
    QFileSystemWatcher *m_watcher = nullptr;
    mutable QHash<QString, QString> m_files;
    mutable QHash<QString, Cache> m_cache;
};

} // namespace VRO
