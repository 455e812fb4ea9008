#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>

namespace VRO {

class LibraryAsset;
class Sqlite;

struct AssetMetadata
{
    QString id;
    QString type;
    QString name;
    QString mimeType;
};

// A retained render of one sheet viewport. The picture is kept as an image, as
// PNG bytes or both; the missing form is made on demand and then kept.
struct ViewportRenderRecord
{
    QString stateKey;
    QRectF sourceRect;
    QSet<QString> visible;
    QSet<QString> deps;
    bool loadedFromFile = false;

    QImage image() const;
    void setImage(const QImage &image);
    QByteArray encodedPng() const;
    void setEncodedPng(const QByteArray &png);
    // Keeps the picture as PNG bytes alone, encoding it first; a picture
    // that cannot be encoded stays decoded.
    void keepEncodedOnly();
    // `image` as the file stores it; empty when it cannot be encoded.
    static QByteArray encoded(const QImage &image);

    mutable QImage cachedImage;
    mutable QByteArray cachedPng;
};

// The assets embedded in one document and the retained renders of its sheet
// viewports, held in memory and written to the asset tables of the document file.
class DocumentAssetStore
{
public:
    struct RecycledAsset
    {
        AssetMetadata metadata;
        std::shared_ptr<LibraryAsset> asset;
    };

    DocumentAssetStore();
    ~DocumentAssetStore();
    DocumentAssetStore(const DocumentAssetStore &) = delete;
    DocumentAssetStore &operator=(const DocumentAssetStore &) = delete;

    static bool ensureSchema(Sqlite &db);
    bool load(Sqlite &db);
    // Runs inside the caller's transaction; the caller commits or rolls back.
    bool save(Sqlite &db) const;
    QString lastError() const { return m_lastError; }

    QString importImage(const QString &path, const QString &name = QString());
    QString importImageData(const QByteArray &bytes, const QString &name = QString());
    QString importRawData(const QByteArray &bytes, const QString &mimeType, const QString &name = QString());

    bool hasAsset(const QString &id) const { return m_assetsById.contains(id); }
    AssetMetadata metadata(const QString &id) const { return m_metadataById.value(id); }
    QList<AssetMetadata> allAssets() const { return m_metadataById.values(); }

    template <typename T>
    std::shared_ptr<T> asset(const QString &id) const
    {
        return std::dynamic_pointer_cast<T>(m_assetsById.value(id));
    }

    bool renameAsset(const QString &id, const QString &newName);
    bool removeAsset(const QString &id);
    bool recycleAsset(const QString &id);
    bool restoreAsset(const QString &id);
    bool hasRecycled(const QString &id) const { return m_recycleBin.contains(id); }
    QStringList recycledIds() const { return m_recycleBin.keys(); }
    // Shares the other store's asset object; its bytes are not copied.
    bool adopt(const DocumentAssetStore &other, const QString &id);

    void setViewportRender(const QString &viewportId, const ViewportRenderRecord &record);
    // Valid until the next change of the active records.
    const ViewportRenderRecord *viewportRender(const QString &viewportId) const;
    void removeViewportRender(const QString &viewportId);
    // Viewport ids of the active records.
    QStringList viewportRenderIds() const { return m_viewportRenders.keys(); }
    void clearViewportRenders();
    void activateLoadedViewportRenders();
    // Once no shown sheet draws the render of `viewportId`, its record
    // holds the picture as the file stores it.
    void keepViewportRenderEncoded(const QString &viewportId);
    // The same with `png`, the picture of cache key `imageKey` encoded
    // elsewhere: a record holding another picture by now is left alone.
    void adoptEncodedViewportRender(const QString &viewportId, qint64 imageKey, const QByteArray &png);
    // The bytes of the decoded pictures the records hold.
    qint64 decodedViewportRenderBytes() const;

private:
    void registerAsset(const AssetMetadata &meta, std::shared_ptr<LibraryAsset> asset);

    QHash<QString, AssetMetadata> m_metadataById;
    QHash<QString, std::shared_ptr<LibraryAsset>> m_assetsById;
    QHash<QString, RecycledAsset> m_recycleBin;
    QHash<QString, ViewportRenderRecord> m_viewportRenders;
    QHash<QString, ViewportRenderRecord> m_loadedViewportRenders;
    mutable QString m_lastError;
};

} // namespace VRO
