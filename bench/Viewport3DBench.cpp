// The 3D view's rebuild, hidden-line bake and capture. Needs an X server
// (DISPLAY) for the GPU parts; the bake parts run anywhere.
#include "BenchApplication.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace VRO;

namespace {

void ensureApplication()
{
    ensureBenchApplication(qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

struct Plan : QObject
{
    Scene2DRenderer renderer;
    std::vector<UniqueId> ids;

    explicit Plan(int count)
    {
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (int i = 0; i < count; ++i) {
            const UniqueId id;
            Renderable2D *r = renderer.renderable(id, true);
            QPainterPath p;
            p.addRect((i % side) * 1500.0, (i / side) * 1500.0, 1000, 600);
            r->setWorldPath(p);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = QColor::fromHsv(i % 360, 200, 200);
            r->hasStroke = true;
            r->strokeColor = Qt::black;
            renderer.touch(id);
            ids.push_back(id);
        }
    }
};

std::unique_ptr<Viewport3D> shownView(Plan &plan)
{
    auto view = std::make_unique<Viewport3D>();
    view->resize(1280, 720);
    view->setSceneSource(&plan);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

void firstRebuild(benchmark::State &state)
{
    ensureApplication();
    Plan plan(int(state.range(0)));
    for (auto _ : state) {
        auto view = shownView(plan);
        plan.renderer.bake3dNeedsFullRebuild = true;
        view->forceRebuildNow();
        benchmark::DoNotOptimize(view->sceneRadius());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void rebuildAfterOneEdit(benchmark::State &state)
{
    ensureApplication();
    Plan plan(int(state.range(0)));
    auto view = shownView(plan);
    view->forceRebuildNow();
    int step = 0;
    for (auto _ : state) {
        Renderable2D *r = plan.renderer.records.value(plan.ids[size_t(step++ % 97)]);
        QPainterPath p = r->worldPath;
        p.translate(10, 0);
        r->setWorldPath(p);
        plan.renderer.touch(r->id);
        view->forceRebuildNow();
    }
    state.counters["chunks"] = view->lastUploadedChunks();
}

// A sphere-like mesh of about 20 000 triangles.
std::vector<glm::dvec3> denseMesh()
{
    std::vector<glm::dvec3> soup;
    const int rings = 100, segments = 100;
    auto at = [](int i, int j) {
        const double phi = M_PI * i / 100, theta = 2 * M_PI * j / 100;
        return glm::dvec3(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)) * 500.0;
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            soup.insert(soup.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    return soup;
}

void hiddenLinePlacements(benchmark::State &state)
{
    ensureApplication();
    Viewport3D view;
    view.setRenderMode3D(1);
    std::vector<std::unique_ptr<SceneObject3D>> meshes;
    const std::vector<glm::dvec3> soup = denseMesh();
    for (int i = 0; i < state.range(0); ++i) {
        auto mesh = std::make_unique<SceneObject3D>();
        mesh->setMesh(soup, {});
        mesh->setLocation({i * 1200.0, 0, 0});
        meshes.push_back(std::move(mesh));
    }
    for (auto _ : state) {
        size_t quads = 0;
        for (const auto &mesh : meshes) {
            Viewport3DBakeEntry entry;
            view.bakeSceneMesh3D(mesh.get(), Qt::white, Qt::black, 1.0, 1.0, entry, 0.0);
            for (const auto &source : entry.edgeSources)
                view.emitHiddenLineEdgeQuads(source, entry.edgeQuads);
            quads += entry.edgeQuads.idx.size();
        }
        benchmark::DoNotOptimize(quads);
    }
}

void capture(benchmark::State &state)
{
    ensureApplication();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs DISPLAY");
        return;
    }
    Plan plan(2000);
    auto view = shownView(plan);
    view->forceRebuildNow();
    for (auto _ : state) {
        const QImage image = view->grabHeadless(QSize(1920, 1080), nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(firstRebuild)->Name("Viewport3D/firstRebuild")->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(rebuildAfterOneEdit)->Name("Viewport3D/rebuildAfterOneEdit")->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(hiddenLinePlacements)->Name("Viewport3D/hiddenLine20kTriangles")->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(capture)->Name("Viewport3D/capture1920x1080")->Unit(benchmark::kMillisecond);
