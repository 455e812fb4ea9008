#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QObject>
#include <QSet>

namespace VRO {

class DataTagInstance;
class Document;
class DocumentObject;

// The ids of the placed data tags a document holds, kept in step with the
// document's signals, so that its tags (and the detached ones) are listed
// without a pass over every object. A child of its document.
class DataTagRegistry : public QObject
{
    Q_OBJECT

public:
    // The document's registry, made and filled on first use; null for none.
    static DataTagRegistry *forDocument(Document *document);

    explicit DataTagRegistry(Document *document);

    void seed();
    // Ids whose objects are gone are skipped; the order is not defined.
    QList<DataTagInstance *> tags() const;
    QList<DataTagInstance *> detachedTags() const;

    Document *document = nullptr;
    QSet<UniqueId> tagIds;

public Q_SLOTS:
    void onAdded(VRO::DocumentObject *object);
    void onBulkAdded(const QList<VRO::DocumentObject *> &objects);
    void onRemoved(const VRO::UniqueId &id);

Q_SIGNALS:
    void changed();
};

} // namespace VRO
