#include "library/VROFolderSource.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace VRO {

namespace {
// A folder on a network share may hold anything; the listing stays bounded.
constexpr int kMaxListed = 5000;
} // namespace

VROFolderSource::VROFolderSource(QString folder, QString sourceId, QString displayName, QObject *parent)
    : LibrarySource(parent)
    , path(std::move(folder))
    , id(std::move(sourceId))
    , name(std::move(displayName))
{
}

QStringList VROFolderSource::folders() const
{
    return {QString()};
}

QList<LibraryItem> VROFolderSource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    if (!folder.isEmpty() || path.isEmpty())
        return list;
    const QFileInfoList files =
        QDir(path).entryInfoList({QStringLiteral("*.kwz")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (list.size() >= kMaxListed)
            break;
        LibraryItem item;
        item.id = file.fileName();
        item.sourceId = sourceId();
        item.contentType = QStringLiteral("document");
        item.name = file.completeBaseName();
        item.modified = std::uint32_t(std::max<qint64>(0, file.lastModified().toSecsSinceEpoch()));
        list << item;
    }
    return list;
}

} // namespace VRO
