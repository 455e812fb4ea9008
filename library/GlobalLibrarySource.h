#pragma once

#include "library/LibrarySource.h"
#include "render2d/previews/AssetPreviewEntries.h"

#include <QHash>
#include <QPointF>
#include <QPointer>

#include <memory>

namespace VRO {

class Asset;
class DocumentAssetStore;
class DocumentObject;
class UserLibraryStore;

// The user library database as a library source: lists its rows and brings
// one into a document as a lighting device (GDTF rows), a definition
// (title blocks, their parts, data tag styles) or a rebuilt symbol or piece
// of equipment.
class GlobalLibrarySource : public LibrarySource
{
    Q_OBJECT
public:
    explicit GlobalLibrarySource(QObject *parent = nullptr);
    ~GlobalLibrarySource() override;

    // A different store starts afresh, as refresh() does.
    void setStore(UserLibraryStore *store);
    // Drops the previews and the fixture parses of every user library row,
    // so that rows changed behind the source's back are read again; then
    // tells listeners to list again.
    void refresh();
    UserLibraryStore *store() const { return library; }

    QString sourceId() const override;
    QString displayName() const override;
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;
    QStringList contentTypes() const override;
    QPixmap thumbnail(const QString &itemId, int size) const override;
    // Built once per id in one scratch document, kept until refresh().
    QList<AssetPreviewEntry> previewEntries(const QString &itemId) const override;
    QString rawGeometryJson(const QString &itemId) const override;

    // Edits go to the store; a signal follows only a success, and an id
    // without a row is refused before the store is asked.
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
    // The database file, the same for every item.
    QString itemFilePath(const QString &itemId) const override;
    bool canImport() const override { return true; }

    // Places the row at placeAt. Joins the caller's transaction, else is one
    // undo step of its own ("Place Fixture" or "Import Asset"); a failure in
    // its own step leaves the document as it was.
    bool importItem(const QString &itemId, Document *document) override;
    // The row's GDTF fixture resource in the document, made when missing.
    Asset *ensureFixtureResource(const QString &itemId, Document *document);
    bool hasDocumentResource(const QString &itemId, Document *document) const;
    // What the last successful importItem placed or defined; null after a
    // failure or once the object is gone.
    DocumentObject *lastImported() const { return imported.data(); }

    // Written by the host: the open document's asset store (fixtures and
    // 3D models need it) and the plan point of the next import; (0, 0)
    // keeps the stored positions of rebuilt rows. With hangOnRig a fixture
    // put down over a truss or pipe hangs on its chord there, as a drop does.
    DocumentAssetStore *activeAssetStore = nullptr;
    QPointF placeAt;
    bool hangOnRig = false;

private:
    bool importFixture(const QString &itemId, Document *document);
    bool importGeometry(const QString &itemId, Document *document);
    QString parseKey(const QString &itemId) const;
    bool isOpen() const;
    bool hasRow(const QString &itemId) const;
    // Emits `changed` when `ok`; returns `ok`.
    bool announce(bool ok);
    bool announceItem(bool ok, const QString &itemId);

    UserLibraryStore *library = nullptr;
    QPointer<DocumentObject> imported;
    mutable std::shared_ptr<Document> scratchDocument;
    mutable QHash<QString, QList<AssetPreviewEntry>> previewCache;
};

} // namespace VRO
