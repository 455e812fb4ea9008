// MVR export of a document: the dialog's four-combination preview and a
// whole export (collection, scene description, archive save). Rigs of
// 1 000 fixtures of one fixture type on 50 trusses and of 5 000 fixtures of
// 20 fixture types on 500 trusses; the preview also over 50 000 objects.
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

#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <tuple>

namespace {

using namespace VRO;

// `trusses` trusses, each carrying `perTruss` fixtures hung from it, the
// fixtures spread over `types` fixture types and patched without clashes.
struct Rig
{
    Document doc;
    DocumentAssetStore assets;
    // Belongs to doc, which created it; this is a plain pointer for passing to the exporter.
    GeneralSceneDescription *space = nullptr;
    // Serves as the running fixture index while the rig is built and as the expected total when an
    // export is checked.
    int fixtures = 0;

    Rig(int trusses, int perTruss, int types)
    {
        ensureBenchApplication();
        registerDocumentTypes();
        space = doc.addObject<GeneralSceneDescription>();
        std::vector<Asset *> fixtureTypes;
        for (int t = 0; t < types; ++t) {
            // Fixture type files of a realistic size, each different.
            QByteArray bytes(256 * 1024, char('a' + t % 26));
            // The fill letter repeats after 26 types, so the number is what keeps contents
            // distinct: types 0 and 26 would both be filled with 'a' but end in 0 and 26.
            bytes.append(QByteArray::number(t));
            const QString id = assets.importRawData(bytes, QStringLiteral("application/zip"),
                                                    QStringLiteral("Type%1.gdtf").arg(t));
            auto *asset = doc.addObject<Asset>();
            asset->setName(QStringLiteral("Type %1").arg(t));
            // The id returned by the store is the link from the asset in the document to the
            // archive bytes, which live in assets and not in doc. An export therefore needs both.
            asset->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(id);
            fixtureTypes.push_back(asset);
        }
        ObjectType *type = ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device"));
        for (int t = 0; t < trusses; ++t) {
            RigMemberObject *truss =
                testing::makeTruss(&doc, QStringLiteral("Square"), 20000, {0, t * 30000.0, 60000});
            space->addMember(truss);
            for (int f = 0; f < perTruss; ++f) {
                auto *device = doc.addObject<LightingDevice>();
                device->applySchemaFromType(type);
                device->setLocation({f * 1000.0, t * 30000.0, 59000});
                // Twenty-five fixtures share a universe, spaced 20 addresses apart. Fixture 24
                // gets universe 1, address 481; fixture 25 gets universe 2, address 1. The last
                // block ends at 500, inside the 512 of a DMX universe.
                device->attributeByName(QStringLiteral("universe"))->fromVariant(fixtures / 25 + 1);
                device->attributeByName(QStringLiteral("address"))->fromVariant((fixtures % 25) * 20 + 1);
                device->attributeByName(QStringLiteral("mode"))->fromVariant(QStringLiteral("Standard"));
                device->attributeByName(QStringLiteral("dmxModes"))->fromVariant(QStringList{"Standard"});
                auto *part = doc.addObject<AssetInstance>();
                // Types are dealt out in turn by the running index, not per truss. With 10
                // fixtures a truss and 20 types, the first truss gets types 0 to 9 and the second
                // 10 to 19.
                part->symbolAsset().setLink(fixtureTypes[size_t(fixtures % types)]);
                device->addChild(part);
                // Hanging a device on its truss does not make it a member of the space; the
                // addMember call below does that separately.
                device->attachParentLink().setLink(truss);
                space->addMember(device);
                // Stays last in the body, since universe, address and type above are all computed
                // from the old value.
                ++fixtures;
            }
        }
    }
};

// One rig per size, made on first use and kept for the run.
Rig &rig(int trusses, int perTruss, int types)
{
    static std::map<std::tuple<int, int, int>, std::unique_ptr<Rig>> rigs;
    // The lookup inserts an empty pointer for a new size, so a null here means the rig has not
    // been built yet. The same sizes used by the preview and the export share one rig.
    auto &r = rigs[{trusses, perTruss, types}];
    if (!r)
        r = std::make_unique<Rig>(trusses, perTruss, types);
    return *r;
}

Rig &rigOf(const benchmark::State &state)
{
    // The order of the three ranges is that of the Args lists: trusses, fixtures per truss, types.
    return rig(int(state.range(0)), int(state.range(1)), int(state.range(2)));
}

void BM_PreviewFourCombinations(benchmark::State &state)
{
    // Fetched before the loop, so building the rig on first use is not timed.
    Rig &r = rigOf(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(MvrExporter::previewCombos(&r.doc, r.space, {}));
    state.counters["objects"] = double(r.space->objectsLink().linkedObjects().size());
}
// 1 050, 5 500 and 50 000 objects (trusses and the fixtures on them).
BENCHMARK(BM_PreviewFourCombinations)
    ->Args({50, 20, 1})
    ->Args({500, 10, 20})
    ->Args({2500, 19, 20})
    ->Unit(benchmark::kMillisecond);

void BM_ExportWholeRig(benchmark::State &state)
{
    Rig &r = rigOf(state);
    // Removes itself and the exported file when the function ends, so the size has to be read
    // before that. Every pass writes to the same path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rig.mvr"));
    for (auto _ : state) {
        const MvrExportResult result = MvrExporter::exportToMvr(&r.doc, r.space, &r.assets, path, {});
        // Checking the counts as well as ok stops an export that dropped fixtures or types from
        // being reported as a fast one. The type count can match because each rig has at least as
        // many fixtures as types.
        if (!result.ok || result.counts.fixtures != r.fixtures || result.counts.fixtureTypes != int(state.range(2)))
            state.SkipWithError("export failed");
    }
    // Taken from the last file written and used for every pass, since the rig and the options stay
    // the same.
    const qint64 size = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    // Binary megabytes, 1024 * 1024 bytes each.
    state.counters["file_MB"] = double(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportWholeRig)->Args({50, 20, 1})->Args({500, 10, 20})->Unit(benchmark::kMillisecond);

} // namespace
