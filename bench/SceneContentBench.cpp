// What the 3D view draws beside its baked records: repeated symbols with
// and without instancing, fixtures carrying converted model parts on
// trusses beside a bare Qt Quick 3D scene of instanced cubes, and the model
// rebuild after one fixture moved. Needs an X server (DISPLAY).
#include "BenchApplication.h"
#include "BenchOrbit.h"
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/scene/data/RigTestFixtures.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamCache.h"
#include "render2d/providers/ActorViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/MeshModelList.h"
#include "view3d/ModelScene.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <memory>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Builds documents, shows them in a window and reports frame rates, or the processor time of a
// model rebuild, as benchmark counters. World keeps the document, renderer and asset store
// together; showView() connects a Viewport3D to them and forces the first rebuild, and frameAll()
// fits the camera before anything is measured. The frame rate cases hand window, root item and
// state to orbitFramesPerSecond(), while moveOneModel() runs its own loop. Source only refers to
// the renderer of the World that holds it. A World must therefore outlive the view made from it,
// which the callers ensure by declaring it first.
struct Source : QObject
{
    explicit Source(Scene2DRenderer &r)
        : renderer(r)
    {
    }
    Scene2DRenderer &renderer;
};

// The member order matters: source takes a reference to h.renderer, so h comes first, and store is
// destroyed last because h keeps a pointer to it.
struct World
{
    World() { h.assetStore = &store; }
    DocumentAssetStore store;
    ProviderHarness h;
    Source source{h.renderer};
};

// Returns false once the benchmark is marked as skipped, and the caller must then return at once.
// An empty DISPLAY counts the same as an unset one; the application is still created then, on the
// offscreen platform.
bool needDisplay(benchmark::State &state)
{
    ensureBenchApplication(qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs DISPLAY");
        return false;
    }
    return true;
}

std::unique_ptr<Viewport3D> showView(World &w)
{
    ProviderHarness::processEvents();
    auto view = std::make_unique<Viewport3D>();
    view->setDocument(&w.h.doc);
    view->setAssetStore(&w.store);
    view->setSceneSource(&w.source);
    view->resize(1280, 720);
    view->show();
    QCoreApplication::processEvents();
    // Rebuilds here and now, so that callers get a view whose scene is already built and the first
    // build stays out of their measurements.
    view->forceRebuildNow();
    return view;
}

void frameAll(Viewport3D &view)
{
    view.frameSceneNow();
    QCoreApplication::processEvents();
}

// 5 000 placements of one symbol, instanced (arg 1) or each baked (arg 0).
void symbolPlacements(benchmark::State &state)
{
    if (!needDisplay(state))
        return;
    const bool instanced = state.range(0) != 0;
    // Must be set before the view is built, and is removed after showView() so that later
    // benchmarks in the same process do not inherit it.
    if (!instanced)
        qputenv("VRO_3D_INSTANCING", "off");
    // The cache is static and outlives a World, so geometry from an earlier benchmark could
    // otherwise serve this one.
    ActorViewProvider::invalidateGeometryCache();
    World w;
    auto *rect = w.h.add<RectangleObject>();
    rect->setCorner1({-250, -250, 0});
    rect->setCorner2({250, 250, 0});
    // The opaque ARGB value is above the largest int, hence the unsigned literal and the explicit
    // cast.
    rect->appearance().fillColor.setValue(int(0xff3070c0u));
    rect->appearance().strokeWidth.setValue(2);
    auto *asset = w.h.add<Asset>();
    asset->childObjects().addLink(rect);
    for (int i = 0; i < 5000; ++i) {
        auto *actor = w.h.add<Actor>();
        // 100 columns and 50 rows, 800 apart; the symbol is 500 wide, so neighbours keep a gap of
        // 300.
        actor->setLocation({(i % 100) * 800.0, (i / 100) * 800.0, 0});
        actor->assetDef().setLink(asset);
    }
    auto view = showView(w);
    qunsetenv("VRO_3D_INSTANCING");
    frameAll(*view);
    state.counters["fps"] = orbitFramesPerSecond(view->quickWindow(), view->quickWindow()->rootObject(), state);
    state.counters["groups"] = double(view->assetInstanceGroups().size());
    state.counters["rebuild_ms"] = double(view->parts().rebuilds->lastRebuildMs());
}

// A converted one-metre cube whose single part mesh every fixture part shows.
QString convertedCube(DocumentAssetStore &store, QString &partKey)
{
    const QByteArray obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                           "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                           "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
    const QString id = store.importRawData(AssimpConverter::toGlb(obj, QStringLiteral("obj"), 0.03),
                                           QStringLiteral("model/gltf-binary"));
    BalsamCache &cache = BalsamCache::instance();
    // Lets the conversion finish inside request(), so that partKeys() can be read right after it.
    // The cache is a shared instance, so the mode is switched back below.
    cache.setSynchronous(true);
    const QByteArray bytes = store.asset<ImageAsset>(id)->data;
    cache.request(id, QStringLiteral("glb"), [bytes] { return bytes; });
    cache.setSynchronous(false);
    const QStringList keys = cache.partKeys(id);
    // An empty key tells the caller that the conversion gave no parts.
    partKey = keys.isEmpty() ? QString() : keys.front();
    return id;
}

void setPart(SceneObject3D *o, const QString &id, const QString &key)
{
    o->setMeshAssetId(id);
    // The attribute is found by name and cast unchecked: the object must already have MeshPartKey,
    // and as a string attribute.
    static_cast<AttributeString *>(o->attributeByName(QStringLiteral("MeshPartKey")))->setValue(key);
}

// Fixtures of three model parts each, hung on trusses with their braces.
void fixturesOnTrusses(benchmark::State &state)
{
    if (!needDisplay(state))
        return;
    const int fixtures = int(state.range(0));
    World w;
    QString key;
    const QString id = convertedCube(w.store, key);
    if (key.isEmpty()) {
        state.SkipWithError("the model did not convert");
        return;
    }
    const int perTruss = 25;
    // Rounds up to whole trusses: 1000 fixtures need 40 and 5000 need 200, each 25 * 1000 = 25000
    // long.
    for (int t = 0; t * perTruss < fixtures; ++t)
        testing::makeTruss(&w.h.doc, QStringLiteral("Square"), perTruss * 1000.0, {0, t * 3000.0, 6000});
    for (int i = 0; i < fixtures; ++i) {
        // i / perTruss is an integer division that picks the truss; fixture 26 lands on truss 1 at
        // x = 1500, y = 3000.
        const double x = (i % perTruss) * 1000.0 + 500, y = (i / perTruss) * 3000.0;
        for (int p = 0; p < 3; ++p) {
            auto *part = w.h.add<SceneObject3D>();
            setPart(part, id, key);
            // The three parts hang below the truss height of 6000, at 5500, 5150 and 4800.
            part->setLocation({x, y, 5500 - p * 350.0});
        }
    }
    auto view = showView(w);
    // The grid follows every turn of the camera; arg 1 measures without it.
    view->setGridEnabled(state.range(1) == 0);
    frameAll(*view);
    state.counters["fps"] = orbitFramesPerSecond(view->quickWindow(), view->quickWindow()->rootObject(), state);
    state.counters["rows"] = double(view->parts().models->meshModelList()->rowCount());
    state.counters["braces"] = double(view->rigBraceInstanceTable() ? view->rigBraceInstanceTable()->count() : 0);
    double baked = 0;
    for (const SceneGeometry3D *g : view->quickWindow()->rootObject()->findChildren<SceneGeometry3D *>())
        if (g->primitiveType() == QQuick3DGeometry::PrimitiveType::Triangles)
            baked += double(g->indexData().size()) / 12;
    state.counters["baked_triangles"] = baked;
    // 12 triangles a cube, three cubes a fixture.
    state.counters["fixture_triangles"] = 36;
}

// The bare scene: n fixtures as three instanced cubes each.
void bareInstancedCubes(benchmark::State &state)
{
    if (!needDisplay(state))
        return;
    // The QML below imports VRO.Viewport3D, so the registration has to come before the component
    // is compiled.
    SceneGeometry3D::registerQmlType();
    const int fixtures = int(state.range(0));
    QQuickView window;
    window.resize(1280, 720);
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    const QByteArray qml = R"(
import QtQuick
import QtQuick3D
import VRO.Viewport3D 1.0
Item {
    property real yaw: 0
    View3D {
        anchors.fill: parent
        environment: SceneEnvironment { clearColor: "#2b2d31"; backgroundMode: SceneEnvironment.Color }
        Node {
            eulerRotation: Qt.vector3d(-35, yaw, 0)
            position: Qt.vector3d(12500, 5000, 40000)
            PerspectiveCamera { z: 120000; clipFar: 1000000; clipNear: 100 }
        }
        DirectionalLight { eulerRotation: Qt.vector3d(-50, 30, 0) }
        Repeater3D {
            model: 3
            Model {
                source: "#Cube"
                instancing: AssetInstanceTable { objectName: "cubes" + index }
                materials: DefaultMaterial { diffuseColor: "#b4b4b4" }
            }
        }
    }
})";
    QQmlComponent component(window.engine());
    component.setData(qml, QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    root->setParentItem(window.contentItem());
    // The window's resize mode acts on a root the view loaded itself; this one comes from the
    // component, so its size is set by hand.
    root->setSize(QSizeF(1280, 720));
    const int perRow = 25;
    for (int p = 0; p < 3; ++p) {
        std::vector<InstancePose> poses;
        for (int i = 0; i < fixtures; ++i) {
            InstancePose pose;
            // Height is on y here and the rows run along z, with the same spacing and heights as
            // in fixturesOnTrusses().
            pose.position = QVector3D(float((i % perRow) * 1000 + 500), float(5500 - p * 350),
                                      float((i / perRow) * 3000));
            // The built-in #Cube has edges of 100 units, so these are 300 wide and the parts, 350
            // apart, do not touch.
            pose.scale = QVector3D(3, 3, 3);
            poses.push_back(pose);
        }
        // The tables are found by the objectName that the QML forms from "cubes" and the repeater
        // index 0 to 2; both places must use the same name and count.
        root->findChild<AssetInstanceTable *>(QStringLiteral("cubes%1").arg(p))->setPlacements(poses);
    }
    window.show();
    QCoreApplication::processEvents();
    state.counters["fps"] = orbitFramesPerSecond(&window, root, state);
    // setParentItem() sets only the visual parent and leaves ownership here, so the root is
    // deleted by hand while the window still exists.
    delete root;
}

// Moving one of 2 000 fixtures that show one converted model: the model
// rebuild's processor time, and no row inserted or removed.
void moveOneModel(benchmark::State &state)
{
    if (!needDisplay(state))
        return;
    World w;
    QString key;
    const QString id = convertedCube(w.store, key);
    std::vector<SceneObject3D *> parts;
    for (int i = 0; i < 2000; ++i) {
        auto *part = w.h.add<SceneObject3D>();
        part->setMeshAssetId(id);
        part->setLocation({(i % 50) * 1000.0, (i / 50) * 1000.0, 3000});
        parts.push_back(part);
    }
    auto view = showView(w);
    int structural = 0;
    // Connected after the first build, so only row changes made from here on are counted.
    QObject::connect(view->parts().models->meshModelList(), &MeshModelList::rowsInserted, [&] { ++structural; });
    QObject::connect(view->parts().models->meshModelList(), &MeshModelList::rowsRemoved, [&] { ++structural; });
    double cpuMs = 0;
    int n = 0;
    for (auto _ : state) {
        // Takes another fixture each time and a new x left of the grid: run 0 moves part 0 to
        // -5000, run 1 part 1 to -5001. Every rebuild thus has a real change to handle.
        parts[size_t(n % 2000)]->setLocation({-5000.0 - n, 0, 3000});
        // std::clock() gives processor time rather than elapsed time; starting it after the move
        // keeps setLocation() out of cpu_ms.
        const std::clock_t start = std::clock();
        view->rebuildMeshModels();
        cpuMs += double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
        ++n;
    }
    // Avoids a division by zero if the loop body never ran.
    state.counters["cpu_ms"] = cpuMs / std::max(n, 1);
    state.counters["rows"] = double(view->parts().models->meshModelList()->rowCount());
    // Stays 0 as long as a moved fixture is updated in its existing row.
    state.counters["inserted_or_removed"] = double(structural);
}

} // namespace

BENCHMARK(symbolPlacements)->Name("SceneContent/symbols5000")->Arg(1)->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond);
// The first number is the fixture count, the second the grid switch read through range(1).
BENCHMARK(fixturesOnTrusses)->Name("SceneContent/fixturesOnTrusses")->Args({1000, 0})->Args({5000, 0})->Args({1000, 1})->Args({5000, 1})->Iterations(20)->Unit(benchmark::kMillisecond);
// Uses the fixture counts of fixturesOnTrusses, so that the two frame rates can be set side by
// side.
BENCHMARK(bareInstancedCubes)->Name("SceneContent/bareInstancedCubes")->Arg(1000)->Arg(5000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(moveOneModel)->Name("SceneContent/moveOneOf2000Models")->Iterations(50)->Unit(benchmark::kMillisecond);
