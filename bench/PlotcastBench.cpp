// The DXF export on large drawings: reading the export JSON, the worker's
// whole run from JSON file to DXF file, the exporter end to end from document
// objects to DXF file (and its JSON half alone), and the batch report tool
// over the sample drawings.
#include "BenchApplication.h"

#include "exchange/dwg/DwgExporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "workers/plotcast/ExportJson.h"
#include "workers/plotcast/ExportRun.h"
#include "workers/plotsweep/SweepRun.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `n` records cycling through lines, polylines, arcs, texts and fills on 20 layers.
std::string exportJson(int n)
{
    // Record 7, for example, is an arc on layer L7 with cx 3.500000, as std::to_string writes six
    // decimals. The kind repeats every 5 records and the layer every 20, so a layer holds one kind
    // only: L0, L5, L10 and L15 have just lines. With n = 0 the result is still a valid document
    // with an empty array.
    std::string s = "{\"entities\":[";
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ',';
        const std::string layer = "\"layer\":\"L" + std::to_string(i % 20) + "\"";
        const std::string x = std::to_string(i * 0.5);
        switch (i % 5) {
        case 0: s += "{\"type\":\"LINE\"," + layer + ",\"x1\":" + x + ",\"y1\":0,\"x2\":1,\"y2\":2,\"rgb\":255,\"lw\":25}"; break;
        case 1: s += "{\"type\":\"LWPOLYLINE\"," + layer + ",\"closed\":true,\"verts\":[[0,0,0],[" + x + ",0,0.5],[1,1,0],[0,1,0]]}"; break;
        case 2: s += "{\"type\":\"ARC\"," + layer + ",\"cx\":" + x + ",\"cy\":1,\"r\":2,\"start\":0.5,\"end\":2}"; break;
        case 3: s += "{\"type\":\"TEXT\"," + layer + ",\"x\":" + x + ",\"y\":1,\"h\":2.5,\"rot\":0,\"text\":\"Truss \\u00e9 " + x + "\",\"rgb\":0}"; break;
        default: s += "{\"type\":\"HATCH\"," + layer + ",\"rgb\":65280,\"a\":128,\"loops\":[[0,0," + x + ",0,1,1,0,1]]}"; break;
        }
    }
    return s + "]}";
}

void BM_ParseExportJson(benchmark::State &state)
{
    const std::string json = exportJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Declared inside the loop, so each parse starts from an empty value, and freeing the tree
        // is part of the time measured.
        VRO::worker::JsonValue root;
        benchmark::DoNotOptimize(VRO::worker::parseJsonDocument(json, root));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ParseExportJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlotcastRun(benchmark::State &state)
{
    // A writable array, since mkdtemp replaces the X's in place.
    char folder[] = "/tmp/plotcast_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(folder) + "/in.json", out = std::string(folder) + "/out.dxf";
    const std::string json = exportJson(static_cast<int>(state.range(0)));
    std::FILE *f = std::fopen(in.c_str(), "wb");
    std::fwrite(json.data(), 1, json.size(), f);
    std::fclose(f);
    std::FILE *sink = std::fopen("/dev/null", "w");
    // Laid out as for main(): program name, JSON path, DXF path and a closing null that the count
    // of 3 leaves out. The pointers are those of `in` and `out`, which must stay unchanged while
    // the loop runs.
    const char *argv[] = {"plotcast", in.c_str(), out.c_str(), nullptr};
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::worker::runPlotcast(3, const_cast<char **>(argv), sink));
    std::fclose(sink);
    // Both files have to go first, because rmdir removes only an empty folder.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotcastRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A space of `n` objects cycling through lines, polylines with bulges, arcs,
// texts, circles and filled rectangles on 20 object types.
struct ExportSpace {
    VRO::Document document;
    // Set by addObject in the constructor and used by the export as its root; it is not to be used
    // after `document` is gone.
    VRO::GeneralSceneDescription *space = nullptr;

    explicit ExportSpace(int n)
    {
        using namespace VRO;
        registerDocumentTypes();
        document.openTransaction("bench");
        space = document.addObject<GeneralSceneDescription>();
        // None of the addObject calls for the drawing objects names the space, so this has to come
        // before them.
        document.setActiveContainer(space);
        std::vector<DocumentObject *> types;
        for (int t = 0; t < 20; ++t)
            types.push_back(document.addObjectType(QStringLiteral("Rig/Type %1").arg(t)));
        for (int i = 0; i < n; ++i) {
            // Types repeat every 20 objects and shapes every 6, both even, so a type sees only
            // shapes of its own parity. Even types hold lines, arcs and circles; odd ones hold
            // polylines, texts and rectangles. The full pattern repeats every 60 objects.
            DocumentObject *type = types[size_t(i % 20)];
            const glm::dvec3 at(i * 5.0, (i % 100) * 7.0, 0);
            SceneObject2D *o = nullptr;
            switch (i % 6) {
            case 0: {
                auto *line = document.addObject<LineObject>(nullptr, type);
                line->setEndPoint({100, 20, 0});
                o = line;
                break;
            }
            case 1: {
                auto *p = document.addObject<PolylineObject>(nullptr, type);
                p->setPoints({{0, 0, 0}, {50, 0, 0}, {50, 40, 0}, {0, 40, 0}});
                // One bulge for each of the four points; only the first is non-zero, so the
                // polyline mixes one curved segment with straight ones.
                p->setBulges({0.5, 0, 0, 0});
                o = p;
                break;
            }
            case 2: {
                auto *arc = document.addObject<ArcObject>(nullptr, type);
                arc->setRadius(30);
                arc->setStartAngle(0.3);
                arc->setEndAngle(2.0);
                o = arc;
                break;
            }
            case 3: {
                auto *text = document.addObject<TextObject>(nullptr, type);
                text->setRichText(QStringLiteral("<p>Truss %1</p>").arg(i));
                text->setFontSize(10);
                o = text;
                break;
            }
            case 4: {
                auto *circle = document.addObject<CircleObject>(nullptr, type);
                circle->setRadius(15);
                o = circle;
                break;
            }
            default: {
                auto *r = document.addObject<RectangleObject>(nullptr, type);
                r->setCorner2({40, 25, 0});
                r->appearance().isClosed.setValue(true);
                r->appearance().fillOpacity.setValue(0.5);
                o = r;
                break;
            }
            }
            // Every case above sets `o`, so the settings common to all shapes can be made once
            // here. Object 250 lands at x = 1250, y = 350.
            o->setLocation(at);
            o->appearance().strokeWidth.setValue(2.5);
            // Outlines only, but for the rectangles' fills.
            if (i % 6 != 5)
                o->appearance().fillOpacity.setValue(0.0);
        }
        document.commitTransaction();
    }
};

// Writes an executable shell script into the folder and returns its path, for use in place of the
// real worker. A script of the same name is overwritten.
std::string workerScript(const std::string &folder, const char *name, const std::string &body)
{
    const std::string path = folder + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(("#!/bin/sh\n" + body + "\n").c_str(), f);
    // Closed before anything runs it: Linux refuses to execute a file that is still open for
    // writing.
    std::fclose(f);
    // fopen creates files without the execute permission, so it is added here.
    chmod(path.c_str(), 0700);
    return path;
}

// Objects to DXF file: the JSON, the worker's start and its run. With
// range(1) = 0 the worker is a stand-in that writes nothing: the JSON half.
void BM_ExportToDxf(benchmark::State &state)
{
    ensureBenchApplication();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // Qt takes its temporary folder from TMPDIR on Unix, so temporary files placed there land in
    // `dir` and go when it is deleted.
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    const ExportSpace drawing(static_cast<int>(state.range(0)));
    const bool realWorker = state.range(1) != 0;
    const QString worker = realWorker ? QStringLiteral(VRO_PLOTCAST_PATH)
                                      : QString::fromStdString(workerScript(folder, "none.sh", "exit 0"));
    // The JSON's size, from a stand-in that keeps a copy.
    const QString keeper = QString::fromStdString(workerScript(folder, "keep.sh", "cp \"$1\" \"" + folder + "/copy.json\""));
    VRO::DwgExporter exporter;
    // Runs once before the timed loop. The keeper script copies its first argument, the JSON file,
    // to copy.json, which is measured below; it writes no DXF.
    const VRO::DxfExportResult sized = exporter.exportToDxf(drawing.space, dir.filePath("sized.dxf"), 10, keeper, nullptr);
    if (!sized.ok) {
        state.SkipWithError(sized.error.toStdString().c_str());
        return;
    }
    const QString out = dir.filePath("out.dxf");
    for (auto _ : state) {
        const VRO::DxfExportResult r = exporter.exportToDxf(drawing.space, out, 10, worker, nullptr);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    state.counters["records"] = sized.written;
    // Decimal megabytes: a copy of 25 000 000 bytes shows as 25.
    state.counters["json_MB"] = double(QFileInfo(dir.filePath("copy.json")).size()) / 1e6;
    if (realWorker)
        state.counters["dxf_MB"] = double(QFileInfo(out).size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    qunsetenv("TMPDIR");
}
// Real time, because the worker is a process of its own and its work would not show in this
// process's CPU time. The difference between the two rows is roughly what the real worker adds.
BENCHMARK(BM_ExportToDxf)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The batch report over the seven sample drawings, each read through the
// DWG helper: time per drawing is the time over the items.
void BM_Plotsweep(benchmark::State &state)
{
    QTemporaryDir out;
    std::string input = VRO_TEST_DATA_DIR "/dwg", output = out.path().toStdString();
    std::string name = "plotsweep";
    // The strings above are not const, so data() gives the writable characters that a main()-style
    // argv asks for.
    char *argv[] = {name.data(), input.data(), output.data(), nullptr};
    std::FILE *sink = std::fopen("/dev/null", "w");
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::worker::runPlotsweep(3, argv, sink, sink, "/nonexistent"));
    std::fclose(sink);
    QFile report(out.filePath("conversion_report.md"));
    // Checked once after the loop, on the report the last iteration left. Without it, a run that
    // skipped drawings would pass for a fast one, and the count of 7 per iteration below would be
    // wrong.
    if (!report.open(QIODevice::ReadOnly) || !report.readAll().contains("**Converted:** 7"))
        state.SkipWithError("the samples did not all read: is the DWG helper installed?");
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_Plotsweep)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
