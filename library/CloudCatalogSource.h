#pragma once

#include "library/LibrarySource.h"

#include <QPointF>

namespace VRO {

class DocumentAssetStore;

// The online catalogue's side of a library source: items that may need a
// download before they can be used. The listing and the network requests
// belong to the catalogue itself.
class CloudCatalogSource : public LibrarySource
{
    Q_OBJECT
public:
    explicit CloudCatalogSource(QObject *parent = nullptr);

    QString sourceId() const override;
    QString displayName() const override;
    bool canImport() const override { return true; }

    // True when the item needs no download.
    virtual bool isItemLocal(const QString &itemId) const;
    // Downloads the item when it is not local and waits for it; true when it
    // is usable afterwards.
    virtual bool ensureLocalNow(const QString &itemId);
    // Starts a background download when one is needed; downloadFinished
    // follows.
    virtual void prefetch(const QString &itemId);

    // Written by the host before importItem, as for the user library.
    DocumentAssetStore *activeAssetStore = nullptr;
    QPointF placeAt;

signals:
    void downloadFinished(const QString &itemId, bool ok);
};

} // namespace VRO
