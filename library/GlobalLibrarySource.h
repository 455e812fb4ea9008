#pragma once

#include "library/LibrarySource.h"

#include <QPointF>
#include <QPointer>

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
public:
    GlobalLibrarySource();

    // A different store starts afresh, as refresh() does.
    void setStore(UserLibraryStore *store);
    // Forgets the fixture parses of every user library row, so that rows
    // changed behind the source's back are parsed again.
    void refresh();
    UserLibraryStore *store() const { return library; }

    QString displayName() const override;
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;
    QPixmap thumbnail(const QString &itemId, int size) const override;
    QString rawGeometryJson(const QString &itemId) const override;
    bool canImport() const override { return true; }

    // Joins the caller's transaction, else is one undo step of its own
    // ("Place Fixture" or "Import Asset"); a failure in its own step leaves
    // the document as it was.
    bool importItem(const QString &itemId, Document *document) override;
    // importItem at `at`; the placed object (device, actor, equipment or its
    // group) or the definition, else null.
    DocumentObject *placeItem(const QString &itemId, Document *document, const QPointF &at) override;
    // The row's GDTF fixture resource in the document, made when missing.
    Asset *ensureFixtureResource(const QString &itemId, Document *document);
    bool hasDocumentResource(const QString &itemId, Document *document) const;
    // What the last successful importItem placed or defined; null after a
    // failure or once the object is gone.
    DocumentObject *lastImported() const { return imported.data(); }

    // Written by the host: the open document's asset store (fixtures and
    // 3D models need it) and the plan point of the next import; (0, 0)
    // keeps the stored positions of rebuilt rows.
    DocumentAssetStore *activeAssetStore = nullptr;
    QPointF placeAt;

private:
    bool importFixture(const QString &itemId, Document *document);
    bool importGeometry(const QString &itemId, Document *document);
    QString parseKey(const QString &itemId) const;

    UserLibraryStore *library = nullptr;
    QPointer<DocumentObject> imported;
};

} // namespace VRO
