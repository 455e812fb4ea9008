#include "storage/ImageAsset.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>

namespace VRO {

QString ImageAsset::assetType() const
{
    return QStringLiteral("image");
}

QIcon ImageAsset::icon() const
{
    return QIcon(thumbnail(256));
}

QPixmap ImageAsset::thumbnail(int size) const
{
    if (!thumbnailCache.isNull() && thumbnailCacheSize == size)
        return thumbnailCache;

    const QPixmap decoded = QPixmap::fromImage(decodeRasterImage(data));
    if (decoded.isNull())
        return QPixmap();

    thumbnailCache = decoded.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    thumbnailCacheSize = size;
    return thumbnailCache;
}

bool readsAsSvg(QImageReader &reader)
{
    // The format comes from a look at the first bytes; nothing is rendered.
    return reader.format().startsWith("svg");
}

QImage decodeRasterImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    if (readsAsSvg(reader))
        return QImage();
    return reader.read();
}

QImage decodePngThumbnail(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, "png");
    // Left to itself, the reader tries every other format on what the PNG
    // reader refuses.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace VRO
