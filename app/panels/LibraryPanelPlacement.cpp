// Placing library items from the panel's sources.
#include "app/panels/WindowPanels.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibrarySource.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/UserLibraryStore.h"

#include <QEventLoop>

#include <glm/vec3.hpp>

#include <memory>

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

DocumentObject *LibraryPanel::placeFixture(LibrarySource *source, const QString &itemId, const QPointF &at)
{
    Document *doc = document();
    if (!doc || !assets)
        return nullptr;
    Asset *resource = nullptr;
    if (source == docSource) {
        resource = docSource->assetById(itemId);
    } else if (source == globalSource && library && library->isOpen()) {
        if (library->modelFormat(itemId) != QLatin1String("gdtf"))
            return nullptr;
        // One resource per library row: a second placement reuses it without
        // reading the archive again.
        resource = GdtfLibraryImporter::findDocumentResource(doc, itemId);
        if (!resource) {
            const QByteArray archive = library->modelBlob(itemId);
            if (archive.isEmpty())
                return nullptr;
            resource = GdtfLibraryImporter::ensureDocumentResource(doc, archive, itemId, assets, nullptr);
        }
    }
    // Null for an asset that holds no fixture archive.
    if (!resource)
        return nullptr;
    return GdtfLibraryImporter::placeFixtureFromResource(doc, resource, glm::dvec3(at.x(), at.y(), 0.0), assets,
                                                         nullptr, nullptr, -1);
}

void LibraryPanel::placeItemAt(const QString &sourceId, const QString &itemId, const QPointF &at)
{
    Document *doc = document();
    if (!doc || itemId.isEmpty())
        return;
    LibrarySource *source = librarySource(sourceId);
    if (!source) {
        emit placementFailed(tr("Couldn't add the library item to the scene \u2014 it could not be found in any "
                                "importable library source."));
        return;
    }
    const bool ownStep = !doc->hasActiveTransaction();
    if (ownStep)
        doc->openTransaction(QStringLiteral("Place Library Item"));
    DocumentObject *placed = placeFixture(source, itemId, at);
    if (!placed)
        placed = source->placeItem(itemId, doc, at);
    if (ownStep) {
        // A failed placement leaves nothing behind, not even a changed value.
        if (placed)
            doc->commitTransaction();
        else
            doc->rollbackTransaction();
    }
    if (!placed)
        emit placementFailed(tr("Couldn't add the library item to the scene \u2014 its source data could not be "
                                "rebuilt (it may be missing or empty). Try re-importing it into the Library."));
}

bool LibraryPanel::itemNeedsDownload(const QString &sourceId, const QString &itemId) const
{
    LibrarySource *source = librarySource(sourceId);
    return source && source->needsDownload(itemId);
}

void LibraryPanel::prefetchItem(const QString &sourceId, const QString &itemId)
{
    LibrarySource *source = librarySource(sourceId);
    if (!source || !source->needsDownload(itemId))
        return;
    QPointer<LibraryPanel> self(this);
    source->fetch(itemId, [self, sourceId, itemId](bool ok) {
        if (self)
            emit self->itemDownloadFinished(sourceId, itemId, ok);
    });
}

bool LibraryPanel::ensureItemLocalNow(const QString &sourceId, const QString &itemId)
{
    LibrarySource *source = librarySource(sourceId);
    if (!source || itemId.isEmpty())
        return false;
    if (!source->needsDownload(itemId))
        return true;
    // The caller waits for the item: the download runs to its end here.
    struct Wait
    {
        bool done = false;
        bool ok = false;
        QEventLoop loop;
    };
    auto wait = std::make_shared<Wait>();
    source->fetch(itemId, [wait](bool ok) {
        wait->done = true;
        wait->ok = ok;
        wait->loop.quit();
    });
    if (!wait->done)
        wait->loop.exec();
    const bool available = wait->ok && !source->needsDownload(itemId);
    emit itemDownloadFinished(sourceId, itemId, available);
    return available;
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
