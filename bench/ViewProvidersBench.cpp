// View providers for a plot of 10 000 mixed objects: building every
// provider (the canvas's full rebuild) and rebuilding after a change to one
// object.
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ProjectedLineArtCache.h"
#include "render2d/providers/ViewProviderFactory.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/geometry/ExtrusionMesh.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

constexpr int kObjects = 10000;

// Lines, rectangles, circles, bulged polylines, asset instances and 3D boxes
// (a few distinct meshes, as a rig repeats its parts) on a grid.
struct Plot
{
    Document doc;
    // Bare pointers to objects that doc was given, kept in creation order, so that objects[i] is
    // the one made in step i. They are good only as long as doc lives.
    std::vector<DocumentObject *> objects;

    Plot()
    {
        registerDocumentTypes();
        // Built once and shared by the solids below, so the 2 000 of them draw on three meshes.
        const std::vector<glm::dvec3> boxes[3] = {
            ExtrusionMesh::build({{0, 0}, {500, 0}, {500, 500}, {0, 500}}, 0, 300, true),
            ExtrusionMesh::build({{0, 0}, {800, 0}, {400, 600}}, 0, 200, true),
            ExtrusionMesh::build({{0, 0}, {300, 0}, {300, 900}, {0, 900}}, 0, 900, true)};
        doc.beginBulkAdd();
        for (int i = 0; i < kObjects; ++i) {
            // A hundred to a row, 1500 apart. Object 250 has column 50 and row 2, which puts it at
            // (75000, 3000). The row number needs the integer division.
            const glm::dvec3 at((i % 100) * 1500.0, (i / 100) * 1500.0, 0.0);
            DocumentObject *made = nullptr;
            // The last digit of i fixes the kind, so every ten objects hold three lines, two
            // rectangles, one circle, one polyline, one asset instance and two solids. Over 10 000
            // objects that is 3 000, 2 000, 1 000, 1 000, 1 000 and 2 000.
            switch (i % 10) {
            case 0:
            case 1:
            case 2: {
                auto *o = static_cast<LineObject *>(doc.addObject(std::make_unique<LineObject>()));
                o->setEndPoint({1000, 300, 0});
                o->setLocation(at);
                made = o;
                break;
            }
            case 3:
            case 4: {
                auto *o = static_cast<RectangleObject *>(doc.addObject(std::make_unique<RectangleObject>()));
                o->setCorner2({800, 600, 0});
                o->appearance().isClosed.setValue(true);
                o->setLocation(at);
                made = o;
                break;
            }
            case 5: {
                auto *o = static_cast<CircleObject *>(doc.addObject(std::make_unique<CircleObject>()));
                o->setRadius(400);
                o->setLocation(at);
                made = o;
                break;
            }
            case 6: {
                auto *o = static_cast<PolylineObject *>(doc.addObject(std::make_unique<PolylineObject>()));
                o->setPoints({{0, 0, 0}, {500, 0, 0}, {500, 500, 0}, {0, 700, 0}});
                // Four points joined as an open run make three segments, hence three bulges.
                o->setBulges({0.5, 0.0, -0.3});
                o->setLocation(at);
                made = o;
                break;
            }
            case 7: {
                auto *o = static_cast<AssetInstance *>(doc.addObject(std::make_unique<AssetInstance>()));
                o->setLocation(at);
                o->setRotation({0, 0, 0.1 * (i % 7)});
                made = o;
                break;
            }
            default: {
                auto *o = static_cast<SceneObject3D *>(doc.addObject(std::make_unique<SceneObject3D>()));
                // Both solids of a group of ten take the same mesh, and the next group takes the
                // next one: i = 8 and 9 use mesh 0, 18 and 19 mesh 1, 28 and 29 mesh 2, and 38
                // starts over.
                o->setMesh(boxes[(i / 10) % 3], {});
                o->setLocation(at);
                o->setRotation({0, 0, (i % 4) * 1.5707963267948966});
                made = o;
                break;
            }
            }
            objects.push_back(made);
        }
        doc.endBulkAdd();
    }
};

// Built on the first call and then shared by the benchmarks below. Positions changed by one run
// are still changed in the next, so callers must not count on the original grid.
Plot &plot()
{
    static Plot p;
    return p;
}

struct Providers
{
    // Declared before the providers, which are handed its address, so that it is destroyed after
    // them.
    Scene2DRenderer renderer;
    std::vector<std::unique_ptr<ViewProvider>> all;

    void build(const Plot &p)
    {
        all.reserve(p.objects.size());
        for (DocumentObject *o : p.objects)
            all.emplace_back(makeViewProvider(o, &renderer, nullptr));
    }
};

void BM_BuildProviders10k(benchmark::State &state)
{
    Plot &p = plot();
    for (auto _ : state) {
        auto providers = std::make_unique<Providers>();
        providers->build(p);
        benchmark::DoNotOptimize(providers->renderer.records.size());
        // Tearing down 10 000 providers is kept out of the time, which then covers only the
        // building.
        state.PauseTiming();
        providers.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BuildProviders10k)->Unit(benchmark::kMillisecond);

// Moving one object of each kind in turn: its provider rebuilds alone.
void BM_RebuildAfterOneChange(benchmark::State &state)
{
    Plot &p = plot();
    Providers providers;
    providers.build(p);
    // The measured loop must really rebuild: the first object's record follows it.
    auto *first = static_cast<SceneObject *>(p.objects.front());
    // Read afresh rather than assumed, because earlier runs may have moved this object in the
    // shared plot. The result is used without a null check, so the providers must have been built
    // first.
    const double before = providers.renderer.renderable(first->id(), false)->worldBounds.left();
    first->setLocation({first->location().x + 10.0, first->location().y, 0.0});
    if (providers.renderer.renderable(first->id(), false)->worldBounds.left() != before + 10.0) {
        state.SkipWithError("a change did not rebuild its provider");
        return;
    }
    int i = 0;
    double shift = 0.0;
    for (auto _ : state) {
        auto *o = static_cast<SceneObject *>(p.objects[std::size_t(i)]);
        shift += 1.0;
        o->setLocation({o->location().x + 1.0, o->location().y, 0.0});
        // Cycles through objects 0 to 9, which include every case of the switch in Plot. The
        // average is weighted as the plot is: three steps in ten move a line, two a rectangle, two
        // a solid.
        i = (i + 1) % 10; // one of each kind
    }
    benchmark::DoNotOptimize(shift);
}
BENCHMARK(BM_RebuildAfterOneChange)->Unit(benchmark::kMicrosecond);

} // namespace
