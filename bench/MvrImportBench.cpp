// MVR import of a rig of 1 000 fixtures of one fixture type hung over 50
// trusses that share one model: the worker's scan (archive, scene, fixture
// type, models) and the GUI thread's build into a saved-like drawing.
#include "BenchApplication.h"

#include "exchange/import/ImportSources.h"
#include "exchange/mvr/GlbWriter.h"
#include "exchange/mvr/MvrXmlWriter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentAssetStore.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

using namespace VRO;

QString uuid(int n)
{
    return QStringLiteral("8F3B2C61-5D7E-4A90-B1C4-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Stored entries: the bench measures reading, not inflating.
QByteArray zipOf(const std::vector<std::pair<std::string, QByteArray>> &items)
{
    vro_zip::Writer w;
    for (const auto &[name, data] : items) {
        const std::uint32_t crc = vro_zip::crc32(data.constData(), std::uint64_t(data.size()));
        w.add(name, 0, reinterpret_cast<const std::uint8_t *>(data.constData()), std::uint64_t(data.size()), crc,
              std::uint32_t(data.size()));
    }
    std::vector<std::uint8_t> out;
    w.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

QByteArray fixtureType()
{
    const QByteArray desc =
        "<GDTF><FixtureType Name=\"Wash\" LongName=\"Wash\" Manufacturer=\"Bench\" FixtureTypeID=\"bench-wash\">"
        "<Models><Model Name=\"Body\" Length=\"0.3\" Width=\"0.3\" Height=\"0.4\" PrimitiveType=\"Cube\"/></Models>"
        "<Geometries><Geometry Name=\"Body\" Model=\"Body\"/></Geometries>"
        "<DMXModes><DMXMode Name=\"Standard\" Geometry=\"Body\"><DMXChannels>"
        "<DMXChannel Offset=\"1\" Geometry=\"Body\"/></DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    return zipOf({{"description.xml", desc}});
}

const QString &rigFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        MvrScene scene;
        MvrLayer layer;
        layer.name = QStringLiteral("Rig");
        int id = 0;
        for (int t = 0; t < 50; ++t) {
            MvrObject truss;
            truss.kind = MvrObject::Truss;
            truss.uuid = uuid(++id);
            truss.name = QStringLiteral("Truss %1").arg(t + 1);
            truss.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, t * 3000.0, 6000};
            MvrGeometry model;
            model.fileName = QStringLiteral("truss.glb");
            truss.geometries.append(model);
            layer.objects.push_back(truss);
            for (int f = 0; f < 20; ++f) {
                MvrObject fixture;
                fixture.kind = MvrObject::Fixture;
                fixture.uuid = uuid(++id);
                fixture.name = QStringLiteral("Wash %1").arg(id);
                fixture.gdtfSpec = QStringLiteral("wash.gdtf");
                fixture.gdtfMode = QStringLiteral("Standard");
                fixture.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, f * 100.0, t * 3000.0, 5900};
                fixture.addresses = {{0, t * 40 + f + 1}};
                layer.objects.push_back(fixture);
            }
        }
        scene.layers.append(layer);
        const std::vector<glm::dvec3> box{{0, 0, 0}, {20000, 0, 0}, {0, 300, 0}, {0, 0, 300}, {20000, 300, 0},
                                          {0, 300, 300}};
        const QByteArray glb = GlbWriter::fromDocTriangles(box, QColor(180, 180, 180));
        const QString file = dir.filePath(QStringLiteral("rig.mvr"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(zipOf({{"GeneralSceneDescription.xml", MvrXmlWriter::write(scene)},
                             {"wash.gdtf", fixtureType()},
                             {"truss.glb", glb}}));
        return file;
    }();
    return path;
}

void BM_MvrScan(benchmark::State &state)
{
    ensureBenchApplication();
    const QString path = rigFile();
    for (auto _ : state) {
        MvrImportSource importer;
        const ImportReport report = importer.scan(path, ImportContext{});
        if (!report.ok)
            state.SkipWithError(report.error.toUtf8().constData());
        benchmark::DoNotOptimize(report.categories.size());
    }
}
BENCHMARK(BM_MvrScan)->Unit(benchmark::kMillisecond);

void BM_MvrBuild(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    MvrImportSource importer;
    const ImportReport report = importer.scan(rigFile(), ImportContext{});
    if (!report.ok) {
        state.SkipWithError("scan failed");
        return;
    }
    const ImportParams params = defaultImportParams(importer.options(report));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        auto assets = std::make_unique<DocumentAssetStore>();
        doc->setActiveContainer(doc->addObject<GeneralSceneDescription>());
        ImportContext context;
        context.document = doc.get();
        context.assetStore = assets.get();
        state.ResumeTiming();
        const ImportOutcome outcome = importer.apply(report, params, context);
        if (!outcome.ok)
            state.SkipWithError(outcome.error.toUtf8().constData());
        state.PauseTiming();
        doc.reset();
        assets.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MvrBuild)->Unit(benchmark::kMillisecond);

} // namespace
