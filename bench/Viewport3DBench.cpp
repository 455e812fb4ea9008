// The 3D view's rebuild, hidden-line bake, frame rate and capture. Needs an X server
// (DISPLAY) for the GPU parts; the bake parts run anywhere.
#include "BenchApplication.h"
#include "BenchOrbit.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/BakePipeline.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainterPath>
#include <QQuickView>
#include <QQuickItem>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace VRO;

namespace {

void ensureApplication()
{
    // An unset DISPLAY and an empty one both select the offscreen platform.
    ensureBenchApplication(qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
}

// Views are given the address of a Plan, so it must outlive them. The benchmarks declare it before
// the view, which is then destroyed first.
struct Plan : QObject
{
    Scene2DRenderer renderer;
    std::vector<UniqueId> ids;

    explicit Plan(int count)
    {
        // The smallest square grid that holds them all: 20 000 gives a root of 141.4 and so 142
        // columns. The last rectangle, 19 999, falls in row 140, column 119.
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
    // Lets the pending show and resize events be handled before the caller forces a rebuild.
    QCoreApplication::processEvents();
    return view;
}

void firstRebuild(benchmark::State &state)
{
    ensureApplication();
    Plan plan(int(state.range(0)));
    for (auto _ : state) {
        auto view = shownView(plan);
        // The plan is kept from pass to pass while the view is new each time, so the full rebuild
        // is asked for again on each one.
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
    // The first, full build happens before the loop, so the loop times only what follows an edit.
    view->forceRebuildNow();
    int step = 0;
    for (auto _ : state) {
        // Walks over the first 97 ids and starts again, so the plan must hold at least that many.
        // With 20 000 rectangles they all lie in the first row of the grid.
        Renderable2D *r = plan.renderer.records.value(plan.ids[size_t(step++ % 97)]);
        QPainterPath p = r->worldPath;
        p.translate(10, 0);
        r->setWorldPath(p);
        plan.renderer.touch(r->id);
        view->forceRebuildNow();
    }
    // Read after the loop, so it tells what the last rebuild uploaded and is not a sum over the
    // passes.
    state.counters["chunks"] = view->parts().bake->stats().lastUploadedChunks;
}

// A sphere-like mesh of about 20 000 triangles.
std::vector<glm::dvec3> denseMesh()
{
    std::vector<glm::dvec3> soup;
    const int rings = 100, segments = 100;
    // Gives the point at ring i and segment j on a sphere of radius 500. The literal 100s stand
    // for rings and segments, and must change with them for the surface to close.
    auto at = [](int i, int j) {
        const double phi = M_PI * i / 100, theta = 2 * M_PI * j / 100;
        return glm::dvec3(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)) * 500.0;
    };
    // Two triangles to a cell, 100 x 100 x 2 = 20 000, with corners repeated instead of indexed,
    // which makes 60 000 points. At either pole one triangle of each cell shrinks to nothing, as
    // two of its corners meet there.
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
        // The sphere is 1000 across, so a spacing of 1200 leaves a gap of 200 between neighbours.
        mesh->setLocation({i * 1200.0, 0, 0});
        meshes.push_back(std::move(mesh));
    }
    for (auto _ : state) {
        size_t quads = 0;
        for (const auto &mesh : meshes) {
            // A new entry for every mesh, so that the quads of one are not counted again with the
            // next.
            Viewport3DBakeEntry entry;
            view.bakeSceneMesh3D(mesh.get(), Qt::white, Qt::black, 1.0, 1.0, entry, 0.0);
            for (const auto &source : entry.edgeSources)
                view.emitHiddenLineEdgeQuads(source, entry.edgeQuads);
            // Adds up indices, not quads; the sum is there to give the loop a result that must be
            // computed.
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

// Fixture symbols, 50 to a truss (5 000 on 100 trusses), baked as solids;
// the frame rate of the orbiting view.
struct Rig : QObject
{
    Scene2DRenderer renderer;

    explicit Rig(int trusses)
    {
        auto add = [this](const QPainterPath &path, const QColor &fill) {
            const UniqueId id;
            Renderable2D *r = renderer.renderable(id, true);
            r->setWorldPath(path);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = fill;
            r->hasStroke = true;
            r->strokeColor = Qt::black;
            renderer.touch(id);
        };
        for (int t = 0; t < trusses; ++t) {
            // Symbols reach from 400 to 700 above the truss's origin, so a pitch of 4000 keeps
            // trusses apart. Along it the last symbol ends at 59 400, within the truss's 60 000.
            const double y = t * 4000.0;
            QPainterPath truss;
            truss.addRect(0, y, 50 * 1200.0, 300);
            add(truss, QColor(160, 160, 170));
            for (int f = 0; f < 50; ++f) {
                QPainterPath symbol;
                symbol.addRect(f * 1200.0 + 300, y + 400, 300, 300);
                symbol.addEllipse(QPointF(f * 1200.0 + 450, y + 550), 100, 100);
                add(symbol, QColor::fromHsv((t * 50 + f) % 360, 180, 220));
            }
        }
    }
};

void orbitFrameRate(benchmark::State &state)
{
    ensureApplication();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs DISPLAY");
        return;
    }
    // Set only while the view is being constructed and removed straight after, so views made later
    // in the same process do not see it.
    qputenv("VRO_3D_TEST_EXTRUDE", "300");
    Rig rig(int(state.range(0)));
    auto view = std::make_unique<Viewport3D>();
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    view->resize(1280, 720);
    view->setSceneSource(&rig);
    view->show();
    QCoreApplication::processEvents();
    view->forceRebuildNow();
    QQuickView *window = view->quickWindow();
    QQuickItem *root = window ? window->rootObject() : nullptr;
    if (!root) {
        state.SkipWithError("no scene");
        return;
    }
    // The state is passed on because the measured loop is not in this function; the counters below
    // are filled in once it has run.
    state.counters["fps"] = orbitFramesPerSecond(window, root, state, 5);
    state.counters["records"] = double(rig.renderer.records.size());
    double indices[2] = {0, 0};
    for (const SceneGeometry3D *g : root->findChildren<SceneGeometry3D *>())
        indices[g->primitiveType() == QQuick3DGeometry::PrimitiveType::Lines] += double(g->indexData().size()) / 4;
    state.counters["triangles"] = indices[0] / 3;
    state.counters["lines"] = indices[1] / 2;
}

} // namespace

BENCHMARK(firstRebuild)->Name("Viewport3D/firstRebuild")->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(rebuildAfterOneEdit)->Name("Viewport3D/rebuildAfterOneEdit")->Arg(20000)->Unit(benchmark::kMillisecond);
// The argument counts meshes, so one pass bakes ten of 20 000 triangles, 200 000 in all.
BENCHMARK(hiddenLinePlacements)->Name("Viewport3D/hiddenLine20kTriangles")->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
// 100 trusses make 5 100 records, the trusses themselves included, and 2 make 102.
BENCHMARK(orbitFrameRate)->Name("Viewport3D/orbitFrameFixtures50PerTruss")->Arg(100)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(capture)->Name("Viewport3D/capture1920x1080")->Unit(benchmark::kMillisecond);
