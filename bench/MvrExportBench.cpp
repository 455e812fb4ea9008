// MVR export of a document: the dialog's four-combination preview and a
// whole export (collection, scene description, archive save) of 1 000
// fixtures on 50 trusses.
#include "BenchApplication.h"

#include "exchange/mvr/MvrExporter.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

using namespace VRO;

struct Rig
{
    Document doc;
    DocumentAssetStore assets;
    GeneralSceneDescription *space = nullptr;

    Rig()
    {
        ensureBenchApplication();
        registerDocumentTypes();
        space = doc.addObject<GeneralSceneDescription>();
        const QString id = assets.importRawData(QByteArray(4096, 'g'), QStringLiteral("application/zip"),
                                                QStringLiteral("Spot.gdtf"));
        auto *asset = doc.addObject<Asset>();
        asset->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(id);
        ObjectType *type = ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device"));
        for (int t = 0; t < 50; ++t) {
            RigMemberObject *truss =
                testing::makeTruss(&doc, QStringLiteral("Square"), 20000, {0, t * 30000.0, 60000});
            space->addMember(truss);
            for (int f = 0; f < 20; ++f) {
                auto *device = doc.addObject<LightingDevice>();
                device->applySchemaFromType(type);
                device->setLocation({f * 1000.0, t * 30000.0, 59000});
                device->attributeByName(QStringLiteral("universe"))->fromVariant(t / 10 + 1);
                device->attributeByName(QStringLiteral("address"))->fromVariant((t % 10) * 40 + f * 2 + 1);
                device->attributeByName(QStringLiteral("mode"))->fromVariant(QStringLiteral("Standard"));
                device->attributeByName(QStringLiteral("dmxModes"))->fromVariant(QStringList{"Standard"});
                auto *part = doc.addObject<AssetInstance>();
                part->symbolAsset().setLink(asset);
                device->addChild(part);
                device->attachParentLink().setLink(truss);
                space->addMember(device);
            }
        }
    }
};

Rig &rig()
{
    static Rig r;
    return r;
}

void BM_PreviewFourCombinations(benchmark::State &state)
{
    Rig &r = rig();
    for (auto _ : state)
        benchmark::DoNotOptimize(MvrExporter::previewCombos(&r.doc, r.space, {}));
}
BENCHMARK(BM_PreviewFourCombinations)->Unit(benchmark::kMillisecond);

void BM_ExportWholeRig(benchmark::State &state)
{
    Rig &r = rig();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rig.mvr"));
    for (auto _ : state) {
        const MvrExportResult result = MvrExporter::exportToMvr(&r.doc, r.space, &r.assets, path, {});
        if (!result.ok || result.counts.fixtures != 1000)
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportWholeRig)->Unit(benchmark::kMillisecond);

} // namespace
