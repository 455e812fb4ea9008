#pragma once

// The user library import of one fixture in two halves, so that a batch can
// make many fixtures' rows at once and write them one after the other.

#include "exchange/gdtf/GdtfLibraryImporter.h"

#include <QSet>
#include <memory>

namespace VRO::gdtf_detail {

// What one fixture writes to the user library, made without the library.
struct LibraryRows
{
    // False: result.error (and excluded) say why, and nothing is written.
    bool ready = false;
    GdtfLibraryImporter::Result result;
    GdtfImporter::GdtfFixture fixture;
    QString geometryJson;
    QByteArray thumbnail;
    // SHA-256 of each model file's mesh bytes, when made ahead (meshKeys).
    QHash<QString, QByteArray> meshKeys;
    // Made off the GUI thread and not ready: the card is the symbol, which
    // is drawn through a pixmap and so on the GUI thread; fixture is kept.
    bool needsGuiThread = false;
};

// The mesh caches one file of a batch uses while its rows are made, on any
// thread: its own and gone with it, so that the interactive ones are never
// touched and no file keeps meshes.
class BatchMeshCaches
{
public:
    BatchMeshCaches();
    ~BatchMeshCaches();
    BatchMeshCaches(const BatchMeshCaches &) = delete;
    BatchMeshCaches &operator=(const BatchMeshCaches &) = delete;

private:
    struct Scopes;
    std::unique_ptr<Scopes> m_scopes;
};

// What the GUI thread sets up once before rows are made on worker threads.
void prepareWorkerThreads();

// fn(part, format) for the first part of each model file with mesh bytes,
// in the fixture's order: the meshes a fixture converts.
template <typename Fn>
void forEachMeshToConvert(const GdtfImporter::GdtfFixture &fixture, Fn fn)
{
    QSet<QString> seen;
    for (const GdtfImporter::GeoPart &p : fixture.parts) {
        if (p.meshBytes.isEmpty() || p.modelFile.isEmpty() || seen.contains(p.modelFile))
            continue;
        seen.insert(p.modelFile);
        fn(p, p.meshFormat.isEmpty() ? QStringLiteral("glb") : p.meshFormat);
    }
}

// The content keys of a parsed fixture's meshes, by model file; any thread.
QHash<QString, QByteArray> meshContentKeys(const GdtfImporter::GdtfFixture &fixture);

// GUI thread, or a worker thread with BatchMeshCaches in scope (then
// offGuiThread). inBatch: one of many fixtures, which keeps no meshes in the
// mesh caches (BatchMeshCaches keeps none at all). meshRequired: a fixture
// drawn from primitive shapes alone is excluded.
LibraryRows prepareLibraryRows(GdtfImporter::GdtfFixture &&fixture, bool inBatch, bool offGuiThread = false,
                               bool meshRequired = true);
// Writes prepared rows as importToLibrary does.
GdtfLibraryImporter::Result storeLibraryRows(const LibraryRows &rows, const QByteArray &gdtf, UserLibraryStore *store,
                                             QList<GdtfLibraryImporter::PartJob> *jobs, const QString &signature);

} // namespace VRO::gdtf_detail
