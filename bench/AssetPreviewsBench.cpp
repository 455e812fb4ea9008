/*
 * Times three separate jobs: drawing the thumbnail of a flat symbol, building the preview entries
 * of a nested one, and fitting a spline through a point list. Each benchmark prepares its input
 * before its timed loop, so the loop measures the job alone. The two symbol benchmarks fill a
 * local document through the same outline helper and link the returned objects into assets, and
 * that document has to stay alive until the loop ends.
 */
#include "render2d/previews/AssetPreviewEntries.h"
#include "render2d/previews/AssetThumbnail.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/geometry/SplineFit.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace VRO;

namespace {

// A closed outline of a few vertices at a spot of a 10 m square.
PolylineObject *outline(Document &doc, int i)
{
    auto *p = static_cast<PolylineObject *>(doc.addObject(std::make_unique<PolylineObject>()));
    // The index wraps into 100 columns and 100 rows: 1234 lands in column 34, row 12, at (34000,
    // 12000). Spots repeat only from index 10000 on, and a 600 by 500 shape never reaches the next
    // cell.
    const double x = (i % 100) * 1000.0;
    const double y = (i / 100 % 100) * 1000.0;
    p->setPoints({{x, y, 0}, {x + 600, y, 0}, {x + 600, y + 300, 0}, {x + 300, y + 500, 0}, {x, y + 300, 0}});
    p->setClosed(true);
    p->appearance().fillColor.setValue(int(0xFF80A0C0u));
    p->appearance().fillOpacity.setValue(0.5);
    return p;
}

// The library tile of a symbol of 1 000 outlines at 128 pixels.
void BM_ThumbnailOf1000Outlines(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    Document doc;
    auto *asset = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
    for (int i = 0; i < 1000; ++i)
        asset->childObjects().addLink(outline(doc, i));
    for (auto _ : state)
        benchmark::DoNotOptimize(renderAssetThumbnail(asset, 128));
}
BENCHMARK(BM_ThumbnailOf1000Outlines)->Unit(benchmark::kMillisecond);

// The drag ghost of a symbol of 10 000 outlines below eight nested levels
// (actors and groups in turn, each turned a little).
void BM_PreviewEntriesNestedEightDeep(benchmark::State &state)
{
    ensureBenchApplication();
    registerDocumentTypes();
    Document doc;
    auto *inner = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
    for (int i = 0; i < 10000; ++i)
        inner->childObjects().addLink(outline(doc, i));
    // The outermost object so far. Level 0 makes an actor, so this is set before the first group
    // links it.
    DocumentObject *top = nullptr;
    Asset *holder = inner;
    for (int level = 0; level < 8; ++level) {
        if (level % 2 == 0) {
            auto *actor = static_cast<Actor *>(doc.addObject(std::make_unique<Actor>()));
            actor->assetDef().setLink(holder);
            actor->setRotation({0, 0, 0.1 * level});
            top = actor;
        } else {
            auto *group = static_cast<SceneGroup *>(doc.addObject(std::make_unique<SceneGroup>()));
            group->childrenLink().addLink(top);
            // Membership is recorded on both sides: the group lists the child and the child names
            // its group.
            static_cast<SceneObject *>(top)->parentGroupLink().setLink(group);
            group->setLocation({100.0 * level, 0, 0});
            top = group;
        }
        // An actor places an asset, so the group of levels 1, 3 and 5 is wrapped in a new one for
        // the next level. The last group goes into the symbol below instead.
        if (level % 2 == 1 && level < 7) {
            holder = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
            holder->childObjects().addLink(top);
        }
    }
    auto *symbol = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
    symbol->childObjects().addLink(top);
    qint64 entries = 0;
    for (auto _ : state) {
        const QList<AssetPreviewEntry> list = buildAssetPreviewEntries(symbol);
        entries = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_PreviewEntriesNestedEightDeep)->Unit(benchmark::kMillisecond);

// The one fit spline of the program through many points: linear time.
void BM_FitSpline(benchmark::State &state)
{
    std::vector<QPointF> points;
    points.reserve(size_t(state.range(0)));
    // One sine wave spans about 471 points (75 times 2 pi), so 10000 points hold some 21 waves.
    for (int i = 0; i < state.range(0); ++i)
        points.emplace_back(12.0 * i, 800.0 * std::sin(i / 75.0));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildFitSplineBeziers(points, false, QPointF(), QPointF()));
    // The point count against which the linear fit requested at registration is made.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FitSpline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
