/*
 * Draws a whole plot to pixels and compares it with a stored picture, so that the providers and
 * the renderer are tested together. The scene is built in one helper, whose placements the spot
 * checks rely on. A second test follows a mesh that comes from an asset: it has no projection
 * until the shared soup cache signals that its soup is ready.
 */
#include "ProviderTestSupport.h"

#include "../ReferenceScene.h"
#include "mesh/soup/GlbTestData.h"
#include "mesh/soup/MeshSoupCache.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "scene/data/RigTestFixtures.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// World area and image share the ratio 4:3, which makes one pixel 50 units in both directions.
// Changing either one invalidates the reference image.
const QRectF kPlotWorld(-12000, -8000, 24000, 18000);
const QSize kPlotImage(480, 360);
const char *const kPlotPng = "render2d/providers_plot.png";

void stroke(SceneObject2D *o, quint32 argb, double width)
{
    // Colours are stored as int, so an opaque ARGB value goes in as a negative number with the
    // same bits.
    o->appearance().strokeColor.setValue(int(argb));
    o->appearance().strokeWidth.setValue(width);
}

// A truss with three fixtures, a stage deck, a few drawing shapes and a
// box seen from above.
void buildPlot(ProviderHarness &h)
{
    using VRO::testing::makeEquipment;
    using VRO::testing::setSchemaValue;
    EquipmentObject *truss = makeEquipment(&h.doc, QStringLiteral("Straight Truss"), QStringLiteral("Straight Truss"));
    setSchemaValue(truss, QStringLiteral("length"), 18000);
    setSchemaValue(truss, QStringLiteral("width"), 1500);
    truss->setLocation({0, -5000, 3000});
    stroke(truss, 0xFF202020u, 8);
    for (double x : {-6000.0, 0.0, 6000.0}) {
        EquipmentObject *fixture = makeEquipment(&h.doc, QStringLiteral("Lighting Device"), QString());
        fixture->setLocation({x, -2500, 2900});
        fixture->setScale({0.5, 0.5, 1});
        stroke(fixture, 0xFFC03020u, 8);
    }
    EquipmentObject *deck = makeEquipment(&h.doc, QStringLiteral("Stage Deck"), QStringLiteral("Stage Deck"));
    setSchemaValue(deck, QStringLiteral("width"), 8000);
    setSchemaValue(deck, QStringLiteral("depth"), 4000);
    // A spot check reads the colour at this very point, so the deck has to keep covering it.
    deck->setLocation({-5000, 5000, 0});
    stroke(deck, 0xFF2050A0u, 12);
    deck->appearance().isClosed.setValue(true);
    deck->appearance().fillColor.setValue(int(0xFFD8E4F4u));

    auto *rect = h.add<RectangleObject>();
    rect->setCorner1({0, 0, 0});
    rect->setCorner2({3000, 2000, 0});
    rect->setLocation({6000, 1000, 0});
    rect->setRotation({0, 0, 0.3});
    rect->appearance().isClosed.setValue(true);
    rect->appearance().fillColor.setValue(int(0xFF40A060u));
    stroke(rect, 0xFF000000u, 6);
    auto *circle = h.add<CircleObject>();
    circle->setRadius(1200);
    circle->setLocation({9000, 7000, 0});
    stroke(circle, 0xFF8040C0u, 12);
    auto *poly = h.add<PolylineObject>();
    poly->setPoints({{-11000, 0, 0}, {-8000, 0, 0}, {-8000, 3000, 0}});
    // Only the first span is bent: a bulge of 1 makes it a half circle over its chord of 3000,
    // with a radius of 1500. The second span is straight.
    poly->setBulges({1.0, 0.0});
    stroke(poly, 0xFFE08000u, 12);
    auto *line = h.add<LineObject>();
    line->setStartPoint({-11000, 9000, 0});
    line->setEndPoint({11000, 9000, 0});
    line->appearance().strokeStyle.setValue(1);
    stroke(line, 0xFF606060u, 6);

    auto *box = h.add<SceneObject3D>();
    // The base is centred on the origin, so the box turns in place. It is given no colours, so its
    // look follows the theme.
    box->setMesh(ExtrusionMesh::build({{-1500, -1000}, {1500, -1000}, {1500, 1000}, {-1500, 1000}}, 0, 2000, true), {});
    box->setLocation({2500, 6000, 0});
    box->setRotation({0, 0, 0.5});
}

} // namespace

TEST(PlotReference, ASmallPlotRastersLikeItsReferenceImage)
{
    // There is no shared test class here to set the static route, so the test does it itself.
    SceneObject3DViewProvider::setRoute(3);
    ProviderHarness h;
    buildPlot(h);
    const QImage image = h.renderer.rasterize(kPlotWorld, kPlotImage, Qt::white, nullptr);
    const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/") + QLatin1String(kPlotPng);
    const QImage reference(path);
    const int differing = VRO::test::pixelsDifferingBy(image, reference, 24, 1);
    // Anti-aliased edges are forgiven by the radius; a few stray pixels more.
    const int allowed = image.width() * image.height() / 1000;
    // A negative count is a failure as well, not a perfect match.
    if (differing < 0 || differing > allowed) {
        const QString actual = QDir::temp().filePath(QStringLiteral("providers_plot_actual.png"));
        image.save(actual);
        // Does not end the test, so the spot checks still run and help to tell what went wrong.
        ADD_FAILURE() << differing << " pixels differ from " << path.toStdString() << "; this run's image is "
                      << actual.toStdString();
    }
    // Spot checks that pin what the plot must show.
    auto at = [&image](double x, double y) {
        // World (11500, -7500), for example, is 23500 and 500 from the corner, which is pixel
        // (470, 10).
        return image.pixelColor(int((x - kPlotWorld.left()) / kPlotWorld.width() * kPlotImage.width()),
                                int((y - kPlotWorld.top()) / kPlotWorld.height() * kPlotImage.height()));
    };
    // Seen from the rectangle's placement this is (1000, 1200). Turned back by 0.3 it becomes
    // about (1310, 851), well inside 3000 × 2000.
    EXPECT_EQ(at(7000, 2200), QColor(0x40, 0xA0, 0x60)); // inside the rectangle
    EXPECT_EQ(at(-5000, 5000), QColor(0xD8, 0xE4, 0xF4)); // inside the deck
    EXPECT_EQ(at(11500, -7500), QColor(Qt::white));
}

TEST(PlotReference, AnAssetMeshIsDrawnOnceItsSoupIsReady)
{
    // The cache is shared by the whole process; a soup left from another test would be ready at
    // once and spoil the check for the empty record.
    MeshSoupCache::instance()->clear();
    // Declared before the harness, so that it is destroyed after it.
    DocumentAssetStore store;
    const QString id = store.importRawData(VRO::test::triangleGlb(), QStringLiteral("model/gltf-binary"));
    ProviderHarness h(&store);
    auto *mesh = h.add<SceneObject3D>();
    // Must listen before the asset id is set, or the signal could be missed.
    QSignalSpy ready(MeshSoupCache::instance(), &MeshSoupCache::soupReady);
    mesh->setMeshAssetId(id);
    EXPECT_FALSE(h.record(mesh)->projected);
    // Waits at most 200 × 25 ms, five seconds, and leaves as soon as the signal arrives.
    for (int i = 0; i < 200 && ready.isEmpty(); ++i)
        ready.wait(25);
    ASSERT_EQ(ready.count(), 1);
    const Renderable2D *r = h.record(mesh);
    ASSERT_TRUE(r->projected);
    // Metres with Y up: (1, 0, 0) and (0, 0, 1) land at 10000 along x and y.
    EXPECT_EQ(r->worldBounds, QRectF(0, 0, 10000, 10000));
    EXPECT_EQ(r->projected->faceIndices.size(), 3);
    MeshSoupCache::instance()->clear();
}
