#pragma once

#include "library/LibrarySource.h"
#include "storage/UserLibraryStore.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace VRO {

class DocumentAssetStore;
class GlobalLibrarySource;

// The online catalogue as a library source: the manifest's entries are
// listed at once (from the disk copy, then from one fetch); an item's data
// arrives as a digest-checked bundle, is entered as a row of a local cache
// database and is then previewed and placed by a user library source over
// that database.
class CloudCatalogSource : public LibrarySource
{
    Q_OBJECT
public:
    struct Entry
    {
        QString id;
        QString name;
        QString type;
        QString folder;
        QString thumbHash;
        QString thumbUrl;
        QString sha256;
        QString payloadUrl;
        QString geometry;
        qint64 size = 0;
        qint64 modifiedAt = 0;
    };

    // Reads the catalogue address and access key from the settings.
    explicit CloudCatalogSource(QObject *parent = nullptr);
    ~CloudCatalogSource() override;

    // The settings this source reads; a key beginning "PASTE_" is unset.
    static QString configuredBaseUrl();
    static QString configuredAccessKey();
    static void setConfiguredBaseUrl(const QString &url);
    // Kept in a file only its owner may read.
    static bool storeAccessKey(const QString &key);
    static bool isKeyConfigured(const QString &key);

    QString sourceId() const override;
    QString displayName() const override;
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;
    QStringList contentTypes() const override;
    QPixmap thumbnail(const QString &itemId, int size) const override;
    QList<AssetPreviewEntry> previewEntries(const QString &itemId) const override;
    QString rawGeometryJson(const QString &itemId) const override;

    bool canEditFolders() const override { return devEditing; }
    QColor folderColour(const QString &folder) const override;
    bool setFolderColour(const QString &folder, const QColor &colour) override;
    bool createFolder(const QString &path) override;
    bool renameFolder(const QString &from, const QString &to) override;
    bool deleteFolder(const QString &path) override;
    bool moveItem(const QString &itemId, const QString &folder) override;
    bool setItemColour(const QString &itemId, const QColor &colour) override;
    bool setItemTags(const QString &itemId, const QStringList &tags) override;
    bool canRenameItem(const QString &itemId) const override;
    bool canDuplicateItem(const QString &itemId) const override;
    bool canDeleteItem(const QString &itemId) const override;
    bool renameItem(const QString &itemId, const QString &name) override;
    QString duplicateItem(const QString &itemId) override;
    bool deleteItem(const QString &itemId) override;
    bool canImport() const override { return true; }
    // Not local yet: the placement is recorded and made when the bundle
    // arrives, at this call's point; true at once.
    bool importItem(const QString &itemId, Document *document) override;

    void setActiveAssetStore(DocumentAssetStore *store);
    void setDevEditing(bool on);
    bool isDevEditing() const { return devEditing; }
    void refresh();
    QUrl resolvedUrl(const QString &path) const;
    // True for an HTTP or HTTPS address on the catalogue's own server (its
    // scheme, host and port): the only one anything is fetched from.
    bool isCatalogueUrl(const QUrl &url) const;
    // The key goes only to the catalogue's own origin.
    QNetworkRequest makeRequest(const QUrl &url) const;

    // True when the item needs no download.
    virtual bool isItemLocal(const QString &itemId) const;
    virtual bool localCopyComplete() const;
    // Downloads the item when it is not local and waits, within a bound;
    // true when it is usable afterwards.
    virtual bool ensureLocalNow(const QString &itemId);
    // Starts a background download when one is needed; downloadFinished
    // follows.
    virtual void prefetch(const QString &itemId);
    void downloadAll();
    void deleteLocalCopy();
    bool addFromStore(UserLibraryStore *store, const QString &itemId);

    QString cacheFolder() const { return cacheDir; }
    QList<Entry> manifestEntries() const { return entries; }

    // The longest a synchronous download may take in all, stalls or not.
    int syncWaitLimitMs = 120000;
    // Largest bundle taken, whatever size its entry claims.
    qint64 maxBundleBytes = qint64(512) * 1024 * 1024;
    static constexpr qint64 k_maxManifest = qint64(64) * 1024 * 1024;

    // Written by the host before importItem, as for the user library.
    DocumentAssetStore *activeAssetStore = nullptr;
    QPointF placeAt;
    bool hangOnRig = false;

signals:
    void downloadProgress(const QString &itemId, qint64 received, qint64 total);
    void downloadFinished(const QString &itemId, bool ok);
    void bulkProgress(int done, int total);

private:
    struct PendingPlace
    {
        QPointer<Document> document;
        DocumentAssetStore *assetStore = nullptr;
        QPointF at;
        bool hang = false;
        bool valid = false;
    };

    // Accepts only a JSON object; true when the entries were replaced.
    bool parseManifest(const QByteArray &json);
    void loadManifestFromDisk();
    const Entry *entryOf(const QString &id) const;
    QString bundleCachePath(const Entry &entry) const;
    QString thumbCachePath(const Entry &entry) const;
    void requestThumbnail(const Entry &entry) const;
    // A GET for a path of the manifest, or null when it leads off the
    // catalogue's server.
    QNetworkReply *fetch(const QString &path, int transferTimeoutMs = 0) const;
    // The most a bundle download may bring: the entry's size when it gives
    // one, never past maxBundleBytes.
    qint64 bundleLimit(const Entry &entry) const;
    bool ensureBundle(const Entry &entry) const;
    bool ensureRowInCache(const QString &id) const;
    void startBundleDownload(const QString &id);
    void onBundleReady(const QString &id);
    void finishDownload(const QString &id, bool ok);
    bool bundleOnDisk(const QString &id) const;

    QNetworkAccessManager *network = nullptr;
    QList<Entry> entries;
    QHash<QString, int> index;
    QString cacheDir;
    QString baseUrl;
    QString accessKey;
    mutable UserLibraryStore cacheStore;
    GlobalLibrarySource *cacheSource = nullptr;
    mutable QSet<QString> thumbRequests;
    mutable QSet<QString> cachedRows;
    QHash<QString, PendingPlace> pendingPlaces;
    QSet<QString> downloads;
    QSet<QString> bulkPending;
    int bulkTotal = 0;
    int bulkDone = 0;
    bool devEditing = false;
};

} // namespace VRO
