#include "storage/ImageAsset.h"

#include <QIcon>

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

    QPixmap decoded;
    if (!decoded.loadFromData(data) || decoded.isNull())
        return QPixmap();

    thumbnailCache = decoded.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    thumbnailCacheSize = size;
    return thumbnailCache;
}

} // namespace VRO
