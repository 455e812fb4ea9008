#include "library/GlobalLibrarySource.h"

#include "storage/UserLibraryStore.h"

#include <QImage>
#include <QObject>

namespace VRO {

GlobalLibrarySource::GlobalLibrarySource()
    : LibrarySource(QStringLiteral("global"))
{
}

QString GlobalLibrarySource::displayName() const
{
    return QObject::tr("User Library");
}

QStringList GlobalLibrarySource::folders() const
{
    // An unopened store is left alone: the file appears on first real use.
    if (!library || !library->isOpen())
        return {};
    QStringList list{QString()};
    for (const QString &folder : library->folders())
        if (!folder.isEmpty() && !list.contains(folder))
            list << folder;
    return list;
}

QList<LibraryItem> GlobalLibrarySource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    if (!library || !library->isOpen())
        return list;
    for (const UserLibraryEntry &entry : library->entries()) {
        if (entry.folderPath != folder)
            continue;
        LibraryItem item;
        item.id = entry.id;
        item.sourceId = sourceId();
        item.contentType = entry.type;
        item.name = entry.name.isEmpty() ? QObject::tr("Asset") : entry.name;
        item.folder = folder;
        if (entry.colour != 0)
            item.colour = QColor::fromRgba(QRgb(entry.colour));
        item.tags = entry.tags;
        list << item;
    }
    return list;
}

QPixmap GlobalLibrarySource::thumbnail(const QString &itemId, int size) const
{
    if (!library || !library->isOpen() || itemId.isEmpty() || size <= 0)
        return {};
    const QByteArray bytes = library->thumbnail(itemId);
    QImage image;
    // Stored pictures are the library's own PNGs; anything else is no picture.
    if (bytes.isEmpty() || !image.loadFromData(bytes, "PNG") || image.isNull())
        return {};
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString GlobalLibrarySource::rawGeometryJson(const QString &itemId) const
{
    if (!library || !library->isOpen() || itemId.isEmpty())
        return {};
    return library->geometryJson(itemId);
}

} // namespace VRO
