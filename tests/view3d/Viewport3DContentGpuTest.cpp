// The 3D view's instanced and model content on the GPU: truss braces in the
// scene's brace table, repeated symbols drawn the same with instancing on
// and off, a converted model in the pixels once its conversion ends, and
// the grid following the camera.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/scene/data/RigTestFixtures.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamCache.h"
#include "render2d/providers/ActorViewProvider.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "tests/support/WaitUntil.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/MeshModelList.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using namespace VRO;
using VRO::test::ProviderHarness;
using VRO::testing::makePipe;
using VRO::testing::makeTruss;

namespace {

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

    DocumentAssetStore store;
    ProviderHarness h;
    Source source{h.renderer};
};

QImage topDown(Viewport3D &view, const glm::dvec3 &centre, double dist, const QSize &size = QSize(240, 180))
{
    ProviderHarness::processEvents();
    view.forceRebuildNow();
    Viewport3D::HeadlessPose pose;
    pose.yaw = 0;
    pose.pitch = -89.99;
    pose.dist = dist;
    pose.ortho = true;
    pose.target = view.bakedFromDoc(centre);
    return view.grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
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

// Repeated symbols look the same drawn through instancing as baked one by
// one, a stretched and a turned placement included.
TEST(Viewport3DContentGpu, InstancedSymbolsLookAsTheBakedOnes)
{
    auto build = [](World &w) {
        auto *rect = w.h.add<RectangleObject>();
        rect->setCorner1({-300, -150, 0});
        rect->setCorner2({300, 150, 0});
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
    const QImage a = topDown(*instanced, {3750, 600, 0}, 12000);

    qputenv("VRO_3D_INSTANCING", "off");
    World off;
    build(off);
    auto baked = off.show();
    qunsetenv("VRO_3D_INSTANCING");
    EXPECT_TRUE(baked->assetInstanceGroups().isEmpty());
    const QImage b = topDown(*baked, {3750, 600, 0}, 12000);

    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    const int blue = pixelsNear(b, QColor(0x20, 0x80, 0xe0));
    EXPECT_GT(blue, 150) << "the symbols are in the picture";
    EXPECT_NEAR(pixelsNear(a, QColor(0x20, 0x80, 0xe0)), blue, blue / 50 + 5);
    EXPECT_LE(differingPixels(a, b, 40), a.width() * a.height() / 200);
}

TEST(Viewport3DContentGpu, TheGridStaysWhileTheCameraStaysWithinTwoCells)
{
    World w;
    auto *rect = w.h.add<RectangleObject>();
    rect->setCorner2({1000, 1000, 0});
    auto view = w.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->gridBuilt(); }, 5000));
    const double wpp = 0.828 * 100000 / 300;
    view->updateGridForCamera(0, 0, 0, 100000, wpp);
    const int builds = view->gridBuildCount();
    const double step = view->gridStep();
    ASSERT_GT(step, 0);
    view->updateGridForCamera(float(1.5 * step), 0, 0, 100000, wpp);
    EXPECT_EQ(view->gridBuildCount(), builds) << "a pan within two cells";
    view->updateGridForCamera(float(2.5 * step), 0, 0, 100000, wpp);
    EXPECT_EQ(view->gridBuildCount(), builds + 1);
    view->updateGridForCamera(float(2.5 * step), 0, 0, 100000 * 1.2, wpp * 1.2);
    EXPECT_EQ(view->gridBuildCount(), builds + 2) << "a zoom past three per cent";
    view->updateGridPlaneForCamera(0.1, 0.1);
    EXPECT_EQ(view->gridBuildCount(), builds + 2) << "within a quarter degree";
    view->updateGridPlaneForCamera(-30, 20);
    EXPECT_EQ(view->gridBuildCount(), builds + 3);
    view->setGridEnabled(false);
    EXPECT_FALSE(view->gridBuilt());
    EXPECT_FALSE(view->gridGeometry()->hasData());
}

// A placed model has no row while it converts and shows once it has.
TEST(Viewport3DContentGpu, AConvertedModelAppearsOnceItsConversionEnds)
{
    // A one-metre cube.
    const QByteArray obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                           "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                           "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
    const QByteArray glb = AssimpConverter::toGlb(obj, QStringLiteral("obj"), 1.0);
    ASSERT_FALSE(glb.isEmpty());
    BalsamCache::instance().clear();
    World w;
    auto *floor = w.h.add<RectangleObject>();
    floor->setCorner1({-20000, -20000, 0});
    floor->setCorner2({-19000, -19000, 0});
    auto *model = w.h.add<SceneObject3D>();
    model->setMeshAssetId(w.store.importRawData(glb, QStringLiteral("model/gltf-binary")));
    model->setLocation({0, 0, 0});
    auto view = w.show();
    EXPECT_EQ(view->meshModelList()->rowCount(), 0) << "no row while converting";
    ASSERT_TRUE(test::waitUntil([&] { return view->meshModelList()->rowCount() == 1; }, 60000));
    EXPECT_TRUE(view->meshModelList()->rows()[0].url.endsWith(QLatin1String(".qml")));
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

} // namespace
