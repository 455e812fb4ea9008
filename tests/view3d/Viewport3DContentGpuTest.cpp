// The 3D view's instanced and model content on the GPU: truss braces in the
// scene's brace table, repeated symbols drawn the same with instancing on
// and off, a converted model in the pixels once its conversion ends, and
// the grid following the camera.
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/render2d/ReferenceScene.h"
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/scene/data/RigTestFixtures.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/InProcessConverter.h"
#include "mesh/model/Model3DImporter.h"
#include "mesh/soup/MeshSoupCache.h"
#include "ops/DeletionOps.h"
#include "ops/TransformOps.h"
#include "render2d/providers/ActorViewProvider.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "view3d/BakePipeline.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/MeshPickBox.h"
#include "view3d/ModelScene.h"
#include "view3d/View3DParts.h"
#include "tests/support/LogCapture.h"
#include "tests/support/CubeSoup.h"
#include "tests/support/WaitUntil.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/Environment3D.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "platform/turns/TurnQueue.h"
#include "view3d/FrameInFlightGate.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/ReexposeGate.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SceneHost.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"
#include "widgets/theme/PersistedThemeGuard.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QColor>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QHideEvent>
#include <QPlatformSurfaceEvent>
#include <QSemaphore>
#include <QShowEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector3D>
#include <QFile>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QtQuick3D/qquick3dobject.h>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>
#include <functional>
#include <tuple>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

using namespace VRO;
using VRO::test::ProviderHarness;
using VRO::testing::makePipe;
using VRO::testing::makeTruss;

namespace {

// Counts the events of one type a window receives, after its other filters.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type, int *count)
        : m_type(type)
        , m_count(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

struct Source : QObject
{
    explicit Source(Scene2DRenderer &r)
        : renderer(r)
    {
    }
    Scene2DRenderer &renderer;
};

struct World
{
    World() { ActorViewProvider::invalidateGeometryCache(); h.assetStore = &store; }

    std::unique_ptr<Viewport3D> show()
    {
        ProviderHarness::processEvents();
        auto view = std::make_unique<Viewport3D>();
        view->setDocument(&h.doc);
        view->setAssetStore(&store);
        view->setSceneSource(&source);
        view->resize(400, 300);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->forceRebuildNow();
        return view;
    }

    RectangleObject *rectangle(const glm::dvec3 &corner1, const glm::dvec3 &corner2)
    {
        auto *rect = h.add<RectangleObject>();
        rect->setCorner1(corner1);
        rect->setCorner2(corner2);
        return rect;
    }

    DocumentAssetStore store;
    ProviderHarness h;
    Source source{h.renderer};
};

// The chunks' own bake, as faded, mirrored and stretched parts are baked:
// the instance tables are off for the views made while it lives, so that
// what these cases read of the chunks holds every part.
struct ChunkBakeOnly
{
    ChunkBakeOnly() { qputenv("VRO_3D_INSTANCING", "0"); }
    ~ChunkBakeOnly() { qunsetenv("VRO_3D_INSTANCING"); }
    ChunkBakeOnly(const ChunkBakeOnly &) = delete;
    ChunkBakeOnly &operator=(const ChunkBakeOnly &) = delete;
};

// The scene as it stands, looked at from straight above.
QImage grabTopDown(Viewport3D &view, const glm::dvec3 &centre, double dist, const QSize &size)
{
    Viewport3D::HeadlessPose pose;
    pose.yaw = 0;
    pose.pitch = -89.99;
    pose.dist = dist;
    pose.ortho = true;
    pose.target = view.bakedFromDoc(centre);
    return view.grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
}

QImage topDown(Viewport3D &view, const glm::dvec3 &centre, double dist, const QSize &size = QSize(240, 180))
{
    ProviderHarness::processEvents();
    view.forceRebuildNow();
    return grabTopDown(view, centre, dist, size);
}

int differingPixels(const QImage &a, const QImage &b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++n;
        }
    return n;
}

int pixelsNear(const QImage &image, const QColor &c, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance
                && std::abs(qBlue(p) - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST(Viewport3DContentGpu, TrussBracesFillTheScenesBraceTable)
{
    World w;
    RigMemberObject *truss = makeTruss(&w.h.doc, QStringLiteral("Square"), 10000, {0, 0, 3000});
    makePipe(&w.h.doc, 6000, 600, {0, 8000, 3000});
    auto view = w.show();
    AssetInstanceTable *table = view->rigBraceInstanceTable();
    ASSERT_NE(table, nullptr) << "the scene declares the brace table";
    size_t braces = 0;
    for (const auto &b : truss->braceInstancesWorld())
        braces += glm::length(b.to - b.from) >= 1e-6 && b.radius >= 1e-6;
    ASSERT_GT(braces, 0u);
    EXPECT_EQ(table->count(), int(braces)) << "the pipe adds no braces";
    EXPECT_FALSE(view->rigBracesTranslucent());

    const int marks = table->dirtyCount();
    view->forceRebuildNow();
    EXPECT_EQ(table->dirtyCount(), marks) << "an unchanged document uploads nothing";

    const QImage image = topDown(*view, {5000, 0, 3000}, 16000);
    ASSERT_FALSE(image.isNull());
    truss->setVisible(false);
    truss->equipment()->setVisible(false);
    ProviderHarness::processEvents();
    view->forceRebuildNow();
    EXPECT_EQ(table->count(), 0) << "a hidden truss draws no braces";

    view->setDocument(nullptr);
    view->rebuildRigBraceInstances();
    EXPECT_EQ(table->count(), 0);
}

// In hidden-line mode a truss shows its lattice on either theme's clear: its
// braces are drawn in the truss's line ink made to read there (white braces
// drew white on the light theme's white), and follow a change of theme.
TEST(Viewport3DContentGpu, TrussBracesShowInHiddenLineModeOnEitherTheme)
{
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Light");
    World w;
    makeTruss(&w.h.doc, QStringLiteral("Square"), 6000, {0, 0, 3000});
    auto view = w.show();
    view->setRenderMode3D(1);
    AssetInstanceTable *table = view->rigBraceInstanceTable();
    ASSERT_NE(table, nullptr);
    const QSize size(480, 120);
    for (const char *theme : {"Light", "Dark"}) {
        SCOPED_TRACE(theme);
        ThemeManager::instance().setTheme(theme);
        const QImage withBraces = topDown(*view, {3000, 0, 3000}, 7000, size);
        ASSERT_GT(table->count(), 0);
        // The same picture without the braces: what they add is the lattice.
        table->setPlacements({});
        const QImage without = grabTopDown(*view, {3000, 0, 3000}, 7000, size);
        ASSERT_FALSE(withBraces.isNull());
        ASSERT_FALSE(without.isNull());
        // Each brace is a few pixels wide and some tens long at this distance.
        EXPECT_GT(differingPixels(withBraces, without, 60), 400)
            << "the braces are drawn in a colour the hidden-line view shows";
    }
}

// Repeated symbols look the same drawn through instancing as baked one by
// one, a stretched and a turned placement included.
TEST(Viewport3DContentGpu, InstancedSymbolsLookAsTheBakedOnes)
{
    auto build = [](World &w) {
        auto *rect = w.rectangle({-300, -150, 0}, {300, 150, 0});
        rect->appearance().fillColor.setValue(int(0xff2080e0u));
        rect->appearance().strokeColor.setValue(int(0xff000000u));
        rect->appearance().strokeWidth.setValue(4);
        auto *asset = w.h.add<Asset>();
        asset->childObjects().addLink(rect);
        for (int i = 0; i < 6; ++i) {
            auto *actor = w.h.add<Actor>();
            actor->setLocation({i * 1500.0, i % 2 ? 1200.0 : 0.0, 0});
            if (i == 2)
                actor->setScale({1, 2, 1});
            if (i == 4)
                actor->setRotation({0, 0, 0.6});
            actor->assetDef().setLink(asset);
        }
    };
    World on;
    build(on);
    auto instanced = on.show();
    EXPECT_EQ(instanced->assetInstanceGroups().size(), 1);
    EXPECT_EQ(instanced->suppressedActorIds().size(), 6);
    const QColor symbolBlue(0x20, 0x80, 0xe0);
    // A loaded machine may show a frame before every upload has landed: take
    // the picture once the symbols are in it.
    auto settledView = [&symbolBlue](Viewport3D &view) {
        QImage image;
        test::waitUntil([&] {
            image = topDown(view, {3750, 600, 0}, 12000);
            return pixelsNear(image, symbolBlue) > 150;
        }, 10000);
        return image;
    };
    const QImage a = settledView(*instanced);

    qputenv("VRO_3D_INSTANCING", "off");
    World off;
    build(off);
    auto baked = off.show();
    qunsetenv("VRO_3D_INSTANCING");
    EXPECT_TRUE(baked->assetInstanceGroups().isEmpty());
    const QImage b = settledView(*baked);

    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    const int blue = pixelsNear(b, symbolBlue);
    EXPECT_GT(blue, 150) << "the symbols are in the picture";
    EXPECT_NEAR(pixelsNear(a, symbolBlue), blue, blue / 50 + 5);
    EXPECT_LE(differingPixels(a, b, 40), a.width() * a.height() / 200);
}

// A text paints its glyphs when a plan frame first asks; the 3D view can
// bake before any plan frame has drawn (its start-up warm-up does), and must
// still show the glyphs, not a blank box.
TEST(Viewport3DContentGpu, TextShowsItsGlyphsWhenNoPlanFrameHasDrawnYet)
{
    World w;
    auto *text = w.h.add<TextObject>();
    text->setRichText(QStringLiteral("<p>MMMM MMMM</p>"));
    text->setTextColor(int(0xff000000u));
    text->setLocation({0, 0, 0});
    ProviderHarness::processEvents();
    Renderable2D *record = w.h.record(text);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->textureImage.isNull()) << "no plan frame has painted it";
    auto view = w.show();
    const QRectF box = record->worldBounds;
    ASSERT_GT(box.width(), 0.0);
    const auto darkPixels = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        return n;
    };
    QImage image;
    EXPECT_TRUE(test::waitUntil([&] {
        image = topDown(*view, {box.center().x(), box.center().y(), 0}, box.width() * 1.6);
        return darkPixels(image) > 200;
    }, 5000)) << darkPixels(image) << " dark pixels";
}

TEST(Viewport3DContentGpu, TheGridStaysWhileTheCameraStaysWithinTwoCells)
{
    World w;
    auto *rect = w.h.add<RectangleObject>();
    rect->setCorner2({1000, 1000, 0});
    auto view = w.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->look().gridBuilt(); }, 5000));
    const double wpp = 0.828 * 100000 / 300;
    view->updateGridForCamera(0, 0, 0, 100000, wpp);
    const int builds = view->look().gridBuildCount();
    const double step = view->look().gridStep();
    ASSERT_GT(step, 0);
    view->updateGridForCamera(float(1.5 * step), 0, 0, 100000, wpp);
    EXPECT_EQ(view->look().gridBuildCount(), builds) << "a pan within two cells";
    view->updateGridForCamera(float(2.5 * step), 0, 0, 100000, wpp);
    EXPECT_EQ(view->look().gridBuildCount(), builds + 1);
    view->updateGridForCamera(float(2.5 * step), 0, 0, 100000 * 1.2, wpp * 1.2);
    EXPECT_EQ(view->look().gridBuildCount(), builds + 2) << "a zoom past three per cent";
    view->updateGridPlaneForCamera(0.1, 0.1);
    EXPECT_EQ(view->look().gridBuildCount(), builds + 2) << "within a quarter degree";
    view->updateGridPlaneForCamera(-30, 20);
    EXPECT_EQ(view->look().gridBuildCount(), builds + 3);
    view->setGridEnabled(false);
    EXPECT_FALSE(view->look().gridBuilt());
    EXPECT_FALSE(view->look().gridGeometry()->hasData());
}

// Every object of the main scene, the nodes its repeaters made included,
// each with the repeater it came from (null for the others).
QHash<QObject *, QObject *> sceneObjects(Viewport3D &view)
{
    QHash<QObject *, QObject *> out;
    QQuickItem *root = view.quickWindow() ? view.quickWindow()->rootObject() : nullptr;
    QList<QObject *> todo;
    if (root)
        todo.append(root);
    while (!todo.isEmpty()) {
        QObject *top = todo.takeLast();
        for (QObject *o : top->findChildren<QObject *>()) {
            if (!out.contains(o))
                out.insert(o, nullptr);
            if (!o->inherits("QQuick3DRepeater"))
                continue;
            const int count = o->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QQuick3DObject *node = nullptr;
                QMetaObject::invokeMethod(o, "objectAt", Q_RETURN_ARG(QQuick3DObject *, node), Q_ARG(int, i));
                if (node && !out.value(node)) {
                    out.insert(node, o);
                    todo.append(node);
                }
            }
        }
    }
    return out;
}

// The lighting modes of the instanced models of the main scene that draw
// through the table, in ascending order.
QList<int> instancedLighting(Viewport3D &view, QObject *table)
{
    QList<int> modes;
    const QHash<QObject *, QObject *> objects = sceneObjects(view);
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        QObject *o = it.key();
        if (!o->inherits("QQuick3DModel") || o->property("instancing").value<QObject *>() != table)
            continue;
        QQmlListReference materials(o, "materials");
        if (materials.count() > 0)
            modes.append(materials.at(0)->property("lighting").toInt());
    }
    std::sort(modes.begin(), modes.end());
    return modes;
}

// Repeated symbols and truss braces take the light while the view's lighting
// is on and show their plain colours while it is off.
TEST(Viewport3DContentGpu, InstancedModelsAreLitOnlyWhileTheViewsLightingIsOn)
{
    World w;
    auto *rect = w.rectangle({-300, -150, 0}, {300, 150, 0});
    rect->appearance().fillColor.setValue(int(0x802080e0u));
    auto *asset = w.h.add<Asset>();
    asset->childObjects().addLink(rect);
    for (int i = 0; i < 4; ++i) {
        auto *actor = w.h.add<Actor>();
        actor->setLocation({i * 1500.0, -3000, 0});
        actor->assetDef().setLink(asset);
    }
    makeTruss(&w.h.doc, QStringLiteral("Square"), 6000, {0, 0, 3000});
    Environment3D &env = *Environment3D::instance();
    env.setSunEnabled(false);
    env.setAmbientEnabled(false);
    env.setAoEnabled(false);
    auto view = w.show();
    ASSERT_EQ(view->assetInstanceGroups().size(), 1);
    QObject *symbols = view->assetInstanceGroups()[0].toMap().value("table").value<QObject *>();
    ProviderHarness::processEvents();
    // Opaque fill, blended fill, outline; the outline stays unlit.
    const QList<int> unlit{0, 0, 0};
    ASSERT_EQ(instancedLighting(*view, symbols), unlit);
    ASSERT_EQ(instancedLighting(*view, view->rigBraceInstanceTable()), QList<int>{0});
    const QImage dark = topDown(*view, {3000, 0, 3000}, 14000);

    QSignalSpy changed(view.get(), &Viewport3D::environmentChanged);
    env.setSunEnabled(true);
    EXPECT_TRUE(view->lightingEnabled());
    EXPECT_GE(changed.count(), 1);
    ProviderHarness::processEvents();
    EXPECT_EQ(instancedLighting(*view, symbols), (QList<int>{0, 1, 1}));
    EXPECT_EQ(instancedLighting(*view, view->rigBraceInstanceTable()), QList<int>{1});
    const QImage lit = topDown(*view, {3000, 0, 3000}, 14000);
    EXPECT_GT(differingPixels(lit, dark, 6), 20) << "the braces are shaded";

    env.setSunEnabled(false);
    ProviderHarness::processEvents();
    EXPECT_FALSE(view->lightingEnabled());
    EXPECT_EQ(instancedLighting(*view, symbols), unlit);
    EXPECT_EQ(differingPixels(topDown(*view, {3000, 0, 3000}, 14000), dark, 6), 0);
}

// The scene's sun follows the 3D environment: its angles, its brightness
// while it is on, and the ambient term the rule gives.
TEST(Viewport3DContentGpu, TheSunAndAmbientLightFollowTheEnvironment)
{
    World w;
    auto *rect = w.h.add<RectangleObject>();
    rect->setCorner2({1000, 1000, 0});
    Environment3D &env = *Environment3D::instance();
    env.setSunEnabled(false);
    env.setAmbientEnabled(false);
    env.setAoEnabled(false);
    auto view = w.show();
    QObject *sun = nullptr;
    const QHash<QObject *, QObject *> objects = sceneObjects(*view);
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.key()->objectName() == QLatin1String("sun"))
            sun = it.key();
    ASSERT_NE(sun, nullptr);
    const auto ambient = [sun] { return sun->property("ambientColor").value<QColor>(); };
    EXPECT_FALSE(sun->property("visible").toBool()) << "the rig is off";

    env.setSunAzimuthDeg(120);
    env.setSunAltitudeDeg(40);
    env.setSunIntensity(1.5);
    env.setSunEnabled(true);
    ProviderHarness::processEvents();
    EXPECT_TRUE(sun->property("visible").toBool());
    const QVector3D angles = sun->property("eulerRotation").value<QVector3D>();
    EXPECT_NEAR(angles.x(), -40, 1e-3);
    EXPECT_NEAR(angles.y(), 120, 1e-3);
    EXPECT_NEAR(sun->property("brightness").toDouble(), 1.5, 1e-6);
    EXPECT_EQ(ambient(), QColor(Qt::black)) << "no ambient light under the sun";

    env.setAmbientBrightness(0.25);
    env.setAmbientEnabled(true);
    ProviderHarness::processEvents();
    EXPECT_NEAR(ambient().redF(), 0.25, 0.01);
    EXPECT_NEAR(ambient().blueF(), 0.25, 0.01);

    // Ambient light alone: the sun gives no light but the rig stays on.
    env.setSunEnabled(false);
    ProviderHarness::processEvents();
    EXPECT_TRUE(sun->property("visible").toBool());
    EXPECT_EQ(sun->property("brightness").toDouble(), 0.0);
    // Occlusion alone: white ambient, so lit materials keep their colours.
    env.setAmbientEnabled(false);
    env.setAoEnabled(true);
    ProviderHarness::processEvents();
    EXPECT_EQ(ambient(), QColor(Qt::white));
    env.setAoEnabled(false);
    ProviderHarness::processEvents();
    EXPECT_FALSE(sun->property("visible").toBool());
}

QByteArray oneMetreCubeGlb()
{
    const QByteArray obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                           "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                           "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
    return AssimpConverter::toGlb(obj, QStringLiteral("obj"), 1.0);
}

// A placed model has no row while it converts and shows once it has.
TEST(Viewport3DContentGpu, AConvertedModelAppearsOnceItsConversionEnds)
{
    const QByteArray glb = oneMetreCubeGlb();
    ASSERT_FALSE(glb.isEmpty());
    BalsamCache::instance().clear();
    World w;
    w.rectangle({-20000, -20000, 0}, {-19000, -19000, 0});
    auto *model = w.h.add<SceneObject3D>();
    model->setMeshAssetId(w.store.importRawData(glb, QStringLiteral("model/gltf-binary")));
    model->setLocation({0, 0, 0});
    auto view = w.show();
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 0) << "no row while converting";
    ASSERT_TRUE(test::waitUntil([&] { return view->parts().models->meshModelList()->rowCount() == 1; }, 60000));
    EXPECT_TRUE(view->parts().models->meshModelList()->rows()[0].url.endsWith(QLatin1String(".qml")));
    ASSERT_TRUE(test::waitUntil([&] { return !view->meshPickBoxes().empty(); }, 10000));
    const Viewport3D::MeshPickBox box = view->meshPickBoxes()[0];
    const glm::dvec3 centre = box.center;
    const double size = std::max({box.max.x - box.min.x, box.max.y - box.min.y, 1.0});
    const QImage image = topDown(*view, centre, size * 4);
    ASSERT_FALSE(image.isNull());
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    const QRgb corner = image.pixel(2, 2);
    EXPECT_NE(middle, corner) << "the model covers the middle of the picture";
}

// Imported models in the view's hidden-line mode, the mode a document opens
// in: a single converted model and a model of three parts each draw their
// line art where they take clicks, and taking the import back clears it.
TEST(Viewport3DContentGpu, ImportedModelsDrawInHiddenLineMode)
{
    const struct
    {
        const char *file;
        const char *format;
        double metresPerUnit;
        int objects;
    } cases[] = {
        {"cube.obj", "obj", 0.001, 1},
        {"three.glb", "glb", 0.001, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        BalsamCache::instance().clear();
        MeshSoupCache::instance()->clear();
        World w;
        w.rectangle({-20000, -20000, 0}, {-19000, -19000, 0});
        const Model3DImporter::Result imported = Model3DImporter::importModel(
            &w.h.doc, &w.store, bytes, QLatin1String(c.format), QPointF(0, 0), QStringLiteral("model"), c.metresPerUnit);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        ASSERT_EQ(imported.objects.size(), c.objects);
        auto view = w.show();
        view->setRenderMode3D(1);
        QSet<UniqueId> made;
        for (DocumentObject *object : imported.objects)
            made.insert(object->id());
        glm::dvec3 lo(1e30), hi(-1e30);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                ProviderHarness::processEvents();
                view->forceRebuildNow();
                lo = glm::dvec3(1e30), hi = glm::dvec3(-1e30);
                for (const Viewport3D::MeshPickBox &box : view->meshPickBoxes())
                    if (made.contains(box.id))
                        lo = glm::min(lo, box.min), hi = glm::max(hi, box.max);
                return !BalsamCache::instance().hasPending() && lo.x < hi.x;
            },
            20000))
            << "the model takes clicks";
        const glm::dvec3 centre = (lo + hi) * 0.5;
        const double span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        Viewport3D::HeadlessPose pose;
        pose.yaw = 30;
        pose.pitch = -35;
        pose.dist = 2 * span;
        pose.target = view->bakedFromDoc(centre);
        const QSize size(320, 240);
        auto grab = [&] {
            ProviderHarness::processEvents();
            view->forceRebuildNow();
            return view->grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
        };
        w.h.doc.undo();
        const QImage without = grab();
        ASSERT_FALSE(without.isNull());
        w.h.doc.redo();
        // The model's triangles come in the background: wait for its lines.
        int drawn = 0;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                const QImage shown = grab();
                drawn = shown.size() == without.size() ? differingPixels(shown, without, 40) : 0;
                return drawn > 150;
            },
            20000))
            << "the model's lines are in the picture: " << drawn << " pixels differ";
    }
    BalsamCache::instance().clear();
}

// The test model of three parts among the world's assets, beside a floor
// far away; its asset id, empty when it could not be stored.
QString storeThreeParts(World &w)
{
    QFile file(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/three.glb"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    w.rectangle({-20000, -20000, 0}, {-19000, -19000, 0});
    return w.store.importRawData(file.readAll(), QStringLiteral("model/gltf-binary"), QStringLiteral("three.glb"));
}

EquipmentObject *placeModel(World &w, const QString &assetId, const glm::dvec3 &location, const glm::dvec3 &rotation,
                            const glm::dvec3 &scale)
{
    auto *object = w.h.add<EquipmentObject>();
    object->setModel3DAssetId(assetId);
    object->setLocation(location);
    object->setRotation(rotation);
    object->setScale(scale);
    return object;
}

// The scene's geometry of each array of each chunk, by the names the view
// finds them by; (chunk, array) with each.
QList<std::pair<SceneGeometry3D *, std::pair<int, int>>> chunkGeometries(Viewport3D &view)
{
    QList<std::pair<SceneGeometry3D *, std::pair<int, int>>> found;
    const QQuickItem *root = view.quickWindow() ? view.quickWindow()->rootObject() : nullptr;
    if (!root)
        return found;
    for (int k = 0; k < SceneBindings::kChunks; ++k)
        for (int a = 0; a < SceneBindings::kChunkArrays; ++a)
            if (auto *g = root->findChild<SceneGeometry3D *>(SceneBindings::chunkName(a, k)))
                found.append({g, {k, a}});
    return found;
}

// The object's item once it has edges baked; null before.
const Viewport3DMeshItem *bakedItem(const Viewport3DBakeCache &cache, const SceneObject *object)
{
    const auto it = cache.meshItems.find(object->id());
    return it != cache.meshItems.end() && it->second.own && !it->second.own->edgeQuads.empty() ? &it->second : nullptr;
}

// Shows the view in hidden-line mode and rebuilds until every placement
// has its edges, which come once the model's triangles are in.
bool bakedInHiddenLine(Viewport3D &view, const std::vector<EquipmentObject *> &placed)
{
    view.setRenderMode3D(1);
    return test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            view.forceRebuildNow();
            return std::all_of(placed.begin(), placed.end(),
                               [&](const EquipmentObject *object) { return bakedItem(view.parts().bake->cache(), object); });
        },
        20000);
}

// A placement of the model baked on its own, with line art of its own.
Viewport3DBakeEntry bakeAlone(Viewport3D &view, const QString &assetId, const SceneObject &placed)
{
    Viewport3DBakeEntry own;
    view.bakeHiddenLineMesh(view.parts().models->assets().modelSoup(assetId, QStringLiteral("glb"), {}, {}, placed.worldMatrix()), 60.0,
                            Qt::white, Qt::black, 1.0, 1.0, own, true, -1.0, nullptr, true);
    return own;
}

// Edge quads placed from shared art against those the entry's own art
// gives: the same quads, each float within what floats of the two frames
// can differ by.
void expectEdgeQuadsOfOwnArt(Viewport3D &view, const Viewport3DBakeEntry &own, const v3d_detail::EdgeQuadAccum &got)
{
    v3d_detail::EdgeQuadAccum expected;
    for (const Viewport3DHlEdgeSource &source : own.edgeSources)
        view.emitHiddenLineEdgeQuads(source, expected);
    ASSERT_EQ(got.v.size(), expected.v.size());
    EXPECT_EQ(got.idx, expected.idx);
    int differing = 0;
    for (size_t f = 0; f < got.v.size(); ++f) {
        const size_t k = f % v3d_detail::EdgeQuadAccum::kFloats;
        differing += std::abs(got.v[f] - expected.v[f]) > (k < 6 ? 1e-2 : k == 15 ? 1e-3 : 1e-4);
    }
    EXPECT_EQ(differing, 0);
}

// Every placement of one model that keeps its shape draws from one line art,
// extracted once in the model's frame; placements that stretch it alike,
// however turned or mirrored, share one art of that stretch. Each draws the
// edge quads it would draw from art of its own; the arts go once nothing
// shows the model.
TEST(Viewport3DContentGpu, PlacementsOfOneModelShareTheirLineArt)
{
    ChunkBakeOnly chunks;
    MeshSoupCache::instance()->clear();
    World w;
    const QString assetId = storeThreeParts(w);
    ASSERT_FALSE(assetId.isEmpty());
    const struct
    {
        const char *what;
        glm::dvec3 location, rotation, scale;
        int art; // 0: the model's own frame; 1: stretched
    } cases[] = {
        {"in place", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0},
        {"moved and turned", {4000, 1000, 500}, {0, 0, 0.6}, {1, 1, 1}, 0},
        {"tipped over", {-3000, 2000, 0}, {1.1, 0.4, 0}, {1, 1, 1}, 0},
        {"mirrored", {0, 5000, 0}, {0, 0, 0}, {-1, 1, 1}, 0},
        {"scaled", {6000, -4000, 0}, {0, 0, 0}, {3, 3, 3}, 0},
        {"stretched", {-6000, -4000, 0}, {0, 0, 0}, {1, 1, 2}, 1},
        {"stretched and turned", {-9000, 3000, 0}, {0.3, 0, 0.9}, {1, 1, 2}, 1},
        {"stretched and mirrored", {9000, 3000, 0}, {0, 0, 0}, {-1, 1, 2}, 1},
    };
    std::vector<EquipmentObject *> placed;
    for (const auto &c : cases)
        placed.push_back(placeModel(w, assetId, c.location, c.rotation, c.scale));
    auto view = w.show();
    const Viewport3DBakeCache &cache = view->parts().bake->cache();
    const auto baked = [&](const EquipmentObject *object) { return bakedItem(cache, object); };
    ASSERT_TRUE(bakedInHiddenLine(*view, placed)) << "every placement is baked once the model's triangles are in";

    ASSERT_EQ(cache.hlAssetArt.size(), 2u) << "one art in the model's frame and one of the stretch";
    // Held by key and address: a reference would keep the art alive.
    const Viewport3DMeshItem &firstItem = *baked(placed.front());
    const Viewport3DMeshItem &stretchedItem = *baked(placed[5]);
    const QString keys[] = {firstItem.hlArtKey, stretchedItem.hlArtKey};
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    const QString options = QStringLiteral("|60|0|") + number(view->contourThresholdDeg()) + QLatin1Char('|')
        + number(view->hiddenLineArt().creaseFadeStartDeg());
    const QString soupName = QString::number(quintptr(firstItem.soup), 16);
    EXPECT_EQ(keys[0], soupName + options);
    EXPECT_TRUE(keys[1].startsWith(soupName + QLatin1Char('~'))) << keys[1].toStdString();
    EXPECT_TRUE(keys[1].endsWith(options)) << keys[1].toStdString();
    ASSERT_EQ(cache.hlAssetArt.count(keys[1]), 1u);
    const Viewport3DHlAssetArt *const arts[] = {cache.hlAssetArt.at(keys[0]).get(),
                                                cache.hlAssetArt.at(keys[1]).get()};
    EXPECT_EQ(firstItem.soupRef.get(), firstItem.soup);
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Viewport3DMeshItem &item = *baked(placed[i]);
        EXPECT_EQ(item.hlArtKey, keys[cases[i].art]);
        ASSERT_TRUE(item.own);
        ASSERT_EQ(item.own->edgeSources.size(), 1u);
        EXPECT_EQ(item.own->edgeSources.front().art.get(), arts[cases[i].art]);

        expectEdgeQuadsOfOwnArt(*view, bakeAlone(*view, assetId, *placed[i]), item.own->edgeQuads);
    }

    // An unchanged scene keeps the art; with no placement shown it goes.
    view->forceRebuildNow();
    ASSERT_EQ(cache.hlAssetArt.size(), 2u);
    EXPECT_EQ(cache.hlAssetArt.at(keys[0]).get(), arts[0]);
    EXPECT_EQ(cache.hlAssetArt.at(keys[1]).get(), arts[1]);
    for (EquipmentObject *object : placed)
        object->setVisible(false);
    ProviderHarness::processEvents();
    view->forceRebuildNow();
    EXPECT_TRUE(cache.hlAssetArt.empty());
    EXPECT_TRUE(std::none_of(placed.begin(), placed.end(), baked));
}

// A rebuild bakes the placements of a rig side by side: each placement's
// fills are those it bakes alone and its edges those of its own art, every
// baked entry is new to the chunks, and a rebuild that changes nothing
// bakes nothing again.
TEST(Viewport3DContentGpu, ManyPlacementsBakeSideBySideAsEachAlone)
{
    ChunkBakeOnly chunks;
    MeshSoupCache::instance()->clear();
    World w;
    const QString assetId = storeThreeParts(w);
    ASSERT_FALSE(assetId.isEmpty());
    // Kept, turned, mirrored, scaled and stretched placements, interleaved.
    const glm::dvec3 scales[] = {{1, 1, 1}, {1, 1, 2}, {-1, 1, 1}, {2, 2, 2}, {1, 3, 1}};
    std::vector<EquipmentObject *> placed;
    for (int i = 0; i < 40; ++i)
        placed.push_back(placeModel(w, assetId, {3000.0 * (i % 8), 3000.0 * (i / 8), 100.0 * (i % 3)},
                                    {0.1 * i, 0.05 * (i % 7), 0.3 * i}, scales[i % 5]));
    auto view = w.show();
    const Viewport3DBakeCache &cache = view->parts().bake->cache();
    const auto baked = [&](const EquipmentObject *object) { return bakedItem(cache, object); };
    ASSERT_TRUE(bakedInHiddenLine(*view, placed)) << "every placement is baked once the model's triangles are in";

    QSet<quint32> generations;
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        const Viewport3DMeshItem &item = *baked(placed[i]);
        generations.insert(item.generation);
        const Viewport3DBakeEntry own = bakeAlone(*view, assetId, *placed[i]);
        EXPECT_EQ(item.own->fillsOpaque.v, own.fillsOpaque.v);
        EXPECT_EQ(item.own->fillsOpaque.idx, own.fillsOpaque.idx);
        EXPECT_EQ(item.own->fillsBlend.v, own.fillsBlend.v);
        expectEdgeQuadsOfOwnArt(*view, own, item.own->edgeQuads);
    }
    EXPECT_EQ(generations.size(), placed.size()) << "every entry is new to its chunk";

    view->forceRebuildNow();
    EXPECT_EQ(view->parts().bake->stats().lastHlBakes, 0);
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_TRUE(generations.contains(baked(placed[i])->generation));
}

// Texts are painted by the drain, a slice at a time, not inside the bake;
// a rebuild leaves the rest to the drain's ticks, which end in one more
// rebuild that shows them all.
TEST(Viewport3DContentGpu, TextsArePaintedInSlicesOutsideTheBake)
{
    World w;
    std::vector<TextObject *> texts;
    for (int i = 0; i < 3; ++i) {
        auto *text = w.h.add<TextObject>();
        text->setRichText(QStringLiteral("<p>MMMM %1</p>").arg(i));
        text->setTextColor(int(0xff000000u));
        text->setLocation({i * 20000.0, 0, 0});
        texts.push_back(text);
    }
    ProviderHarness::processEvents();
    Viewport3D view;
    view.setDocument(&w.h.doc);
    view.setAssetStore(&w.store);
    view.setSceneSource(&w.source);
    std::vector<Renderable2D *> records;
    for (TextObject *text : texts) {
        Renderable2D *record = w.h.record(text);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->textureImage.isNull()) << "no plan frame has painted it";
        EXPECT_TRUE(TextQuadDrain::awaitsPicture(*record, view.document()));
        records.push_back(record);
    }
    Viewport3DBakeEntry entry;
    view.bakeRecord3D(records[0]->id, *records[0], entry);
    EXPECT_TRUE(records[0]->textureImage.isNull()) << "the bake leaves the text to the drain";
    EXPECT_FALSE(entry.hasTexQuad);

    EXPECT_TRUE(view.buildPendingTextRecords(-1)) << "past its budget the drain paints nothing and says texts wait";
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](auto *r) { return r->textureImage.isNull(); }));
    EXPECT_FALSE(view.buildPendingTextRecords(60000));
    for (Renderable2D *record : records) {
        EXPECT_FALSE(record->textureImage.isNull());
        EXPECT_FALSE(TextQuadDrain::awaitsPicture(*record, view.document()));
    }
    EXPECT_FALSE(view.buildPendingTextRecords(-1)) << "nothing waits";

    // Edited texts wait again; one rebuild and the drain's ticks show them.
    for (TextObject *text : texts)
        text->setRichText(QStringLiteral("<p>WWWW</p>"));
    ProviderHarness::processEvents();
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.rebuildNow();
    EXPECT_TRUE(test::waitUntil([&] { return view.textQuads().size() == 3; }, 20000))
        << view.textQuads().size() << " text quads";
}

// The scene's texts are painted at about the size the scene shows them
// zoomed well in, not each at one base size: a rig's small labels at the
// font of a heading held hundreds of megabytes in the plan, the bake and
// the GPU. A text the scene shows larger is painted finer.
TEST(Viewport3DContentGpu, TextsArePaintedAtTheSizeTheSceneShowsThem)
{
    World w;
    w.rectangle({0, 0, 0}, {200000, 100000, 0}); // the venue the texts lie in
    const auto addText = [&w](double points, double x) {
        auto *text = w.h.add<TextObject>();
        text->setRichText(QStringLiteral("<p>Label</p>"));
        text->setTextColor(int(0xff000000u));
        text->setFontSize(points);
        text->setLocation({x, 50000, 0});
        return text;
    };
    TextObject *small = addText(1.0, 20000);
    TextObject *large = addText(4.0, 80000);
    ProviderHarness::processEvents();
    Viewport3D view;
    view.setDocument(&w.h.doc);
    view.setAssetStore(&w.store);
    view.setSceneSource(&w.source);
    ASSERT_FALSE(view.buildPendingTextRecords(60000));
    const QImage smallPicture = w.h.record(small)->textureImage;
    const QImage largePicture = w.h.record(large)->textureImage;
    ASSERT_FALSE(smallPicture.isNull());
    ASSERT_FALSE(largePicture.isNull());
    // The base size paints a line some 220 pixels tall whatever the text.
    EXPECT_LE(smallPicture.height(), 64) << smallPicture.width() << "x" << smallPicture.height();
    EXPECT_GE(smallPicture.height(), 12) << "still a readable picture, not a greeked block";
    EXPECT_GE(largePicture.height(), 3 * smallPicture.height())
        << largePicture.height() << " against " << smallPicture.height();

    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.forceRebuildNow();
    ASSERT_TRUE(test::waitUntil([&] { return view.textQuads().size() == 2; }, 20000))
        << view.textQuads().size() << " text quads";
    const auto &entries = view.parts().bake->cache().entries;
    const auto baked = entries.find(small->id());
    ASSERT_NE(baked, entries.end());
    EXPECT_EQ(baked->second.texPixels.size, smallPicture.size()) << "the scene shows the picture painted for it";
}

// A hidden view that has its scene bakes a newly attached drawing ahead of
// the first switch to 3D; a drawing of more than 24 models, or a view never
// meant for the screen, does not.
TEST(Viewport3DContentGpu, AHiddenViewWithItsSceneBakesANewDrawingAhead)
{
    const struct
    {
        const char *what;
        int models;
        int meshModels;
        int planObjects; // between the models, of classes that carry none
        bool neverShown;
        bool heavy;
        bool scheduled;
    } cases[] = {
        {"no models", 0, 0, 0, false, false, true},
        {"24 models", 20, 4, 0, false, false, true},
        {"25 models", 20, 5, 0, false, true, false},
        {"24 models among plan objects", 20, 4, 3, false, false, true},
        {"25 models among plan objects", 20, 5, 3, false, true, false},
        {"never on screen", 0, 0, 0, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProviderHarness h;
        const auto addPlanObjects = [&] {
            for (int i = 0; i < c.planObjects; ++i) {
                h.add<RectangleObject>();
                h.add<EquipmentObject>(); // equipment without a model
                h.add<SceneObject3D>()->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
            }
        };
        for (int i = 0; i < c.models; ++i) {
            h.add<EquipmentObject>()->setModel3DAssetId(QStringLiteral("model"));
            addPlanObjects();
        }
        for (int i = 0; i < c.meshModels; ++i) {
            h.add<SceneObject3D>()->setMeshAssetId(QStringLiteral("mesh"));
            addPlanObjects();
        }
        h.add<SceneObject3D>()->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}); // a mesh of its own: no model
        Viewport3D view;
        view.setAttribute(Qt::WA_DontShowOnScreen, c.neverShown);
        view.setDocument(&h.doc);
        EXPECT_EQ(view.modelHeavyForWarmBake(), c.heavy);
        EXPECT_EQ(view.parts().rebuilds->warmScheduled(), c.scheduled);
    }

    World w;
    auto *rect = w.rectangle({0, 0, 0}, {1000, 500, 0});
    auto view = w.show();
    const UniqueId recordId = w.h.record(rect)->id;
    ASSERT_TRUE(view->debugRecordHasBakedGeometry(recordId));
    // The first attach queued one too; it finds the view shown.
    ASSERT_TRUE(test::waitUntil([&] { return !view->parts().rebuilds->warmScheduled(); }, 20000));
    view->hide();
    view->setDocument(nullptr);
    EXPECT_FALSE(view->parts().rebuilds->warmScheduled()) << "nothing to bake";
    const int rebuilds = view->parts().bake->stats().rebuilds;
    view->setDocument(&w.h.doc);
    view->setAssetStore(&w.store);
    ASSERT_TRUE(view->parts().rebuilds->warmScheduled());
    EXPECT_FALSE(view->debugRecordHasBakedGeometry(recordId));
    ASSERT_TRUE(test::waitUntil([&] { return !view->parts().rebuilds->warmScheduled(); }, 20000));
    EXPECT_FALSE(view->isVisible());
    EXPECT_GT(view->parts().bake->stats().rebuilds, rebuilds);
    EXPECT_TRUE(view->debugRecordHasBakedGeometry(recordId)) << "baked while hidden";
    EXPECT_FALSE(view->rebuildPending()) << "nothing is owed for the first show";
}

// With VRO_3D_REBUILD_DIAG set each rebuild writes one line of its steps'
// times, in order; without it nothing.
TEST(Viewport3DContentGpu, ARebuildWritesItsStepTimesOnlyWhenAskedTo)
{
    World w;
    w.rectangle({0, 0, 0}, {1000, 500, 0});
    auto view = w.show();
    const auto diagLines = [](const QStringList &lines) {
        QStringList out;
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("[3d-diag] rebuild")))
                out << line;
        return out;
    };
    {
        LogCapture log;
        view->forceRebuildNow();
        EXPECT_TRUE(diagLines(log.lines()).isEmpty());
    }
    QString pattern = QStringLiteral(R"(\[3d-diag\] rebuild #\d+ drag=0 selected=0 total=\d+\.\d{3}ms)");
    const auto step = [](const char *name) { return QStringLiteral(" %1=\\d+\\.\\d{3}ms").arg(QRegularExpression::escape(QLatin1String(name))); };
    for (const char *name : {"cpuGeom", "textDrain", "instancing", "rigBraces", "meshModels", "bake+merge", "standalone"})
        pattern += step(name);
    pattern += QStringLiteral(" hlPatch=0 hlBake=0") + step("hlrMesh") + step("hlQuads") + QStringLiteral(" chunks=\\d+/%1").arg(SceneBindings::kChunks);
    for (const char *name : {"push", "tail", "ghost", "selection", "gizmo"})
        pattern += step(name);
    qputenv("VRO_3D_REBUILD_DIAG", "1");
    LogCapture log;
    view->forceRebuildNow();
    qunsetenv("VRO_3D_REBUILD_DIAG");
    const QStringList lines = diagLines(log.lines());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(lines.front()).hasMatch())
        << lines.front().toStdString();
}

// A mesh of the document's own shows at its categories' opacity, and not at
// all where they hide it.
TEST(Viewport3DContentGpu, StandaloneMeshesTakeTheirCategoryOpacity)
{
    ChunkBakeOnly chunks;
    World w;
    auto *hidden = static_cast<DesignLayer *>(w.h.doc.addDesignLayer(QStringLiteral("Hidden")));
    hidden->setVisibility(0.0);
    auto *half = static_cast<DesignLayer *>(w.h.doc.addDesignLayer(QStringLiteral("Half")));
    half->setVisibility(0.5);
    const std::vector<glm::dvec3> triangle = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};
    const struct
    {
        const char *what;
        DesignLayer *layer;
        bool shown;
        bool blended;
    } cases[] = {
        {"on no layer", nullptr, true, false},
        {"on a half visible layer", half, true, true},
        {"on a hidden layer", hidden, false, false},
    };
    std::vector<SceneObject3D *> meshes;
    for (const auto &c : cases) {
        auto *mesh = w.h.add<SceneObject3D>();
        mesh->setMesh(triangle, {});
        mesh->designLayerLink().setLink(c.layer);
        meshes.push_back(mesh);
    }
    auto view = w.show();
    const Viewport3DBakeCache &cache = view->parts().bake->cache();
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto it = cache.meshItems.find(meshes[i]->id());
        ASSERT_EQ(it != cache.meshItems.end(), cases[i].shown);
        if (!cases[i].shown)
            continue;
        ASSERT_TRUE(it->second.own);
        EXPECT_EQ(it->second.own->fillsBlend.empty(), !cases[i].blended);
        EXPECT_EQ(it->second.own->fillsOpaque.empty(), cases[i].blended);
    }
}

// The test cube imported as one model object, beside a small floor plate.
SceneObject *importCube(World &w, double metresPerUnit = 0.001)
{
    QFile file(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/cube.obj"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    BalsamCache::instance().clear();
    MeshSoupCache::instance()->clear();
    w.rectangle({-20000, -20000, 0}, {-19000, -19000, 0});
    const Model3DImporter::Result imported = Model3DImporter::importModel(
        &w.h.doc, &w.store, file.readAll(), QStringLiteral("obj"), QPointF(0, 0), QStringLiteral("model"), metresPerUnit);
    EXPECT_TRUE(imported.ok) << imported.error.toStdString();
    return imported.objects.size() == 1 ? qobject_cast<SceneObject *>(imported.objects.front()) : nullptr;
}

// Waits for the model's triangles; true once the view has them.
bool soupArrived(Viewport3D &view, const SceneObject *model)
{
    const v3d_detail::ModelSource source = v3d_detail::modelSourceOf(model);
    return test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return !MeshSoupCache::instance()->isPending(source.assetId, source.partKey)
                && view.parts().models->assets().cachedModelSoup(source.assetId, source.format, source.partKey);
        },
        20000);
}

// The box of the model's triangles in the document.
std::pair<glm::dvec3, glm::dvec3> soupBox(Viewport3D &view, const SceneObject *model)
{
    const v3d_detail::ModelSource source = v3d_detail::modelSourceOf(model);
    glm::dvec3 lo(1e30), hi(-1e30);
    for (const glm::dvec3 &p :
         view.parts().models->assets().modelSoup(source.assetId, source.format, source.partKey, source.pivot, model->worldMatrix()))
        lo = glm::min(lo, p), hi = glm::max(hi, p);
    return {lo, hi};
}

// A model drawn as hidden lines takes the plan's look: the theme's surface
// and ink for a lone model, its own material colour for the fill.
TEST(Viewport3DContentGpu, AHiddenLineModelTakesThePlansLook)
{
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Dark");
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    World w;
    SceneObject *model = importCube(w);
    ASSERT_NE(model, nullptr);
    auto view = w.show();
    ASSERT_TRUE(soupArrived(*view, model));
    const auto [lo, hi] = soupBox(*view, model);
    ASSERT_LT(lo.x, hi.x);
    const glm::dvec3 centre = (lo + hi) * 0.5;
    const double dist = 3 * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const QImage themed = topDown(*view, centre, dist);
    ASSERT_FALSE(themed.isNull());
    EXPECT_GT(pixelsNear(themed, palette.surface, 12), 200) << "the theme's surface fills the model";
    EXPECT_GT(pixelsNear(themed, palette.text, 40), 20) << "the theme's ink draws its edges";
    EXPECT_LT(pixelsNear(themed, Qt::white, 12), 20);

    auto *mesh = qobject_cast<SceneObject3D *>(model);
    ASSERT_NE(mesh, nullptr);
    w.h.doc.openTransaction(QStringLiteral("Colour"));
    mesh->setMaterialColor(int(0xffc81e1eu));
    w.h.doc.commitTransaction();
    const QImage coloured = topDown(*view, centre, dist);
    EXPECT_GT(pixelsNear(coloured, QColor(200, 30, 30), 12), 200) << "its material colour fills it";
    BalsamCache::instance().clear();
}

// Pixels of `a` darker than the same pixel of `b` by more than `by`.
int darkerPixels(const QImage &a, const QImage &b, int by)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qGray(a.pixel(x, y)) < qGray(b.pixel(x, y)) - by;
    return n;
}

// A part so small on screen that a band as long as its box is across, and
// as wide as its edges, would cover less than a pixel draws no edges; one
// whose edges' own bands are just over a pixel does, one over a pixel across
// whose edges are each under draws none, and a small part near the eye
// draws its edges however far off the camera's target is.
TEST(Viewport3DContentGpu, APartUnderAPixelOnScreenDrawsNoEdgesUnlessItIsNearTheEye)
{
    ChunkBakeOnly chunks;
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Light");
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    World w;
    // A metre across.
    SceneObject *model = importCube(w, 1e-4);
    ASSERT_NE(model, nullptr);
    auto view = w.show();
    // Far off, the depth buffer is too coarse to part edges from their faces
    // by the usual bias: that is not what is looked at here.
    view->setEdgeBiasOverride(200);
    ASSERT_TRUE(soupArrived(*view, model));
    view->setRenderMode3D(1);
    const Viewport3DMeshItem *item = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            view->forceRebuildNow();
            return (item = bakedItem(view->parts().bake->cache(), model)) != nullptr;
        },
        20000));
    // The widest band and the box's diagonal its edges are drawn with.
    const std::vector<float> &quads = item->own->edgeQuads.v;
    float width = 0, diagonal = 0;
    for (size_t f = 0; f + v3d_detail::EdgeQuadAccum::kFloats <= quads.size(); f += v3d_detail::EdgeQuadAccum::kFloats)
        width = std::max(width, quads[f + 13]), diagonal = std::max(diagonal, quads[f + 15]);
    ASSERT_GT(width, 0);
    ASSERT_GT(diagonal, 0);
    const auto [lo, hi] = soupBox(*view, model);
    const glm::dvec3 centre = (lo + hi) * 0.5;
    const double span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const QSize size(240, 180);
    // The scene's units a pixel spans at `dist` from the camera (its field
    // of view is 45 degrees high).
    const auto unitsPerPixel = [&](double dist) { return 0.828 * dist / size.height(); };
    // The camera's distance from its target at which a band as long as the
    // box is across there, and as wide as the widest, covers `area` pixels.
    const auto distFor = [&](double area) { return diagonal * width / (unitsPerPixel(1) * area); };
    // Straight down onto the model from `near` above it, the camera's target
    // `dist` from the camera.
    const struct
    {
        const char *what;
        double dist, near;
        bool ortho, edges;
    } cases[] = {
        {"close", 3 * span, 3 * span, true, true},
        {"under a pixel", distFor(0.8), distFor(0.8), true, false},
        // The cube's edges are its diagonal over the square root of three.
        {"its edges over a pixel", distFor(1.6 * std::sqrt(3.0)), distFor(1.6 * std::sqrt(3.0)), true, true},
        {"over a pixel, its edges under", distFor(1.2), distFor(1.2), true, false},
        {"under a pixel, in perspective", distFor(0.8), distFor(0.8), false, false},
        {"under a pixel at the target, near the eye", distFor(0.5), 4 * span, false, true},
    };
    const auto grab = [&](const auto &c) {
        Viewport3D::HeadlessPose pose;
        pose.yaw = 0;
        pose.pitch = -89.99;
        pose.dist = c.dist;
        pose.ortho = c.ortho;
        // Half a pixel aside, so that a model under a pixel covers a pixel's
        // centre rather than slipping between four.
        const float halfPixel = float(0.5 * unitsPerPixel(c.dist));
        pose.target = view->bakedFromDoc(centre - glm::dvec3(0, 0, c.dist - c.near)) + QVector3D(halfPixel, 0, halfPixel);
        ProviderHarness::processEvents();
        view->forceRebuildNow();
        return view->grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
    };
    // Whether the capture's models that hold the cube's edge quads draw.
    const auto edgeModelsShown = [&] {
        std::vector<bool> shown;
        const QQuickView *capture = view->parts().capture->view();
        if (!capture || !capture->rootObject())
            return shown;
        for (SceneGeometry3D *g : capture->rootObject()->findChildren<SceneGeometry3D *>())
            if (g->objectName().startsWith(QLatin1String("geomEdgeQuads")) && g->hasData() && g->parent())
                shown.push_back(g->parent()->property("visible").toBool());
        return shown;
    };
    std::vector<QImage> with;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        with.push_back(grab(c));
        // A part whose edges all draw under a pixel is not drawn at all: the
        // same picture, without shading its corners.
        const std::vector<bool> shown = edgeModelsShown();
        ASSERT_EQ(shown.size(), 1u) << "the cube's edges are of one class";
        EXPECT_EQ(shown[0], c.edges);
    }
    ASSERT_GT(pixelsNear(with[0], palette.text, 40), 20) << "close, its edges are drawn in the theme's ink";
    w.h.doc.undo();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QImage without = grab(cases[i]);
        ASSERT_FALSE(with[i].isNull());
        ASSERT_EQ(with[i].size(), without.size());
        const int inked = darkerPixels(with[i], without, 24);
        if (cases[i].edges)
            EXPECT_GT(inked, 0);
        else
            EXPECT_EQ(inked, 0);
    }
    BalsamCache::instance().clear();
}

// The twelve triangles of a box from lo to hi.
void addBox(std::vector<glm::dvec3> &triangles, const glm::dvec3 &lo, const glm::dvec3 &hi)
{
    const auto at = [&](int i) { return glm::dvec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &f : faces)
        for (const int corner : {f[0], f[1], f[2], f[0], f[2], f[3]})
            triangles.push_back(at(corner));
}

// Within a part under 16 pixels across, an edge whose band would cover less
// than a pixel is not drawn, while the part's long edges are; a part larger
// on screen keeps its short edges too. Both as instanced and as merged.
TEST(Viewport3DContentGpu, ASmallPartsSubPixelEdgesAreNotDrawnAndItsLongOnesAre)
{
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Light");
    // A plate a metre across, and on it a stud 20 mm across: one part.
    std::vector<glm::dvec3> plate, studded;
    addBox(plate, {0, 0, 0}, {1000, 1000, 20});
    studded = plate;
    addBox(studded, {490, 490, 20}, {510, 510, 40});
    const double diagonal = std::sqrt(1000.0 * 1000 + 1000 * 1000 + 40 * 40);
    const QSize size(240, 180);
    // The camera's distance at which the part's diagonal is `px` pixels.
    const auto distFor = [&](double px) { return diagonal * size.height() / (0.828 * px); };
    const struct
    {
        const char *what;
        double partPx;
        bool studEdges;
    } cases[] = {
        {"12 pixels across: the stud's edges under a fifth of a pixel", 12, false},
        {"40 pixels across: the stud's edges about half a pixel", 40, true},
    };
    for (const bool instanced : {true, false}) {
        SCOPED_TRACE(instanced ? "instanced" : "in the chunks");
        std::optional<ChunkBakeOnly> chunks;
        if (!instanced)
            chunks.emplace();
        const auto grabAll = [&](const std::vector<glm::dvec3> &triangles) {
            World w;
            w.rectangle({-20000, -20000, 0}, {-19000, -19000, 0});
            auto *mesh = w.h.add<SceneObject3D>();
            mesh->setMesh(triangles, {});
            auto view = w.show();
            view->setRenderMode3D(1);
            view->setGridEnabled(false);
            view->setEdgeWidthPx(1.0);
            view->setEdgeBiasOverride(200);
            EXPECT_TRUE(test::waitUntil(
                [&] {
                    ProviderHarness::processEvents();
                    view->forceRebuildNow();
                    return instanced ? view->parts().models->hlModelInstances()->placementCount() > 0
                                     : bakedItem(view->parts().bake->cache(), mesh) != nullptr;
                },
                20000))
                << "the part's edges never came";
            std::vector<QImage> shots;
            for (const auto &c : cases) {
                const double dist = distFor(c.partPx);
                // Half a pixel aside, so that the stud sits on a pixel's centre.
                const double halfPixel = 0.5 * 0.828 * dist / size.height();
                shots.push_back(topDown(*view, {500 - halfPixel, 500 - halfPixel, 40}, dist, size));
            }
            return shots;
        };
        const std::vector<QImage> with = grabAll(studded), without = grabAll(plate);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].what);
            ASSERT_EQ(with[i].size(), without[i].size());
            const QRgb backdrop = without[i].pixel(0, 0);
            int rim = 0;
            for (int y = 0; y < without[i].height(); ++y)
                for (int x = 0; x < without[i].width(); ++x)
                    rim += qGray(without[i].pixel(x, y)) < qGray(backdrop) - 24;
            EXPECT_GT(rim, 20) << "the plate's long edges are drawn";
            const int stud = darkerPixels(with[i], without[i], 24);
            if (cases[i].studEdges)
                EXPECT_GT(stud, 0);
            else
                EXPECT_EQ(stud, 0);
        }
    }
}

// A model in hidden-line mode that only moves is carried along, not baked
// again, and looks as a fresh bake of it at the new place does; a turn
// bakes it anew.
TEST(Viewport3DContentGpu, AMovedHiddenLineModelIsCarriedAlongAndATurnedOneBakedAgain)
{
    ChunkBakeOnly chunks;
    World w;
    SceneObject *model = importCube(w);
    ASSERT_NE(model, nullptr);
    auto view = w.show();
    ASSERT_EQ(view->hiddenLineArt().renderMode(), 1);
    // Every rebuild counts, the view's own timed ones too.
    int bakes = 0, patches = 0;
    QObject::connect(view.get(), &Viewport3D::rebuilt, view.get(), [&] {
        bakes += view->parts().bake->stats().lastHlBakes;
        patches += view->parts().bake->stats().lastHlPatches;
    });
    ASSERT_TRUE(soupArrived(*view, model)) << "the model's triangles come";
    view->forceRebuildNow();
    bakes = patches = 0;
    view->forceRebuildNow();
    EXPECT_EQ(bakes, 0) << "nothing changed";

    const glm::dvec3 shift(1000, 0, 500);
    w.h.doc.openTransaction(QStringLiteral("Move"));
    model->setLocation(model->location() + shift);
    w.h.doc.commitTransaction();
    ProviderHarness::processEvents();
    view->forceRebuildNow();
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(bakes, 0) << "a move bakes nothing";
    // Where the model's triangles now are, and a view that holds them.
    const auto [lo, hi] = soupBox(*view, model);
    ASSERT_LT(lo.x, hi.x);
    const glm::dvec3 at = (lo + hi) * 0.5;
    const double dist = 3 * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const QImage carried = topDown(*view, at, dist);

    // The triangles are at hand: a new view bakes the model as it shows.
    auto fresh = w.show();
    const QImage rebaked = topDown(*fresh, at, dist);
    ASSERT_FALSE(carried.isNull());
    ASSERT_EQ(carried.size(), rebaked.size());
    EXPECT_GT(differingPixels(carried, topDown(*view, at + glm::dvec3(100 * dist, 0, 0), dist), 40), 100)
        << "the model is in the picture";
    EXPECT_LE(differingPixels(carried, rebaked, 40), carried.width() * carried.height() / 200)
        << "carried along, it looks as baked at its new place";

    bakes = patches = 0;
    w.h.doc.openTransaction(QStringLiteral("Rotate"));
    model->setRotation(model->rotation() + glm::dvec3(0, 0, 0.5));
    w.h.doc.commitTransaction();
    ProviderHarness::processEvents();
    view->forceRebuildNow();
    EXPECT_EQ(bakes, 1) << "a turn bakes it anew";
    EXPECT_EQ(patches, 0);
    BalsamCache::instance().clear();
}

// The delegate nodes the scene made for the model rows, by object id.
QHash<QString, QObject *> modelNodes(Viewport3D &view)
{
    QHash<QString, QObject *> nodes;
    const QHash<QObject *, QObject *> objects = sceneObjects(view);
    // The selection outline repeats the rows too, without an object id.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value() && it.value()->property("model").value<QObject *>() == view.meshModels()
            && it.key()->property("objectId").isValid())
            nodes.insert(it.key()->property("objectId").toString(), it.key());
    return nodes;
}

// The test fixture's resource in the world's drawing; null when the fixture
// file or its resource is missing.
Asset *headResource(World &w)
{
    const QByteArray head = vro_test::gdtfFixture("head.gdtf");
    if (head.isEmpty())
        return nullptr;
    return GdtfLibraryImporter::ensureDocumentResource(&w.h.doc, head, QStringLiteral("head"), &w.store, nullptr);
}

// The test fixture placed at the origin in one step; null when the fixture
// file is missing.
LightingDevice *placeHead(World &w)
{
    Asset *resource = headResource(w);
    if (!resource)
        return nullptr;
    w.h.doc.openTransaction(QStringLiteral("Place Fixture"));
    LightingDevice *device = GdtfLibraryImporter::placeFixtureFromResource(&w.h.doc, resource, {0, 0, 0}, &w.store,
                                                                           nullptr, nullptr, -1);
    w.h.doc.commitTransaction();
    return device;
}

// A fixture placed from a GDTF resource converts its model parts in the
// background: no row until then, then the model in the picture; a move only
// carries the loaded nodes along.
TEST(Viewport3DContentGpu, AGdtfFixtureShowsItsConvertedModelAndMovesWithoutReloading)
{
    BalsamCache::instance().clear();
    World w;
    LightingDevice *device = placeHead(w);
    ASSERT_NE(device, nullptr);
    QSet<QString> meshAssets;
    for (const auto &o : w.h.doc.objects())
        if (auto *part = dynamic_cast<SceneObject3D *>(o.get()); part && !part->meshAssetId().isEmpty())
            meshAssets.insert(part->meshAssetId());
    ASSERT_FALSE(meshAssets.isEmpty()) << "the fixture's model parts carry their mesh";

    auto view = w.show();
    // The converted model rows are what this is about: they draw shaded.
    view->setRenderMode3D(0);
    EXPECT_EQ(view->parts().models->meshModelList()->rowCount(), 0) << "no row while converting";
    EXPECT_TRUE(view->meshInstanceGroups().isEmpty());
    for (const QString &id : meshAssets)
        EXPECT_TRUE(BalsamCache::instance().isPending(id) || BalsamCache::instance().hasBounds(id));

    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    ASSERT_TRUE(test::waitUntil([&] { return view->parts().models->meshModelList()->rowCount() > 0; }, 10000));
    for (const MeshModelList::Row &row : view->parts().models->meshModelList()->rows())
        EXPECT_TRUE(row.url.endsWith(QLatin1String(".qml")) || row.url.endsWith(QLatin1String(".mesh")))
            << row.url.toStdString();
    const int rows = view->parts().models->meshModelList()->rowCount();
    // The loaded model reports its bounds, which box the row for picking.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return modelNodes(*view).size() == rows && view->meshPickBoxes().size() >= size_t(rows);
        },
        10000));

    glm::dvec3 lo(1e30), hi(-1e30);
    for (const Viewport3D::MeshPickBox &b : view->meshPickBoxes()) {
        lo = glm::min(lo, b.min);
        hi = glm::max(hi, b.max);
    }
    const glm::dvec3 centre = (lo + hi) * 0.5;
    const double span = std::max({hi.x - lo.x, hi.y - lo.y, 1.0});
    const double dist = span * 3;
    const QSize size(240, 180);
    const QImage shown = topDown(*view, centre, dist, size);
    ASSERT_FALSE(shown.isNull());
    // Far from every object the picture is the bare background.
    const QImage empty = topDown(*view, centre + glm::dvec3(100 * span, 0, 0), dist, size);
    // The model's footprint in pixels, seen from above.
    const double pixelsPerMm = size.height() / (0.828 * dist);
    const double footprint = (hi.x - lo.x) * (hi.y - lo.y) * pixelsPerMm * pixelsPerMm;
    EXPECT_GE(differingPixels(shown, empty, 20), 0.8 * footprint) << "the converted model covers its box";

    const QHash<QString, QObject *> before = modelNodes(*view);
    QSignalSpy inserted(view->parts().models->meshModelList(), &MeshModelList::rowsInserted);
    QSignalSpy removed(view->parts().models->meshModelList(), &MeshModelList::rowsRemoved);
    QSignalSpy reset(view->parts().models->meshModelList(), &MeshModelList::modelReset);
    QSignalSpy converted(&BalsamCache::instance(), &BalsamCache::assetConverted);
    const glm::dvec3 shift(4 * span, 0, 0);
    w.h.doc.openTransaction(QStringLiteral("Move"));
    device->setLocation(shift);
    w.h.doc.commitTransaction();
    const QImage moved = topDown(*view, centre + shift, dist, size);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0) << "a move keeps the rows";
    EXPECT_EQ(converted.count(), 0);
    EXPECT_FALSE(BalsamCache::instance().hasPending()) << "a move converts nothing";
    EXPECT_EQ(modelNodes(*view), before) << "the loaded nodes stay; only their transforms change";
    ASSERT_EQ(moved.size(), shown.size());
    EXPECT_LE(differingPixels(moved, shown, 40), shown.width() * shown.height() / 100)
        << "the model moved along with its fixture";
    EXPECT_EQ(differingPixels(topDown(*view, centre, dist, size), empty, 20), 0) << "nothing is left at the old place";
}

// In hidden-line mode the fixture's converted model draws nothing and its
// file gives its box: the scene makes no node for its rows until the view is
// shaded, then loads them and keeps them when the view goes back.
TEST(Viewport3DContentGpu, HiddenLineModeMakesModelNodesOnlyOnceTheViewIsShaded)
{
    BalsamCache::instance().clear();
    World w;
    ASSERT_NE(placeHead(w), nullptr);

    auto view = w.show();
    ASSERT_TRUE(view->hiddenLineMode());
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return view->parts().models->meshModelList()->rowCount() > 0 && !view->parts().rebuilds->scheduled();
        },
        10000));
    const int rows = view->parts().models->meshModelList()->rowCount();
    for (const MeshModelList::Row &row : view->parts().models->meshModelList()->rows())
        ASSERT_FALSE(view->measuresModelBounds(row.objectId)) << "the converted files give the boxes";
    EXPECT_FALSE(view->meshModelNodesWanted());
    EXPECT_TRUE(modelNodes(*view).isEmpty()) << "no node while none would draw";
    EXPECT_GE(view->meshPickBoxes().size(), size_t(rows)) << "picking has its boxes without the nodes";

    view->setRenderMode3D(0);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return modelNodes(*view).size() == rows;
        },
        10000));
    const QHash<QString, QObject *> shaded = modelNodes(*view);
    view->setRenderMode3D(1);
    ProviderHarness::processEvents();
    EXPECT_EQ(modelNodes(*view), shaded) << "back in hidden-line mode the loaded nodes stay";
    BalsamCache::instance().clear();
}

// One fixture of several moved through the move operation: the view rebuilds
// once, on the next turn of the event loop, and touches only that fixture's
// rows and instance entries.
TEST(Viewport3DContentGpu, MovingOneFixtureOfSeveralTouchesOnlyItsOwnRowsAndEntries)
{
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    // More than the instancing threshold: part meshes may share tables.
    std::vector<LightingDevice *> devices;
    w.h.doc.openTransaction(QStringLiteral("Place Fixtures"));
    for (int i = 0; i < 6; ++i)
        devices.push_back(GdtfLibraryImporter::placeFixtureFromResource(&w.h.doc, resource, {i * 2000.0, 0, 0},
                                                                        &w.store, nullptr, nullptr, -1));
    w.h.doc.commitTransaction();
    for (LightingDevice *device : devices)
        ASSERT_NE(device, nullptr);

    auto view = w.show();
    view->setRenderMode3D(0);
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return (view->parts().models->meshModelList()->rowCount() > 0 || !view->meshInstanceGroups().isEmpty())
                && !view->parts().rebuilds->scheduled();
        },
        10000));

    LightingDevice *moved = devices[2];
    QSet<QString> movedParts;
    qsizetype movedMeshParts = 0;
    for (const SceneObject *part : moved->descendantSceneObjects()) {
        movedParts.insert(part->id().toString());
        if (auto *mesh = qobject_cast<const SceneObject3D *>(part); mesh && !mesh->meshAssetId().isEmpty())
            ++movedMeshParts;
    }
    ASSERT_GT(movedMeshParts, 0);
    const std::vector<MeshModelList::Row> rowsBefore = view->parts().models->meshModelList()->rows();
    std::vector<std::pair<AssetInstanceTable *, QByteArray>> tablesBefore;
    for (const QVariant &group : view->meshInstanceGroups()) {
        auto *table = qobject_cast<AssetInstanceTable *>(group.toMap().value("table").value<QObject *>());
        ASSERT_NE(table, nullptr);
        tablesBefore.emplace_back(table, table->tableBytes());
    }
    ASSERT_FALSE(tablesBefore.empty());
    ASSERT_TRUE(test::waitUntil([&] { return view->parts().rebuilds->nextChangeShowsAtOnce(); }, 5000));
    const int rebuilds = view->parts().bake->stats().rebuilds;
    const qint64 changedRows = view->parts().models->meshModelList()->changedRows();
    const qint64 uploads = view->parts().models->instanceTableUploads();
    const qint64 prototypes = view->parts().bake->stats().prototypeBakes;
    const qint64 composed = view->parts().models->composedRows();
    const qint64 entriesMade = view->parts().models->instanceEntriesMade();

    ASSERT_TRUE(Ops::translate(&w.h.doc, {moved}, glm::dvec3(500, 700, 0), Ops::TransformSpace::World));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds + 1) << "a lone move does not wait for the debounce";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return !view->parts().rebuilds->scheduled();
        },
        5000));
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds + 1) << "one move, one rebuild";
    EXPECT_EQ(view->parts().bake->stats().prototypeBakes, prototypes);

    // Rows: the same list, only the moved fixture's transforms changed.
    const std::vector<MeshModelList::Row> &rowsAfter = view->parts().models->meshModelList()->rows();
    ASSERT_EQ(rowsAfter.size(), rowsBefore.size());
    qint64 movedRows = 0;
    for (size_t i = 0; i < rowsAfter.size(); ++i) {
        ASSERT_EQ(rowsAfter[i].objectId, rowsBefore[i].objectId);
        const bool same = rowsAfter[i].position == rowsBefore[i].position;
        EXPECT_EQ(same, !movedParts.contains(rowsAfter[i].objectId)) << rowsAfter[i].objectId.toStdString();
        movedRows += same ? 0 : 1;
    }
    EXPECT_EQ(view->parts().models->meshModelList()->changedRows() - changedRows, movedRows);

    // Instance tables: the moved parts' entries change and no other, and
    // only a changed table is uploaded.
    ASSERT_EQ(view->meshInstanceGroups().size(), qsizetype(tablesBefore.size()));
    qint64 changedTables = 0, changedEntries = 0;
    for (const auto &[table, bytes] : tablesBefore) {
        ASSERT_EQ(table->tableBytes().size(), bytes.size());
        const qsizetype stride = bytes.size() / std::max(table->count(), 1);
        int changed = 0;
        for (qsizetype at = 0; at < bytes.size(); at += stride)
            changed += table->tableBytes().mid(at, stride) != bytes.mid(at, stride) ? 1 : 0;
        changedEntries += changed;
        changedTables += changed > 0 ? 1 : 0;
    }
    EXPECT_EQ(movedRows + changedEntries, movedMeshParts) << "every moved part and nothing else";
    // The other fixtures' rows are kept as they were made, not made again.
    EXPECT_EQ(view->parts().models->composedRows() - composed, movedMeshParts);
    EXPECT_EQ(view->parts().models->instanceTableUploads() - uploads, changedTables);
    EXPECT_EQ(view->parts().models->instanceEntriesMade() - entriesMade, movedMeshParts - movedRows)
        << "the other fixtures' entries, in every table, are not made again";
    BalsamCache::instance().clear();
}

// What the view shows of its models: rows, pick and framing boxes, and the
// instance tables' bytes.
// One fixture of the resource placed at `at`, in its own undo step.
static LightingDevice *placeOne(World &w, Asset *resource, const glm::dvec3 &at)
{
    w.h.doc.openTransaction(QStringLiteral("Place"));
    LightingDevice *device =
        GdtfLibraryImporter::placeFixtureFromResource(&w.h.doc, resource, at, &w.store, nullptr, nullptr, -1);
    w.h.doc.commitTransaction();
    return device;
}

// Until the view has no rebuild left to run.
static bool rebuildsDone(Viewport3D &view)
{
    return test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return !view.parts().rebuilds->scheduled();
        },
        10000);
}

struct ModelState
{
    std::vector<std::tuple<QString, QString, QVector3D, QQuaternion, QVector3D>> rows;
    std::vector<std::tuple<QString, glm::dvec3, glm::dvec3, glm::dvec3>> picks;
    std::vector<std::array<float, 6>> boxes;
    std::vector<std::pair<QString, QByteArray>> tables;
    QStringList chunks;
    QVector3D centre;
    float radius = 0;

    static ModelState of(const Viewport3D &view)
    {
        ModelState s;
        s.chunks = view.parts().bake->chunkDigests();
        s.centre = view.sceneCenter();
        s.radius = view.sceneRadius();
        for (const MeshModelList::Row &r : view.parts().models->meshModelList()->rows())
            s.rows.emplace_back(r.objectId, r.url, r.position, r.rotation, r.scale);
        for (const auto &p : view.meshPickBoxes())
            s.picks.emplace_back(p.id.toString(), p.min, p.max, p.center);
        s.boxes = view.modelBakedBoxes();
        for (const QVariant &group : view.meshInstanceGroups()) {
            const QVariantMap m = group.toMap();
            auto *table = qobject_cast<AssetInstanceTable *>(m.value("table").value<QObject *>());
            s.tables.emplace_back(m.value("url").toString(), table ? table->tableBytes() : QByteArray());
        }
        return s;
    }
    bool operator==(const ModelState &) const = default;
};

// Each part apart, so that a failure says which differs.
void expectTheSameScene(const ModelState &kept, const ModelState &fresh)
{
    EXPECT_TRUE(kept.rows == fresh.rows);
    EXPECT_TRUE(kept.picks == fresh.picks);
    EXPECT_TRUE(kept.boxes == fresh.boxes);
    EXPECT_TRUE(kept.tables == fresh.tables);
    EXPECT_EQ(kept.chunks, fresh.chunks);
    EXPECT_EQ(kept.centre, fresh.centre);
    EXPECT_EQ(kept.radius, fresh.radius);
}

// Rows and chunks kept from one rebuild to the next, or redone in place for
// an edit of a few objects, equal rows and chunks made afresh, whatever
// changed between: a leaf fixture moved, a truss moved with a fixture hung
// on it, a second fixture hung and the truss moved again, a fixture hidden
// and shown again, a fixture added, one deleted, an undo. Moves and the new
// hang are redone in place; the rest take the full rebuild.
TEST(Viewport3DContentGpu, KeptModelRowsEqualRowsMadeAfreshAfterVariedChanges)
{
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    const auto place = [&](const glm::dvec3 &at) { return placeOne(w, resource, at); };
    RigMemberObject *truss = makeTruss(&w.h.doc, QStringLiteral("Square"), 10000, {0, 6000, 3000});
    std::vector<LightingDevice *> devices;
    for (int i = 0; i < 4; ++i)
        devices.push_back(place({i * 2000.0, 0, 0}));
    for (LightingDevice *device : devices)
        ASSERT_NE(device, nullptr);
    ASSERT_NE(truss, nullptr);
    w.h.doc.openTransaction(QStringLiteral("Hang"));
    devices[3]->attachParentLink().setLink(truss);
    w.h.doc.commitTransaction();

    auto view = w.show();
    view->setRenderMode3D(0);
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    const auto settled = [&] { return rebuildsDone(*view); };
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return view->parts().models->meshModelList()->rowCount() + view->meshInstanceGroups().size() > 0
                && !view->parts().rebuilds->scheduled();
        },
        10000));

    const auto pickOf = [&](const UniqueId &id) {
        for (const auto &p : view->meshPickBoxes())
            if (p.id == id)
                return p.center;
        return glm::dvec3(0.0);
    };
    UniqueId hungPart;
    for (const SceneObject *part : devices[3]->descendantSceneObjects())
        if (auto *mesh = qobject_cast<const SceneObject3D *>(part); mesh && !mesh->meshAssetId().isEmpty())
            hungPart = mesh->id();
    ASSERT_FALSE(hungPart.isNull());

    const auto setShown = [&](LightingDevice *device, bool shown) {
        w.h.doc.openTransaction(QStringLiteral("Show"));
        device->setVisible(shown);
        w.h.doc.commitTransaction();
    };
    struct Step
    {
        const char *name;
        std::function<void()> apply;
        bool inPlace;
    };
    const std::vector<Step> steps = {
        {"leaf fixture moved",
         [&] { Ops::translate(&w.h.doc, {devices[1]}, glm::dvec3(300, 400, 0), Ops::TransformSpace::World); }, true},
        {"truss moved with a fixture hung on it",
         [&] {
             const glm::dvec3 before = pickOf(hungPart);
             Ops::translate(&w.h.doc, {truss}, glm::dvec3(0, 1500, 500), Ops::TransformSpace::World);
             ASSERT_TRUE(settled());
             EXPECT_NE(pickOf(hungPart), before) << "the hung fixture moves with its truss";
         },
         true},
        {"truss moved back while a full rebuild is asked for",
         [&] {
             Ops::translate(&w.h.doc, {truss}, glm::dvec3(0, -1500, -500), Ops::TransformSpace::World);
             view->scheduleRebuild();
         },
         false},
        {"fixture hung on the truss moved", [&] {
             Ops::translate(&w.h.doc, {devices[3]}, glm::dvec3(-250, 0, 0), Ops::TransformSpace::World);
         }, true},
        {"a second fixture hung on the truss",
         [&] {
             w.h.doc.openTransaction(QStringLiteral("Hang"));
             devices[2]->attachParentLink().setLink(truss);
             w.h.doc.commitTransaction();
         },
         true},
        {"truss moved with both fixtures hung on it",
         [&] { Ops::translate(&w.h.doc, {truss}, glm::dvec3(0, 0, 250), Ops::TransformSpace::World); }, true},
        {"fixture hidden", [&] { setShown(devices[2], false); }, false},
        {"fixture shown again", [&] { setShown(devices[2], true); }, false},
        {"fixture added", [&] { devices.push_back(place({0, -3000, 0})); }, false},
        {"fixture deleted", [&] { Ops::deleteObjects(&w.h.doc, {devices[0]->id()}); }, false},
        {"undo", [&] { w.h.doc.undo(); }, false},
        {"undo of the add and of the truss move", [&] { w.h.doc.undo(), w.h.doc.undo(); }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const qint64 composed = view->parts().models->composedRows();
        const int inPlace = view->parts().bake->stats().editedOnlyRebuilds;
        step.apply();
        ASSERT_TRUE(settled());
        EXPECT_EQ(view->parts().bake->stats().editedOnlyRebuilds > inPlace, step.inPlace);
        const ModelState kept = ModelState::of(*view);
        ASSERT_FALSE(kept.picks.empty());
        // A move redone in place rewrites entries of the tables it kept.
        EXPECT_TRUE(!step.inPlace || !kept.tables.empty());
        EXPECT_LT(view->parts().models->composedRows() - composed, qint64(kept.picks.size()))
            << "rows the change did not touch are kept";
        view->parts().bake->dropBakeCache();
        view->forceRebuildNow();
        ASSERT_TRUE(settled());
        const ModelState fresh = ModelState::of(*view);
        expectTheSameScene(kept, fresh);
    }
    BalsamCache::instance().clear();
}

// In hidden-line mode a moved fixture's line art is moved in place and
// written over its old place in the merged chunks: the chunks then equal
// chunks merged again from the same entries, move after move.
TEST(Viewport3DContentGpu, AMoveRedoneInPlaceInHiddenLineEqualsAFreshMerge)
{
    ChunkBakeOnly chunks;
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    std::vector<LightingDevice *> devices;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(placeOne(w, resource, {i * 2500.0, 0, 0}));
        ASSERT_NE(devices.back(), nullptr);
    }
    auto view = w.show();
    view->setRenderMode3D(1);
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    const auto settled = [&] { return rebuildsDone(*view); };
    ASSERT_TRUE(settled());
    view->forceRebuildNow();
    ASSERT_TRUE(settled());
    // The chunks' geometries and what each was handed so far.
    const auto geometries = chunkGeometries(*view);
    ASSERT_EQ(geometries.size(), SceneBindings::kChunks * SceneBindings::kChunkArrays);
    const auto uploads = [&] {
        QHash<SceneGeometry3D *, int> counts;
        for (const auto &[g, at] : geometries)
            counts.insert(g, g->uploadCount());
        return counts;
    };
    QStringList before = view->parts().bake->chunkDigests();
    for (const double step : {700.0, -700.0, 300.0}) {
        SCOPED_TRACE(step);
        const int inPlace = view->parts().bake->stats().editedOnlyRebuilds;
        const QHash<SceneGeometry3D *, int> uploadsBefore = uploads();
        Ops::translate(&w.h.doc, {devices[1]}, glm::dvec3(step, 0, 0), Ops::TransformSpace::World);
        ASSERT_TRUE(settled());
        ASSERT_EQ(view->parts().bake->stats().editedOnlyRebuilds, inPlace + 1);
        // Only the arrays the fixture has a share of are handed over again,
        // and every geometry holds its chunk's array as it now is.
        int handed = 0;
        for (const auto &[g, at] : geometries) {
            SCOPED_TRACE(g->objectName().toStdString());
            const Viewport3DBakeCache::Merged &merged = view->parts().bake->cache().chunks[size_t(at.first)].arrays[size_t(at.second)];
            if (g->uploadCount() != uploadsBefore.value(g)) {
                ++handed;
                EXPECT_TRUE(g->hasData()) << "it holds nothing of the fixture";
            }
            EXPECT_EQ(g->hasData(), !merged.empty());
            if (g->hasData())
                EXPECT_EQ(g->vertexData(), merged.vertices);
        }
        EXPECT_GT(handed, 0);
        const QStringList patched = view->parts().bake->chunkDigests();
        EXPECT_NE(patched, before) << "the move reached the chunks";
        view->parts().bake->dropMergedChunks();
        view->forceRebuildNow();
        ASSERT_TRUE(settled());
        before = view->parts().bake->chunkDigests();
        EXPECT_EQ(patched, before);
    }
    BalsamCache::instance().clear();
}

// An edit's chunks are written over in place, or merged anew where an entry
// changed its size; a few chunks on the GUI thread, many side by side.
// Either way they equal chunks merged again from the same entries.
TEST(Viewport3DContentGpu, AnEditsChunksEqualAFreshMergeHoweverManyItTouches)
{
    ChunkBakeOnly chunks;
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    QList<DocumentObject *> devices;
    for (int i = 0; i < 12; ++i) {
        devices << placeOne(w, resource, {i * 2500.0, 0, 0});
        ASSERT_NE(devices.back(), nullptr);
    }
    auto view = w.show();
    view->setRenderMode3D(1);
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    ASSERT_TRUE(rebuildsDone(*view));
    view->forceRebuildNow();
    ASSERT_TRUE(rebuildsDone(*view));
    const struct
    {
        const char *what;
        std::function<void()> edit;
        // Chunks handed over: at most, or more than, the few written here.
        bool many;
    } cases[] = {
        {"one fixture moved",
         [&] { Ops::translate(&w.h.doc, {devices[1]}, {700, 0, 0}, Ops::TransformSpace::World); }, false},
        {"every fixture moved", [&] { Ops::translate(&w.h.doc, devices, {0, 900, 0}, Ops::TransformSpace::World); },
         true},
        {"one fixture scaled", [&] { Ops::scale(&w.h.doc, {devices[4]}, {3, 3, 3}, Ops::TransformSpace::World); },
         false},
        {"every fixture scaled back",
         [&] { Ops::scale(&w.h.doc, devices, {0.5, 0.5, 0.5}, Ops::TransformSpace::World); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int inPlace = view->parts().bake->stats().editedOnlyRebuilds;
        const QStringList before = view->parts().bake->chunkDigests();
        c.edit();
        ASSERT_TRUE(rebuildsDone(*view));
        EXPECT_EQ(view->parts().bake->stats().editedOnlyRebuilds, inPlace + 1);
        EXPECT_EQ(view->parts().bake->stats().lastUploadedChunks > 4, c.many) << view->parts().bake->stats().lastUploadedChunks;
        const QStringList edited = view->parts().bake->chunkDigests();
        EXPECT_NE(edited, before);
        view->parts().bake->dropMergedChunks();
        view->forceRebuildNow();
        ASSERT_TRUE(rebuildsDone(*view));
        EXPECT_EQ(edited, view->parts().bake->chunkDigests());
    }
    BalsamCache::instance().clear();
}

// Placements of a fixture's part meshes in hidden-line mode draw from one
// instanced geometry a part: they look as their own merged bakes did, the
// chunks hold none of their triangles, and a moved fixture rewrites its
// groups' rows, not their geometry or any chunk.
namespace {

// The world in a render mode (1: hidden lines, 0: shaded), its parts
// instanced or merged, once its models are converted and baked.
std::unique_ptr<Viewport3D> showInMode(World &w, bool instanced, int mode)
{
    qputenv("VRO_3D_INSTANCING", instanced ? "1" : "0");
    auto view = w.show();
    // Back to the default by value, never by removing the variable: a later
    // call would then grow the environment while this view's render thread
    // may be reading it (the GL driver reads it as it compiles pipelines).
    qputenv("VRO_3D_INSTANCING", "1");
    view->setRenderMode3D(mode);
    EXPECT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    EXPECT_TRUE(rebuildsDone(*view));
    view->forceRebuildNow();
    EXPECT_TRUE(rebuildsDone(*view));
    return view;
}

std::unique_ptr<Viewport3D> showHiddenLine(World &w, bool instanced) { return showInMode(w, instanced, 1); }

// Far fewer pixels alike than a picture of the rig seen from far off would
// have: the rig is in the picture.
int pixelsApartFromNothing(Viewport3D &view, const QImage &picture)
{
    Viewport3D::HeadlessPose away;
    away.target = view.sceneCenter() + QVector3D(1e6f, 0, 0);
    away.dist = 1000;
    return differingPixels(picture, view.grabHeadless(QSize(360, 240), &away).convertToFormat(QImage::Format_ARGB32),
                           20);
}

// A cube's twelve triangles, wound outwards.
std::vector<glm::dvec3> cubeSoup(double s)
{
    std::vector<glm::dvec3> soup;
    const glm::dvec3 p[8] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto &f : faces)
        soup.insert(soup.end(), {p[f[0]], p[f[1]], p[f[2]], p[f[0]], p[f[2]], p[f[3]]});
    return soup;
}

// The scene seen from above at a slant, from twice its radius away.
QImage obliquePicture(Viewport3D &view)
{
    Viewport3D::HeadlessPose pose;
    pose.yaw = 35;
    pose.pitch = -25;
    pose.dist = 2.0 * double(view.sceneRadius());
    pose.target = view.sceneCenter();
    return view.grabHeadless(QSize(360, 240), &pose).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(Viewport3DContentGpu, InstancedPartsLookAsTheirOwnBakesAndAMoveSendsOnlyTheirRows)
{
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    QList<DocumentObject *> devices;
    for (int i = 0; i < 6; ++i) {
        devices << placeOne(w, resource, {i * 2500.0, (i % 2) * 900.0, 0});
        ASSERT_NE(devices.back(), nullptr);
    }
    // Model parts, and meshes of their own (a lens's cylinder).
    size_t parts = 0, models = 0;
    for (const auto &o : w.h.doc.objects())
        if (auto *part = dynamic_cast<SceneObject3D *>(o.get());
            part && (!part->meshAssetId().isEmpty() || part->meshVertices().size() >= 3)) {
            ++parts;
            models += part->meshAssetId().isEmpty() ? 0 : 1;
        }
    ASSERT_GT(models, size_t(devices.size())) << "each fixture carries model parts";

    const auto showIn = [&](bool instanced) { return showHiddenLine(w, instanced); };
    const auto picture = [](Viewport3D &view) { return obliquePicture(view); };
    auto instanced = showIn(true);
    auto merged = showIn(false);
    ASSERT_NE(instanced->parts().models->hlModelInstances(), nullptr);
    EXPECT_EQ(size_t(instanced->parts().models->hlModelInstances()->placementCount()), parts);
    EXPECT_GE(instanced->parts().models->hlModelInstances()->groupCount(), 1);
    EXPECT_LT(size_t(instanced->parts().models->hlModelInstances()->groupCount()), parts) << "placements share their part's group";
    EXPECT_EQ(merged->parts().models->hlModelInstances()->placementCount(), 0);
    EXPECT_NE(instanced->parts().bake->chunkDigests(), merged->parts().bake->chunkDigests()) << "the parts left the chunks";

    const QImage a = picture(*instanced), b = picture(*merged);
    // -1: pictures of different sizes.
    const int differing = VRO::test::pixelsDifferingBy(a, b, 24);
    EXPECT_TRUE(differing != -1 && differing <= a.width() * a.height() / 200) << differing;
    EXPECT_GT(pixelsApartFromNothing(*instanced, a), 1000) << "the rig is in the picture";

    // A full rebuild with nothing changed keeps every row as it stands.
    merged.reset();
    const qint64 unchanged = instanced->parts().models->hlModelInstances()->tableWrites();
    instanced->forceRebuildNow();
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(instanced->parts().models->hlModelInstances()->tableWrites(), unchanged);
    EXPECT_EQ(size_t(instanced->parts().models->hlModelInstances()->placementCount()), parts);

    // A small move of one fixture, within its groups' box.
    const qint64 tables = instanced->parts().models->hlModelInstances()->tableWrites();
    const qint64 geometry = instanced->parts().models->hlModelInstances()->geometryWrites();
    const QStringList chunks = instanced->parts().bake->chunkDigests();
    const int inPlace = instanced->parts().bake->stats().editedOnlyRebuilds;
    Ops::translate(&w.h.doc, {devices[2]}, {400, 0, 0}, Ops::TransformSpace::World);
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(instanced->parts().bake->stats().editedOnlyRebuilds, inPlace + 1);
    EXPECT_GT(instanced->parts().models->hlModelInstances()->tableWrites(), tables);
    EXPECT_EQ(instanced->parts().models->hlModelInstances()->geometryWrites(), geometry);
    const QStringList afterMove = instanced->parts().bake->chunkDigests();
    int changedChunks = 0;
    for (qsizetype k = 0; k < chunks.size() && k < afterMove.size(); ++k)
        changedChunks += chunks[k] != afterMove[k] ? 1 : 0;
    EXPECT_LE(changedChunks, 2) << "only the fixture's own records, never its parts' triangles";
    // And it is drawn where a view made afresh draws it.
    auto fresh = showIn(true);
    const int moved = VRO::test::pixelsDifferingBy(picture(*instanced), picture(*fresh), 24);
    EXPECT_TRUE(moved != -1 && moved <= a.width() * a.height() / 200) << moved;
    fresh.reset();

    // Deleted, and brought back by an undo: its rows go and come back.
    QList<UniqueId> all;
    for (DocumentObject *device : devices)
        all << device->id();
    const int placed = instanced->parts().models->hlModelInstances()->placementCount();
    ASSERT_GT(Ops::deleteObjects(&w.h.doc, {all[2]}), 0);
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(instanced->parts().models->hlModelInstances()->placementCount(), placed - int(parts / size_t(devices.size())));
    w.h.doc.undo();
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(instanced->parts().models->hlModelInstances()->placementCount(), placed);
    // Every fixture gone, the drawing empty: nothing is drawn from the tables.
    Ops::deleteObjects(&w.h.doc, all);
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(instanced->parts().models->hlModelInstances()->placementCount(), 0);
    EXPECT_TRUE(instanced->parts().models->hlModelInstances()->groups().isEmpty());
    BalsamCache::instance().clear();
}

// A rig's own meshes (a fixture's lenses and cells) draw in the shaded view
// from instance tables too: a fixture's meshes laid out alike are one mesh
// drawn once a fixture, the chunks hold none of their triangles, and the
// picture is the merged bake's, after a move and a turn as well.
namespace {

std::unique_ptr<Viewport3D> showShaded(World &w, bool instanced) { return showInMode(w, instanced, 0); }

// The rows of every table the shaded groups draw from, and the tables.
std::pair<int, int> shadedRows(Viewport3D &view)
{
    int rows = 0, tables = 0;
    for (const QVariant &group : view.parts().models->hlModelInstances()->groups()) {
        const QVariantMap entry = group.toMap();
        if (!entry.value(QStringLiteral("shaded")).toBool())
            continue;
        auto *table = qobject_cast<AssetInstanceTable *>(entry.value(QStringLiteral("fillTable")).value<QObject *>());
        rows += table ? table->count() : 0;
        ++tables;
    }
    return {rows, tables};
}

} // namespace

TEST(Viewport3DContentGpu, ShadedMeshesOfFixturesDrawOnceAFixtureAndLookAsTheirOwnBakes)
{
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    QList<DocumentObject *> devices;
    for (int i = 0; i < 5; ++i) {
        devices << placeOne(w, resource, {i * 2500.0, (i % 2) * 900.0, 0});
        ASSERT_NE(devices.back(), nullptr);
    }
    // Cells of their own under each fixture: three cubes a row.
    const std::vector<glm::dvec3> cell = cubeSoup(120);
    for (DocumentObject *device : devices) {
        for (int c = 0; c < 3; ++c) {
            auto *part = w.h.add<SceneObject3D>();
            part->setMesh(cell, {});
            part->setLocation({c * 200.0, -600.0, 100.0});
            static_cast<SceneGroup *>(device)->childrenLink().addLink(part);
            part->parentGroupLink().setLink(device);
        }
    }
    size_t meshes = 0;
    for (const auto &o : w.h.doc.objects())
        if (auto *part = dynamic_cast<SceneObject3D *>(o.get());
            part && part->meshAssetId().isEmpty() && part->meshVertices().size() >= 3)
            ++meshes;
    ASSERT_GE(meshes, 3 * size_t(devices.size()));

    auto instanced = showShaded(w, true);
    auto merged = showShaded(w, false);
    HlModelInstances &tables = *instanced->parts().models->hlModelInstances();
    EXPECT_EQ(size_t(tables.placementCount()), meshes);
    EXPECT_EQ(merged->parts().models->hlModelInstances()->placementCount(), 0);
    const auto [rows, drawn] = shadedRows(*instanced);
    EXPECT_GE(drawn, 1);
    EXPECT_EQ(rows, drawn * int(devices.size())) << "every table holds a row a fixture, not a row a mesh";
    EXPECT_NE(instanced->parts().bake->chunkDigests(), merged->parts().bake->chunkDigests())
        << "the meshes left the chunks";
    const auto alike = [](const QImage &a, const QImage &b) {
        const int differing = VRO::test::pixelsDifferingBy(a, b, 24);
        return differing != -1 && differing <= a.width() * a.height() / 200;
    };
    const QImage a = obliquePicture(*instanced);
    EXPECT_TRUE(alike(a, obliquePicture(*merged)));
    EXPECT_GT(pixelsApartFromNothing(*instanced, a), 1000) << "the rig is in the picture";
    merged.reset();

    // A fixture moved and another turned: drawn where a merged bake draws them.
    Ops::translate(&w.h.doc, {devices[1]}, {500, 300, 0}, Ops::TransformSpace::World);
    ASSERT_TRUE(rebuildsDone(*instanced));
    w.h.doc.openTransaction(QStringLiteral("Turn"));
    static_cast<SceneObject *>(devices[3])->setRotation({0.0, 0.0, 0.7});
    w.h.doc.commitTransaction();
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(size_t(tables.placementCount()), meshes);
    auto fresh = showShaded(w, false);
    EXPECT_TRUE(alike(obliquePicture(*instanced), obliquePicture(*fresh)));
    fresh.reset();

    // A cell deleted, and brought back by an undo; every fixture gone.
    auto *first = static_cast<SceneGroup *>(devices[0]);
    auto *lost = qobject_cast<SceneObject3D *>(first->childrenLink().linkedObjects().back());
    ASSERT_NE(lost, nullptr);
    ASSERT_GT(Ops::deleteObjects(&w.h.doc, {lost->id()}), 0);
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(size_t(tables.placementCount()), meshes - 1);
    fresh = showShaded(w, false);
    EXPECT_TRUE(alike(obliquePicture(*instanced), obliquePicture(*fresh)))
        << "the cell is gone from its fixture's mesh";
    fresh.reset();
    w.h.doc.undo();
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(size_t(tables.placementCount()), meshes);
    QList<UniqueId> all;
    for (DocumentObject *device : devices)
        all << device->id();
    Ops::deleteObjects(&w.h.doc, all);
    ASSERT_TRUE(rebuildsDone(*instanced));
    EXPECT_EQ(tables.placementCount(), 0);
    EXPECT_EQ(shadedRows(*instanced).second, 0);
    BalsamCache::instance().clear();
}

// Instanced hidden-line parts draw their fills from corners shared across
// faces, without normals, while the view is unlit, and from the faces' own
// corners once the sun is on: lit, as unlit, they look as their merged bakes.
TEST(Viewport3DContentGpu, InstancedPartsFillsShareCornersOnlyWhileTheViewIsUnlit)
{
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(placeOne(w, resource, {i * 2500.0, 0, 0}), nullptr);
    Environment3D &env = *Environment3D::instance();
    env.setSunEnabled(false);
    env.setAmbientEnabled(false);
    env.setAoEnabled(false);
    const auto showIn = [&](bool instanced) { return showHiddenLine(w, instanced); };
    const auto picture = [](Viewport3D &view) {
        ProviderHarness::processEvents();
        return obliquePicture(view);
    };
    // The strides of the fills the scene's hidden-line groups draw.
    const auto drawnFillStrides = [](Viewport3D &view) {
        std::set<int> strides;
        const QHash<QObject *, QObject *> objects = sceneObjects(view);
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            auto *geometry = qobject_cast<SceneGeometry3D *>(it.key()->property("geometry").value<QObject *>());
            if (it.key()->inherits("QQuick3DModel") && geometry && geometry->hasData()
                && it.key()->property("visible").toBool() && it.key()->property("instancing").value<QObject *>()
                && geometry->stride() != SceneGeometry3D::kEdgeQuadStride && !geometry->slimEdgeQuads())
                strides.insert(geometry->stride());
        }
        return strides;
    };
    auto instanced = showIn(true);
    auto merged = showIn(false);
    ASSERT_GE(instanced->parts().models->hlModelInstances()->groupCount(), 1);
    EXPECT_EQ(drawnFillStrides(*instanced), std::set<int>{SceneGeometry3D::kUnlitMeshStride});
    const QImage darkA = picture(*instanced), darkB = picture(*merged);
    const int dark = VRO::test::pixelsDifferingBy(darkA, darkB, 24);
    EXPECT_TRUE(dark != -1 && dark <= darkA.width() * darkA.height() / 200) << dark;

    env.setSunEnabled(true);
    EXPECT_TRUE(rebuildsDone(*instanced));
    EXPECT_TRUE(rebuildsDone(*merged));
    EXPECT_TRUE(test::waitUntil(
        [&] { return drawnFillStrides(*instanced) == std::set<int>{SceneGeometry3D::kMeshStride}; }, 5000));
    const QImage litA = picture(*instanced), litB = picture(*merged);
    EXPECT_GT(differingPixels(litA, darkA, 6), 200) << "the sun shades the fills";
    const int lit = VRO::test::pixelsDifferingBy(litA, litB, 24);
    EXPECT_TRUE(lit != -1 && lit <= litA.width() * litA.height() / 200) << lit;

    env.setSunEnabled(false);
    EXPECT_TRUE(rebuildsDone(*instanced));
    EXPECT_TRUE(test::waitUntil(
        [&] { return drawnFillStrides(*instanced) == std::set<int>{SceneGeometry3D::kUnlitMeshStride}; }, 5000));
    EXPECT_EQ(differingPixels(picture(*instanced), darkA, 6), 0);
    BalsamCache::instance().clear();
}

// A shared part that is open somewhere (a box with a loose panel) draws its
// closed box from the fills whose back faces are culled, and looks as its
// merged bake does, lit or not.
TEST(Viewport3DContentGpu, AnInstancedPartsClosedPiecesDrawCulledAndLookAsItsOwnBake)
{
    World w;
    std::vector<glm::dvec3> soup = cubeSoup(800);
    soup.insert(soup.end(), {{0, -300, 0}, {800, -300, 0}, {800, -300, 800}, {0, -300, 0}, {800, -300, 800},
                             {0, -300, 800}});
    for (int i = 0; i < 3; ++i) {
        auto *part = w.h.add<SceneObject3D>();
        part->setMesh(soup, {});
        part->setLocation({i * 1500.0, (i % 2) * 600.0, 0});
    }
    Environment3D &env = *Environment3D::instance();
    env.setAmbientEnabled(false);
    env.setAoEnabled(false);
    for (bool sun : {false, true}) {
        SCOPED_TRACE(sun ? "lit" : "unlit");
        env.setSunEnabled(sun);
        auto instanced = showHiddenLine(w, true);
        auto merged = showHiddenLine(w, false);
        ASSERT_EQ(instanced->parts().models->hlModelInstances()->placementCount(), 3);
        ASSERT_EQ(instanced->parts().models->hlModelInstances()->groupCount(), 1);
        const QVariantMap group = instanced->parts().models->hlModelInstances()->groups().at(0).toMap();
        auto *closed = qobject_cast<SceneGeometry3D *>(group.value(sun ? "closed" : "closedUnlit").value<QObject *>());
        auto *open = qobject_cast<SceneGeometry3D *>(group.value(sun ? "opaque" : "opaqueUnlit").value<QObject *>());
        ASSERT_TRUE(closed && open);
        ASSERT_TRUE(closed->hasData()) << "the box's fills";
        ASSERT_TRUE(open->hasData()) << "the panel's";
        ProviderHarness::processEvents();
        int culled = 0, drawn = 0;
        const QHash<QObject *, QObject *> objects = sceneObjects(*instanced);
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if (it.key()->inherits("QQuick3DModel") && it.key()->property("geometry").value<QObject *>() == closed) {
                ++drawn;
                culled += it.key()->property("culled").toBool() ? 1 : 0;
            }
        EXPECT_EQ(drawn, 1);
        EXPECT_EQ(culled, 1) << "seen from outside, its back faces are culled";
        const QImage a = obliquePicture(*instanced), b = obliquePicture(*merged);
        const int apart = VRO::test::pixelsDifferingBy(a, b, 24);
        EXPECT_TRUE(apart != -1 && apart <= a.width() * a.height() / 200) << apart;
        int inked = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                inked += a.pixel(x, y) != a.pixel(0, 0) ? 1 : 0;
        EXPECT_GT(inked, 2000) << "the parts are in the picture";
    }
    env.setSunEnabled(false);
}

// The slim edges of instanced parts thin out and go as a part shrinks to a
// few pixels, and then an edge to under one, as the merged bake's quads do:
// near, through the fade and the cut, seen in perspective and straight on.
// Each part is nine posts (100 by 100 by 350), so that once it is under 16
// pixels across its short edges are cut by their own length while its long
// ones, of the same class, still show.
// Four parts of nine tall cubes each, 108 triangles, about 1 050 across.
void addNineCubeParts(World &w)
{
    std::vector<glm::dvec3> cubes;
    for (int k = 0; k < 9; ++k)
        for (const glm::dvec3 &p : cubeSoup(100))
            cubes.push_back(glm::dvec3(p.x, p.y, p.z * 3.5) + glm::dvec3((k % 3) * 300.0, (k / 3) * 300.0, 0));
    for (int i = 0; i < 4; ++i) {
        auto *part = w.h.add<SceneObject3D>();
        part->setMesh(cubes, {});
        part->setLocation({i * 1600.0, (i % 2) * 1200.0, 0});
    }
}

TEST(Viewport3DContentGpu, AnInstancedPartsEdgesFadeAndGoWithDistanceAsItsBakesDo)
{
    World w;
    addNineCubeParts(w);
    Environment3D::instance()->setSunEnabled(false);
    auto instanced = showHiddenLine(w, true);
    auto merged = showHiddenLine(w, false);
    ASSERT_EQ(instanced->parts().models->hlModelInstances()->placementCount(), 4);
    ASSERT_EQ(merged->parts().models->hlModelInstances()->placementCount(), 0);
    int slim = 0;
    const QHash<QObject *, QObject *> objects = sceneObjects(*instanced);
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (auto *g = qobject_cast<SceneGeometry3D *>(it.key()->property("geometry").value<QObject *>()))
            slim += it.key()->inherits("QQuick3DModel") && g->hasData() && g->slimEdgeQuads() ? 1 : 0;
    ASSERT_GE(slim, 1) << "the cubes' edges are drawn slim";
    const QSize size(360, 240);
    const auto picture = [&](Viewport3D &view, double dist, bool ortho) {
        Viewport3D::HeadlessPose pose;
        pose.yaw = 35;
        pose.pitch = -25;
        pose.dist = dist;
        pose.target = instanced->sceneCenter();
        pose.ortho = ortho;
        return view.grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
    };
    const auto inked = [](const QImage &a) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += qGray(a.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    // A part (about 1 050 across) spans 16 pixels of 240 at about 19 000
    // away and 8 at twice that; its 100-long edges go under a pixel at about
    // 35 000, its 350-long ones at about 120 000.
    for (const double dist : {6000.0, 15000.0, 25000.0, 40000.0, 60000.0, 80000.0, 100000.0, 160000.0})
        for (const bool ortho : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 away%2").arg(dist).arg(ortho ? ", straight on" : "").toStdString());
            const QImage a = picture(*instanced, dist, ortho), b = picture(*merged, dist, ortho);
            EXPECT_LE(differingPixels(a, b, 24), 16);
            if (dist < 10000)
                EXPECT_GT(inked(a), 200) << "the edges show";
        }
}

// A part drawn from an instance table holds no bake of its own; mirrored, it
// no longer shares its group's geometry and is baked into its chunk, and
// mirrored back it returns to the table. Each way it is drawn as a view made
// afresh draws it.
TEST(Viewport3DContentGpu, AnInstancedPartHoldsNoBakeOfItsOwnUntilItLeavesItsTable)
{
    World w;
    addNineCubeParts(w);
    Environment3D::instance()->setSunEnabled(false);
    QList<SceneObject3D *> parts;
    for (const auto &o : w.h.doc.objects())
        if (auto *part = dynamic_cast<SceneObject3D *>(o.get()))
            parts << part;
    ASSERT_EQ(parts.size(), 4);
    auto view = showHiddenLine(w, true);
    HlModelInstances *instances = view->parts().models->hlModelInstances();
    const Viewport3DBakeCache &cache = view->parts().bake->cache();
    const auto itemOf = [&](const SceneObject3D *part) -> const Viewport3DMeshItem * {
        const auto it = cache.meshItems.find(part->id());
        return it == cache.meshItems.end() ? nullptr : &it->second;
    };
    const auto drawnAsAfresh = [&](const char *what) {
        SCOPED_TRACE(what);
        auto fresh = showHiddenLine(w, true);
        const QImage a = obliquePicture(*view), b = obliquePicture(*fresh);
        const int differing = VRO::test::pixelsDifferingBy(a, b, 24);
        EXPECT_TRUE(differing != -1 && differing <= a.width() * a.height() / 400) << differing;
        EXPECT_EQ(view->parts().bake->chunkDigests(), fresh->parts().bake->chunkDigests());
    };
    ASSERT_EQ(instances->placementCount(), 4);
    for (const SceneObject3D *part : parts) {
        const Viewport3DMeshItem *item = itemOf(part);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->own, nullptr) << "its geometry is its group's";
    }

    // Mirrored across its own plane: it turns as no shared geometry does.
    const glm::dvec3 at = parts[1]->location();
    const int inPlace = view->parts().bake->stats().editedOnlyRebuilds;
    ASSERT_FALSE(Ops::mirror(&w.h.doc, {parts[1]}, at, {1, 0, 0}, false).isEmpty());
    ASSERT_TRUE(rebuildsDone(*view));
    EXPECT_EQ(view->parts().bake->stats().editedOnlyRebuilds, inPlace + 1) << "the edit's shares redone in place";
    EXPECT_EQ(instances->placementCount(), 3);
    ASSERT_NE(itemOf(parts[1]), nullptr);
    ASSERT_NE(itemOf(parts[1])->own, nullptr);
    EXPECT_FALSE(itemOf(parts[1])->own->empty()) << "baked into its chunk";
    EXPECT_EQ(itemOf(parts[0])->own, nullptr);
    drawnAsAfresh("mirrored");

    ASSERT_FALSE(Ops::mirror(&w.h.doc, {parts[1]}, at, {1, 0, 0}, false).isEmpty());
    ASSERT_TRUE(rebuildsDone(*view));
    EXPECT_EQ(view->parts().bake->stats().editedOnlyRebuilds, inPlace + 2);
    EXPECT_EQ(instances->placementCount(), 4);
    ASSERT_NE(itemOf(parts[1]), nullptr);
    EXPECT_EQ(itemOf(parts[1])->own, nullptr) << "back in its table, its bake goes";
    drawnAsAfresh("mirrored back");
}

// An instanced part a few pixels across fills its box, twelve triangles a
// placement, where its own fills draw over a hundred; it looks as its own
// fills did there, and close by its fills draw again. Its edges keep their
// own rule.
TEST(Viewport3DContentGpu, AnInstancedPartAFewPixelsAcrossFillsItsBoxInsteadOfItsFills)
{
    World w;
    addNineCubeParts(w);
    Environment3D::instance()->setSunEnabled(false);
    auto instanced = showHiddenLine(w, true);
    auto merged = showHiddenLine(w, false);
    HlModelInstances *instances = instanced->parts().models->hlModelInstances();
    ASSERT_EQ(instances->placementCount(), 4);
    ASSERT_EQ(instances->groupCount(), 1);
    const QVariantMap group = instances->groups().at(0).toMap();
    QObject *fillTable = group.value(QStringLiteral("fillTable")).value<QObject *>();
    ASSERT_NE(fillTable, nullptr);
    // The fill triangles the live scene draws a placement, from what its
    // group's fill models show.
    const auto fillTriangles = [&] {
        int triangles = 0;
        const QHash<QObject *, QObject *> objects = sceneObjects(*instanced);
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            QObject *model = it.key();
            if (!model->inherits("QQuick3DModel") || model->property("instancing").value<QObject *>() != fillTable
                || !model->property("visible").toBool())
                continue;
            if (auto *g = qobject_cast<SceneGeometry3D *>(model->property("geometry").value<QObject *>());
                g && g->hasData())
                triangles += int(g->indexData().size() / qsizetype(3 * sizeof(uint32_t)));
        }
        return triangles;
    };
    const QSize size(360, 240);
    const auto picture = [&](Viewport3D &view, double dist) {
        Viewport3D::HeadlessPose pose;
        pose.yaw = 35;
        pose.pitch = -25;
        pose.dist = dist;
        pose.target = instanced->sceneCenter();
        return view.grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
    };
    // A part spans 16 pixels of 240 at about 19 000 away: 8 at 38 000, 3 at
    // about 100 000, 2 at 150 000.
    const struct
    {
        double dist;
        int triangles;
    } cases[] = {{6000, 108}, {38000, 108}, {150000, 12}, {300000, 12}, {20000, 108}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 away").arg(c.dist).toStdString());
        instanced->setOrbitCamera(35, -25, c.dist, instanced->sceneCenter());
        EXPECT_TRUE(test::waitUntil(
            [&] {
                ProviderHarness::processEvents();
                return fillTriangles() == c.triangles;
            },
            5000))
            << fillTriangles() << " triangles drawn";
        const QImage a = picture(*instanced, c.dist), b = picture(*merged, c.dist);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_LE(differingPixels(a, b, 24), 16);
    }
}

// A GDTF fixture hung on a truss's bottom chord: each model part is drawn
// at the size its GDTF model gives it (Base and Yoke 0.2 x 0.3 x 0.1 m),
// whatever way it is turned, and the fixture hangs from the chord, its parts
// below the chord's top, none lying along the truss.
TEST(Viewport3DContentGpu, AHungGdtfFixturesPartsAreDrawnAtTheirModelsSizeUnderTheChord)
{
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    RigMemberObject *truss = makeTruss(&w.h.doc, QStringLiteral("Square"), 8000, {0, 0, 6000});
    ASSERT_NE(truss, nullptr);
    const auto chords = truss->attachmentChordsWorld(RigMemberObject::Bottom);
    ASSERT_FALSE(chords.empty());
    const glm::dvec3 start = chords.front().chordStart, end = chords.front().chordEnd;
    const glm::dvec3 mid = (start + end) * 0.5;
    LightingDevice *device = placeOne(w, resource, {mid.x, mid.y, 0});
    ASSERT_NE(device, nullptr);
    RigMemberCache cache;
    const auto snap = findChordSnap(QPointF(mid.x, mid.y), &w.h.doc, cache, RigMemberObject::Bottom);
    ASSERT_TRUE(snap.has_value());
    w.h.doc.openTransaction(QStringLiteral("Hang"));
    attachToChord(device, *snap, &w.h.doc, true);
    w.h.doc.commitTransaction();
    ASSERT_EQ(device->attachParentLink().linkedObject(), truss);

    auto view = w.show();
    view->setRenderMode3D(1);
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    ASSERT_TRUE(rebuildsDone(*view));
    view->forceRebuildNow();
    ASSERT_TRUE(rebuildsDone(*view));

    int checked = 0;
    double lowest = 1e30;
    for (SceneObject *part : device->descendantSceneObjects()) {
        auto *mesh = qobject_cast<SceneObject3D *>(part);
        if (!mesh || mesh->meshAssetId().isEmpty())
            continue;
        SCOPED_TRACE(mesh->label().toStdString());
        v3d_detail::Bounds3 drawn;
        ASSERT_TRUE(view->parts().models->hlModelInstances()->placedBounds(mesh->id(), drawn)) << "drawn from the instance tables";
        std::array<double, 3> size{}, model{1000.0, 2000.0, 3000.0};
        for (int a = 0; a < 3; ++a)
            size[size_t(a)] = double(drawn.mx[a] - drawn.mn[a]);
        std::sort(size.begin(), size.end());
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(size[size_t(a)], model[size_t(a)], 0.02 * model[size_t(a)]) << "axis " << a;
        lowest = std::min(lowest, double(drawn.mn[1]));
        ++checked;
    }
    EXPECT_EQ(checked, 2) << "the base and the yoke";
    // Baked y is the document's height: the parts reach down from the chord.
    const double chordHeight = snap->point.z;
    EXPECT_LT(lowest, chordHeight - 1000.0) << "the fixture hangs below the chord";
    BalsamCache::instance().clear();
}

// Showing the view asks for a rebuild only when one is owed: with nothing
// changed the scene stays as it was baked; an edit, made while the view is
// shown or while it is hidden, is baked by the next one.
TEST(Viewport3DContentGpu, ARebuildOnShowRunsOnlyWhenSomethingChanged)
{
    ChunkBakeOnly chunks;
    BalsamCache::instance().clear();
    World w;
    Asset *resource = headResource(w);
    ASSERT_NE(resource, nullptr);
    LightingDevice *device = placeOne(w, resource, {0, 0, 0});
    ASSERT_NE(device, nullptr);
    auto view = w.show();
    ASSERT_TRUE(test::waitUntil([&] { return !BalsamCache::instance().hasPending(); }, 60000));
    ASSERT_TRUE(rebuildsDone(*view));
    view->forceRebuildNow();
    ASSERT_TRUE(rebuildsDone(*view));

    const int rebuilds = view->parts().bake->stats().rebuilds, skips = view->parts().rebuilds->currentSkips();
    view->parts().rebuilds->unlessCurrent(false);
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds) << "nothing changed: nothing is baked";
    EXPECT_EQ(view->parts().rebuilds->currentSkips(), skips + 1);

    const QStringList before = view->parts().bake->chunkDigests();
    Ops::translate(&w.h.doc, {device}, glm::dvec3(900, 0, 0), Ops::TransformSpace::World);
    view->parts().rebuilds->unlessCurrent(false);
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds + 1) << "the move is baked at once";
    EXPECT_NE(view->parts().bake->chunkDigests(), before);
    ASSERT_TRUE(rebuildsDone(*view));

    view->hide();
    const QStringList shown = view->parts().bake->chunkDigests();
    Ops::translate(&w.h.doc, {device}, glm::dvec3(-900, 0, 0), Ops::TransformSpace::World);
    view->show();
    const int hidden = view->parts().bake->stats().rebuilds;
    view->parts().rebuilds->unlessCurrent(false);
    EXPECT_EQ(view->parts().bake->stats().rebuilds, hidden + 1) << "a move made while hidden is baked on show";
    EXPECT_NE(view->parts().bake->chunkDigests(), shown);
    BalsamCache::instance().clear();
}

// A queued rebuild whose request a rebuild since has shown bakes nothing
// again; one still owed when it runs is baked.
TEST(Viewport3DContentGpu, AQueuedRebuildAnEarlierOneServedBakesNothing)
{
    World w;
    w.rectangle({0, 0, 0}, {1000, 500, 0});
    auto view = w.show();
    ASSERT_TRUE(rebuildsDone(*view));
    const int rebuilds = view->parts().bake->stats().rebuilds;
    view->scheduleStructuralRebuild();
    view->forceRebuildNow();
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds + 1);
    turns::drain();
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds + 1) << "the queued one found its request shown";
    view->scheduleStructuralRebuild();
    turns::drain();
    EXPECT_EQ(view->parts().bake->stats().rebuilds, rebuilds + 2) << "a request still owed is baked";
}

namespace {

// Runs queued jobs until the view's rebuild has made its first steps and
// waits for a turn for the rest.
bool firstStepsOfASpreadRebuild(Viewport3D &view)
{
    for (int i = 0; i < 200 && !view.parts().bake->spreadWaiting() && turns::runOne(); ++i) {
    }
    return view.parts().bake->spreadWaiting();
}

// The scene as it stands against the scene a whole rebuild makes afresh.
void expectTheSceneOfAWholeRebuild(Viewport3D &view)
{
    const ModelState kept = ModelState::of(view);
    ASSERT_FALSE(kept.chunks.isEmpty());
    view.parts().bake->dropBakeCache();
    view.forceRebuildNow();
    expectTheSameScene(kept, ModelState::of(view));
}

} // namespace

// A rebuild spread over turns leaves the scene a whole rebuild makes, in
// both modes, whatever changed between its slices: nothing, a move, an
// object added, one deleted, one hidden, a mesh moved, the baked items
// dropped. Each slice here takes one piece of work, so the changes land
// among the rows, the models' line art and the meshes.
// Until its last slice it counts as a rebuild still to come.
TEST(Viewport3DContentGpu, ARebuildSpreadOverTurnsEndsAsAWholeOneWhateverChangedBetween)
{
    ChunkBakeOnly chunks;
    MeshSoupCache::instance()->clear();
    World w;
    const QString assetId = storeThreeParts(w);
    ASSERT_FALSE(assetId.isEmpty());
    std::vector<EquipmentObject *> placed;
    for (int i = 0; i < 6; ++i)
        placed.push_back(placeModel(w, assetId, {3000.0 * i, 0, 0}, {0, 0, 0.3 * i}, {1, 1, 1}));
    RectangleObject *rect = w.rectangle({0, 4000, 0}, {2000, 5000, 0});
    std::vector<SceneObject3D *> meshes;
    for (int i = 0; i < 3; ++i) {
        meshes.push_back(w.h.add<SceneObject3D>());
        meshes.back()->setMesh({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 500}}, {});
        meshes.back()->setLocation({2500.0 * i, -6000, 0});
    }
    auto view = w.show();
    ASSERT_TRUE(bakedInHiddenLine(*view, placed));
    ASSERT_TRUE(rebuildsDone(*view));
    view->parts().rebuilds->setDebugSpread(true);
    int announced = 0;
    QObject::connect(view.get(), &Viewport3D::rebuilt, [&] { ++announced; });
    const auto move = [&](SceneObject *object, const glm::dvec3 &by) {
        Ops::translate(&w.h.doc, {object}, by, Ops::TransformSpace::World);
    };
    // Runs the spread rebuild's slices; the number it took.
    const auto runSlices = [&](int most) {
        int ran = 0;
        while (ran < most && view->parts().bake->spreadWaiting() && turns::runOne())
            ++ran;
        return ran;
    };
    // How many slices a spread rebuild of this drawing takes, in each mode.
    std::array<int, 2> slices{};
    for (int mode : {0, 1}) {
        view->setRenderMode3D(mode);
        ASSERT_TRUE(rebuildsDone(*view));
        const int before = announced;
        view->scheduleStructuralRebuild();
        ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
        EXPECT_TRUE(view->parts().rebuilds->scheduled()) << "the rebuild has slices still to come";
        slices[size_t(mode)] = runSlices(1000);
        EXPECT_FALSE(view->parts().bake->spreadWaiting());
        EXPECT_EQ(announced, before + 1) << "announced once, at its end";
        EXPECT_GT(slices[size_t(mode)], 10) << "each slice takes one piece";
        expectTheSceneOfAWholeRebuild(*view);
    }
    const struct
    {
        const char *what;
        int mode;
        // Where the change comes, as a share of the rebuild's slices; 1
        // just before the chunks' push.
        double at;
        std::function<void()> change;
    } cases[] = {
        {"a move between the instance tables", 1, 0.03, [&] { move(placed[4], {0, 300, 0}); }},
        {"a move among the rows", 1, 0.05, [&] { move(placed[1], {0, 700, 0}); }},
        {"an object added among the rows' pick boxes", 1, 0.2,
         [&] { placed.push_back(placeModel(w, assetId, {0, -3000, 0}, {0, 0, 0}, {1, 1, 1})); }},
        {"an object deleted among the models' line art", 1, 0.55,
         [&] {
             Ops::deleteObjects(&w.h.doc, {placed[2]->id()});
             placed.erase(placed.begin() + 2);
         }},
        {"one hidden among the meshes", 1, 0.8, [&] { placed[3]->setVisible(false); }},
        {"a mesh moved among the last slices", 1, 0.9, [&] { move(meshes[1], {0, 300, 0}); }},
        {"the baked items dropped among the meshes", 1, 0.8, [&] { view->parts().bake->dropBakeCache(); }},
        {"the baked items dropped among the last slices", 1, 0.9, [&] { view->parts().bake->dropBakeCache(); }},
        {"the baked items dropped among the chunks' records", 1, 0.96, [&] { view->parts().bake->dropBakeCache(); }},
        {"a move among the chunks' records", 1, 0.96, [&] { move(placed[0], {0, 200, 0}); }},
        {"the baked items dropped before the chunks' push", 1, 1.0, [&] { view->parts().bake->dropBakeCache(); }},
        {"shaded, the baked items dropped before the chunks' push", 0, 1.0, [&] { view->parts().bake->dropBakeCache(); }},
        {"shaded, a move among the rows", 0, 0.1, [&] { move(rect, {500, 0, 0}); }},
        {"shaded, the baked items dropped among the chunks' records", 0, 0.95, [&] { view->parts().bake->dropBakeCache(); }},
        {"shaded, the baked items dropped among the last slices", 0, 0.9, [&] { view->parts().bake->dropBakeCache(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view->setRenderMode3D(c.mode);
        ASSERT_TRUE(rebuildsDone(*view));
        const int before = announced;
        move(placed[0], {100, 0, 0});
        view->scheduleStructuralRebuild();
        ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
        if (c.at < 1.0)
            runSlices(int(c.at * slices[size_t(c.mode)]) - 1);
        else
            while (!view->parts().bake->spreadPushDue() && view->parts().bake->spreadWaiting() && turns::runOne()) {
            }
        ASSERT_TRUE(view->parts().bake->spreadWaiting()) << "the change comes between slices";
        c.change();
        ASSERT_TRUE(rebuildsDone(*view));
        EXPECT_GT(announced, before);
        expectTheSceneOfAWholeRebuild(*view);
    }
    BalsamCache::instance().clear();
}

// A spread rebuild merges and pushes its chunks a few a turn: one turn for
// them all held the window for a large rig. Whatever comes between those
// turns, it ends with the scene a whole rebuild makes, every chunk pushed.
TEST(Viewport3DContentGpu, ASpreadRebuildPushesItsChunksOverTurnsAndEndsAsAWholeOne)
{
    World w;
    std::vector<RectangleObject *> rects;
    for (int i = 0; i < 40; ++i)
        rects.push_back(w.rectangle({1500.0 * i, 0, 0}, {1500.0 * i + 1000, 800, 0}));
    auto view = w.show();
    ASSERT_TRUE(rebuildsDone(*view));
    view->parts().rebuilds->setDebugSpread(true);
    int announced = 0;
    QObject::connect(view.get(), &Viewport3D::rebuilt, [&] { ++announced; });
    const struct
    {
        const char *what;
        std::function<void()> change;
        // Whether the rest of the first push is all that follows.
        bool goesOn;
    } cases[] = {
        {"nothing", [] {}, true},
        {"a move", [&] { Ops::translate(&w.h.doc, {rects[7]}, {0, 400, 0}, Ops::TransformSpace::World); }, false},
        {"the baked items dropped", [&] { view->parts().bake->dropBakeCache(); }, false},
        {"the merged chunks dropped", [&] { view->parts().bake->dropMergedChunks(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every chunk is merged and pushed again.
        view->parts().bake->dropMergedChunks();
        view->scheduleStructuralRebuild();
        ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
        for (int i = 0; i < 1000 && !view->parts().bake->spreadPushDue() && view->parts().bake->spreadWaiting() && turns::runOne();
             ++i) {
        }
        ASSERT_TRUE(view->parts().bake->spreadPushDue());
        ASSERT_TRUE(turns::runOne());
        EXPECT_TRUE(view->parts().bake->spreadWaiting()) << "the rest of the chunks come on later turns";
        EXPECT_EQ(view->parts().bake->stats().lastUploadedChunks, SceneBindings::kChunks / 4);
        const int before = announced;
        c.change();
        ASSERT_TRUE(rebuildsDone(*view));
        EXPECT_EQ(announced, before + 1);
        if (c.goesOn)
            EXPECT_EQ(view->parts().bake->stats().lastUploadedChunks, SceneBindings::kChunks) << "each chunk once";
        expectTheSceneOfAWholeRebuild(*view);
    }
}

// A rebuild asked for at once while a spread one waits ends it in one go,
// leaving nothing for its steps to do; one asked for unless the scene is
// current (the switch to the view) lets it go on, as do edits that come
// close together. Changes that keep coming between the steps begin it
// again over turns for a while, but cannot keep it from ending, nor can its
// plan going.
TEST(Viewport3DContentGpu, ASpreadRebuildEndsWhenOneIsAskedForAtOnceOrChangesKeepComing)
{
    World w;
    RectangleObject *first = w.rectangle({0, 0, 0}, {1000, 500, 0});
    RectangleObject *second = w.rectangle({2000, 0, 0}, {2600, 900, 0});
    auto view = w.show();
    ASSERT_TRUE(rebuildsDone(*view));
    view->parts().rebuilds->setDebugSpread(true);
    int announced = 0;
    QObject::connect(view.get(), &Viewport3D::rebuilt, [&] { ++announced; });
    const auto move = [&](SceneObject *object, const glm::dvec3 &by) {
        Ops::translate(&w.h.doc, {object}, by, Ops::TransformSpace::World);
    };

    move(first, {0, 300, 0});
    view->scheduleStructuralRebuild();
    ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
    const int before = announced;
    view->forceRebuildNow();
    EXPECT_FALSE(view->parts().bake->spreadWaiting());
    EXPECT_EQ(announced, before + 1);
    turns::drain();
    EXPECT_EQ(announced, before + 1) << "the spread rebuild's steps found nothing left to do";
    expectTheSceneOfAWholeRebuild(*view);

    const struct
    {
        const char *what;
        std::function<void()> ask;
    } goesOn[] = {
        {"the switch to the view", [&] { view->parts().rebuilds->unlessCurrent(false); }},
        {"two edits close together", [&] {
             view->parts().rebuilds->scheduleEdit();
             view->parts().rebuilds->scheduleEdit();
         }},
    };
    for (const auto &c : goesOn) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rebuildsDone(*view));
        move(first, {0, 100, 0});
        view->scheduleStructuralRebuild();
        ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
        const int asked = announced;
        c.ask();
        EXPECT_TRUE(view->parts().bake->spreadWaiting()) << "not made again in one go";
        EXPECT_EQ(announced, asked);
        ASSERT_TRUE(rebuildsDone(*view));
        EXPECT_GT(announced, asked);
        expectTheSceneOfAWholeRebuild(*view);
    }

    ASSERT_TRUE(rebuildsDone(*view));
    const int start = announced;
    // As a large open's conversions come, each a change.
    for (int round = 0; round < 4; ++round) {
        move(second, {10, 0, 0});
        view->scheduleStructuralRebuild();
        turns::runOne();
    }
    EXPECT_EQ(announced, start);
    EXPECT_TRUE(view->parts().bake->spreadWaiting()) << "begun again over turns, the fourth time within a second";
    QElapsedTimer keptComing;
    keptComing.start();
    while (announced == start && keptComing.elapsed() < 10000) {
        move(second, {10, 0, 0});
        view->scheduleStructuralRebuild();
        turns::runOne();
    }
    EXPECT_GT(announced, start) << "changes that keep coming do not keep it from ending";
    ASSERT_TRUE(rebuildsDone(*view));
    expectTheSceneOfAWholeRebuild(*view);

    // The plan it bakes goes between its slices: it ends, nothing left
    // waiting.
    move(first, {0, -300, 0});
    view->scheduleStructuralRebuild();
    ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
    view->setSceneSource(nullptr);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            return !view->parts().rebuilds->scheduled();
        },
        10000))
        << "a rebuild without its plan still ends";
}

// A drawing this view has timed no rebuild of yet is made over turns when
// it is large, so that its first showing leaves the window answering; a
// small one is made in one go.
TEST(Viewport3DContentGpu, ALargeDrawingsFirstRebuildIsSpreadOverTurns)
{
    for (const int count : {20, 10001}) {
        SCOPED_TRACE(count);
        World w;
        for (int i = 0; i < count; ++i) {
            const glm::dvec3 corner((i % 100) * 1500.0, (i / 100) * 1500.0, 0.0);
            w.rectangle(corner, corner + glm::dvec3(1000, 1000, 0));
        }
        ProviderHarness::processEvents();
        Viewport3D view;
        int announced = 0;
        QObject::connect(&view, &Viewport3D::rebuilt, [&] { ++announced; });
        view.setDocument(&w.h.doc);
        view.setAssetStore(&w.store);
        view.setSceneSource(&w.source);
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Its first rebuild waits for the debounce: one pass at a time, so
        // that a spread one is seen before its end.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return view.parts().bake->spreadWaiting() || announced > 0;
            },
            60000));
        EXPECT_EQ(view.parts().bake->spreadWaiting(), count > 10000);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                ProviderHarness::processEvents();
                return !view.parts().rebuilds->scheduled();
            },
            60000));
        EXPECT_GE(announced, 1);
        EXPECT_FALSE(ModelState::of(view).chunks.isEmpty());
    }
}

// A rebuild spread over turns for another drawing than the scene shows
// clears the scene as it begins: the view never shows the drawing before as
// the one set. One for the same drawing keeps it shown meanwhile.
TEST(Viewport3DContentGpu, ASpreadRebuildOfAnotherDrawingShowsNothingOfTheOneBefore)
{
    World before;
    before.rectangle({0, 0, 0}, {1000, 500, 0});
    auto view = before.show();
    ASSERT_TRUE(rebuildsDone(*view));
    const auto drawn = [&] {
        const auto geometries = chunkGeometries(*view);
        return std::count_if(geometries.begin(), geometries.end(), [](const auto &g) { return g.first->hasData(); });
    };
    ASSERT_GT(drawn(), 0);
    World after;
    RectangleObject *moved = after.rectangle({5000, 0, 0}, {6000, 800, 0});
    ProviderHarness::processEvents();
    view->parts().rebuilds->setDebugSpread(true);
    view->setDocument(&after.h.doc);
    view->setAssetStore(&after.store);
    view->setSceneSource(&after.source);
    ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
    EXPECT_EQ(drawn(), 0);
    ASSERT_TRUE(rebuildsDone(*view));
    EXPECT_GT(drawn(), 0);

    Ops::translate(&after.h.doc, {moved}, {0, 300, 0}, Ops::TransformSpace::World);
    view->scheduleStructuralRebuild();
    ASSERT_TRUE(firstStepsOfASpreadRebuild(*view));
    EXPECT_GT(drawn(), 0);
    ASSERT_TRUE(rebuildsDone(*view));
    view.reset();
}

namespace {

// The models drawing the merged chunks, found by their geometries' names.
QList<QObject *> chunkModels(Viewport3D &view)
{
    QList<QObject *> models;
    for (const auto &[g, at] : chunkGeometries(view))
        if (QObject *model = g->parent(); model && model->property("geometry").value<QObject *>() == g)
            models << model;
    return models;
}

bool anyShown(const QList<QObject *> &models)
{
    return std::any_of(models.begin(), models.end(), [](QObject *m) { return m->property("visible").toBool(); });
}

} // namespace

// A drawing changed while the view was hidden, with more geometry than the
// first frame after the show may take: that frame leaves the merged chunks
// and the instanced models out, and the view draws them next, as a view
// that held nothing does.
TEST(Viewport3DContentGpu, TheFirstFrameAfterAShowLeavesOutGeometryOverTheBudget)
{
    World w;
    auto *rect = w.rectangle({0, 0, 0}, {1000, 500, 0});
    auto *other = w.rectangle({-800, -600, 0}, {-200, -100, 0});
    // Out of the picture, for its instanced braces.
    RigMemberObject *truss = makeTruss(&w.h.doc, QStringLiteral("Square"), 2000, {20000, 0, 3000});
    auto view = w.show();
    view->applyDocCamera(0, -89.99, 3000, {100, -50, 0}, true);
    ASSERT_TRUE(rebuildsDone(*view));
    EXPECT_FALSE(view->contentHeld()) << "a small drawing is never held";
    const QList<QObject *> models = chunkModels(*view);
    ASSERT_EQ(models.size(), SceneBindings::kChunkArrays * SceneBindings::kChunks);
    ASSERT_TRUE(anyShown(models));
    QObject *braces = view->rigBraceInstanceTable() ? view->rigBraceInstanceTable()->parent() : nullptr;
    ASSERT_NE(braces, nullptr);
    ASSERT_TRUE(braces->property("visible").toBool());
    const QImage shown = view->quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);

    // All moved away and back while hidden: the same drawing, all of it
    // baked again, as a drawing opened while the view is hidden is.
    const auto changeWhileHidden = [&] {
        view->hide();
        for (RectangleObject *r : {rect, other}) {
            const glm::dvec3 corner = r->corner2();
            r->setCorner2(corner + glm::dvec3(-100, 0, 0));
            ProviderHarness::processEvents();
            view->forceRebuildNow();
            r->setCorner2(corner);
            ProviderHarness::processEvents();
            view->forceRebuildNow();
        }
        const glm::dvec3 at = truss->location();
        truss->setLocation(at + glm::dvec3(0, 100, 0));
        ProviderHarness::processEvents();
        view->forceRebuildNow();
        truss->setLocation(at);
        ProviderHarness::processEvents();
        view->forceRebuildNow();
        EXPECT_FALSE(view->contentHeld()) << "a hidden view holds nothing yet";
    };
    view->setDebugFirstFrameHoldBudget(1);
    changeWhileHidden();
    QSignalSpy heldChanges(view.get(), &Viewport3D::contentHeldChanged);
    // Whoever waits for the drawing to be drawn (the start's warm-up) is
    // told by the frame after the held one.
    int heldBeforeWhole = -1;
    QObject::connect(view.get(), &Viewport3D::wholeFrameDrawn, view.get(), [&] {
        if (heldBeforeWhole < 0)
            heldBeforeWhole = int(heldChanges.count());
    });
    view->show();
    ASSERT_TRUE(view->contentHeld()) << "shown with geometry it has not drawn";
    EXPECT_FALSE(anyShown(models)) << "the chunks are out of the first frame";
    EXPECT_FALSE(braces->property("visible").toBool()) << "so are the instanced models";
    ASSERT_TRUE(test::waitUntil([&] { return !view->contentHeld(); }, 10000)) << "the first frame lets them go";
    EXPECT_EQ(heldChanges.count(), 2);
    EXPECT_TRUE(anyShown(models));
    EXPECT_TRUE(braces->property("visible").toBool());
    ASSERT_TRUE(test::waitUntil([&] { return heldBeforeWhole >= 0; }, 10000)) << "a frame then draws it all";
    EXPECT_EQ(heldBeforeWhole, 2) << "not the held frame";
    const QImage afterHold = view->quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(differingPixels(shown, afterHold, 8), 0) << "drawn as before the hold";

    // Under the budget the show draws everything in its first frame.
    view->setDebugFirstFrameHoldBudget(FirstFrameHold::kDefaultBudgetBytes);
    changeWhileHidden();
    view->show();
    EXPECT_FALSE(view->contentHeld());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(anyShown(models));
    const QImage unheld = view->quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(differingPixels(shown, unheld, 8), 0);

    // The pictures compared hold the drawing: without its chunks the view
    // loses both rectangles' outlines (about 620 pixels).
    for (QObject *model : models)
        model->setProperty("visible", false);
    const QImage bare = view->quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(differingPixels(shown, bare, 8), 400);
}

// A new view's first frame, which the window waits for, draws nothing of
// the scene however small the drawing: a software GPU would make every
// shader the scene uses in it. The scene comes in the next frame, which the
// render thread draws on its own, and only a frame with it counts as the
// whole drawing drawn.
TEST(Viewport3DContentGpu, ANewViewsFirstFrameDrawsOnlyItsBackground)
{
    World w;
    w.rectangle({0, 0, 0}, {1000, 500, 0});
    ProviderHarness::processEvents();
    auto view = std::make_unique<Viewport3D>();
    view->setDocument(&w.h.doc);
    view->setAssetStore(&w.store);
    view->setSceneSource(&w.source);
    view->resize(400, 300);
    // Whether the scene was shown in each frame the render thread synchronised.
    std::mutex lock;
    std::vector<bool> sceneInFrame;
    std::atomic<int> wholeAt{-1};
    // The view makes its window as it is shown; the window is drawn once
    // the window system has exposed it.
    view->show();
    QQuickView *window = view->quickWindow();
    ASSERT_TRUE(window);
    QQuickItem *root = window->rootObject();
    ASSERT_TRUE(root);
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [&] {
        // The GUI thread waits meanwhile.
        const std::lock_guard<std::mutex> guard(lock);
        sceneInFrame.push_back(root->isVisible() && root->opacity() > 0);
    }, Qt::DirectConnection);
    QObject::connect(view.get(), &Viewport3D::wholeFrameDrawn, view.get(), [&] {
        const std::lock_guard<std::mutex> guard(lock);
        if (wholeAt.load() < 0)
            wholeAt = int(sceneInFrame.size());
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->forceRebuildNow();
    ASSERT_TRUE(test::waitUntil([&] { return wholeAt.load() >= 0; }, 20000)) << "the whole drawing is drawn";
    std::vector<bool> frames;
    {
        // Let go before the grab below, whose frame is synchronised too.
        const std::lock_guard<std::mutex> guard(lock);
        frames = sceneInFrame;
    }
    ASSERT_GE(frames.size(), 2u);
    EXPECT_FALSE(frames.front()) << "the first frame drew the scene";
    const auto countedWhole = frames.begin() + std::min<int>(wholeAt.load(), int(frames.size()));
    EXPECT_TRUE(std::find(frames.begin(), countedWhole, true) != countedWhole)
        << "counted whole before a frame drew the scene";
    EXPECT_TRUE(root->isVisible() && root->opacity() > 0);
    EXPECT_FALSE(view->contentHeld());
    const QImage shown = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shown.isNull());
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn += shown.pixel(x, y) != shown.pixel(0, 0);
    EXPECT_GT(drawn, 100) << "the drawing is shown after the first frame";
}

// An expose of a window already shown (a menu or the open's progress bar
// closing above it) is drawn as an update, with the window going on; Qt
// Quick would draw it with the window waiting. A first expose, after a show
// or at a new size, still goes to Qt Quick, which must see it to draw at all.
TEST(Viewport3DContentGpu, AnExposeOfAShownViewIsDrawnWithoutTheWindowWaiting)
{
    World w;
    w.rectangle({0, 0, 0}, {1000, 500, 0});
    auto view = w.show();
    ASSERT_TRUE(rebuildsDone(*view));
    QQuickView *window = view->quickWindow();
    ASSERT_TRUE(window);
    std::atomic<int> frames{0};
    QObject::connect(window, &QQuickWindow::afterFrameEnd, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const auto settled = [&] {
        // Idle: no frame for 300 ms after the last one.
        int last = frames.load();
        QElapsedTimer quiet;
        quiet.start();
        return test::waitUntil([&] {
            if (frames.load() != last) {
                last = frames.load();
                quiet.restart();
            }
            return quiet.elapsed() > 300;
        }, 10000);
    };
    ASSERT_TRUE(settled());

    const int before = frames.load();
    QExposeEvent again(QRegion(0, 0, window->width(), window->height()));
    QCoreApplication::sendEvent(window, &again);
    EXPECT_EQ(frames.load(), before) << "the window did not wait for a frame";
    ASSERT_TRUE(test::waitUntil([&] { return frames.load() > before; }, 10000)) << "the render thread draws it";

    // The same picture as an expose Qt Quick draws itself.
    ASSERT_TRUE(settled());
    const QImage redrawn = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    view->hide();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(test::waitUntil([&] { return frames.load() > before + 1; }, 10000)) << "a show is drawn";
    EXPECT_EQ(differingPixels(redrawn, window->grabWindow().convertToFormat(QImage::Format_ARGB32), 8), 0);

    // A first expose after the show, or one at a new size, is Qt Quick's.
    ReexposeGate gate;
    QShowEvent show;
    EXPECT_FALSE(gate.absorb(*window, show));
    EXPECT_FALSE(gate.absorb(*window, again)) << "the first expose after a show";
    EXPECT_TRUE(gate.absorb(*window, again));
    view->resize(420, 300);
    ASSERT_TRUE(test::waitUntil([&] { return window->width() == 420; }, 10000));
    EXPECT_FALSE(gate.absorb(*window, again)) << "at a new size";
    EXPECT_TRUE(gate.absorb(*window, again));
    QHideEvent hide;
    EXPECT_FALSE(gate.absorb(*window, hide));
    EXPECT_FALSE(gate.absorb(*window, again)) << "after a hide";
    QPlatformSurfaceEvent surface(QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
    EXPECT_TRUE(gate.absorb(*window, again));
    EXPECT_FALSE(gate.absorb(*window, surface));
    EXPECT_FALSE(gate.absorb(*window, again)) << "after the surface went";
}

// An update request that comes while the render thread draws a frame is
// held until that frame ends: the window does not wait for it, and the
// frame it asked for still comes.
TEST(Viewport3DContentGpu, AnUpdateDuringAFrameIsDrawnAfterItWithoutTheWindowWaiting)
{
    World w;
    w.rectangle({0, 0, 0}, {1000, 500, 0});
    auto view = w.show();
    ASSERT_TRUE(rebuildsDone(*view));
    QQuickView *window = view->quickWindow();
    ASSERT_TRUE(window);
    std::atomic<int> syncs{0};
    std::atomic<bool> stall{false}, stalled{false};
    std::atomic<int> released{-1};
    QSemaphore go;
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [&] { ++syncs; }, Qt::DirectConnection);
    // The render thread's frame lasts until the test lets it go, or 5 s.
    QObject::connect(window, &QQuickWindow::beforeRendering, window, [&] {
        if (!stall.exchange(false))
            return;
        stalled = true;
        released = go.tryAcquire(1, 5000) ? 1 : 0;
    }, Qt::DirectConnection);
    stall = true;
    window->update();
    ASSERT_TRUE(test::waitUntil([&] { return stalled.load(); }, 10000));
    const int before = syncs.load();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
    go.release();
    ASSERT_TRUE(test::waitUntil([&] { return released.load() >= 0; }, 10000));
    EXPECT_EQ(released.load(), 1) << "the window waited in the update for the frame to end";
    EXPECT_TRUE(test::waitUntil([&] { return syncs.load() > before; }, 10000)) << "the held update is drawn";

    // The gate's own rules, on a window of its own: a request outside a
    // frame passes; one inside is delivered when the frame ends, or after a
    // while if the end never comes; a hide forgets it.
    QQuickWindow bare;
    FrameInFlightGate gate(&bare);
    int delivered = 0;
    EventCounter counter(&bare, QEvent::UpdateRequest, &delivered);
    EXPECT_FALSE(gate.hold(request));
    emit bare.beforeFrameBegin();
    EXPECT_TRUE(gate.hold(request));
    EXPECT_TRUE(gate.holding());
    EXPECT_TRUE(gate.hold(request)) << "a second request joins the first";
    emit bare.afterFrameEnd();
    ASSERT_TRUE(test::waitUntil([&] { return delivered == 1; }, 10000));
    EXPECT_FALSE(gate.holding());
    emit bare.beforeFrameBegin();
    EXPECT_TRUE(gate.hold(request));
    ASSERT_TRUE(test::waitUntil([&] { return delivered == 2; }, 10000)) << "a frame that never ends";
    emit bare.beforeFrameBegin();
    EXPECT_TRUE(gate.hold(request));
    QHideEvent hidden;
    EXPECT_FALSE(gate.hold(hidden));
    EXPECT_FALSE(gate.holding());
    EXPECT_FALSE(gate.hold(request)) << "no frame is drawn once hidden";
}

// A library's stored conversion of a model, its component given a script
// that runs when it loads: the view shows the model from its own conversion
// and the script never runs.
TEST(Viewport3DContentGpu, AStoredConversionHoldingScriptIsNotLoaded)
{
    const QByteArray glb = oneMetreCubeGlb();
    ASSERT_FALSE(glb.isEmpty());
    QHash<QString, QByteArray> stored;
    {
        QTemporaryDir dir;
        const InProcessConverter::Result r = InProcessConverter::convert(glb, QStringLiteral("glb"), dir.path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(dir.path()).relativeFilePath(path);
            QFile f(path);
            if (!rel.startsWith(QLatin1String("source.")) && f.open(QIODevice::ReadOnly))
                stored.insert(rel, f.readAll());
        }
    }
    const QString component = QFileInfo(stored.keys().filter(QStringLiteral(".qml")).value(0)).fileName();
    ASSERT_FALSE(component.isEmpty());
    stored[component].replace("\nNode {", "\nNode {\n    Component.onCompleted: console.log(\"stored-script-ran\")");
    ASSERT_TRUE(stored[component].contains("stored-script-ran"));

    BalsamCache::instance().clear();
    LogCapture log;
    World w;
    w.rectangle({-20000, -20000, 0}, {-19000, -19000, 0});
    auto *model = w.h.add<SceneObject3D>();
    const QString assetId = w.store.importRawData(glb, QStringLiteral("model/gltf-binary"));
    model->setMeshAssetId(assetId);
    model->setLocation({0, 0, 0});
    BalsamCache::instance().seed(assetId, stored);
    auto view = w.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->parts().models->meshModelList()->rowCount() == 1; }, 60000));
    ASSERT_TRUE(test::waitUntil([&] { return !view->meshPickBoxes().empty(); }, 10000));
    const Viewport3D::MeshPickBox box = view->meshPickBoxes()[0];
    const double size = std::max({box.max.x - box.min.x, box.max.y - box.min.y, 1.0});
    // The model is drawn, so its component has loaded.
    ASSERT_TRUE(test::waitUntil([&] {
        const QImage image = topDown(*view, box.center, size * 4);
        return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) != image.pixel(2, 2);
    }, 20000));
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_FALSE(lines.contains(QStringLiteral("stored-script-ran"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("[3d] stored conversion of asset %1 refused: ").arg(assetId)));
    BalsamCache::instance().clear();
}

// The silhouettes a hidden-line model leaves to the scene's effect are
// inked along its rim, as wide as 1.2 times the view's edge width, drawn
// through the instance tables or baked into the chunks alike, and never
// off the model.
TEST(Viewport3DContentGpu, AHiddenLineModelsRimIsInkedAsWideAsTheViewsEdgeWidth)
{
    for (const bool instanced : {true, false}) {
        SCOPED_TRACE(instanced ? "instanced" : "in the chunks");
        std::optional<ChunkBakeOnly> chunks;
        if (!instanced)
            chunks.emplace();
        MeshSoupCache::instance()->clear();
        World w;
        const QString assetId = storeThreeParts(w);
        ASSERT_FALSE(assetId.isEmpty());
        std::vector<EquipmentObject *> placed;
        for (int i = 0; i < 5; ++i)
            placed.push_back(placeModel(w, assetId, {4000.0 * i, 0, 0}, {0, 0, 0}, {1, 1, 1}));
        auto view = w.show();
        view->setRenderMode3D(1);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                ProviderHarness::processEvents();
                view->forceRebuildNow();
                return instanced ? view->parts().models->hlModelInstances()->groupCount() > 0
                                 : std::all_of(placed.begin(), placed.end(), [&](const EquipmentObject *object) {
                                       return bakedItem(view->parts().bake->cache(), object) != nullptr;
                                   });
            },
            20000))
            << "the models' triangles never came";
        view->setGridEnabled(false);
        const glm::dvec3 centre(8000, 0, 0);
        view->setEdgeWidthPx(1.0);
        const QImage thin = topDown(*view, centre, 30000, QSize(400, 150));
        view->setEdgeWidthPx(6.0);
        const QImage wide = topDown(*view, centre, 30000, QSize(400, 150));
        const QRgb backdrop = thin.pixel(0, 0);
        int inked = 0, off = 0, translucent = 0;
        for (int y = 0; y < thin.height(); ++y)
            for (int x = 0; x < thin.width(); ++x) {
                // The fills' stamps are shown opaque again, and edges over
                // the opaque backdrop leave it opaque.
                translucent += qAlpha(thin.pixel(x, y)) < 255 || qAlpha(wide.pixel(x, y)) < 255;
                if (qGray(wide.pixel(x, y)) >= qGray(thin.pixel(x, y)) - 20)
                    continue;
                ++inked;
                off += thin.pixel(x, y) == backdrop;
            }
        EXPECT_GT(inked, 5 * 40) << "the wider edge inks no more of the models' rims";
        EXPECT_EQ(off, 0) << "the ink runs off the models";
        EXPECT_EQ(translucent, 0);
        BalsamCache::instance().clear();
    }
}

} // namespace

// A black line reads light on the dark theme's background; a change to the
// light theme bakes it again in its own black, with no edit to the drawing.
TEST(Viewport3DContentGpu, AThemeChangeBakesTheInkAgainForTheNewBackground)
{
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Dark");
    World w;
    auto *line = w.h.add<LineObject>();
    line->setStartPoint({-1000, -300, 0});
    line->setEndPoint({1000, 300, 0});
    line->appearance().strokeColor.setValue(int(0xff000000u));
    line->appearance().strokeWidth.setValue(40);
    auto view = w.show();
    const QImage dark = topDown(*view, {0, 0, 0}, 3000);
    ASSERT_FALSE(dark.isNull());
    EXPECT_LT(pixelsNear(dark, Qt::black, 20), 5) << "black ink would vanish on the dark background";

    const int rebuilds = view->parts().bake->stats().rebuilds;
    ThemeManager::instance().setTheme("Light");
    EXPECT_TRUE(test::waitUntil([&] { return view->parts().bake->stats().rebuilds > rebuilds; }, 5000)) << "the change asks for a rebuild";
    const QImage light = topDown(*view, {0, 0, 0}, 3000);
    EXPECT_GT(pixelsNear(light, Qt::black, 20), 20) << "its own black reads on the light background";
}

// A free mesh looks as the plan draws it: a lone one in the theme's surface
// and ink, one inside an assembly in the look of the assembly's flat
// carrier, and a material colour of its own wins the fill.
TEST(Viewport3DContentGpu, StandaloneMeshesTakeThePlansLook)
{
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Dark");
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    World w;
    auto *lone = w.h.add<SceneObject3D>();
    lone->setMesh(test::closedCubeSoup(500), {});
    // An assembly: its flat carrier drawn away from its mesh part.
    const QColor carrierBlue(30, 160, 220);
    auto *assembly = w.h.add<SceneGroup>();
    auto *carrier = w.rectangle({20000, 5000, 0}, {21000, 6000, 0});
    carrier->appearance().fillColor.setValue(int(carrierBlue.rgba()));
    carrier->appearance().fillOpacity.setValue(1.0);
    assembly->childrenLink().addLink(carrier);
    carrier->parentGroupLink().setLink(assembly);
    auto *part = w.h.add<SceneObject3D>();
    part->setMesh(test::closedCubeSoup(500), {});
    part->setLocation({20000, 0, 0});
    assembly->childrenLink().addLink(part);
    part->parentGroupLink().setLink(assembly);
    auto view = w.show();
    ASSERT_EQ(view->hiddenLineArt().renderMode(), 1);

    const QImage loneImage = topDown(*view, {0, 0, 0}, 3000);
    ASSERT_FALSE(loneImage.isNull());
    EXPECT_GT(pixelsNear(loneImage, palette.surface, 12), 200) << "the theme's surface fills a lone mesh";
    EXPECT_GT(pixelsNear(loneImage, palette.text, 40), 20) << "the theme's ink draws its edges";
    EXPECT_LT(pixelsNear(loneImage, QColor(200, 200, 205), 12), 20);
    const QImage partImage = topDown(*view, {20000, 0, 0}, 3000);
    EXPECT_GT(pixelsNear(partImage, carrierBlue, 12), 200) << "a part takes its assembly's carrier's fill";

    w.h.doc.openTransaction(QStringLiteral("Colour"));
    lone->setMaterialColor(int(0xffc81e1eu));
    part->setMaterialColor(int(0xffc81e1eu));
    w.h.doc.commitTransaction();
    EXPECT_GT(pixelsNear(topDown(*view, {0, 0, 0}, 3000), QColor(200, 30, 30), 12), 200) << "its material colour wins";
    EXPECT_GT(pixelsNear(topDown(*view, {20000, 0, 0}, 3000), QColor(200, 30, 30), 12), 200);
}

// A closed solid's fills are drawn with their back faces culled while the
// camera sees the solid whole from outside, where its front faces hide the
// back ones; from inside it, its walls are drawn as before.
TEST(Viewport3DContentGpu, AClosedSolidCullsItsBackFacesOnlyWhileSeenFromOutside)
{
    ChunkBakeOnly chunks;
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Dark");
    World w;
    auto *box = w.h.add<SceneObject3D>();
    // Twenty metres across, its centre 10 m up.
    box->setMesh(test::closedCubeSoup(10000), {});
    box->setMaterialColor(int(0xffc81e1eu));
    const glm::dvec3 centre(0, 0, 10000);
    auto view = w.show();
    // The live scene's models of closed fills that hold something.
    const auto closedModels = [&](const QQuickItem *root) {
        QList<QObject *> found;
        for (int k = 0; root && k < SceneBindings::kChunks; ++k)
            if (QObject *m = root->findChild<QObject *>(QStringLiteral("modelFillsClosed%1").arg(k)))
                if (m->property("visible").toBool())
                    found << m;
        return found;
    };
    const auto reddish = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 60 && c.red() > 2 * c.green() && c.red() > 2 * c.blue();
            }
        return n;
    };
    const struct
    {
        const char *what;
        double dist;
        bool culled;
    } cases[] = {{"outside", 80000, true}, {"inside", 2000, false}};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "shaded" : "hidden line");
        view->setRenderMode3D(mode);
        ProviderHarness::processEvents();
        view->forceRebuildNow();
        ASSERT_TRUE(rebuildsDone(*view));
        const Viewport3DMeshItem *item = nullptr;
        for (const auto &[id, baked] : view->parts().bake->cache().meshItems)
            if (id == box->id())
                item = &baked;
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->own);
        EXPECT_TRUE(item->own->fillsOpaque.empty());
        EXPECT_EQ(item->own->fillsClosed.idx.size(), 36u) << "the cube's fills are a closed solid's";
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            view->applyDocCamera(30, -20, c.dist, centre, false);
            ProviderHarness::processEvents();
            const QList<QObject *> live = closedModels(view->quickWindow()->rootObject());
            ASSERT_EQ(live.size(), 1);
            EXPECT_EQ(live[0]->property("culled").toBool(), c.culled);
            Viewport3D::HeadlessPose pose;
            pose.yaw = 30;
            pose.pitch = -20;
            pose.dist = c.dist;
            pose.target = view->bakedFromDoc(centre);
            const QImage image = view->grabHeadless(QSize(240, 180), &pose).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull());
            const QQuickView *capture = view->parts().capture->view();
            ASSERT_NE(capture, nullptr);
            const QList<QObject *> captured = closedModels(capture->rootObject());
            ASSERT_EQ(captured.size(), 1);
            EXPECT_EQ(captured[0]->property("culled").toBool(), c.culled) << "a capture follows the same rule";
            if (mode != 0)
                continue;
            // Outside, the cube stands in the picture; inside, its walls fill it.
            const int area = image.width() * image.height();
            if (c.culled)
                EXPECT_GT(reddish(image), area / 50);
            else
                EXPECT_GT(reddish(image), area * 9 / 10) << "the walls around the camera are drawn";
        }
    }
}

// A small rig, the shipped sample fixture three times under a truss, seen
// in perspective in both modes: it keeps the look of its reference images
// (a software GPU; a few edge pixels may move between Qt builds).
TEST(Viewport3DContentGpu, ASmallRigLooksAsItsReferenceImagesInBothModes)
{
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme("Dark");
    QFile gdtf(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/fixtures/generic-moving-wash.gdtf"));
    ASSERT_TRUE(gdtf.open(QIODevice::ReadOnly));
    BalsamCache::instance().clear();
    MeshSoupCache::instance()->clear();
    World w;
    Asset *resource =
        GdtfLibraryImporter::ensureDocumentResource(&w.h.doc, gdtf.readAll(), QStringLiteral("wash"), &w.store, nullptr);
    ASSERT_NE(resource, nullptr);
    makeTruss(&w.h.doc, QStringLiteral("Square"), 12000, {-1000, 0, 6000});
    w.h.doc.openTransaction(QStringLiteral("Place Fixtures"));
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(GdtfLibraryImporter::placeFixtureFromResource(&w.h.doc, resource, {i * 4000.0 + 1000, 0, 5400},
                                                                &w.store, nullptr, nullptr, -1),
                  nullptr);
    w.h.doc.commitTransaction();
    std::vector<v3d_detail::ModelSource> parts;
    for (const auto &o : w.h.doc.objects())
        if (auto *part = dynamic_cast<SceneObject3D *>(o.get()); part && !part->meshAssetId().isEmpty())
            parts.push_back(v3d_detail::modelSourceOf(part));
    ASSERT_FALSE(parts.empty()) << "the fixtures carry model parts";

    auto view = w.show();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            ProviderHarness::processEvents();
            if (BalsamCache::instance().hasPending())
                return false;
            for (const v3d_detail::ModelSource &s : parts)
                if (MeshSoupCache::instance()->isPending(s.assetId, s.partKey)
                    || !view->parts().models->assets().cachedModelSoup(s.assetId, s.format, s.partKey))
                    return false;
            return true;
        },
        60000));
    struct Case
    {
        const char *name;
        int mode;
    };
    for (const Case &c : {Case{"small_rig_hidden_line", 1}, Case{"small_rig_shaded", 0}}) {
        SCOPED_TRACE(c.name);
        view->setRenderMode3D(c.mode);
        ProviderHarness::processEvents();
        view->forceRebuildNow();
        if (c.mode == 0)
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    ProviderHarness::processEvents();
                    return view->parts().models->meshModelList()->rowCount() + view->meshInstanceGroups().size() > 0;
                },
                10000));
        Viewport3D::HeadlessPose pose;
        pose.yaw = 30;
        pose.pitch = -20;
        pose.dist = 2.2 * double(view->sceneRadius());
        pose.target = view->sceneCenter();
        // The shaded parts load in the capture scene as it renders: the
        // picture is taken once two grabs agree.
        QImage image, last;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                last = image;
                image = view->grabHeadless(QSize(360, 240), &pose).convertToFormat(QImage::Format_ARGB32);
                return !image.isNull() && image == last;
            },
            20000));
        const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/view3d/") + QLatin1String(c.name) + QStringLiteral(".png");
        const QImage reference(path);
        const int differing = VRO::test::pixelsDifferingBy(image, reference, 24);
        const int allowed = image.width() * image.height() / 200;
        if (differing < 0 || differing > allowed) {
            const QString actual = QDir::temp().filePath(QLatin1String(c.name) + QStringLiteral("_actual.png"));
            image.save(actual);
            ADD_FAILURE() << differing << " pixels differ from " << path.toStdString() << "; this run's image is "
                          << actual.toStdString();
        }
        Viewport3D::HeadlessPose away = pose;
        away.target += QVector3D(50 * float(pose.dist), 0, 0);
        const QImage empty = view->grabHeadless(QSize(360, 240), &away).convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(differingPixels(image, empty, 20), 2000) << "the rig is in the picture";
    }
    BalsamCache::instance().clear();
}
