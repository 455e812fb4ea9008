// The Library dock's grid: one population per search keystroke over 20 000
// items of several sources ("All Sources"), and one thumbnail batch of 20.
#include "BenchApplication.h"

#include "app/panels/LibraryPanel.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibrarySource.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

#include <memory>

namespace {

// A source of many items in a few folders, with a picture for each.
class ManySource : public VRO::LibrarySource
{
public:
    ManySource(QString id, int count)
        : id(std::move(id))
    {
        static const char *types[] = {"2d-object", "3d-object", "texture", "gdtf"};
        for (int i = 0; i < count; ++i) {
            VRO::LibraryItem item;
            item.id = QStringLiteral("%1-%2").arg(this->id).arg(i);
            item.sourceId = this->id;
            item.name = QStringLiteral("Item %1 truss %2").arg(i).arg(i % 97);
            item.folder = QStringLiteral("Folder %1").arg(i % 20);
            item.contentType = QString::fromLatin1(types[i % 4]);
            item.tags = {QStringLiteral("tag%1").arg(i % 13)};
            item.modified = std::uint32_t(i);
            item.quantity = std::uint32_t(i % 5);
            byFolder[item.folder] << item;
        }
        picture = QPixmap(76, 76);
        picture.fill(Qt::darkCyan);
    }
    QString sourceId() const override { return id; }
    QString displayName() const override { return id; }
    QStringList folders() const override { return byFolder.keys(); }
    QList<VRO::LibraryItem> items(const QString &folder) const override { return byFolder.value(folder); }
    QPixmap thumbnail(const QString &, int) const override { return picture; }

    QString id;
    QMap<QString, QList<VRO::LibraryItem>> byFolder;
    QPixmap picture;
};

struct BenchPanel
{
    BenchPanel()
    {
        ensureBenchApplication();
        VRO::LibraryContentRegistry::instance().ensureBuiltins();
        panel = std::make_unique<VRO::LibraryPanel>();
        panel->resize(1200, 700);
        for (int s = 0; s < 4; ++s)
            panel->addLibrarySource(std::make_shared<ManySource>(QStringLiteral("src%1").arg(s), 5000));
        panel->rebuildTree();
        panel->navigateToFolder(QStringLiteral("src0"), QString());
        panel->scopeBox()->setCurrentIndex(2);
    }
    std::unique_ptr<VRO::LibraryPanel> panel;
};

void BM_GridPopulationPerKeystroke(benchmark::State &state)
{
    BenchPanel rig;
    const QStringList typed = {QStringLiteral("t"), QStringLiteral("tr"), QStringLiteral("tru"),
                               QStringLiteral("trus"), QStringLiteral("truss")};
    int next = 0;
    for (auto _ : state) {
        // The field's signal runs the population, as a keystroke does.
        rig.panel->searchField()->setText(typed.at(next++ % typed.size()));
        benchmark::DoNotOptimize(rig.panel->itemList()->count());
    }
    state.counters["tiles"] = rig.panel->itemList()->count();
}
BENCHMARK(BM_GridPopulationPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_ThumbnailBatchOfTwenty(benchmark::State &state)
{
    BenchPanel rig;
    rig.panel->searchField()->setText(QStringLiteral("truss"));
    int batches = 0;
    for (auto _ : state) {
        // A fresh population now and then, so every batch faces all tiles.
        if (batches++ % 50 == 0) {
            state.PauseTiming();
            rig.panel->populateGrid();
            state.ResumeTiming();
        }
        rig.panel->resolveNextThumbnailBatch();
    }
}
BENCHMARK(BM_ThumbnailBatchOfTwenty)->Unit(benchmark::kMicrosecond);

} // namespace
