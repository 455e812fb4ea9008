// The canvas over a plot of 50 000 mixed objects: the bulk provider rebuild
// of a space, a pick at a point, a band selection, the grid list kept and
// rebuilt, the delete and group commands on a thousand objects, and a
// pointer snap through a sheet viewport that shows the whole plot.
#include "canvas/BandSelection.h"
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/CanvasSnapping.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace VRO;

namespace {

constexpr int kObjects = 50000;
constexpr int kColumns = 250;
constexpr double kPitch = 1000.0;


// Lines, rectangles, circles and polylines on a grid, all in model space.
struct Plot
{
    Document doc;
    GeneralSceneDescription *space = nullptr;
    std::unique_ptr<Canvas2DView> view;

    Plot()
    {
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        doc.beginBulkAdd();
        for (int i = 0; i < kObjects; ++i) {
            const double x = (i % kColumns) * kPitch;
            const double y = (i / kColumns) * kPitch;
            std::unique_ptr<SceneObject> o;
            switch (i % 4) {
            case 0: {
                auto line = std::make_unique<LineObject>();
                line->setStartPoint({x, y, 0});
                line->setEndPoint({x + 600, y + 400, 0});
                o = std::move(line);
                break;
            }
            case 1: {
                auto rect = std::make_unique<RectangleObject>();
                rect->setLocation({x, y, 0});
                rect->setCorner2({700, 500, 0});
                o = std::move(rect);
                break;
            }
            case 2: {
                auto circle = std::make_unique<CircleObject>();
                circle->setLocation({x + 300, y + 300, 0});
                circle->setRadius(250);
                o = std::move(circle);
                break;
            }
            default: {
                auto poly = std::make_unique<PolylineObject>();
                poly->setLocation({x, y, 0});
                poly->setPoints({{0, 0, 0}, {300, 100, 0}, {600, 0, 0}, {600, 600, 0}});
                o = std::move(poly);
                break;
            }
            }
            space->addMember(o.get());
            doc.addObject(std::move(o));
        }
        doc.endBulkAdd();
        view = std::make_unique<Canvas2DView>();
        view->resize(1280, 800);
        view->camera.viewportSize = QSizeF(1280, 800);
        view->setDocument(&doc);
    }

    ~Plot() { view.reset(); }
};

// Dropped by main() while the application still lives.
std::unique_ptr<Plot> &plotHolder()
{
    static std::unique_ptr<Plot> p;
    return p;
}

Plot &plot()
{
    std::unique_ptr<Plot> &p = plotHolder();
    if (!p)
        p = std::make_unique<Plot>();
    if (!p->view->contentContainer)
        p->view->setContentContainer(p->space);
    return *p;
}

void BM_BulkProviderRebuild(benchmark::State &state)
{
    Plot &p = plot();
    for (auto _ : state) {
        p.view->rebuildViewProviders();
        benchmark::DoNotOptimize(p.view->viewProviders.size());
    }
    state.counters["objects"] = double(p.view->viewProviders.size());
}
BENCHMARK(BM_BulkProviderRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PickAtPoint(benchmark::State &state)
{
    Plot &p = plot();
    p.view->camera.zoom = 0.05;
    // The centre of a rectangle in the middle of the plot.
    const QPointF at(125 * kPitch + 350, 100 * kPitch + 250);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.view->hitTest(at));
    if (p.view->hitTest(at).isNull())
        state.SkipWithError("nothing picked");
}
BENCHMARK(BM_PickAtPoint)->Unit(benchmark::kMicrosecond);

void BM_BandSelection(benchmark::State &state)
{
    Plot &p = plot();
    p.view->camera.zoom = 0.05;
    p.view->camera.center = QPointF(0, 0);
    // A crossing band over 40 x 40 cells: about 1 600 objects.
    const QPointF from(140 * kPitch, 60 * kPitch);
    const QPointF to(100 * kPitch, 100 * kPitch);
    for (auto _ : state) {
        p.view->band().begin(from, BandSelection::Replace);
        p.view->band().extendTo(to);
        QMouseEvent release(QEvent::MouseButtonRelease, p.view->camera.worldToScreen(to), QPointF(),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p.view.get(), &release);
        benchmark::DoNotOptimize(p.view->selection.size());
    }
    state.counters["selected"] = double(p.view->selection.size());
}
BENCHMARK(BM_BandSelection)->Unit(benchmark::kMillisecond);

// The grid list while the camera stands still (kept) and while it pans.
void BM_GridBatch(benchmark::State &state)
{
    Plot &p = plot();
    p.view->camera.zoom = 2.0;
    p.view->camera.viewportSize = QSizeF(1920, 1080);
    const bool panning = state.range(0) != 0;
    double shift = 0.0;
    for (auto _ : state) {
        if (panning)
            p.view->camera.center = QPointF(shift += 0.5, 0.0);
        benchmark::DoNotOptimize(p.view->buildGridBatch().size());
    }
    state.counters["lines"] = double(p.view->buildGridBatch().size());
}
BENCHMARK(BM_GridBatch)->Arg(0)->Arg(1)->ArgNames({"panning"})->Unit(benchmark::kMicrosecond);

QList<DocumentObject *> firstSceneObjects(Plot &p, int count)
{
    QList<DocumentObject *> objects;
    for (const auto &o : p.doc.objects()) {
        if (objects.size() == count)
            break;
        if (qobject_cast<SceneObject *>(o.get()))
            objects.append(o.get());
    }
    return objects;
}

// Delete a thousand selected objects in one step; undo (not timed) brings them back.
void BM_DeleteSelection(benchmark::State &state)
{
    Plot &p = plot();
    for (auto _ : state) {
        state.PauseTiming();
        p.view->setSelectedObjects(firstSceneObjects(p, 1000));
        state.ResumeTiming();
        p.view->deleteSelection();
        state.PauseTiming();
        p.doc.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSelection)->Unit(benchmark::kMillisecond)->Iterations(5);

// Group a thousand objects, then ungroup the group.
void BM_GroupUngroup(benchmark::State &state)
{
    Plot &p = plot();
    p.doc.setActiveContainer(p.space);
    for (auto _ : state) {
        state.PauseTiming();
        p.view->setSelectedObjects(firstSceneObjects(p, 1000));
        state.ResumeTiming();
        p.view->groupSelection();
        p.view->ungroupSelection();
    }
}
BENCHMARK(BM_GroupUngroup)->Unit(benchmark::kMillisecond)->Iterations(5);

// One snap of a pointer move over a sheet viewport at 1:50 whose last render
// showed every object of the plot: the snapshot's candidates are looked up
// and the model canvas's engine runs on them.
void BM_SnapThroughViewport(benchmark::State &state)
{
    Plot &p = plot();
    p.view->snapEngine.enabled = true;
    auto *paper = static_cast<PaperProperties *>(p.doc.addObject(std::make_unique<PaperProperties>()));
    paper->setCustomSize(1189.0, 841.0);
    auto *sheetSpace =
        static_cast<GeneralSceneDescription *>(p.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    sheetSpace->paperSetupLink().setLink(paper);
    auto vp = std::make_unique<Viewport>();
    vp->setWidth(5000);
    vp->setHeight(4000);
    vp->setSourceScale(50);
    vp->setSourceCenter({125 * kPitch, 100 * kPitch, 0});
    vp->setLocation({5000, 4000, 0});
    sheetSpace->addMember(vp.get());
    auto *viewport = static_cast<Viewport *>(p.doc.addObject(std::move(vp)));
    Canvas2DView sheet;
    sheet.resize(1280, 800);
    sheet.camera.viewportSize = QSizeF(1280, 800);
    sheet.camera.center = QPointF(5000, 4000);
    sheet.camera.zoom = 0.2;
    sheet.setViewportSourceCanvas(p.view.get());
    sheet.setDocument(&p.doc);
    sheet.setContentContainer(sheetSpace);
    sheet.setPaperworkMode(true);
    Viewport::ScopeSnapshot snapshot;
    for (const auto &object : p.doc.objects()) {
        if (!p.space->containsMember(object.get()))
            continue;
        Viewport::ScopeRecord r;
        r.objectId = object->id();
        snapshot.records.append(r);
    }
    viewport->setScopeSnapshot(snapshot);
    // A rectangle corner of the middle of the plot, seen on the sheet.
    const QPointF at = viewport->sourceToPaperWorld(QPointF(125 * kPitch + 5, 100 * kPitch + 5));
    QPointF snapped;
    for (auto _ : state) {
        snapped = sheet.resolveSnap(at, true);
        benchmark::DoNotOptimize(snapped);
    }
    if (!sheet.owners().snapping.marker().visible())
        state.SkipWithError("nothing snapped");
    state.counters["candidates"] = double(snapshot.records.size());
    sheet.setDocument(nullptr);
    p.doc.removeObject(viewport->id());
}
BENCHMARK(BM_SnapThroughViewport)->Unit(benchmark::kMicrosecond);

} // namespace

// The application lives on main's stack: the pointing device the first
// mouse event creates is its child, and destroying it from an exit handler,
// after Qt's own device list is gone, crashed.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plotHolder().reset();
    return 0;
}
