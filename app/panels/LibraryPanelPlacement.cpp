// Placing library items from the panel's sources: at a drop point, while a
// drag is prepared, and the catalogue downloads the placing waits for.
#include "app/panels/LibraryPanel.h"

#include "exchange/import/DragDropLog.h"
#include "library/CloudCatalogSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibrarySource.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/paperwork/TitleBlockLayout.h"

#include <QPointer>

#include <algorithm>

namespace VRO {

// Writes the point (and the asset store) into a source that places
// rows, then imports; (0, 0) keeps a rebuilt row's stored positions.
bool LibraryPanel::importItemAt(LibrarySource *source, const QString &itemId, const QPointF &at, bool hangOnRig)
{
    Document *doc = document();
    if (!source || !doc || !source->canImport())
        return false;
    // Every import names its own point: none reuses the one of an earlier drop.
    if (auto *user = qobject_cast<GlobalLibrarySource *>(source)) {
        user->activeAssetStore = assets;
        user->placeAt = at;
        user->hangOnRig = hangOnRig;
    } else if (auto *catalogue = qobject_cast<CloudCatalogSource *>(source)) {
        catalogue->activeAssetStore = assets;
        catalogue->placeAt = at;
        catalogue->hangOnRig = hangOnRig;
    }
    return source->importItem(itemId, doc);
}

void LibraryPanel::placeItemAt(const QString &sourceId, const QString &itemId, const QPointF &at, bool hangOnRig)
{
    DragDropLog::placement(QStringLiteral("panel"), QStringLiteral("import-and-place"),
                           QStringLiteral("source=%1 item=%2 %3").arg(sourceId, itemId, DragDropLog::pointText(at)));
    if (!document()) {
        DragDropLog::note(QStringLiteral("placeItemAt: no active document \u2014 nothing placed"));
        return;
    }
    if (const QString refusal = lockedActiveLayerRefusal(*document()); !refusal.isEmpty()) {
        DragDropLog::note(QStringLiteral("placeItemAt: the active design layer is locked \u2014 nothing placed"));
        emit placementFailed(refusal);
        return;
    }
    // The source's import is the undo step ("Import Asset", "Place
    // Fixture"), or joins the one the caller holds.
    for (LibrarySource *source : librarySources()) {
        if (source->sourceId() != sourceId)
            continue;
        if (!source->canImport()) {
            DragDropLog::note(QStringLiteral("placeItemAt: source %1 cannot import \u2014 nothing placed").arg(sourceId));
            continue;
        }
        if (importItemAt(source, itemId, at, hangOnRig)) {
            DragDropLog::note(QStringLiteral("placeItemAt: importItem OK"));
        } else {
            DragDropLog::note(QStringLiteral("placeItemAt: importItem FAILED for item ") + itemId);
            emit placementFailed(tr("Couldn't add the library item to the scene \u2014 its source data could not be "
                                    "rebuilt (it may be missing or empty). Try re-importing it into the Library."));
        }
        return;
    }
    DragDropLog::note(QStringLiteral("placeItemAt: no importable source matched id ") + sourceId);
    emit placementFailed(tr("Couldn't add the library item to the scene \u2014 it could not be found in any "
                            "importable library source."));
}

QString LibraryPanel::ensureDraggedFixtureResource(const QString &sourceId, const QString &itemId)
{
    Document *doc = document();
    auto *user = doc ? qobject_cast<GlobalLibrarySource *>(librarySource(sourceId)) : nullptr;
    if (!user)
        return {};
    user->activeAssetStore = assets;
    const Asset *resource = user->ensureFixtureResource(itemId, doc);
    return resource ? resource->id().toString() : QString();
}

QByteArray LibraryPanel::draggedItemPreview(const QString &sourceId, const QString &itemId) const
{
    const LibrarySource *source = librarySource(sourceId);
    if (!source) {
        DragDropLog::note(QStringLiteral("draggedItemPreview: no source matched id ") + sourceId);
        return {};
    }
    const QList<AssetPreviewEntry> entries = source->previewEntries(itemId);
    const QByteArray bytes = entries.isEmpty() ? QByteArray() : serializeAssetPreviewEntries(entries);
    DragDropLog::ghost(sourceId, itemId, int(entries.size()), bytes.size());
    return bytes;
}

bool LibraryPanel::itemNeedsDownload(const QString &sourceId, const QString &itemId) const
{
    CloudCatalogSource *catalogue = catalogueSource();
    return catalogue && sourceId == catalogue->sourceId() && !catalogue->isItemLocal(itemId);
}

void LibraryPanel::prefetchItem(const QString &sourceId, const QString &itemId)
{
    CloudCatalogSource *catalogue = catalogueSource();
    if (!catalogue || sourceId != catalogue->sourceId() || catalogue->isItemLocal(itemId))
        return;
    catalogue->prefetch(itemId);
}

// Downloads a catalogue item that is not local yet and waits for it,
// never longer than the limit; true when the item is available.
bool LibraryPanel::ensureItemLocalNow(const QString &sourceId, const QString &itemId)
{
    QPointer<CloudCatalogSource> catalogue = catalogueSource();
    if (!catalogue || sourceId != catalogue->sourceId() || catalogue->isItemLocal(itemId))
        return true;
    if (itemId.isEmpty())
        return false;
    // The catalogue's wait is bounded, never beyond the panel's own limit.
    // Its loop runs everything else meanwhile: the panel, the source and
    // the document the caller serves may all be gone when it returns.
    catalogue->syncWaitLimitMs = std::min(catalogue->syncWaitLimitMs, syncDownloadLimitMs);
    // The catalogue reports the end of the download itself, which reaches
    // itemDownloadFinished through the panel's handler.
    QPointer<LibraryPanel> self(this);
    const bool ok = catalogue->ensureLocalNow(itemId);
    if (!self || !catalogue)
        return false;
    return ok && catalogue->isItemLocal(itemId);
}

TitleBlockLayout *LibraryPanel::titleBlockLayoutFor(const QString &sourceId, const QString &itemId)
{
    // A layout of another source is imported first (once per document).
    return qobject_cast<TitleBlockLayout *>(importDefinition(sourceId, itemId));
}

} // namespace VRO
