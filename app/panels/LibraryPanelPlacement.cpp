// Placing library items from the panel's sources.
#include "app/panels/WindowPanels.h"

#include "library/LibrarySource.h"
#include "scene/data/Document.h"
#include "scene/data/TitleBlockLayout.h"

namespace VRO {

void LibraryPanel::addLibrarySource(std::shared_ptr<LibrarySource> source)
{
    if (!source)
        return;
    // A source id names one source: a later one replaces the earlier.
    for (std::shared_ptr<LibrarySource> &existing : sources)
        if (existing->sourceId() == source->sourceId()) {
            existing = std::move(source);
            return;
        }
    sources.push_back(std::move(source));
}

QList<LibrarySource *> LibraryPanel::librarySources() const
{
    QList<LibrarySource *> list;
    for (const std::shared_ptr<LibrarySource> &source : sources)
        list << source.get();
    return list;
}

LibrarySource *LibraryPanel::librarySource(const QString &sourceId) const
{
    for (const std::shared_ptr<LibrarySource> &source : sources)
        if (source->sourceId() == sourceId)
            return source.get();
    return nullptr;
}

void LibraryPanel::placeItemAt(const QString &sourceId, const QString &itemId, const QPointF &at)
{
    Document *doc = document();
    if (!doc || itemId.isEmpty())
        return;
    LibrarySource *source = librarySource(sourceId);
    if (!source) {
        emit placementFailed(tr("Couldn't place the item: its library is not available."));
        return;
    }
    const bool ownStep = !doc->hasActiveTransaction();
    if (ownStep)
        doc->openTransaction(QStringLiteral("Place Library Item"));
    DocumentObject *placed = source->placeItem(itemId, doc, at);
    if (ownStep) {
        // A failed placement leaves nothing behind, not even a changed value.
        if (placed)
            doc->commitTransaction();
        else
            doc->rollbackTransaction();
    }
    if (!placed)
        emit placementFailed(tr("Couldn't place the item."));
}

bool LibraryPanel::itemNeedsDownload(const QString &sourceId, const QString &itemId) const
{
    LibrarySource *source = librarySource(sourceId);
    return source && source->needsDownload(itemId);
}

void LibraryPanel::prefetchItem(const QString &sourceId, const QString &itemId)
{
    LibrarySource *source = librarySource(sourceId);
    if (!source) {
        emit itemDownloadFinished(sourceId, itemId, false);
        return;
    }
    QPointer<LibraryPanel> self(this);
    source->fetch(itemId, [self, sourceId, itemId](bool ok) {
        if (self)
            emit self->itemDownloadFinished(sourceId, itemId, ok);
    });
}

TitleBlockLayout *LibraryPanel::titleBlockLayoutFor(const QString &sourceId, const QString &itemId) const
{
    Document *doc = document();
    if (!doc || sourceId != QLatin1String("document"))
        return nullptr;
    const UniqueId id = UniqueId::fromString(itemId);
    return id.isNull() ? nullptr : qobject_cast<TitleBlockLayout *>(doc->objectById(id));
}

} // namespace VRO
