#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

class QIcon;

namespace VRO {

// Base of the shared asset objects of a document's asset store.
class LibraryAsset
{
public:
    virtual ~LibraryAsset() = default;
    virtual QString assetType() const = 0;
    virtual QIcon icon() const = 0;

    QString id;
    QString name;
};

// An embedded blob: an encoded image file, or raw data (fixture files, models,
// PDFs) with a pixel size of 0 x 0.
class ImageAsset : public LibraryAsset
{
public:
    QString assetType() const override;
    QIcon icon() const override;

    // At most size x size pixels, aspect kept; cached for the last size asked.
    // Null when the bytes are no loadable image.
    QPixmap thumbnail(int size) const;

    QByteArray data;
    QString mimeType;
    qint32 width = 0;
    qint32 height = 0;
    mutable QPixmap thumbnailCache;
    mutable qint32 thumbnailCacheSize = 0;
};

} // namespace VRO
