// Picking and selecting in 3D on a plan of 20 000 objects shown by a real
// canvas: one click, one box drag, the face resolve that the push/pull
// tool's hover runs on every pointer move, and a press's surface entry;
// and the ray tests of a truss's mesh.
#include "BenchApplication.h"
#include "BenchPlanOfSquares.h"

#include "canvas/Canvas2DView.h"
#include "devtools/fixtures/TestScenes.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "tools/PushPullTool.h"
#include "view3d/PickService.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3DPick.h"
#include "view3d/Viewport3D.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <glm/geometric.hpp>

#include <memory>

using namespace VRO;

namespace {

struct Plan : PlanOfSquaresViews
{
    RectangleObject *edited = middle;
    ~Plan() = delete; // kept to the end of the process, like the application
};

Plan &plan()
{
    static Plan *p = new Plan;
    return *p;
}

// A perspective eye 30 000 units up and back, looking at the middle of
// the plan; the direction through a plan point at height 0.
struct Eye
{
    glm::dvec3 at{70000, 40000, 30000};
    glm::dvec3 towards(double x, double y) const { return glm::normalize(glm::dvec3(x, y, 0) - at); }
};

// The corner rays of a box over about 30 x 30 objects' worth of plan at the
// frustum's far end, in baked space.
QVariantList boxRays(const Eye &eye)
{
    const QRectF box(55000, 55000, 30000, 30000);
    QVariantList rays;
    for (const QPointF &c : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
        const glm::dvec3 d = eye.towards(c.x(), c.y()) * 50000.0;
        rays << QVariant(QVariantList{eye.at.x, eye.at.z, eye.at.y, d.x, d.z, d.y});
    }
    return rays;
}

void BM_ClickPick3D(benchmark::State &state)
{
    Plan &p = plan();
    const Eye eye;
    int step = 0;
    for (auto _ : state) {
        const double x = 70000.0 + 97.0 * (step % 50), y = 70000.0 + 83.0 * (step % 40);
        ++step;
        const glm::dvec3 d = eye.towards(x, y);
        // The scene's ray in baked space: x, z, y.
        p.view->pickSelect(false, {}, eye.at.x, eye.at.z, eye.at.y, d.x, d.z, d.y, 20.0, 0);
    }
    state.counters["selected"] = double(p.canvas->selectedObjects().size());
}
BENCHMARK(BM_ClickPick3D)->Unit(benchmark::kMillisecond);

// One square changes height in place, as a drag or the Object Info does,
// and the canvas hands the change to its records; untimed.
void editOne(benchmark::State &state, Plan &p, int step)
{
    state.PauseTiming();
    p.edited->setExtrudeHeight(step % 2 ? 600 : 500);
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// The first click after an untimed change of the plan.
void clickAfter(benchmark::State &state, void (*change)(benchmark::State &, Plan &, int))
{
    Plan &p = plan();
    const Eye eye;
    const glm::dvec3 d = eye.towards(72200, 70200);
    int step = 0;
    for (auto _ : state) {
        change(state, p, ++step);
        p.view->pickSelect(false, {}, eye.at.x, eye.at.z, eye.at.y, d.x, d.z, d.y, 20.0, 0);
    }
}

// The first box after an untimed change of the plan.
void boxAfter(benchmark::State &state, void (*change)(benchmark::State &, Plan &, int))
{
    Plan &p = plan();
    const Eye eye;
    const QVariantList rays = boxRays(eye);
    int step = 0;
    for (auto _ : state) {
        change(state, p, ++step);
        p.view->marqueeSelect(rays, false, 0);
    }
}

// The first click after an edit: the edited record's entry is refreshed.
void BM_ClickPick3DAfterEdit(benchmark::State &state)
{
    clickAfter(state, editOne);
}
BENCHMARK(BM_ClickPick3DAfterEdit)->Unit(benchmark::kMillisecond);

// The first click after the canvas's whole table was replaced (a plan
// opened or reset): the index is made again.
void BM_ClickPick3DAfterReorder(benchmark::State &state)
{
    Plan &p = plan();
    const Eye eye;
    const glm::dvec3 d = eye.towards(72200, 70200);
    for (auto _ : state) {
        p.view->parts().pick->invalidateIndex();
        p.view->pickSelect(false, {}, eye.at.x, eye.at.z, eye.at.y, d.x, d.z, d.y, 20.0, 0);
    }
}
BENCHMARK(BM_ClickPick3DAfterReorder)->Unit(benchmark::kMillisecond);

// One square is added to the plan, or the one added before is removed, as
// drawing or deleting does; untimed. The canvas makes or drops its record.
void addOrRemoveOne(benchmark::State &state, Plan &p, int step)
{
    state.PauseTiming();
    static RectangleObject *added = nullptr;
    auto *space = static_cast<GeneralSceneDescription *>(p.doc->activeContainer());
    if (added) {
        space->removeMember(added);
        p.doc->removeObject(added->id());
        added = nullptr;
    } else {
        auto r = std::make_unique<RectangleObject>();
        r->setLocation({72000.0 + 10.0 * (step % 30), 70000.0, 0});
        r->setCorner2({150, 150, 0});
        added = r.get();
        space->addMember(added);
        p.doc->addObject(std::move(r));
    }
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// The first click after a record was added or removed.
void BM_ClickPick3DAfterAddRemove(benchmark::State &state)
{
    clickAfter(state, addOrRemoveOne);
}
BENCHMARK(BM_ClickPick3DAfterAddRemove)->Unit(benchmark::kMillisecond);

void BM_BoxSelect3D(benchmark::State &state)
{
    Plan &p = plan();
    const Eye eye;
    const QVariantList rays = boxRays(eye);
    bool crossing = false;
    for (auto _ : state) {
        p.view->marqueeSelect(rays, crossing, 0);
        crossing = !crossing;
    }
    state.counters["selected"] = double(p.canvas->selectedObjects().size());
}
BENCHMARK(BM_BoxSelect3D)->Unit(benchmark::kMillisecond);

// The first box after an edit: the edited record's bounds and heights.
void BM_BoxSelect3DAfterEdit(benchmark::State &state)
{
    boxAfter(state, editOne);
}
BENCHMARK(BM_BoxSelect3DAfterEdit)->Unit(benchmark::kMillisecond);

// The first box after the canvas's whole table was replaced: the index and
// its heights made again.
void BM_BoxSelect3DAfterReorder(benchmark::State &state)
{
    Plan &p = plan();
    const Eye eye;
    const QVariantList rays = boxRays(eye);
    for (auto _ : state) {
        p.view->parts().pick->invalidateIndex();
        p.view->marqueeSelect(rays, false, 0);
    }
}
BENCHMARK(BM_BoxSelect3DAfterReorder)->Unit(benchmark::kMillisecond);

// The first box after a record was added or removed.
void BM_BoxSelect3DAfterAddRemove(benchmark::State &state)
{
    boxAfter(state, addOrRemoveOne);
}
BENCHMARK(BM_BoxSelect3DAfterAddRemove)->Unit(benchmark::kMillisecond);

void BM_FaceHoverResolve(benchmark::State &state)
{
    Plan &p = plan();
    const Eye eye;
    int step = 0;
    int resolved = 0;
    for (auto _ : state) {
        // Over the top of the extruded square at (72000, 70000), or its
        // near wall.
        const double x = 72100.0 + (step % 2 ? 0.0 : 150.0), y = 70100.0 + 3.0 * (step % 50);
        const bool wall = step % 3 == 0;
        ++step;
        const glm::dvec3 target = wall ? glm::dvec3(72200, 70000, 250) : glm::dvec3(x, y, 500);
        const glm::dvec3 d = glm::normalize(target - eye.at);
        const QVector3D pos = p.view->bakedFromDoc(target);
        const QVector3D normal = wall ? QVector3D(0, 0, -1) : QVector3D(0, 1, 0);
        Viewport3D::FaceHit face;
        resolved += p.view->resolveFaceHit(pos, normal, eye.at, d, true, 20.0, face) ? 1 : 0;
    }
    state.counters["resolved"] = benchmark::Counter(double(resolved), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FaceHoverResolve)->Unit(benchmark::kMillisecond);

// Where a press enters the plan when the scene's own pick found nothing:
// the pick, then the entry into the found square's prism, over the pixels
// of the click bench.
void BM_PressRayEntry3D(benchmark::State &state)
{
    Plan &p = plan();
    const Eye eye;
    int step = 0;
    int entered = 0;
    for (auto _ : state) {
        const double x = 70000.0 + 97.0 * (step % 50), y = 70000.0 + 83.0 * (step % 40);
        ++step;
        entered += p.view->parts().pick->rayEntry(eye.at, eye.towards(x, y), 20.0, {}).entered ? 1 : 0;
    }
    state.counters["entered"] = benchmark::Counter(double(entered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PressRayEntry3D)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A 25 m truss as a rig hangs it, its mesh in the document's units.
struct TrussMesh
{
    Document document{nullptr};
    const SceneObject3D *mesh = nullptr;
};

const TrussMesh &trussMesh()
{
    static const TrussMesh *made = [] {
        registerDocumentTypes();
        auto *t = new TrussMesh;
        ObjectType *type = ensureEquipmentObjectType(&t->document, QStringLiteral("Straight Truss"));
        RigMemberObject *truss = addRigMember(&t->document, type, true, 250000.0, {-125000, 0, 60000}, 0);
        t->mesh = truss->threeD();
        return t;
    }();
    return *made;
}

// Rays from the audience through the truss between its chords, where no
// face is met: the whole soup is tested.
template <typename Test>
void trussRays(benchmark::State &state, Test test)
{
    const TrussMesh &t = trussMesh();
    const glm::dvec3 eye(0, -40000, 40000);
    int step = 0;
    double met = 0.0;
    for (auto _ : state) {
        const glm::dvec3 through(-100000.0 + 397.0 * (step++ % 500), 0, 61500);
        const double d = test(eye, glm::normalize(through - eye), *t.mesh);
        met += d > 0.0;
        benchmark::DoNotOptimize(d);
    }
    state.counters["triangles"] = double(t.mesh->meshVertices().size() / 3);
    state.counters["met"] = benchmark::Counter(met, benchmark::Counter::kAvgIterations);
}

// The test every click makes of a mesh whose box it enters.
void BM_TrussMeshFaces(benchmark::State &state)
{
    trussRays(state, [](const glm::dvec3 &o, const glm::dvec3 &d, const SceneObject3D &m) {
        return v3d_detail::rayHitMeshTriangles(o, d, m.meshVertices(), m.worldMatrix(), m.pivotOffset());
    });
}
BENCHMARK(BM_TrussMeshFaces)->Unit(benchmark::kMicrosecond);

// The test beside its edges that a click meeting none of its faces adds,
// two pixels of 20 units each.
void BM_TrussMeshBesideEdges(benchmark::State &state)
{
    trussRays(state, [](const glm::dvec3 &o, const glm::dvec3 &d, const SceneObject3D &m) {
        return v3d_detail::rayNearMeshEdges(o, d, m.meshVertices(), m.worldMatrix(), m.pivotOffset(), 40.0);
    });
}
BENCHMARK(BM_TrussMeshBesideEdges)->Unit(benchmark::kMicrosecond);

} // namespace
