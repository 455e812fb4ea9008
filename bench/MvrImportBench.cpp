// MVR import of a rig of 1 000 fixtures of one fixture type hung over 50
// trusses that share one model: the worker's scan (archive, scene, fixture
// type, models) and the GUI thread's build into a saved-like drawing. A
// larger show of 5 000 fixtures of 20 types and 200 scenery models is
// scanned, applied and applied again over itself, and its scan is split
// into the scene description, the fixture types and the models.
#include "BenchApplication.h"

#include "exchange/import/ImportSources.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrGeometryIngest.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvrimport/MvrGdtfResolver.h"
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
    // The number fills the last group as twelve zero-padded decimal digits, which are also valid
    // hex digits: 7 gives a group of 000000000007. Different numbers up to twelve digits give
    // different ids.
    return QStringLiteral("8F3B2C61-5D7E-4A90-B1C4-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Stored entries: the bench measures reading, not inflating.
QByteArray zipOf(const std::vector<std::pair<std::string, QByteArray>> &items)
{
    // Entries are written in the order of the list, so a caller decides where the scene
    // description comes in the archive.
    vro_zip::Writer w;
    for (const auto &[name, data] : items) {
        // Nothing is compressed, so one checksum and one size describe both the stored and the
        // original data.
        const std::uint32_t crc = vro_zip::crc32(data.constData(), std::uint64_t(data.size()));
        w.add(name, 0, reinterpret_cast<const std::uint8_t *>(data.constData()), std::uint64_t(data.size()), crc,
              std::uint32_t(data.size()));
    }
    std::vector<std::uint8_t> out;
    w.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

QByteArray fixtureType(const QByteArray &name = "Wash")
{
    // The name goes into the FixtureTypeID too, so two calls with different names describe two
    // different types. The one mode is called "Standard", and the rigs below must ask for it under
    // that name.
    const QByteArray desc =
        "<GDTF><FixtureType Name=\"" + name + "\" LongName=\"" + name + "\" Manufacturer=\"Bench\" FixtureTypeID=\"bench-"
        + name + "\">"
        "<Models><Model Name=\"Body\" Length=\"0.3\" Width=\"0.3\" Height=\"0.4\" PrimitiveType=\"Cube\"/></Models>"
        "<Geometries><Geometry Name=\"Body\" Model=\"Body\"/></Geometries>"
        "<DMXModes><DMXMode Name=\"Standard\" Geometry=\"Body\"><DMXChannels>"
        "<DMXChannel Offset=\"1\" Geometry=\"Body\"/></DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    // A fixture type is an archive of its own, so it ends up as a zip inside the zip of the scene,
    // and reading it means opening a second archive.
    return zipOf({{"description.xml", desc}});
}

// A rig of `trusses` trusses, twenty fixtures on each.
QString writeRig(const QString &file, int trusses)
{
    {
        MvrScene scene;
        MvrLayer layer;
        layer.name = QStringLiteral("Rig");
        // One counter for trusses and fixtures, raised before use. The first truss is 1, its
        // fixtures are 2 to 21, and the second truss is 22.
        int id = 0;
        for (int t = 0; t < trusses; ++t) {
            MvrObject truss;
            truss.kind = MvrObject::Truss;
            truss.uuid = uuid(++id);
            truss.name = QStringLiteral("Truss %1").arg(t + 1);
            truss.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, t * 3000.0, 6000};
            MvrGeometry model;
            // Every truss names the same file, which is added to the archive once below. This is
            // what makes the trusses share one model.
            model.fileName = QStringLiteral("truss.glb");
            truss.geometries.append(model);
            // Copied into the layer at once, ahead of its fixtures. The fixtures follow as
            // siblings and not as children, so position is what places them at a truss: 100 below
            // it and 100 apart along it.
            layer.objects.push_back(truss);
            for (int f = 0; f < 20; ++f) {
                MvrObject fixture;
                fixture.kind = MvrObject::Fixture;
                fixture.uuid = uuid(++id);
                fixture.name = QStringLiteral("Wash %1").arg(id);
                fixture.gdtfSpec = QStringLiteral("wash.gdtf");
                fixture.gdtfMode = QStringLiteral("Standard");
                fixture.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, f * 100.0, t * 3000.0, 5900};
                // Each truss starts 40 addresses after the one before and uses 20 of them: the
                // first takes 1 to 20, the second 41 to 60. No two fixtures of the rig share an
                // address.
                fixture.addresses = {{0, t * 40 + f + 1}};
                layer.objects.push_back(fixture);
            }
        }
        scene.layers.append(layer);
        // Six points, enough for two triangles, so the model adds little geometry work to the
        // measured scan.
        const std::vector<glm::dvec3> box{{0, 0, 0}, {20000, 0, 0}, {0, 300, 0}, {0, 0, 300}, {20000, 300, 0},
                                          {0, 300, 300}};
        const QByteArray glb = GlbWriter::fromDocTriangles(box, QColor(180, 180, 180));
        QFile out(file);
        // If the file cannot be opened nothing is written and the path is returned all the same,
        // leaving it to the scan's own result to report the failure.
        if (out.open(QIODevice::WriteOnly))
            out.write(zipOf({{"GeneralSceneDescription.xml", MvrXmlWriter::write(scene)},
                             {"wash.gdtf", fixtureType()},
                             {"truss.glb", glb}}));
    }
    // The inner block has ended by now, so the destructor of out has closed the file and flushed
    // its data before a caller opens the path.
    return file;
}

const QString &rigFile()
{
    // Static, and declared before the path that is made from it, so the folder exists while the
    // rig is written and stays until the program exits. A local folder would take the file with it
    // on return.
    static QTemporaryDir dir;
    static const QString path = writeRig(dir.filePath(QStringLiteral("rig.mvr")), 50);
    return path;
}

// An empty drawing with its scene, as the window imports into.
struct ShowDrawing
{
    // The context holds the addresses of the two members beside it. A copied or moved drawing
    // would carry pointers to the old one, so it is built in place, either on the stack or behind
    // a unique_ptr.
    ShowDrawing()
    {
        doc.setActiveContainer(doc.addObject<GeneralSceneDescription>());
        context.document = &doc;
        context.assetStore = &assets;
    }
    Document doc;
    DocumentAssetStore assets;
    ImportContext context;
};

void BM_MvrScan(benchmark::State &state)
{
    ensureBenchApplication();
    // The first call writes the rig file, so it has to happen before the timed loop.
    const QString path = rigFile();
    for (auto _ : state) {
        MvrImportSource importer;
        // An empty context is enough here: scanning takes no target drawing, and one comes into
        // play with apply.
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
    // Comes before the first ShowDrawing, whose constructor already adds an object to its
    // document.
    registerDocumentTypes();
    MvrImportSource importer;
    const ImportReport report = importer.scan(rigFile(), ImportContext{});
    // Without a usable report there is nothing to build, so the benchmark ends before its loop.
    if (!report.ok) {
        state.SkipWithError("scan failed");
        return;
    }
    // One report and one set of parameters serve all passes; what changes from pass to pass is the
    // drawing they are applied to.
    const ImportParams params = defaultImportParams(importer.options(report));
    for (auto _ : state) {
        // Each build needs an empty drawing, as a second apply into the same one would meet the
        // objects of the first. Making it is kept off the clock.
        state.PauseTiming();
        auto target = std::make_unique<ShowDrawing>();
        state.ResumeTiming();
        const ImportOutcome outcome = importer.apply(report, params, target->context);
        if (!outcome.ok)
            state.SkipWithError(outcome.error.toUtf8().constData());
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped. Left to the end of the scope, tearing down
        // a thousand fixtures would be counted as import time.
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MvrBuild)->Unit(benchmark::kMillisecond);

// Scan and build of range(0) fixtures (twenty a truss) in one pass.
void BM_MvrScanAndBuildLarge(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    QTemporaryDir dir;
    // Twenty fixtures a truss turn 10000 into 500 trusses and 100000 into 5000. The division drops
    // a remainder, so arguments should be multiples of 20 for the item count below to be right.
    const QString file = writeRig(dir.filePath(QStringLiteral("large.mvr")), int(state.range(0) / 20));
    for (auto _ : state) {
        MvrImportSource importer;
        const ImportReport report = importer.scan(file, ImportContext{});
        if (!report.ok) {
            state.SkipWithError("scan failed");
            return;
        }
        // Lives on the stack inside the timed pass, so making and destroying the drawing is part
        // of this figure, unlike in BM_MvrBuild.
        ShowDrawing target;
        const ImportOutcome outcome =
            importer.apply(report, defaultImportParams(importer.options(report)), target.context);
        if (!outcome.ok)
            state.SkipWithError(outcome.error.toUtf8().constData());
        benchmark::DoNotOptimize(target.doc.objects().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MvrScanAndBuildLarge)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 5 000 fixtures of 20 types over 100 trusses, and 200 scene objects that
// each have a model of their own.
const QString &showFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        MvrScene scene;
        MvrLayer rig;
        rig.name = QStringLiteral("Rig");
        MvrLayer set;
        set.name = QStringLiteral("Set");
        // Gathers the archive entries while the scene is being built, so that each file name is
        // written next to the object that refers to it.
        std::vector<std::pair<std::string, QByteArray>> files;
        // Shared by trusses, fixtures and set pieces, 5300 objects in all, so no id occurs twice
        // across the two layers.
        int id = 0;
        for (int t = 0; t < 100; ++t) {
            MvrObject truss;
            truss.kind = MvrObject::Truss;
            truss.uuid = uuid(++id);
            truss.name = QStringLiteral("Truss %1").arg(t + 1);
            truss.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, t * 2000.0, 6000};
            MvrGeometry model;
            model.fileName = QStringLiteral("truss.glb");
            truss.geometries.append(model);
            rig.objects.push_back(truss);
            for (int f = 0; f < 50; ++f) {
                // Types rotate over the whole show and not per truss: the first truss ends on type
                // 9 and the second begins with type 10. Each of the 20 types is used 250 times.
                const int type = (t * 50 + f) % 20;
                MvrObject fixture;
                fixture.kind = MvrObject::Fixture;
                fixture.uuid = uuid(++id);
                fixture.name = QStringLiteral("Unit %1").arg(id);
                fixture.gdtfSpec = QStringLiteral("type%1.gdtf").arg(type);
                fixture.gdtfMode = QStringLiteral("Standard");
                fixture.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, f * 100.0, t * 2000.0, 5900};
                // Each truss has a block of 512 addresses to itself, and its 50 fixtures take
                // consecutive places that may wrap inside it. On truss index 10, fixture 11 gets
                // 5632, the end of the block, and fixture 12 gets 5121, its start. No address is
                // used twice.
                fixture.addresses = {{0, (t * 50 + f) % 512 + 1 + 512 * t}};
                rig.objects.push_back(fixture);
            }
        }
        // These names have to match the gdtfSpec strings above, type0.gdtf to type19.gdtf. The
        // name passed on gives each file its own FixtureTypeID.
        for (int k = 0; k < 20; ++k)
            files.emplace_back(QStringLiteral("type%1.gdtf").arg(k).toStdString(),
                               fixtureType("Type" + QByteArray::number(k)));
        for (int m = 0; m < 200; ++m) {
            MvrObject piece;
            piece.kind = MvrObject::SceneObject;
            piece.uuid = uuid(++id);
            piece.name = QStringLiteral("Set piece %1").arg(m + 1);
            piece.matrix.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, m * 500.0, -5000, 0};
            MvrGeometry model;
            model.fileName = QStringLiteral("piece%1.glb").arg(m);
            piece.geometries.append(model);
            set.objects.push_back(piece);
            // The size changes with m, so the 200 models differ in content as well as in file
            // name, and none can be taken for a copy of another. The colour varies too, with m
            // staying below 256.
            const double w = 1000 + m;
            const std::vector<glm::dvec3> wedge{{0, 0, 0}, {w, 0, 0}, {0, w, 0}, {0, 0, w}, {w, w, 0}, {0, w, w}};
            files.emplace_back(model.fileName.toStdString(), GlbWriter::fromDocTriangles(wedge, QColor(90, 90, m)));
        }
        // The layers are copied here, so both must be complete; objects added to rig or set
        // afterwards would be missing from the written scene.
        scene.layers = {rig, set};
        const std::vector<glm::dvec3> box{{0, 0, 0}, {20000, 0, 0}, {0, 300, 0}, {0, 0, 300}, {20000, 300, 0},
                                          {0, 300, 300}};
        files.emplace_back("truss.glb", GlbWriter::fromDocTriangles(box, QColor(180, 180, 180)));
        // The scene can be written only once all its layers are set, yet its entry goes to the
        // front of the archive, hence an insert and not an append.
        files.insert(files.begin(), {"GeneralSceneDescription.xml", MvrXmlWriter::write(scene)});
        const QString file = dir.filePath(QStringLiteral("show.mvr"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(zipOf(files));
        return file;
    }();
    return path;
}

QByteArray showBytes()
{
    QFile in(showFile());
    // A file that cannot be opened yields an empty array, which the caller passes on to the
    // archive reader for its check.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void BM_MvrShowScan(benchmark::State &state)
{
    ensureBenchApplication();
    const QString path = showFile();
    for (auto _ : state) {
        MvrImportSource importer;
        const ImportReport report = importer.scan(path, ImportContext{});
        if (!report.ok)
            state.SkipWithError(report.error.toUtf8().constData());
        benchmark::DoNotOptimize(report.categories.size());
    }
}
BENCHMARK(BM_MvrShowScan)->Unit(benchmark::kMillisecond);

// The scan's three parts on their own: the scene description, the fixture
// types, the models.
void BM_MvrShowScanPart(benchmark::State &state)
{
    ensureBenchApplication();
    // Declared ahead of the archive, so the bytes outlive the reader opened on them.
    const QByteArray bytes = showBytes();
    MvrArchiveReader archive;
    QString error;
    MvrScene scene;
    QList<QString> warnings;
    // The scene is read only if the archive opened, as the second call depends on the first. Both
    // must succeed: the fixture type and model parts take the scene and the archive as their
    // input.
    if (!archive.open(bytes, &error, nullptr) || !MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error)) {
        state.SkipWithError("unreadable");
        return;
    }
    for (auto _ : state) {
        // One part per benchmark argument, so opening the archive is in none of the three figures,
        // and the scene parse is in the first one alone.
        switch (state.range(0)) {
        case 0: {
            // Parsed into a separate scene, leaving the one prepared above untouched.
            MvrScene again;
            benchmark::DoNotOptimize(MvrXmlReader::read(archive.sceneXml(), again, warnings, &error));
            break;
        }
        case 1:
            benchmark::DoNotOptimize(MvrGdtfResolver::scan(scene, archive).specs.size());
            break;
        default:
            benchmark::DoNotOptimize(MvrGeometryIngest::scan(scene, archive).meshes.size());
            break;
        }
    }
}
BENCHMARK(BM_MvrShowScanPart)->ArgName("scene0_types1_models2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Apply into an empty drawing (range 0), or over a drawing that already
// holds the same show, so every object is matched and updated (range 1).
void BM_MvrShowApply(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    MvrImportSource importer;
    // Scanned once for all passes, so both variants time nothing but apply on the same report.
    const ImportReport report = importer.scan(showFile(), ImportContext{});
    if (!report.ok) {
        state.SkipWithError("scan failed");
        return;
    }
    const ImportParams params = defaultImportParams(importer.options(report));
    const bool again = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto drawing = std::make_unique<ShowDrawing>();
        // Runs only for the reimport variant and while the clock is stopped. It fills the drawing
        // from the same report and parameters as the timed call, so that call finds the whole show
        // already there.
        if (again && !importer.apply(report, params, drawing->context).ok)
            state.SkipWithError("first apply failed");
        state.ResumeTiming();
        const ImportOutcome outcome = importer.apply(report, params, drawing->context);
        if (!outcome.ok)
            state.SkipWithError(outcome.error.toUtf8().constData());
        state.PauseTiming();
        // Freed before the clock resumes, so the cost of destroying the show, which both variants
        // leave behind, stays out of the comparison.
        drawing.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MvrShowApply)->ArgName("reimport")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
