#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

class QIcon;
class QImageReader;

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

// Picture bytes decoded as a raster image, in the format their content names;
// null when they are none. A drawing in SVG is refused: Qt's SVG reader opens
// whatever files the drawing names, and drawings come in through their own
// import, which reads nothing outside them.
QImage decodeRasterImage(const QByteArray &bytes);
// A stored thumbnail decoded as the PNG it always is; null for any other
// content, which then reaches no other image reader, whatever it looks like.
QImage decodePngThumbnail(const QByteArray &bytes);
// Whether the reader would hand its device to Qt's SVG reader.
bool readsAsSvg(QImageReader &reader);

} // namespace VRO
