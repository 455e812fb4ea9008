#include "library/LibrarySource.h"

#include <utility>

namespace VRO {

LibrarySource::LibrarySource(QString sourceId)
    : id(std::move(sourceId))
{
}

LibrarySource::~LibrarySource() = default;

QList<LibraryItem> LibrarySource::items(const QString &) const
{
    return {};
}

QList<LibraryItem> LibrarySource::allItems() const
{
    QList<LibraryItem> all = items(QString());
    for (const QString &folder : folders())
        if (!folder.isEmpty())
            all += items(folder);
    return all;
}

QPixmap LibrarySource::thumbnail(const QString &, int) const
{
    return {};
}

QString LibrarySource::rawGeometryJson(const QString &) const
{
    return {};
}

bool LibrarySource::importItem(const QString &, Document *)
{
    return false;
}

DocumentObject *LibrarySource::placeItem(const QString &, Document *, const QPointF &)
{
    return nullptr;
}

bool LibrarySource::needsDownload(const QString &) const
{
    return false;
}

void LibrarySource::fetch(const QString &, std::function<void(bool)> done)
{
    // Nothing remote: the item is as local as it will ever be.
    if (done)
        done(false);
}

} // namespace VRO
