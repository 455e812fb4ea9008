// Publishing a library as the catalogue tree (a republish of unchanged rows
// and a first publish), and a search query over a large listing.
#include "BenchApplication.h"

#include "library/LibraryPublisher.h"
#include "library/LibraryQuery.h"
#include "storage/UserLibraryStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// `rows` assets with a geometry record, a thumbnail and `modelBytes` of model.
QString makeLibrary(const QTemporaryDir &dir, int rows, int modelBytes)
{
    // The file lives in the caller's directory, so the returned path is good only as long as that
    // QTemporaryDir. The store itself ends with this function, and publishLibrary is given just
    // the path.
    const QString path = dir.filePath(QStringLiteral("lib.db"));
    VRO::UserLibraryStore store;
    store.open(path);
    // The width is the row number, so no two rows share a record: row 7 gets "w":7. The thumbnails
    // differ too, by the digits added after the common 2048 bytes.
    const QString geometry = QStringLiteral("[{\"type\":\"Rectangle\",\"w\":%1}]");
    const QByteArray thumb(2048, 'p');
    // With modelBytes at 0 this is an empty array, and the format passed with it below is then
    // empty as well.
    const QByteArray model(modelBytes, 'm');
    for (int i = 0; i < rows; ++i)
        store.exportAsset(QStringLiteral("asset-%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Asset %1").arg(i),
                          geometry.arg(i), thumb + QByteArray::number(i), QStringLiteral("2d-object"),
                          QStringLiteral("Folder %1").arg(i % 20), model,
                          modelBytes > 0 ? QStringLiteral("glb") : QString());
    return path;
}

void BM_RepublishUnchanged(benchmark::State &state)
{
    ensureBenchApplication();
    QTemporaryDir dir;
    const int rows = int(state.range(0));
    const QString db = makeLibrary(dir, rows, 0);
    const QString out = dir.filePath(QStringLiteral("tree"));
    // This untimed publish fills the tree, so each timed one meets rows that are already there and
    // unchanged.
    VRO::publishLibrary(db, out, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::publishLibrary(db, out, 1));
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RepublishUnchanged)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FirstPublish(benchmark::State &state)
{
    ensureBenchApplication();
    QTemporaryDir dir;
    const int rows = 500;
    const int modelBytes = int(state.range(0));
    const QString db = makeLibrary(dir, rows, modelBytes);
    const QString out = dir.filePath(QStringLiteral("tree"));
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the second round would find the tree of the first and measure a republish
        // instead. In the first round there is nothing to remove.
        QDir(out).removeRecursively();
        state.ResumeTiming();
        benchmark::DoNotOptimize(VRO::publishLibrary(db, out, 1));
    }
    // A nominal size that leaves out the geometry records and the digits on the thumbnails: for 16
    // KiB models, 500 * (16384 + 2048) = 9216000 bytes a round.
    state.SetBytesProcessed(state.iterations() * qint64(rows) * (modelBytes + 2048));
}
BENCHMARK(BM_FirstPublish)->Arg(16 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMillisecond);

void BM_QueryOverListing(benchmark::State &state)
{
    QList<VRO::LibraryItem> items;
    items.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        VRO::LibraryItem item;
        item.id = QString::number(i);
        item.name = QStringLiteral("Par Lamp %1").arg(i);
        // The remainders spread the properties: every third item is a 3D object, and every seventh
        // carries the tag "old" that the query excludes.
        item.contentType = i % 3 ? QStringLiteral("2d-object") : QStringLiteral("3d-object");
        item.folder = QStringLiteral("Lighting/Pars %1").arg(i % 50);
        item.tags = {QStringLiteral("stage"), i % 7 ? QStringLiteral("new") : QStringLiteral("old")};
        items << item;
    }
    const QString label = QStringLiteral("2D Object");
    for (auto _ : state) {
        // Parsed inside the loop, so each round pays for one parse and 100000 matches.
        const VRO::LibraryQuery query = VRO::LibraryQuery::parse(QStringLiteral("lamp -tag:old type:2d folder:\"pars 1\""));
        int hits = 0;
        for (const VRO::LibraryItem &item : items)
            hits += query.matches(item, label);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * items.size());
}
BENCHMARK(BM_QueryOverListing)->Unit(benchmark::kMillisecond);

} // namespace
