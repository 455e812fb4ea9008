#pragma once

#include "library/LibraryItem.h"

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QStringList>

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
    // The name the library shows for the source.
    virtual QString displayName() const { return id; }
    // Folder paths ("a/b"; "" is the root) and the items lying exactly in one.
    virtual QStringList folders() const { return {}; }
    virtual QList<LibraryItem> items(const QString &folder) const;
    // Every item of every folder, root first.
    QList<LibraryItem> allItems() const;
    virtual bool canImport() const { return false; }
    // The item's picture scaled to fit size × size, from what is at hand;
    // null when there is none.
    virtual QPixmap thumbnail(const QString &itemId, int size) const;
    // The stored geometry description (JSON text); empty when there is none.
    virtual QString rawGeometryJson(const QString &itemId) const;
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
