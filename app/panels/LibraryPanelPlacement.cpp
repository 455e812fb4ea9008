// Placing library items from the panel's sources.
#include "app/panels/WindowPanels.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibrarySource.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/LightingDevice.h"

#include <glm/vec3.hpp>

#include <memory>

namespace VRO {

void LibraryPanel::addLibrarySource(std::shared_ptr<LibrarySource> source)
{
    if (!source)
        return;
    // A catalogue's background downloads are reported as the panel's own.
    if (auto *catalogue = qobject_cast<CloudCatalogSource *>(source.get()))
        connect(catalogue, &CloudCatalogSource::downloadFinished, this,
                [this, catalogue](const QString &itemId, bool ok) {
                    emit itemDownloadFinished(catalogue->sourceId(), itemId, ok);
                });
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

DocumentObject *LibraryPanel::placeFixture(const QString &itemId, const QPointF &at)
{
    Document *doc = document();
    Asset *resource = docSource ? docSource->assetById(itemId) : nullptr;
    // Null for an asset that holds no fixture archive.
    if (!doc || !assets || !resource)
        return nullptr;
    return GdtfLibraryImporter::placeFixtureFromResource(doc, resource, glm::dvec3(at.x(), at.y(), 0.0), assets,
                                                         nullptr, nullptr, -1);
}

bool LibraryPanel::importItemAt(LibrarySource *source, const QString &itemId, const QPointF &at)
{
    Document *doc = document();
    if (!source || !doc || !source->canImport())
        return false;
    // Every import names its own point: none reuses the one of an earlier drop.
    if (auto *user = qobject_cast<GlobalLibrarySource *>(source)) {
        user->activeAssetStore = assets;
        user->placeAt = at;
    } else if (auto *catalogue = qobject_cast<CloudCatalogSource *>(source)) {
        catalogue->activeAssetStore = assets;
        catalogue->placeAt = at;
    }
    return source->importItem(itemId, doc);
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
    bool placed = source == docSource && placeFixture(itemId, at) != nullptr;
    if (!placed)
        placed = importItemAt(source, itemId, at);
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

CloudCatalogSource *LibraryPanel::catalogueOf(const QString &sourceId) const
{
    return qobject_cast<CloudCatalogSource *>(librarySource(sourceId));
}

bool LibraryPanel::itemNeedsDownload(const QString &sourceId, const QString &itemId) const
{
    CloudCatalogSource *catalogue = catalogueOf(sourceId);
    return catalogue && !catalogue->isItemLocal(itemId);
}

void LibraryPanel::prefetchItem(const QString &sourceId, const QString &itemId)
{
    CloudCatalogSource *catalogue = catalogueOf(sourceId);
    if (!catalogue || catalogue->isItemLocal(itemId))
        return;
    catalogue->prefetch(itemId);
}

bool LibraryPanel::ensureItemLocalNow(const QString &sourceId, const QString &itemId)
{
    LibrarySource *source = librarySource(sourceId);
    if (!source || itemId.isEmpty())
        return false;
    auto *catalogue = qobject_cast<CloudCatalogSource *>(source);
    if (!catalogue || catalogue->isItemLocal(itemId))
        return true;
    // The caller waits for the item: the catalogue downloads it to the end.
    const bool available = catalogue->ensureLocalNow(itemId) && catalogue->isItemLocal(itemId);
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
