// The 3D view end to end on the GPU: records drawn where the camera puts
// them, edits re-baking and re-uploading only what changed, captures.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tests/support/WaitUntil.h"
#include "tests/view3d/RecordSource.h"
#include "view3d/BakePipeline.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/Environment3D.h"
#include "view3d/NavGeometry.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SceneHost.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "widgets/theme/ThemeManager.h"
#include "tests/support/FrameSwaps.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetricsF>

#include <QPainterPath>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

using namespace VRO;

namespace {

using VRO::test::RecordSource;

bool near(QRgb a, QColor b, int tol = 40)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol
        && std::abs(qBlue(a) - b.blue()) <= tol;
}

struct Fixture
{
    RecordSource source;
    std::unique_ptr<Viewport3D> view = std::make_unique<Viewport3D>();
    UniqueId red, blue;

    Fixture()
    {
        red = source.addSquare(QRectF(0, 0, 1000, 1000), QColor(220, 30, 30));
        blue = source.addSquare(QRectF(3000, 0, 1000, 1000), QColor(30, 30, 220));
        view->resize(400, 300);
        view->setSceneSource(&source);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->forceRebuildNow();
    }
    // Top down, orthographic, 6624 x 4968 scene units across a 200 x 150 image.
    QImage grab(const QSize &size = QSize(200, 150))
    {
        Viewport3D::HeadlessPose pose;
        pose.yaw = 0;
        pose.pitch = -89.99;
        pose.dist = 6000;
        pose.ortho = true;
        pose.target = view->bakedFromDoc(2000, 500, 0);
        return view->grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
    }
    // Where a plan point lands in a grab of that pose: looking down at yaw 0
    // the camera's up is the document's -y.
    static QPoint pixelOf(double x, double y, const QSize &size = QSize(200, 150))
    {
        const double unitsPerPixel = 0.828 * 6000 / size.height();
        return QPoint(int(size.width() / 2.0 + (x - 2000) / unitsPerPixel),
                      int(size.height() / 2.0 + (y - 500) / unitsPerPixel));
    }
};

// The view's scene, its navigation cube (null when the scene has none) and
// the cube's six face names.
struct CubeParts
{
    QQuickView *scene = nullptr;
    QQuickItem *root = nullptr;
    QQuickItem *cube = nullptr;
    QList<QQuickItem *> labels;
};

CubeParts cubePartsOf(Viewport3D &view)
{
    CubeParts parts;
    parts.scene = qobject_cast<QQuickView *>(view.quickWindow());
    parts.root = parts.scene ? parts.scene->rootObject() : nullptr;
    parts.cube = parts.root ? parts.root->findChild<QQuickItem *>(QStringLiteral("navCube")) : nullptr;
    if (parts.cube)
        for (QQuickItem *item : parts.cube->childItems())
            if (item->objectName() == QLatin1String("navCubeLabel"))
                parts.labels << item;
    return parts;
}

TEST(Viewport3DGpu, AGrabShowsEachObjectWhereTheCameraProjectsIt)
{
    Fixture f;
    for (const QSize size : {QSize(200, 150), QSize(320, 240)}) {
        SCOPED_TRACE(size.width());
        const QImage image = f.grab(size);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), size);
        const QColor background = f.view->palette().color(QPalette::Window);
        struct Probe
        {
            const char *what;
            double x, y;
            QColor expected;
        };
        const Probe probes[] = {
            {"red square", 500, 500, QColor(220, 30, 30)},
            {"blue square", 3500, 500, QColor(30, 30, 220)},
            {"between them", 2000, 500, background},
            {"above them", 2000, 2400, background},
        };
        for (const Probe &p : probes) {
            SCOPED_TRACE(p.what);
            const QPoint at = Fixture::pixelOf(p.x, p.y, size);
            EXPECT_TRUE(near(image.pixel(at), p.expected)) << std::hex << image.pixel(at);
        }
    }
}

// The view fills the scene's geometries by name: each must be there, and
// starts empty unless the view filled it.
TEST(Viewport3DGpu, TheSceneDeclaresEveryGeometryTheViewFillsByName)
{
    Fixture f;
    auto *scene = qobject_cast<QQuickView *>(f.view->quickWindow());
    ASSERT_TRUE(scene && scene->rootObject());
    QStringList names = {"geomGrid",           "geomSelection",      "geomFaceHighlight",    "geomFaceOutline",
                         "geomHoverHighlight", "geomHoverOutline",   "geomPreview",          "geomDragGhostFill",
                         "geomDragGhost",      "geomAlignPreviewFill", "geomAlignPreview",   "geomNumberingPreview",
                         "geomSelMaskFill",    "geomSelMaskLine"};
    // The scene makes its chunks and their edge classes from these counts.
    ASSERT_EQ(f.view->property("geomChunkCount").toInt(), SceneBindings::kChunks);
    ASSERT_EQ(f.view->property("geomEdgeClassCount").toInt(), SceneBindings::kEdgeQuadClasses);
    for (int k = 0; k < SceneBindings::kChunks; ++k)
        for (int a = 0; a < SceneBindings::kChunkArrays; ++a)
            names << SceneBindings::chunkName(a, k);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QList<SceneGeometry3D *> found = scene->rootObject()->findChildren<SceneGeometry3D *>(name);
        EXPECT_EQ(found.size(), 1);
    }
    const auto *selection = scene->rootObject()->findChild<SceneGeometry3D *>(QStringLiteral("geomSelection"));
    ASSERT_TRUE(selection);
    EXPECT_FALSE(selection->hasData()) << "the selection shows through the outline mask";
    EXPECT_TRUE(scene->rootObject()->findChild<QObject *>(QStringLiteral("rigBraceInstanceTable")));
}

// The navigation cube: 26 facets, each filled and outlined; a click on one
// looks at the scene from the side it faces, a click beside it changes
// nothing.
TEST(Viewport3DGpu, TheNavigationCubeLooksFromTheFacetClicked)
{
    Fixture f;
    const CubeParts parts = cubePartsOf(*f.view);
    QQuickView *scene = parts.scene;
    QQuickItem *root = parts.root;
    QQuickItem *cube = parts.cube;
    ASSERT_TRUE(cube);
    EXPECT_TRUE(cube->isVisible());

    int faces = 0, edges = 0, corners = 0, upperCorners = 0, outlines = 0;
    for (const NavCubeFacetGeometry *g : root->findChildren<NavCubeFacetGeometry *>()) {
        if (g->lines()) {
            ++outlines;
            continue;
        }
        if (g->triangle()) {
            ++corners;
            upperCorners += g->apexUp() ? 1 : 0;
        } else {
            ++(qFuzzyCompare(g->sizeU(), g->sizeV()) ? faces : edges);
        }
    }
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(edges, 12);
    EXPECT_EQ(corners, 8);
    EXPECT_EQ(upperCorners, 4);
    EXPECT_EQ(outlines, 26);

    struct Case
    {
        const char *what;
        QPointF offset; // pixels from the cube's centre, y down
        double pitch, yaw;
    };
    // Seen from the front the cube shows its front face 29 pixels across,
    // framed by the edge chamfers.
    const Case cases[] = {
        {"the front face", {0, 0}, 0, 0},
        {"the top front edge", {0, -19}, -45, 0},
        {"the right front edge", {19, 0}, 0, 45},
        {"the top right front corner", {17.6, -17.6}, -35.26439, 45},
        {"beside the cube", {-46, -46}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QMetaObject::invokeMethod(root, "setView", Q_ARG(QVariant, 0.0), Q_ARG(QVariant, 0.0));
        // Picking reads the cube as last drawn: let the turned camera reach it.
        ASSERT_TRUE(test::waitForFrames(scene, 2, 10000));
        const QPointF at = cube->mapToScene(QPointF(cube->width() / 2, cube->height() / 2) + c.offset);
        QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        EXPECT_TRUE(test::waitUntil([&] {
            return std::abs(root->property("pitch").toDouble() - c.pitch) < 0.01
                && std::abs(root->property("yaw").toDouble() - c.yaw) < 0.01;
        }, 10000)) << root->property("pitch").toDouble() << " " << root->property("yaw").toDouble();
    }

    // Each face is named over the cube where it is drawn; a face turned away shows no name.
    struct Look
    {
        double pitch, yaw;
        const char *centre; // the face that fills the cube's middle; the other five show no name
    };
    const Look looks[] = {{0, 0, "Front"}, {-89.99, 0, "Top"}, {0, 90, "Right"}, {0, 180, "Back"}};
    const QList<QQuickItem *> &labels = parts.labels;
    ASSERT_EQ(labels.size(), 6);
    for (const Look &look : looks) {
        SCOPED_TRACE(look.centre);
        QMetaObject::invokeMethod(root, "setView", Q_ARG(QVariant, look.pitch), Q_ARG(QVariant, look.yaw));
        ASSERT_TRUE(test::waitForFrames(scene, 2, 10000));
        for (QQuickItem *label : labels) {
            const QString name = label->property("text").toString();
            SCOPED_TRACE(name.toStdString());
            if (name == QLatin1String(look.centre)) {
                EXPECT_TRUE(label->isVisible());
                const QPointF middle = label->mapToItem(cube, QPointF(label->width() / 2, label->height() / 2));
                EXPECT_NEAR(middle.x(), cube->width() / 2, 2.0);
                EXPECT_NEAR(middle.y(), cube->height() / 2, 2.0);
            } else {
                EXPECT_FALSE(label->isVisible());
            }
        }
    }
}

// Seen from a corner, a face's name is wider than the face turned towards
// the camera: on a dark backdrop the letters past the face's edge vanished
// ("Righ"). Each name stands on a plate of the face's colour as wide as
// its text, so the whole word reads on any backdrop.
TEST(Viewport3DGpu, TheCubesFaceNamesReadWholeOnADarkBackdrop)
{
    const std::string_view theme = ThemeManager::instance().palette().name;
    ThemeManager::instance().setTheme("Dark");
    struct Restore
    {
        std::string_view theme;
        ~Restore() { ThemeManager::instance().setTheme(theme); }
    } restore{theme};
    Fixture f;
    const CubeParts parts = cubePartsOf(*f.view);
    ASSERT_TRUE(parts.cube);
    ASSERT_EQ(parts.labels.size(), 6);
    ASSERT_LT(qGray(f.view->backgroundColor().rgb()), 100) << "the backdrop is not dark";
    QQuickView *scene = parts.scene;
    QMetaObject::invokeMethod(parts.root, "setView", Q_ARG(QVariant, -35.26439), Q_ARG(QVariant, 45.0));
    ASSERT_TRUE(test::waitForFrames(scene, 3, 10000));
    const QImage shown = scene->grabWindow().convertToFormat(QImage::Format_ARGB32);
    const double ratio = shown.width() / double(scene->width());
    int checked = 0;
    for (QQuickItem *label : parts.labels) {
        if (!label->isVisible())
            continue;
        const QString name = label->property("text").toString();
        SCOPED_TRACE(name.toStdString());
        const QFont font = label->property("font").value<QFont>();
        EXPECT_GE(label->width() + 0.5, QFontMetricsF(font).horizontalAdvance(name)) << "narrower than its text";
        // The corners of the name's box, just inside it, are light, never the backdrop.
        const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        for (const QPointF corner : {box.topLeft() + QPointF(2, 2), box.topRight() + QPointF(-2, 2),
                                     box.bottomLeft() + QPointF(2, -2), box.bottomRight() + QPointF(-2, -2)}) {
            const QPoint pixel = (corner * ratio).toPoint();
            ASSERT_TRUE(shown.rect().contains(pixel));
            EXPECT_GT(qGray(shown.pixel(pixel)), 120)
                << "the backdrop shows at " << corner.x() << ", " << corner.y();
        }
        ++checked;
    }
    EXPECT_EQ(checked, 3) << "a corner view shows three faces' names";
}

// The document's fills take the light of the view's sun while it is on,
// merged as well as instanced, and keep their own colours while it is off.
TEST(Viewport3DGpu, TheSunShadesTheDocumentsFillsOnlyWhileItIsOn)
{
    Environment3D *environment = Environment3D::instance();
    environment->setSunEnabled(false);
    environment->setAmbientEnabled(false);
    environment->setAoEnabled(false);
    struct SunOff
    {
        ~SunOff() { Environment3D::instance()->setSunEnabled(false); }
    } restore;
    Fixture f;
    struct Case
    {
        const char *what;
        double opacity;
    };
    for (const Case &c : {Case{"opaque", 1.0}, Case{"translucent", 0.6}}) {
        SCOPED_TRACE(c.what);
        environment->setSunEnabled(false);
        f.source.renderer.records.value(f.red)->fillOpacity = c.opacity;
        f.source.renderer.touch(f.red);
        f.view->forceRebuildNow();
        const QPoint at = Fixture::pixelOf(500, 500);
        QRgb unlit = 0;
        // The bake reaches the GPU a frame or two after the rebuild.
        ASSERT_TRUE(test::waitUntil([&] {
            unlit = f.grab().pixel(at);
            return qRed(unlit) > qGreen(unlit) + 60;
        }, 10000)) << std::hex << unlit;
        environment->setSunEnabled(true);
        QRgb lit = unlit;
        // The sun stands 32 degrees high: a face turned up gets about half
        // of it, and less shows through a translucent fill.
        EXPECT_TRUE(test::waitUntil([&] {
            lit = f.grab().pixel(at);
            return qRed(lit) + 20 < qRed(unlit);
        }, 10000)) << std::hex << unlit << " lit " << lit;
    }
}

// Texts and pictures reach the scene as textured quads: each corner of the
// picture must land on its corner of the plan, not a blank box.
TEST(Viewport3DGpu, ATexturedQuadShowsItsPictureTheWayRoundThePlanDoes)
{
    Fixture f;
    QImage picture(2, 2, QImage::Format_RGBA8888);
    const QColor tl(230, 40, 40), tr(40, 40, 230), bl(40, 200, 40), br(20, 20, 20);
    picture.setPixelColor(0, 0, tl);
    picture.setPixelColor(1, 0, tr);
    picture.setPixelColor(0, 1, bl);
    picture.setPixelColor(1, 1, br);
    const QRectF rect(1500, 1500, 1000, 1000);
    const UniqueId id;
    Renderable2D *r = f.source.renderer.renderable(id, true);
    RecordSource::place(r, rect);
    r->hasTextureQuad = true;
    r->textureQuad[0] = rect.topLeft();
    r->textureQuad[1] = rect.topRight();
    r->textureQuad[2] = rect.bottomLeft();
    r->textureQuad[3] = rect.bottomRight();
    r->fillKind = Renderable2D::FillTexture;
    r->setTextureImage(picture);
    f.source.renderer.touch(id);
    f.view->forceRebuildNow();
    QImage image;
    struct Probe
    {
        const char *what;
        double x, y;
        QColor expected;
    };
    const Probe probes[] = {
        {"top left", 1750, 1750, tl},
        {"top right", 2250, 1750, tr},
        {"bottom left", 1750, 2250, bl},
        {"bottom right", 2250, 2250, br},
    };
    // The texture reaches the GPU a frame or two after its quad.
    const bool shown = test::waitUntil([&] {
        image = f.grab();
        return near(image.pixel(Fixture::pixelOf(probes[0].x, probes[0].y)), tl);
    }, 5000);
    EXPECT_TRUE(shown);
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(near(image.pixel(Fixture::pixelOf(p.x, p.y)), p.expected)) << std::hex
                                                                             << image.pixel(Fixture::pixelOf(p.x, p.y));
    }
}

TEST(Viewport3DGpu, MovingARecordMovesItsPixelsAndReuploadsOnlyItsChunk)
{
    Fixture f;
    const QColor red(220, 30, 30);
    ASSERT_TRUE(near(f.grab().pixel(Fixture::pixelOf(500, 500)), red));
    f.source.move(f.red, QRectF(0, 1500, 1000, 1000));
    f.view->forceRebuildNow();
    EXPECT_EQ(f.view->parts().bake->stats().lastBakedEntries, 1) << "only the moved record is baked again";
    EXPECT_EQ(f.view->parts().bake->stats().lastUploadedChunks, 1) << "only its chunk goes to the GPU";
    const QImage after = f.grab();
    EXPECT_FALSE(near(after.pixel(Fixture::pixelOf(500, 500)), red));
    EXPECT_TRUE(near(after.pixel(Fixture::pixelOf(500, 2000)), red));
    EXPECT_TRUE(near(after.pixel(Fixture::pixelOf(3500, 500)), QColor(30, 30, 220)));

    // Nothing changed: nothing baked, nothing sent.
    f.view->forceRebuildNow();
    EXPECT_EQ(f.view->parts().bake->stats().lastBakedEntries, 0);
    EXPECT_EQ(f.view->parts().bake->stats().lastUploadedChunks, 0);

    // After a loss of the scene graph every chunk goes again.
    f.view->parts().bake->noteSceneGraphInvalidated();
    f.view->forceRebuildNow();
    EXPECT_EQ(f.view->parts().bake->stats().lastUploadedChunks, SceneBindings::kChunks);
}

TEST(Viewport3DGpu, CapturesAreTransparentInCaptureModeAndLeaveHiddenObjectsOut)
{
    Fixture f;
    f.view->setCaptureMode(true);
    const QImage clear = f.grab();
    EXPECT_EQ(qAlpha(clear.pixel(2, 2)), 0) << "background";
    EXPECT_EQ(qAlpha(clear.pixel(Fixture::pixelOf(500, 500))), 255) << "object";
    f.view->setCaptureMode(false);
    EXPECT_EQ(qAlpha(f.grab().pixel(2, 2)), 255);

    // A record drawn for an object in the hidden set stays out of the
    // capture; so does one whose group is hidden.
    Document doc;
    auto *group = doc.addObject<SceneGroup>();
    auto *shape = doc.addObject<RectangleObject>();
    shape->parentGroupLink().setLink(group);
    f.source.addSquare(QRectF(1500, 1500, 1000, 1000), QColor(30, 200, 30), shape->id());
    f.view->setDocument(&doc);
    struct Case
    {
        const char *what;
        QSet<UniqueId> hidden;
        bool greenShown;
    };
    const Case cases[] = {
        {"nothing hidden", {}, true},
        {"the object hidden", {shape->id()}, false},
        {"its group hidden", {group->id()}, false},
        {"something else hidden", {UniqueId()}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.view->parts().capture->setHidden(c.hidden);
        f.view->forceRebuildNow();
        const QImage image = f.grab();
        EXPECT_EQ(near(image.pixel(Fixture::pixelOf(2000, 2000)), QColor(30, 200, 30)), c.greenShown);
        EXPECT_TRUE(near(image.pixel(Fixture::pixelOf(3500, 500)), QColor(30, 30, 220)));
    }
    f.view->setDocument(nullptr);
}

TEST(Viewport3DGpu, HiddenLineModeInksTheEdgesOfSolids)
{
    qputenv("VRO_3D_TEST_EXTRUDE", "300");
    Fixture f;
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    f.view->setRenderMode3D(1);
    f.view->forceRebuildNow();
    const QImage image = f.grab(QSize(400, 300));
    auto darkNear = [&](double x, double y) {
        const QPoint c = Fixture::pixelOf(x, y, image.size());
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if (qGray(image.pixel(c + QPoint(dx, dy))) < 60)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkNear(1000, 500)) << "right edge of the red prism";
    EXPECT_TRUE(darkNear(3000, 500)) << "left edge of the blue prism";
    EXPECT_FALSE(darkNear(500, 500)) << "inside the red prism's top";
    EXPECT_TRUE(near(image.pixel(Fixture::pixelOf(500, 500, image.size())), QColor(220, 30, 30)));
}

TEST(Viewport3DGpu, AnEdgeBiasOverrideDecidesWhichHiddenEdgesShowThroughFaces)
{
    qputenv("VRO_3D_TEST_EXTRUDE", "300");
    Fixture f;
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    f.view->setRenderMode3D(1);
    f.view->forceRebuildNow();
    // Seen from above at an angle, the prisms' far bottom edges lie behind
    // their tops; only a bias deeper than the prisms pulls them in front.
    auto grab = [&] {
        Viewport3D::HeadlessPose pose;
        pose.yaw = 30;
        pose.pitch = -50;
        pose.dist = 6000;
        pose.ortho = true;
        pose.target = f.view->bakedFromDoc(2000, 500, 150);
        return f.view->grabHeadless(QSize(400, 300), &pose).convertToFormat(QImage::Format_ARGB32);
    };
    auto inked = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 60;
        return n;
    };
    QSignalSpy changed(f.view.get(), &Viewport3D::edgeBiasChanged);
    const QImage plain = grab();
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(f.view->edgeBias(), HiddenLineArt::kDefaultEdgeBias);

    for (double refused : {-1.0, std::nan("")}) {
        f.view->setEdgeBiasOverride(refused);
        EXPECT_EQ(f.view->edgeBias(), HiddenLineArt::kDefaultEdgeBias);
    }
    EXPECT_EQ(changed.count(), 0);

    f.view->setEdgeBiasOverride(HiddenLineArt::kDefaultEdgeBias);
    f.view->forceRebuildNow();
    EXPECT_EQ(grab(), plain) << "an override equal to the default draws the same picture";

    f.view->setEdgeBiasOverride(450);
    f.view->forceRebuildNow();
    EXPECT_EQ(f.view->edgeBias(), 450);
    const QImage deep = grab();
    EXPECT_GT(inked(deep), inked(plain) + 50) << "hidden edges show through the tops";
    EXPECT_EQ(changed.count(), 2);
}

TEST(Viewport3DGpu, TheSelectionRectangleCoversTheSelectedObjectOnScreen)
{
    Fixture f;
    f.view->applyDocCamera(0, -89.99, 6000, {2000, 500, 0}, true);
    EXPECT_FALSE(f.view->selectionScreenRect().isValid()) << "nothing selected";
    const QRect widget(f.view->mapToGlobal(QPoint(0, 0)), f.view->size());
    struct Case
    {
        const char *what;
        UniqueId id;
        bool leftHalf;
    };
    const Case cases[] = {{"red, on the left", f.red, true}, {"blue, on the right", f.blue, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.view->setSelectedIds({c.id});
        const QRect rect = f.view->selectionScreenRect();
        ASSERT_TRUE(rect.isValid());
        EXPECT_TRUE(widget.contains(rect));
        EXPECT_EQ(rect.center().x() < widget.center().x(), c.leftHalf);
        // 1000 units at 0.828 * 6000 units per 300 pixels: about 60 pixels.
        EXPECT_NEAR(rect.width(), 60, 4);
    }
}

// A view drawing a source of no document makes its drawing in one go even
// where rebuilds are spread over turns (as they are once one took long, on a
// loaded machine): a spread one ended by beginning again, for ever.
TEST(Viewport3DGpu, ADrawingOfNoDocumentIsMadeInOneGoWhereRebuildsSpread)
{
    RecordSource source;
    source.addSquare(QRectF(0, 0, 100, 100), Qt::red);
    Viewport3D view;
    view.setSceneSource(&source);
    view.resize(200, 150);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.parts().bake->stats().rebuilds >= 1 && !view.rebuildPending(); }));
    view.parts().rebuilds->setDebugSpread(true);
    const auto before = view.parts().bake->stats().rebuilds;
    view.scheduleStructuralRebuild();
    EXPECT_TRUE(test::waitUntil([&] {
        return view.parts().bake->stats().rebuilds == before + 1 && !view.parts().bake->spreadWaiting()
            && !view.rebuildPending();
    }));
    EXPECT_EQ(view.parts().bake->stats().rebuilds, before + 1);
    EXPECT_FALSE(view.parts().bake->spreadWaiting());
}

TEST(Viewport3DGpu, RebuildRequestsAreCoalescedAndAHiddenViewOnlyOwesOne)
{
    RecordSource source;
    source.addSquare(QRectF(0, 0, 100, 100), Qt::red);
    Viewport3D hidden;
    hidden.setSceneSource(&source);
    hidden.scheduleRebuild();
    hidden.scheduleStructuralRebuild();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden.rebuildPending());
    EXPECT_EQ(hidden.parts().bake->stats().rebuilds, 0);
    hidden.resize(200, 150);
    hidden.show();
    EXPECT_TRUE(test::waitUntil([&] { return hidden.parts().bake->stats().rebuilds == 1; }));
    EXPECT_FALSE(hidden.rebuildPending());

    // Two structural requests in one turn: one rebuild.
    hidden.scheduleStructuralRebuild();
    hidden.scheduleStructuralRebuild();
    EXPECT_TRUE(test::waitUntil([&] { return hidden.parts().bake->stats().rebuilds == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden.parts().bake->stats().rebuilds, 2);

    // Edits in a stream right after a rebuild: the first waits for the
    // debounce, the second inside it runs at once, the third within 32 ms of
    // that waits again. Both hang on the clock (a rebuild over 100 ms is no
    // quick one, and one over 32 ms lets the next through), so a stream the
    // machine's load slowed past that is run again.
    source.renderer.bake3dNeedsFullRebuild = false;
    bool timely = false;
    for (int attempt = 0; attempt < 5 && !timely; ++attempt) {
        QElapsedTimer stream;
        stream.start();
        hidden.forceRebuildNow();
        const bool quick = stream.elapsed() < 60;
        const int before = hidden.parts().bake->stats().rebuilds;
        stream.restart();
        hidden.scheduleRebuild();
        const int afterFirst = hidden.parts().bake->stats().rebuilds;
        hidden.scheduleRebuild();
        const int afterSecond = hidden.parts().bake->stats().rebuilds;
        hidden.scheduleRebuild();
        const int afterThird = hidden.parts().bake->stats().rebuilds;
        timely = quick && stream.elapsed() < 30;
        if (timely) {
            EXPECT_EQ(afterFirst, before) << "the first waits for the debounce";
            EXPECT_EQ(afterSecond, before + 1) << "the second runs at once";
            EXPECT_EQ(afterThird, before + 1) << "the third waits for the debounce";
        }
        EXPECT_TRUE(test::waitUntil([&] { return hidden.parts().bake->stats().rebuilds > afterThird; }))
            << "the trailing rebuild";
    }
    EXPECT_TRUE(timely) << "no rebuild and stream of three requests came within 60 and 30 ms";
}

TEST(Viewport3DGpu, ACameraAppliedBeforeTheFirstBakeLandsWhereTheBakePutsItsTarget)
{
    RecordSource source;
    source.addSquare(QRectF(10000, 20000, 1000, 1000), Qt::red);
    Viewport3D view;
    view.resize(200, 150);
    view.setSceneSource(&source);
    view.applyDocCamera(30, -40, 7000, {10500, 20500, 100}, true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    double yaw = 0, pitch = 0, dist = 0;
    glm::dvec3 target(0.0);
    bool ortho = false;
    EXPECT_FALSE(view.cameraState(yaw, pitch, dist, target, ortho)) << "the restore still waits for a bake";
    view.forceRebuildNow();
    EXPECT_EQ(view.bakeOrigin, QPointF(10500, 20500)) << "baked space centres on the content";
    ASSERT_TRUE(view.cameraState(yaw, pitch, dist, target, ortho));
    EXPECT_EQ(std::make_tuple(yaw, pitch, dist, ortho), std::make_tuple(30.0, -40.0, 7000.0, true));
    EXPECT_NEAR(target.x, 10500, 1e-3);
    EXPECT_NEAR(target.y, 20500, 1e-3);
    EXPECT_NEAR(target.z, 100, 1e-3);
    QQuickItem *root = view.quickWindow()->rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("target").value<QVector3D>(), QVector3D(0, 100, 0));
    EXPECT_DOUBLE_EQ(root->property("yaw").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(root->property("dist").toDouble(), 7000.0);
    EXPECT_TRUE(root->property("ortho").toBool());
}

TEST(Viewport3DGpu, TheFirstBakeFramesTheSceneUnlessACameraWasGiven)
{
    RecordSource source;
    source.addSquare(QRectF(40000, 0, 2000, 2000), Qt::red);
    Viewport3D view;
    view.resize(200, 150);
    view.setSceneSource(&source);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.forceRebuildNow();
    auto cameraTarget = [&] {
        double yaw, pitch, dist;
        glm::dvec3 target;
        bool ortho;
        view.cameraState(yaw, pitch, dist, target, ortho);
        return target;
    };
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(cameraTarget().x - 41000) < 1; }))
        << "framed on the content, reported back to the view";
    EXPECT_NEAR(cameraTarget().y, 1000, 1);
    EXPECT_GE(view.distance(), 100000.0) << "framing keeps its least distance";
}

TEST(Viewport3DGpu, AViewThatBakedNothingCapturesNothing)
{
    RecordSource empty;
    Viewport3D view;
    view.resize(200, 150);
    view.setSceneSource(&empty);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.forceRebuildNow();
    EXPECT_EQ(view.parts().bake->stats().rebuilds, 1);
    EXPECT_TRUE(view.grabHeadless(QSize(64, 64), nullptr).isNull()) << "a rebuild ran, but baked nothing";
    empty.addSquare(QRectF(0, 0, 100, 100), Qt::red);
    view.forceRebuildNow();
    EXPECT_FALSE(view.grabHeadless(QSize(64, 64), nullptr).isNull());
}

TEST(Viewport3DGpu, TheEdgeShaderSeesTheCameraWhereTheSceneHasIt)
{
    Fixture f;
    QQuickItem *root = f.view->quickWindow()->rootObject();
    ASSERT_NE(root, nullptr);
    QObject *camera = nullptr;
    for (QObject *o : root->findChildren<QObject *>())
        if (o->inherits("QQuick3DPerspectiveCamera"))
            camera = o;
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        double yaw, pitch;
    };
    // The default view, where a mirrored x once put the silhouettes 70 degrees off.
    const Case cases[] = {{45, -35.264}, {0, -89.99}, {-120, 10}, {200, -60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch);
        root->setProperty("ortho", false);
        root->setProperty("yaw", c.yaw);
        root->setProperty("pitch", c.pitch);
        const QVector3D looking =
            camera->property("scenePosition").value<QVector3D>() - root->property("camPosB").value<QVector3D>();
        EXPECT_LT(looking.length(), 1e-2f * float(root->property("dist").toDouble())) << "camPosB is the eye";
        const QVector3D view = root->property("viewDirB").value<QVector3D>();
        EXPECT_GT(QVector3D::dotProduct(view, camera->property("forward").value<QVector3D>()), 0.9999f);
    }
}

TEST(Viewport3DGpu, FramingNowFitsTheSceneWhateverTheCamera)
{
    Fixture f;
    f.view->applyDocCamera(10, -30, 4e6, {-90000, 70000, 300}, false);
    f.view->frameSceneNow();
    const double fit = std::clamp(std::max(double(f.view->sceneRadius()), 1.0) * 2.4, CameraRig::kMinDistance,
                                  CameraRig::kMaxDistance);
    EXPECT_NEAR(f.view->distance(), fit, 1e-3 * fit);
    const QVector3D target = f.view->parts().camera->bakedTarget();
    EXPECT_NEAR(target.x(), f.view->sceneCenter().x(), 1e-2);
    EXPECT_NEAR(target.z(), f.view->sceneCenter().z(), 1e-2);
    EXPECT_DOUBLE_EQ(f.view->yaw(), 10.0) << "framing keeps the direction";
}

TEST(Viewport3DGpu, ContentMovedFarReCentresBakedSpaceAndBakesEverythingAgain)
{
    Fixture f;
    const QPointF origin = f.view->bakeOrigin;
    struct Case
    {
        const char *what;
        double shift;
        bool recentres;
        int baked;
    };
    // Content 4000 x 1000: its half-diagonal is about 2062 units, so the
    // origin holds while the centre stays within about 8246 units.
    const Case cases[] = {
        {"the blue square a short way", 0, false, 1},
        {"both squares within the limit", 8000, false, 2},
        {"both squares beyond it", 20000, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shift == 0) {
            f.source.move(f.blue, QRectF(3500, 0, 1000, 1000));
        } else {
            f.source.move(f.red, QRectF(c.shift, 0, 1000, 1000));
            f.source.move(f.blue, QRectF(c.shift + 3000, 0, 1000, 1000));
        }
        f.view->forceRebuildNow();
        EXPECT_EQ(f.view->bakeOrigin != origin, c.recentres);
        EXPECT_EQ(f.view->parts().bake->stats().lastBakedEntries, c.baked);
    }
}

TEST(Viewport3DGpu, ADocumentDestroyedFirstLeavesTheViewSafe)
{
    RecordSource source;
    source.addSquare(QRectF(0, 0, 100, 100), Qt::red);
    auto doc = std::make_unique<Document>();
    Viewport3D view;
    view.resize(200, 150);
    view.setDocument(doc.get());
    view.setSceneSource(&source);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.forceRebuildNow();
    doc.reset();
    EXPECT_EQ(view.document(), nullptr);
    view.forceRebuildNow();
    EXPECT_FALSE(view.grabHeadless(QSize(64, 48), nullptr).isNull());
}

TEST(Viewport3DGpu, ASourceDestroyedFirstLeavesTheViewSafe)
{
    auto source = std::make_unique<RecordSource>();
    source->addSquare(QRectF(0, 0, 100, 100), Qt::red);
    Viewport3D view;
    view.resize(200, 150);
    view.setSceneSource(source.get());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.forceRebuildNow();
    source.reset();
    view.scheduleRebuild();
    view.forceRebuildNow();
    EXPECT_FALSE(view.grabHeadless(QSize(64, 48), nullptr).isNull()) << "the last bake stays drawable";
    EXPECT_EQ(view.link().canvas(), nullptr);
}

} // namespace

// A snap guide is chrome: the solid between it and the eye never hides it.
TEST(Viewport3DGpu, ASnapGuideInsideASolidStillShows)
{
    qputenv("VRO_3D_TEST_EXTRUDE", "300");
    Fixture f;
    qunsetenv("VRO_3D_TEST_EXTRUDE");
    ASSERT_TRUE(f.view->quickWindow()->rootObject());
    // Through the view, so that no later framing of the scene moves the camera.
    f.view->applyDocCamera(0.0, -89.99, 6000.0, glm::dvec3(500, 500, 0), true);
    SceneGeometry3D *guide = f.view->gestures().guides.geometry();
    ASSERT_TRUE(guide);
    // One orange line across the red prism, halfway up inside it.
    const QColor orange(255, 190, 60);
    std::vector<float> v;
    for (double x : {-500.0, 1500.0}) {
        const QVector3D p = f.view->bakedFromDoc(x, 500, 150);
        v.insert(v.end(), {p.x(), p.y(), p.z(), 0, 1, 0, float(orange.redF()), float(orange.greenF()),
                           float(orange.blueF()), 1});
    }
    const uint32_t idx[2] = {0, 1};
    guide->setMeshData(QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(float))),
                       QByteArray(reinterpret_cast<const char *>(idx), sizeof idx), true,
                       f.view->bakedFromDoc(-500, 500, 150), f.view->bakedFromDoc(1500, 500, 150));
    const QSize size = f.view->quickWindow()->size();
    // Looking down at yaw 0 the camera's up is the document's -y: the
    // target sits in the middle of the window.
    const auto orangeNear = [&](const QImage &image, const QPoint &c) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if (near(image.pixel(c + QPoint(dx, dy)), orange, 50))
                    return true;
        return false;
    };
    const double unitsPerPixel = 0.828 * 6000 / size.height();
    const QPoint inside(size.width() / 2, size.height() / 2);
    const QPoint beside(int(size.width() / 2 + 800 / unitsPerPixel), size.height() / 2);
    // A grab before the window's first frame renders the scene on this thread
    // beside the render thread's, which the 3D scene does not survive.
    ASSERT_TRUE(test::waitForFrames(f.view->quickWindow(), 1));
    QImage image;
    ASSERT_TRUE(test::waitUntil([&] {
        image = f.view->quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);
        return !image.isNull() && orangeNear(image, beside);
    })) << "the guide shows where nothing covers it";
    EXPECT_TRUE(near(image.pixel(inside + QPoint(0, 20)), QColor(220, 30, 30))) << "the prism's top is drawn";
    EXPECT_TRUE(orangeNear(image, inside)) << "and the guide shows through it";
}

// A canvas that builds its records anew clears its renderer first and makes
// them under the same ids: every bake made before is stale, even where the
// ids match, though the renderer no longer names them one by one.
TEST(Viewport3DGpu, RecordsMadeAgainAfterAClearAreAllBakedAgain)
{
    Fixture f;
    const QColor red(220, 30, 30);
    ASSERT_TRUE(near(f.grab().pixel(Fixture::pixelOf(500, 500)), red));
    f.source.renderer.clear();
    f.source.addSquare(QRectF(0, 1500, 1000, 1000), red, f.red);
    f.source.addSquare(QRectF(3000, 0, 1000, 1000), QColor(30, 30, 220), f.blue);
    f.view->forceRebuildNow();
    EXPECT_EQ(f.view->parts().bake->stats().lastBakedEntries, 2);
    const QImage after = f.grab();
    EXPECT_FALSE(near(after.pixel(Fixture::pixelOf(500, 500)), red)) << "the bake of before the clear";
    EXPECT_TRUE(near(after.pixel(Fixture::pixelOf(500, 2000)), red));
    EXPECT_TRUE(near(after.pixel(Fixture::pixelOf(3500, 500)), QColor(30, 30, 220)));

    // Touched after that rebuild, records are named again and alone re-baked.
    f.source.move(f.red, QRectF(0, 0, 1000, 1000));
    f.view->forceRebuildNow();
    EXPECT_EQ(f.view->parts().bake->stats().lastBakedEntries, 1);
}
