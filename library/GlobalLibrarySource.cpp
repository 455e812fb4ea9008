#include "library/GlobalLibrarySource.h"

#include "storage/UserLibraryStore.h"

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

} // namespace VRO
