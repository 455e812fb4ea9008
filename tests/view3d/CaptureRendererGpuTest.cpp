// Off-screen renders on their own, over a stand-in view whose capture scene
// is a small file: nothing rendered before a bake, a scene that does not
// load tried again, one window kept, the backdrop and what a capture leaves out.
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tests/support/LogCapture.h"
#include "platform/rhi/Rhi.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/SceneGeometry3D.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using namespace VRO;

namespace {

// A view standing in: its capture scene is the file given, each fill noted.
struct StandInTarget final : CaptureTarget
{
    // Gates every capture through baked(). It starts true, so only a case that clears it meets the
    // path without geometry.
    bool isBaked = true;
    QUrl scene;
    // Counts each call to makeCaptureView, those whose scene then fails to load included, so a
    // test can tell a kept view from one made again.
    int viewsMade = 0;
    struct Fill
    {
        QQuickItem *root;
        int chunksFound;
        bool posed;
        // Copied out of the pose during the call; 0.0 stands for no pose as well as for a yaw of
        // zero, so read it together with posed.
        double yaw;
    };
    std::vector<Fill> fills;
    QColor window = QColor(30, 120, 200);

    bool baked() const override { return isBaked; }
    // The control goes into the view's constructor, which makes this a window that is rendered on
    // request and not shown. The scene file is read afresh on each call, so a test changes the
    // scene by rewriting the file under the same URL.
    QQuickView *makeCaptureView(QQuickRenderControl *control) override
    {
        ++viewsMade;
        auto *view = new QQuickView(QUrl(), control);
        // Set before the source, since the bindings of the scene are evaluated while it loads and
        // would otherwise not find the name.
        view->rootContext()->setContextProperty(QStringLiteral("captureScene"), true);
        view->setSource(scene);
        return view;
    }
    void fillCapture(QQuickItem *root, const SceneBindings::ChunkGeometries &geometries,
                     const CameraRig::HeadlessPose *pose) override
    {
        // Counts the slots that hold a geometry over all arrays and chunks. kScene declares three
        // named geometries, so a fill of it finds 3 and the remaining slots are null.
        int found = 0;
        for (const auto &array : geometries)
            for (SceneGeometry3D *geometry : array)
                found += geometry != nullptr;
        fills.push_back({root, found, pose != nullptr, pose ? pose->yaw : 0.0});
    }
    QColor windowColour() const override { return window; }
};

// Replaces the file whole or not at all: QSaveFile writes beside the target and only commit puts
// the result in its place. A failed open or a short write stops the chain before commit and
// returns false. Empty bytes succeed, since 0 written equals a size of 0, and the empty scene case
// depends on that.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The backdrop the renderer sets, drawn over half the scene; a few chunk
// geometries for it to find.
const QByteArray kScene = "import QtQuick\nimport VRO.Viewport3D 1.0\n"
                          "Item {\n    property color backgroundColor: 'black'\n"
                          "    property list<QtObject> parts: [\n"
                          "        SceneGeometry3D { objectName: 'geomFillsOpaque0' },\n"
                          "        SceneGeometry3D { objectName: 'geomEdges5' },\n"
                          "        SceneGeometry3D { objectName: 'geomEdgeQuads3_1' }\n    ]\n"
                          "    Rectangle { width: parent.width / 2; height: parent.height; color: parent.backgroundColor }\n}\n";

// Member order matters. The path is built from the folder and the renderer from the target, so
// both must come first; destruction runs the other way, and the renderer goes before the target it
// calls and the folder it loads from.
struct Fixture
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("capture.qml"));
    StandInTarget target;
    CaptureRenderer renderer{target};
    Fixture()
    {
        // Must run before the first scene loads, as kScene imports the module this type is
        // registered in.
        SceneGeometry3D::registerQmlType();
        EXPECT_TRUE(writeFile(path, kScene));
        target.scene = QUrl::fromLocalFile(path);
    }
};

// The cases share one renderer and run in order, so each also shows that the failure before it
// left nothing behind. The first three are refused before a view is made; the other four each make
// one and drop it.
TEST(CaptureRenderer, RendersNothingBeforeABakeOrAtNoSizeAndRetriesASceneThatDidNotLoad)
{
    Fixture f;
    const QString noBake = QStringLiteral("[Viewport3D] grabHeadless: no baked geometry");
    const QString notReady = QStringLiteral("[Viewport3D] grabHeadless: Viewport3DScene.qml not Ready");
    const struct
    {
        const char *what;
        bool baked;
        QSize size;
        // Written over the same path before the grab. The first 60 bytes of kScene end right after
        // the word "property" inside the root item, so the cut text does not parse.
        QByteArray scene;
        QString warning;
        // A running total, not a count for the case: four scenes fail to load, so it climbs from 0
        // to 4. A case added or moved shifts the numbers after it and the 5 at the end.
        int viewsMade;
    } cases[] = {
        {"nothing baked", false, QSize(64, 48), kScene, noBake, 0},
        {"no width", true, QSize(0, 48), kScene, noBake, 0},
        {"a negative size", true, QSize(-5, -5), kScene, noBake, 0},
        {"a scene cut off", true, QSize(64, 48), kScene.left(60), notReady, 1},
        {"an empty scene file", true, QSize(64, 48), QByteArray(), notReady, 2},
        {"a scene that is not text", true, QSize(64, 48), QByteArray("\xff\x00\xfe{", 4), notReady, 3},
        {"a root that is no item", true, QSize(64, 48), "import QtQuick\nQtObject {}\n", notReady, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f.target.isBaked = c.baked;
        ASSERT_TRUE(writeFile(f.path, c.scene));
        LogCapture log;
        EXPECT_TRUE(f.renderer.grab(c.size, nullptr).isNull());
        EXPECT_TRUE(log.lines().join('\n').contains(c.warning)) << log.lines().join('\n').toStdString();
        EXPECT_EQ(f.target.viewsMade, c.viewsMade) << "a scene that did not load is loaded again next time";
        // A view whose scene failed is not kept; that is what makes the next grab ask the target
        // for a new one.
        EXPECT_EQ(f.renderer.view(), nullptr);
        EXPECT_TRUE(f.target.fills.empty());
    }
    // The scene mended, the next capture renders.
    ASSERT_TRUE(writeFile(f.path, kScene));
    // Same renderer, same path, good content again: the fifth view is the first to be kept.
    const QImage image = f.renderer.grab(QSize(64, 48), nullptr);
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_NE(f.renderer.view(), nullptr);
    EXPECT_EQ(f.target.viewsMade, 5);
}

// Two grabs that differ in size, pose and capture mode must share one view, while each of them
// fills the scene again.
TEST(CaptureRenderer, KeepsOneSceneFillsItWithThePoseAndDrawsTheBackdropOrNone)
{
    Fixture f;
    QSignalSpy modes(&f.renderer, &CaptureRenderer::modeChanged);
    const QImage first = f.renderer.grab(QSize(80, 40), nullptr);
    ASSERT_EQ(first.size(), QSize(80, 40));
    QQuickView *view = f.renderer.view();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(f.target.fills.size(), 1u);
    EXPECT_EQ(f.target.fills[0].root, view->rootObject());
    EXPECT_EQ(f.target.fills[0].chunksFound, 3) << "the chunk geometries the scene has, found once";
    EXPECT_FALSE(f.target.fills[0].posed);
    // kScene gives its root no size of its own, so these 80 by 40 come from the capture.
    EXPECT_EQ(view->rootObject()->size(), QSizeF(80, 40));
    // The left half is the backdrop the scene is given, the right the window's colour.
    EXPECT_EQ(first.pixelColor(10, 20).rgb(), f.target.window.rgb());
    // At a width of 80 the rectangle ends at x = 40, so nothing is drawn at x = 70 and the pixel
    // shows what the window was cleared to.
    EXPECT_EQ(first.pixelColor(70, 20).rgb(), f.target.window.rgb());

    EXPECT_TRUE(f.renderer.setMode(true));
    // Setting the mode it already has returns false and emits nothing, so the count of signals
    // stays at 1.
    EXPECT_FALSE(f.renderer.setMode(true)) << "told once";
    EXPECT_EQ(modes.count(), 1);
    CameraRig::HeadlessPose pose;
    pose.yaw = 30.0;
    const QImage clear = f.renderer.grab(QSize(50, 30), &pose);
    ASSERT_EQ(clear.size(), QSize(50, 30));
    EXPECT_EQ(f.renderer.view(), view) << "the scene window is kept";
    EXPECT_EQ(f.target.viewsMade, 1);
    ASSERT_EQ(f.target.fills.size(), 2u);
    EXPECT_TRUE(f.target.fills[1].posed);
    EXPECT_EQ(f.target.fills[1].yaw, 30.0);
    // At a width of 50 the rectangle covers x below 25. x = 45 is bare and must be transparent
    // now, while x = 5 still shows the window's colour, because the mode changes the clearing and
    // not the backdrop handed to the scene.
    EXPECT_EQ(clear.pixelColor(45, 15).alpha(), 0) << "nothing drawn is transparent in capture mode";
    EXPECT_EQ(clear.pixelColor(5, 15).rgb(), f.target.window.rgb());
    EXPECT_TRUE(f.renderer.setMode(false));
    EXPECT_EQ(modes.count(), 2);
}

// Rows 7 pixels high, each its own colour, as many as the scene is high.
const QByteArray kStripes = "import QtQuick\nItem {\n    id: scene\n    property color backgroundColor: 'black'\n"
                            "    Repeater {\n        model: Math.ceil(scene.height / 7)\n"
                            "        Rectangle { y: index * 7; width: scene.width; height: 7\n"
                            "            color: Qt.rgba((index % 16) / 15, (index * 7 % 16) / 15, (index * 3 % 16) / 15, 1) }\n"
                            "    }\n}\n";

// The colour kStripes draws at row y, worked out apart from the renderer. A channel of n / 15
// becomes n * 17, as 255 / 15 is 17. For y = 100 the row is 14: red 14 * 17 = 238, green 98 % 16 =
// 2 giving 34, blue 42 % 16 = 10 giving 170. The pattern repeats every 16 rows, or 112 pixels.
QRgb stripeAt(int y)
{
    const int row = y / 7;
    return qRgb(row % 16 * 17, row * 7 % 16 * 17, row * 3 % 16 * 17);
}

// The first row of `image` where it differs from `expected`, -1 where none.
int firstDifferingRow(const QImage &image, const std::function<QRgb(int, int)> &expected)
{
    // The bounds are those of the image, so a null image would also end in -1; callers assert the
    // size first.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != expected(x, y))
                return y;
    return -1;
}

TEST(CaptureRenderer, DrawsABigCaptureInBandsOfRowsThatJoinWithoutASeam)
{
    Fixture f;
    // The stripes are counted from the scene's height: 1800 / 7 rounds up to 258, the last one
    // showing a single pixel row at y = 1799. A scene sized to a band instead of the whole picture
    // would have too few stripes.
    ASSERT_TRUE(writeFile(f.path, kStripes));
    // 4.3 million pixels, several bands; rows 7 pixels high are cut by the joints.
    const QSize size(2400, 1800);
    const QImage image = f.renderer.grab(size, nullptr);
    ASSERT_EQ(image.size(), size);
    ASSERT_NE(f.renderer.view(), nullptr);
    EXPECT_LT(f.renderer.view()->height(), size.height()) << "the window renders a band, not the whole picture";
    EXPECT_EQ(f.renderer.view()->width(), size.width());
    EXPECT_EQ(firstDifferingRow(image, [](int, int y) { return stripeAt(y); }), -1);
    EXPECT_EQ(f.target.fills.size(), 1u) << "one fill serves every band";
    // An offset left on the root would shift the next capture too, which the small grab below
    // checks by its pixels.
    EXPECT_EQ(f.renderer.view()->rootObject()->position(), QPointF()) << "the scene is put back";

    // A small capture after it is one pass, drawn from the top.
    const QImage small = f.renderer.grab(QSize(40, 30), nullptr);
    ASSERT_EQ(small.size(), QSize(40, 30));
    // 40 by 30 fits one pass, so the window takes the height of the picture and loses that of the
    // last band.
    EXPECT_EQ(f.renderer.view()->height(), 30);
    EXPECT_EQ(firstDifferingRow(small, [](int, int y) { return stripeAt(y); }), -1);
}

// A lit sphere seen in perspective, its shading changing on every row.
const QByteArray kSphere = "import QtQuick\nimport QtQuick3D\nItem {\n    property color backgroundColor: 'black'\n"
                           "    View3D {\n        anchors.fill: parent\n"
                           "        environment: SceneEnvironment { backgroundMode: SceneEnvironment.Transparent }\n"
                           "        PerspectiveCamera { z: 300 }\n"
                           "        DirectionalLight { eulerRotation.x: -40; eulerRotation.y: 25 }\n"
                           "        Model { source: '#Sphere'; scale: Qt.vector3d(2.2, 2.2, 2.2)\n"
                           "            materials: PrincipledMaterial { baseColor: '#d06020'; roughness: 0.3 } }\n"
                           "    }\n}\n";

// Perspective and lighting depend on where a row lies in the whole picture, so a band rendered as
// if it were a picture of its own would differ from the one pass reference. The match is exact,
// alpha included.
TEST(CaptureRenderer, ABandedThreeDimensionalCaptureIsTheOnePassPicture)
{
    Fixture f;
    ASSERT_TRUE(writeFile(f.path, kSphere));
    EXPECT_TRUE(f.renderer.setMode(true));
    const QSize size(300, 260);
    // The window is left the last band's height.
    const struct
    {
        const char *what;
        // The most pixels one pass may draw. Only whole rows count: 300 * 40 + 299 is 12299, which
        // at a width of 300 still gives 40 rows, the odd 299 pixels being dropped.
        qint64 passPixels;
        // What is left after the full bands: 260 = 6 * 40 + 20 leaves 20, and 260 = 28 * 9 + 8
        // leaves 8.
        int lastBand;
    } cases[] = {
        {"one pass", qint64(size.width()) * size.height(), 260},
        {"bands of 40 rows, the sphere across five joints", 300 * 40 + 299, 20},
        {"bands of 9 rows", 300 * 9, 8},
    };
    QImage reference;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f.renderer.setPassPixels(c.passPixels);
        QImage image = f.renderer.grab(size, nullptr);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(f.renderer.view()->height(), c.lastBand);
        // Brings every picture to one format, so that pixel() reads the reference and the bands
        // with the same rounding of alpha.
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        // The first case supplies the reference, so the one pass row has to stay at the top of the
        // table.
        if (reference.isNull()) {
            reference = image;
            // The sphere is drawn, lit unevenly, over a transparent backdrop.
            ASSERT_EQ(reference.pixelColor(2, 2).alpha(), 0);
            ASSERT_EQ(reference.pixelColor(150, 130).alpha(), 255);
            // The two points lie 40 rows above and below the centre. Were they equal, the shading
            // might be flat, and bands drawn with the wrong view could still match.
            ASSERT_NE(reference.pixel(150, 90), reference.pixel(150, 170));
            continue;
        }
        EXPECT_EQ(firstDifferingRow(image, [&](int x, int y) { return reference.pixel(x, y); }), -1);
    }
    EXPECT_EQ(f.target.viewsMade, 1);
}

// Each band a frame of one scene graph: the scene is uploaded once a capture,
// and nothing of it is held once the capture is done.
TEST(CaptureRenderer, DrawsEveryBandOfACaptureOnOneSceneGraphMadeForIt)
{
    // Outlives the renderer, whose last device may go with it.
    int devicesGone = 0;
    Fixture f;
    ASSERT_TRUE(writeFile(f.path, kSphere));
    const QSize size(300, 260);
    // Seven bands, the last 20 rows.
    f.renderer.setPassPixels(300 * 40);
    // This capture only brings the view into being, as the spies need one to attach to. It is not
    // counted, so the counts below start at zero.
    ASSERT_FALSE(f.renderer.grab(size, nullptr).isNull());
    QQuickView *view = f.renderer.view();
    ASSERT_NE(view, nullptr);
    QSignalSpy made(view, &QQuickWindow::sceneGraphInitialized);
    QSignalSpy dropped(view, &QQuickWindow::sceneGraphInvalidated);
    QSignalSpy frames(view, &QQuickWindow::afterRendering);
    QObject::connect(view, &QQuickWindow::sceneGraphInitialized, view, [view, &devicesGone] {
        // The device exists only once the scene graph is set up, so it is fetched inside this
        // handler, once for each new device.
        auto *device = static_cast<QRhi *>(
            view->rendererInterface()->getResource(view, QSGRendererInterface::RhiResource));
        ASSERT_NE(device, nullptr);
        // Qt runs this callback when the device is destroyed, which makes the counter a count of
        // devices gone and not merely of scene graphs dropped.
        device->addCleanupCallback([&devicesGone](QRhi *) { ++devicesGone; });
    });
    for (int capture = 1; capture <= 2; ++capture) {
        SCOPED_TRACE(capture);
        ASSERT_EQ(f.renderer.grab(size, nullptr).size(), size);
        EXPECT_EQ(made.count(), capture) << "one graphics device and scene graph a capture, not one a band";
        EXPECT_EQ(dropped.count(), capture) << "the scene graph is gone once the capture is done";
        EXPECT_EQ(devicesGone, capture) << "and so is the device, with what it held";
        // 260 rows in bands of 40 are six full bands and one of 20, so 7 frames after the first
        // counted capture and 14 after the second.
        EXPECT_EQ(frames.count(), 7 * capture) << "a frame a band";
    }
}

TEST(CaptureRenderer, LeavesOutWhatIsHiddenAndWhatIsPlacedInIt)
{
    Document doc;
    auto *loose = doc.addObject<RectangleObject>();
    auto *member = doc.addObject<RectangleObject>();
    // A chain of groups 70 deep, the member at its bottom.
    std::vector<SceneGroup *> chain;
    SceneObject *below = member;
    for (int depth = 0; depth < 70; ++depth) {
        // chain[0] holds the member and chain[i] holds chain[i - 1], so chain[i] is i + 1 levels
        // above the member. Both directions of the link are set. 70 levels reach past the limit of
        // the walk.
        auto *group = doc.addObject<SceneGroup>();
        group->childrenLink().addLink(below);
        below->parentGroupLink().setLink(group);
        chain.push_back(group);
        below = group;
    }
    StandInTarget target;
    CaptureRenderer renderer(target);
    const struct
    {
        const char *what;
        QSet<UniqueId> hidden;
        const SceneObject *object;
        // The walk looks at 64 objects, the member itself being the first: chain[62] is the 64th
        // and still hides it, chain[63] is the 65th and does not. It only goes up, so a hidden
        // group leaves the groups around it visible.
        bool hides;
    } cases[] = {
        {"nothing hidden", {}, member, false},
        {"no object", {loose->id()}, nullptr, false},
        {"the object itself", {loose->id()}, loose, true},
        {"another object", {loose->id()}, member, false},
        {"its group", {chain[0]->id()}, member, true},
        {"a group 63 above it", {chain[62]->id()}, member, true},
        {"a group 64 above it, past the walk", {chain[63]->id()}, member, false},
        {"a group below it", {chain[0]->id()}, chain[5], false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the set of the case before. Were the ids added up, chain[0] would still hide
        // the member in the case of chain[63].
        renderer.setHidden(c.hidden);
        EXPECT_EQ(renderer.hides(c.object), c.hides);
    }
}

} // namespace
