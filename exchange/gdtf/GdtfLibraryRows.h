#pragma once

// The user library import of one fixture in two halves, so that a batch can
// make many fixtures' rows at once and write them one after the other.

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "render2d/Renderable2D.h"

#include <QPainterPath>

#include <memory>

namespace VRO::gdtf_detail {

// A card whose projection is done and whose pixels are not yet painted.
struct PendingCard
{
    Renderable2D::ProjectedGeometry geometry;
    QPainterPath fill;
    int size = 256;
};

// What one fixture writes to the user library, made without the library.
struct LibraryRows
{
    // False: result.error (and excluded) say why, and nothing is written.
    bool ready = false;
    GdtfLibraryImporter::Result result;
    GdtfImporter::GdtfFixture fixture;
    QString geometryJson;
    // Empty while `card` waits to be painted.
    QByteArray thumbnail;
    std::shared_ptr<const PendingCard> card;
    // SHA-256 of each model file's mesh bytes, when made ahead (meshKeys).
    QHash<QString, QByteArray> meshKeys;
};

// The content keys of a parsed fixture's meshes, by model file; any thread.
QHash<QString, QByteArray> meshContentKeys(const GdtfImporter::GdtfFixture &fixture);

// GUI thread. inBatch: one of many fixtures, which keeps no meshes in the
// process-wide caches. deferCard: leave painting the card to the caller
// (paintPendingCard, any thread); otherwise it is painted here.
LibraryRows prepareLibraryRows(GdtfImporter::GdtfFixture &&fixture, bool inBatch, bool deferCard);
QByteArray paintPendingCard(const PendingCard &card);
// Writes prepared rows (thumbnail painted) as importToLibrary does.
GdtfLibraryImporter::Result storeLibraryRows(const LibraryRows &rows, const QByteArray &gdtf, UserLibraryStore *store,
                                             QList<GdtfLibraryImporter::PartJob> *jobs, const QString &signature);

} // namespace VRO::gdtf_detail
