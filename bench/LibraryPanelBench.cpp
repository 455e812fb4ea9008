// The Library dock's grid: one population per search keystroke over 20 000
// items of several sources ("All Sources"), one thumbnail batch of 20, and
// the deferred rebuild after a large rig is opened.
#include "BenchApplication.h"

#include "app/panels/LibraryPanel.h"
#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibrarySource.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetCatalog.h"
#include "storage/DocumentAssetStore.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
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
        panel->controls().scope->setCurrentIndex(2);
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

// A rig as a GDTF placement leaves it: per fixture a device holding a chain
// of five groups with three mesh parts and the symbol's placement, and its
// hanging connection; beside it plain blocks. 57 000 objects in all.
struct RigDocument
{
    RigDocument(int fixtures, int blocks)
    {
        VRO::registerDocumentTypes();
        const QString archive =
            assets.importRawData(QByteArray("zip"), QStringLiteral("application/gdtf"), QStringLiteral("Spot"));
        QStringList meshes;
        for (const char *part : {"Base", "Yoke", "Head"})
            meshes << assets.importRawData(QByteArray("glb"), QStringLiteral("model/gltf-binary"),
                                           QString::fromLatin1(part));
        doc.openTransaction(QStringLiteral("rig"));
        auto *symbol = doc.addObject<VRO::Asset>();
        symbol->setName(QStringLiteral("Spot"));
        symbol->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(archive);
        for (int f = 0; f < fixtures; ++f) {
            auto *device = doc.addObject<VRO::LightingDevice>();
            VRO::SceneGroup *parent = device;
            int part = 0;
            for (int g = 0; g < 5; ++g) {
                auto *group = doc.addObject<VRO::SceneGroup>();
                group->parentGroupLink().setLink(parent);
                parent->childrenLink().addLink(group);
                parent = group;
                if (g % 2 == 0) {
                    auto *solid = doc.addObject<VRO::SceneObject3D>();
                    solid->setMeshAssetId(meshes.at(part++));
                    solid->parentGroupLink().setLink(group);
                    group->childrenLink().addLink(solid);
                }
            }
            auto *placement = doc.addObject<VRO::AssetInstance>();
            placement->symbolAsset().setLink(symbol);
            device->addChild(placement);
            doc.addObject<VRO::Connection>();
        }
        for (int b = 0; b < blocks; ++b)
            doc.addObject<VRO::RectangleObject>()->setCorner2(glm::dvec3(100, 100, 0));
        doc.commitTransaction();
    }
    VRO::Document doc;
    VRO::DocumentAssetStore assets;
    VRO::DocumentAssetCatalog catalogue;
};

// The rebuild a freshly opened document's source asks for, as the event loop
// runs it: tree, pills and grid over tables made anew.
void BM_DeferredRebuildAfterOpeningARig(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::LibraryContentRegistry::instance().ensureBuiltins();
    RigDocument rig(5000, 2000);
    VRO::LibraryPanel panel;
    panel.resize(1200, 700);
    panel.setAssetStore(&rig.assets);
    panel.setAssetCatalog(&rig.catalogue);
    panel.setDocument(&rig.doc);
    panel.show();
    QCoreApplication::processEvents();
    panel.navigateToFolder(QStringLiteral("document"), QString());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int before = panel.rebuildPacing().rebuilds();
        panel.documentSource()->refresh();
        // Runs the rebuild the refresh left for a later turn.
        VRO::turns::drain();
        if (panel.rebuildPacing().rebuilds() != before + 1) {
            state.SkipWithError("the deferred rebuild did not run");
            return;
        }
        state.PauseTiming();
        // What the rebuild handed to deleteLater goes outside the timing, as
        // it does in the running application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["objects"] = double(rig.doc.objects().size());
    state.counters["tiles"] = panel.itemList()->count();
}
BENCHMARK(BM_DeferredRebuildAfterOpeningARig)->Unit(benchmark::kMillisecond);

} // namespace
