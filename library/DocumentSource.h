#pragma once

#include "library/LibrarySource.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <memory>

namespace VRO {

class Asset;
class Document;
class DocumentAssetCatalog;
class DocumentAssetStore;
class DocumentObject;
class TitleBlockLayout;
struct AssetMetadata;

// The open document as a library source: its asset definitions, title block
// layouts and embedded files, with their use counts. The tables are rebuilt
// lazily, at most once per change; additions are judged once per turn of the
// event loop, so plain drawing never causes a rebuild.
class DocumentSource : public LibrarySource
{
    Q_OBJECT
public:
    explicit DocumentSource(QObject *parent = nullptr);
    ~DocumentSource() override;

    void setDocument(Document *document);
    Document *document() const { return doc; }
    void setAssetStore(DocumentAssetStore *store);
    void setCatalog(DocumentAssetCatalog *catalogue);
    // The document changed behind the source's back.
    void refresh();

    QString sourceId() const override;
    QString displayName() const override;
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;
    QStringList contentTypes() const override;
    QPixmap thumbnail(const QString &itemId, int size) const override;
    // Builds the cache for about `budgetNs` (all of it when negative),
    // going on from where the last call stopped; true once it is current.
    bool prepare(qint64 budgetNs) const override;

    bool canEditFolders() const override { return true; }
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

    // The document's asset definition with that id, or null.
    Asset *assetById(const QString &id) const;
    // What placing the item puts in the drawing: the asset itself, or for an
    // embedded GDTF file the fixture type made from it; null for the rest.
    Asset *placedAssetOf(const QString &id) const;
    static QString contentTypeOf(const Asset *asset);
    static QString storeAssetKind(const AssetMetadata &metadata);
    std::uint32_t quantityOf(const QString &id) const;
    // A mesh that some 3D object of the document draws.
    bool isMeshItem(const QString &id) const;
    bool setItemEquipmentType(const QString &itemId, const QString &type);
    // Embedded files removed at once; meshes in use through the mesh
    // deletion, whose fixture count is the result.
    unsigned deleteMeshItems(const QList<QString> &ids);

private slots:
    void onObjectAdded(VRO::DocumentObject *object);
    void onBulkObjectsAdded(const QList<VRO::DocumentObject *> &objects);
    void onObjectAboutToBeRemoved(VRO::DocumentObject *object);
    void onDocumentUndoneRedone();
    void invalidateAndEmit();
    void evaluatePendingAdds();

private:
    void ensureCache() const;
    void dropCache() const;
    void markCatalogueChanged();
    void onObjectChangeAnnounced(DocumentObject *object);
    static bool objectAffectsLibrary(const DocumentObject *object);
    bool restoreRecycledMeshFor(DocumentObject *object);
    void scheduleAddRelevanceEval(DocumentObject *object);
    LibraryItem baseItem(const QString &id, const QString &folder) const;
    // The picture the stored fixture-type file `archiveId` brings of itself,
    // fitted into `size` and never grown; null when it brings none.
    QPixmap ownGdtfPicture(const QString &archiveId, int size) const;

    QPointer<Document> doc;
    DocumentAssetStore *assetStore = nullptr;
    DocumentAssetCatalog *catalog = nullptr;
    mutable bool cacheValid = false;
    // Counts the cache's invalidations: a walk begun before one begins again.
    mutable quint64 cacheEpoch = 0;
    struct CacheWalk;
    mutable std::unique_ptr<CacheWalk> walk;
    mutable QHash<QString, Asset *> assetsById;
    // The same assets in document order, so that listings are stable.
    mutable QList<Asset *> assetOrder;
    // The title block layouts in document order, read with the counts.
    mutable QList<QPointer<TitleBlockLayout>> layoutOrder;
    mutable QHash<QString, std::uint32_t> symbolUses;
    mutable QHash<QString, std::uint32_t> storeRefs;
    mutable QHash<QString, std::uint32_t> meshUses;
    // Stored files and models that fixture types of the document are made
    // and drawn from: listed only through those fixture types.
    mutable QSet<QString> fixtureParts;
    bool meshObjectAdded = false;
    QList<QPointer<DocumentObject>> pendingAdds;
    // How many of pendingAdds a query before the evaluation has looked at.
    mutable qsizetype pendingChecked = 0;
    bool evalScheduled = false;
    // Decoded once per stored file, whose bytes never change under its id;
    // a file without a picture of its own is kept as a null image.
    mutable QHash<QString, QImage> gdtfPictures;
};

} // namespace VRO
