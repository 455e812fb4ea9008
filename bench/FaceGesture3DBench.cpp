// A push/pull drag in a shown 3D view over a plan of 20 000 objects held by
// a real canvas: the press (face resolve, snap candidates, ghost), one drag
// step as the scene sends it (the dragged record refreshed, the whole scene
// rebuilt at most every 30 ms), and a step that falls due for its rebuild.
// Needs an X server (DISPLAY).
#include "BenchApplication.h"
#include "BenchPlanOfSquares.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "tools/PushPullTool.h"
#include "view3d/BakePipeline.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <glm/geometric.hpp>

#include <memory>

using namespace VRO;

namespace {

struct Plan : PlanOfSquaresViews
{
    std::unique_ptr<PushPullTool> tool;
    RectangleObject *pushed = middle;

    Plan()
        : PlanOfSquaresViews(qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb")
    {
        view->resize(1280, 720);
        view->show();
        QCoreApplication::processEvents();
        view->forceRebuildNow();
        tool = std::make_unique<PushPullTool>();
        view->setActiveTool(tool.get());
    }
    ~Plan() = delete; // kept to the end of the process, like the application

    // The scene's ray through a document point, from an eye up and back.
    void ray(const glm::dvec3 &through, QVector3D &origin, QVector3D &dir) const
    {
        const glm::dvec3 eye = through + glm::dvec3(-6000, -9000, 9000);
        const glm::dvec3 d = glm::normalize(through - eye);
        origin = view->bakedFromDoc(eye);
        dir = QVector3D(float(d.x), float(d.z), float(d.y));
    }
    glm::dvec3 top() const { return {pushed->location().x + 200, pushed->location().y + 200, 500}; }
    void press()
    {
        QVector3D origin, dir;
        ray(top(), origin, dir);
        view->facePress(view->bakedFromDoc(top()), QVector3D(0, 1, 0), origin, dir, 20.0, 0, 640, 360);
    }
    void dragTo(double height)
    {
        QVector3D origin, dir;
        ray({top().x, top().y, height}, origin, dir);
        view->faceDrag(origin, dir, 20.0, 640, 300);
    }
};

Plan &plan()
{
    static Plan *p = new Plan;
    return *p;
}

void BM_PushPullPress(benchmark::State &state)
{
    Plan &p = plan();
    for (auto _ : state) {
        p.press();
        state.PauseTiming();
        if (!p.view->gestures().face->gestureActive)
            state.SkipWithError("the press took no face");
        p.view->faceCancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PushPullPress)->Unit(benchmark::kMillisecond);

// Steps as the pointer sends them: most only refresh the dragged record,
// one in every 30 ms rebuilds the scene.
void BM_PushPullDragStep(benchmark::State &state)
{
    Plan &p = plan();
    p.press();
    if (!p.view->gestures().face->gestureActive) {
        state.SkipWithError("the press took no face");
        return;
    }
    const int rebuildsBefore = p.view->parts().bake->stats().rebuilds;
    int step = 0;
    for (auto _ : state)
        p.dragTo(600 + 10 * (++step % 200));
    state.counters["rebuilds"] = double(p.view->parts().bake->stats().rebuilds - rebuildsBefore);
    state.counters["steps"] = double(step);
    p.view->faceCancel();
}
BENCHMARK(BM_PushPullDragStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A step whose 30 ms are up: the record, then the whole scene.
void BM_PushPullDragStepThatRebuilds(benchmark::State &state)
{
    Plan &p = plan();
    p.press();
    if (!p.view->gestures().face->gestureActive) {
        state.SkipWithError("the press took no face");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        p.dragTo(600 + 10 * (++step % 200));
        p.view->rebuildNow();
    }
    p.view->faceCancel();
}
BENCHMARK(BM_PushPullDragStepThatRebuilds)->Unit(benchmark::kMillisecond);

} // namespace
