#pragma once

#include <QPointF>
#include <QString>

#include <functional>

namespace VRO {

class Document;
class DocumentObject;

// One place library items come from (the document, the user library, a
// catalogue). The base class cannot import, place or download anything.
class LibrarySource
{
public:
    explicit LibrarySource(QString sourceId);
    virtual ~LibrarySource();

    QString sourceId() const { return id; }
    virtual bool canImport() const { return false; }
    // Brings the item's definition into the document; false when it cannot.
    virtual bool importItem(const QString &itemId, Document *document);
    // Places one instance of the item at the scene point inside the caller's
    // transaction; the placed top-level object, or null.
    virtual DocumentObject *placeItem(const QString &itemId, Document *document, const QPointF &at);
    // True while the item exists only remotely.
    virtual bool needsDownload(const QString &itemId) const;
    // Starts fetching the item; `done` runs once with the outcome.
    virtual void fetch(const QString &itemId, std::function<void(bool ok)> done);

private:
    QString id;
};

} // namespace VRO
