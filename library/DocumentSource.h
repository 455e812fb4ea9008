#pragma once

#include "library/LibrarySource.h"

#include <QPointer>

namespace VRO {

class Asset;
class Document;

// The assets of the open document, listed at the root. Listings are read
// from the live document, so they never go stale.
class DocumentSource : public LibrarySource
{
public:
    DocumentSource();

    void setDocument(Document *document);
    Document *document() const { return doc; }

    QString displayName() const override;
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;

    // The document's asset with that id, or null.
    Asset *assetById(const QString &id) const;
    // Listings are live; kept so callers can say the document changed.
    void refresh() {}
    static QString contentTypeOf(const Asset *asset);

private:
    QPointer<Document> doc;
};

} // namespace VRO
