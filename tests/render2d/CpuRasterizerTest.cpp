#include "ReferenceScene.h"

#include "render2d/InkContrast.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainterPath>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;

namespace {

// World 0..1000 on a 100 × 100 image: one pixel is ten world units.
const QRectF kWorld(0, 0, 1000, 1000);
const QSize kImage(100, 100);
const QColor kBackground(Qt::white);

QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

// Colour of the image pixel that shows world point (x, y).
QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x / 10), int(y / 10));
}

// Smooth texture sampling blends neighbouring texels slightly.
::testing::AssertionResult near(const QColor &actual, const QColor &expected)
{
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= 24 && actual.alpha() == expected.alpha())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not near "
                                         << expected.name(QColor::HexArgb).toStdString();
}

class CpuRasterizerTest : public ::testing::Test
{
protected:
    Renderable2D &addSolid(const QRectF &r, const QColor &color, double z = 0)
    {
        const UniqueId id;
        Renderable2D *rec = renderer.renderable(id, true);
        rec->setWorldPath(rectPath(r));
        rec->fillKind = Renderable2D::FillSolid;
        rec->fillColor = color;
        rec->z = z;
        renderer.touch(id);
        return *rec;
    }

    QImage draw(const QSet<UniqueId> *ids = nullptr)
    {
        return renderer.rasterize(kWorld, kImage, kBackground, ids);
    }

    Scene2DRenderer renderer;
};

} // namespace

TEST_F(CpuRasterizerTest, DegenerateInputsGiveTheBackground)
{
    addSolid(QRectF(0, 0, 1000, 1000), Qt::red);
    const QImage full = draw();
    EXPECT_EQ(full.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(full.size(), kImage);
    EXPECT_EQ(at(full, 500, 500), QColor(Qt::red));

    for (const QRectF &rect : {QRectF(0, 0, 0, 1000), QRectF(0, 0, 1000, -5),
                               QRectF(0, 0, qInf(), 1000), QRectF(qQNaN(), 0, 10, 10)}) {
        const QImage image = renderer.rasterize(rect, kImage, Qt::blue, nullptr);
        ASSERT_EQ(image.size(), kImage);
        EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::blue));
    }
    EXPECT_TRUE(renderer.rasterize(kWorld, QSize(0, 10), Qt::blue, nullptr).isNull());
}

TEST_F(CpuRasterizerTest, IdFilterAndVisibility)
{
    Renderable2D &left = addSolid(QRectF(0, 0, 500, 1000), Qt::red);
    Renderable2D &right = addSolid(QRectF(500, 0, 500, 1000), Qt::green);
    Renderable2D &hidden = addSolid(QRectF(0, 0, 1000, 100), Qt::black, 10);
    hidden.visible = false;
    Renderable2D &transparent = addSolid(QRectF(0, 900, 1000, 100), Qt::black, 10);
    transparent.opacity = 0.5;
    transparent.opacityScale = 0.0;
    int hiddenCalls = 0;
    for (Renderable2D *r : {&hidden, &transparent}) {
        r->rasterCallback = [&hiddenCalls](double) { ++hiddenCalls; };
        r->rasterPending = true;
    }

    const QImage all = draw();
    EXPECT_EQ(at(all, 250, 500), QColor(Qt::red));
    EXPECT_EQ(at(all, 750, 500), QColor(Qt::green));
    EXPECT_EQ(at(all, 250, 50), QColor(Qt::red));
    EXPECT_EQ(at(all, 750, 950), QColor(Qt::green));
    EXPECT_EQ(hiddenCalls, 0);

    const QSet<UniqueId> none;
    const QImage empty = draw(&none);
    EXPECT_EQ(at(empty, 250, 500), kBackground);
    EXPECT_EQ(at(empty, 750, 500), kBackground);

    const QSet<UniqueId> onlyRight{right.id, UniqueId()};
    const QImage filtered = draw(&onlyRight);
    EXPECT_EQ(at(filtered, 250, 500), kBackground);
    EXPECT_EQ(at(filtered, 750, 500), QColor(Qt::green));
    Q_UNUSED(left);
}

TEST_F(CpuRasterizerTest, PaintsInRankOrderWithWorldMapping)
{
    // Created first but higher z: on top of the later, lower one.
    addSolid(QRectF(100, 100, 400, 400), Qt::blue, 5);
    addSolid(QRectF(0, 0, 600, 600), Qt::red, 1);
    // Equal z: the later record wins.
    addSolid(QRectF(600, 600, 300, 300), Qt::yellow, 2);
    addSolid(QRectF(700, 700, 300, 300), Qt::cyan, 2);

    const QImage image = draw();
    EXPECT_EQ(at(image, 300, 300), QColor(Qt::blue));
    EXPECT_EQ(at(image, 550, 550), QColor(Qt::red));
    EXPECT_EQ(at(image, 650, 650), QColor(Qt::yellow));
    EXPECT_EQ(at(image, 800, 800), QColor(Qt::cyan));

    // A window onto part of the world scales and offsets it: world
    // (500..1000) fills the image, so world 650 lands at pixel 30.
    const QImage zoomed = renderer.rasterize(QRectF(500, 500, 500, 500), kImage, kBackground, nullptr);
    EXPECT_EQ(zoomed.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(zoomed.pixelColor(30, 30), QColor(Qt::yellow));
    EXPECT_EQ(zoomed.pixelColor(70, 70), QColor(Qt::cyan));
    EXPECT_EQ(zoomed.pixelColor(95, 5), kBackground);
}

TEST_F(CpuRasterizerTest, NanStackingKeysDoNotBreakTheOrder)
{
    // Enough records for the sort to leave its small-range path.
    for (int i = 0; i < 60; ++i)
        addSolid(QRectF(0, 0, 400, 400), i % 3 == 0 ? QColor(Qt::gray) : QColor(Qt::black),
                 i % 3 == 0 ? qQNaN() : double(60 - i));
    addSolid(QRectF(0, 0, 400, 400), Qt::blue, 1000);
    EXPECT_EQ(at(draw(), 200, 200), QColor(Qt::blue));
}

TEST_F(CpuRasterizerTest, FillClosePointFillsButIsNotStroked)
{
    const UniqueId id;
    Renderable2D *r = renderer.renderable(id, true);
    QPainterPath corner;
    corner.moveTo(200, 200);
    corner.lineTo(800, 200);
    corner.lineTo(800, 800);
    r->setWorldPath(corner);
    r->setFillClosePoint(QPointF(200, 800));
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = Qt::green;
    r->hasStroke = true;
    r->strokeColor = Qt::red;
    r->strokeWidthPx = 5;
    renderer.touch(id);

    const QImage image = draw();
    EXPECT_EQ(at(image, 300, 700), QColor(Qt::green)); // only inside the closed square
    EXPECT_EQ(at(image, 500, 205), QColor(Qt::red));   // stroked leg
    EXPECT_EQ(at(image, 805, 500), QColor(Qt::red));   // stroked leg
    EXPECT_EQ(at(image, 205, 500), QColor(Qt::green)); // closing edge is not stroked
    EXPECT_EQ(at(image, 500, 795), QColor(Qt::green));
}

TEST_F(CpuRasterizerTest, DashedStrokesLeaveGaps)
{
    auto line = [&](qint32 dash, double y) {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.moveTo(0, y);
        p.lineTo(1000, y);
        r->setWorldPath(p);
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        r->strokeWidthPx = 3;
        r->strokeDash = dash;
        renderer.touch(id);
    };
    line(Renderable2D::DashSolid, 205);
    line(Renderable2D::Dashed, 505);
    line(42, 805); // unknown styles draw solid
    const QImage image = draw();
    auto inkedPixels = [&](int row) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, row) == QColor(Qt::black) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(inkedPixels(20), 100);
    EXPECT_EQ(inkedPixels(80), 100);
    EXPECT_GT(inkedPixels(50), 20);
    EXPECT_LT(inkedPixels(50), 90);
}

TEST_F(CpuRasterizerTest, ProjectionInkSkipsBadTrianglesAndOwnGeometry)
{
    auto payload = std::make_shared<Renderable2D::ProjectedGeometry>();
    payload->faceVertices = {{100, 100, 0}, {400, 100, 0}, {100, 400, 0}, {900, 900, 0}};
    // Second triangle refers one past the last vertex.
    payload->faceIndices = {0, 1, 2, 1, 3, 4};
    payload->fillColor = Qt::blue;
    Renderable2D::ProjectedGeometry::Segment seg;
    seg.x0 = 500;
    seg.y0 = 705;
    seg.x1 = 950;
    seg.y1 = 705;
    seg.width = 4;
    seg.color = Qt::red;
    payload->segments.append(seg);
    Renderable2D::ProjectedGeometry::Segment thin = seg;
    thin.y0 = thin.y1 = 305;
    thin.x0 = 500;
    thin.width = 0;
    payload->segments.append(thin);

    const UniqueId id;
    Renderable2D *r = renderer.renderable(id, true);
    r->setWorldPath(rectPath(QRectF(50, 50, 900, 900)));
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = Qt::green;
    r->hasStroke = true;
    r->strokeColor = Qt::magenta;
    r->strokeWidthPx = 4;
    r->projected = payload;
    renderer.touch(id);

    const QImage image = draw();
    EXPECT_EQ(at(image, 150, 150), QColor(Qt::blue));
    EXPECT_EQ(at(image, 700, 600), kBackground); // the bad triangle and the record's fill
    EXPECT_EQ(at(image, 700, 705), QColor(Qt::red));
    EXPECT_EQ(at(image, 700, 305), kBackground); // zero-width segment
    EXPECT_EQ(at(image, 500, 52), kBackground);  // no stroke of its own

    // A payload fill opacity of 0 keeps the faces out; the lines remain.
    auto clear = std::make_shared<Renderable2D::ProjectedGeometry>(*payload);
    clear->fillOpacity = 0.0;
    r->projected = clear;
    const QImage noFaces = draw();
    EXPECT_EQ(at(noFaces, 150, 150), kBackground);
    EXPECT_EQ(at(noFaces, 700, 705), QColor(Qt::red));
}

// A model's line art is exported as it reads on the canvas: a pale edge
// colour meant for shading is drawn at 3:1 at least on the background, and
// chrome keeps its own colour.
TEST_F(CpuRasterizerTest, ProjectedLineArtReadsOnTheBackground)
{
    const QColor pale(0xE7, 0xA8, 0xB8);
    const auto addEdge = [&](double y, bool chrome) {
        auto payload = std::make_shared<Renderable2D::ProjectedGeometry>();
        Renderable2D::ProjectedGeometry::Segment seg;
        seg.x0 = 100;
        seg.x1 = 900;
        seg.y0 = seg.y1 = y;
        seg.width = 30;
        seg.color = pale;
        payload->segments.append(seg);
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->setWorldPath(rectPath(QRectF(100, y - 20, 800, 40)));
        r->fillKind = Renderable2D::FillNone;
        r->isChrome = chrome;
        r->projected = payload;
        renderer.touch(id);
    };
    addEdge(305, false);
    addEdge(705, true);
    for (const QColor &background : {QColor(0xFA, 0xFB, 0xFC), QColor(Qt::white)}) {
        SCOPED_TRACE(background.name().toStdString());
        const QImage image = renderer.rasterize(kWorld, kImage, background, nullptr);
        const QColor edge = at(image, 500, 305);
        EXPECT_GE(VRO::InkContrast::ratio(edge, background), 3.0) << edge.name().toStdString();
        EXPECT_NEAR(edge.hslHue(), pale.hslHue(), 3);
        EXPECT_EQ(at(image, 500, 705), pale);
    }
}

TEST_F(CpuRasterizerTest, TexturesMapByQuadUnderTheStroke)
{
    QImage texture(2, 2, QImage::Format_RGBA8888);
    texture.setPixelColor(0, 0, Qt::red);
    texture.setPixelColor(1, 0, Qt::green);
    texture.setPixelColor(0, 1, Qt::blue);
    texture.setPixelColor(1, 1, Qt::yellow);

    auto addTextured = [&](const QRectF &bounds) -> Renderable2D & {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->setWorldPath(rectPath(bounds));
        r->fillKind = Renderable2D::FillTexture;
        r->setTextureImage(texture);
        renderer.touch(id);
        return *r;
    };

    // Spans its bounds; the stroke goes on top.
    Renderable2D &plain = addTextured(QRectF(0, 0, 400, 400));
    plain.hasStroke = true;
    plain.strokeColor = Qt::black;
    plain.strokeWidthPx = 6;
    // Mirrored by its quad: image top-left lands at the world top-right.
    Renderable2D &mirrored = addTextured(QRectF(500, 0, 400, 400));
    mirrored.hasTextureQuad = true;
    mirrored.textureQuad[0] = QPointF(900, 0);
    mirrored.textureQuad[1] = QPointF(500, 0);
    mirrored.textureQuad[2] = QPointF(900, 400);
    mirrored.textureQuad[3] = QPointF(500, 400);
    // A degenerate quad skips the texture but keeps the stroke.
    Renderable2D &flat = addTextured(QRectF(0, 500, 400, 400));
    flat.hasTextureQuad = true;
    for (QPointF &c : flat.textureQuad)
        c = QPointF(100, 600);
    flat.hasStroke = true;
    flat.strokeColor = Qt::black;
    flat.strokeWidthPx = 6;
    // With a projection payload: ink first, the texture over it, no stroke.
    Renderable2D &inked = addTextured(QRectF(500, 500, 200, 200));
    auto payload = std::make_shared<Renderable2D::ProjectedGeometry>();
    payload->faceVertices = {{500, 500, 0}, {1000, 500, 0}, {500, 1000, 0}, {1000, 1000, 0}};
    payload->faceIndices = {0, 1, 2, 1, 3, 2};
    payload->fillColor = Qt::magenta;
    inked.projected = payload;
    inked.hasStroke = true;
    inked.strokeColor = Qt::black;
    inked.strokeWidthPx = 6;

    const QImage image = draw();
    EXPECT_TRUE(near(at(image, 100, 100), QColor(Qt::red)));
    EXPECT_TRUE(near(at(image, 300, 100), QColor(Qt::green)));
    EXPECT_TRUE(near(at(image, 100, 300), QColor(Qt::blue)));
    EXPECT_TRUE(near(at(image, 300, 300), QColor(Qt::yellow)));
    EXPECT_EQ(at(image, 200, 0), QColor(Qt::black));
    EXPECT_EQ(at(image, 0, 200), QColor(Qt::black));

    EXPECT_TRUE(near(at(image, 600, 100), QColor(Qt::green)));
    EXPECT_TRUE(near(at(image, 800, 100), QColor(Qt::red)));
    EXPECT_TRUE(near(at(image, 800, 300), QColor(Qt::blue)));

    EXPECT_EQ(at(image, 200, 700), kBackground);
    EXPECT_EQ(at(image, 200, 500), QColor(Qt::black));

    EXPECT_TRUE(near(at(image, 550, 550), QColor(Qt::red)));
    EXPECT_TRUE(near(at(image, 650, 650), QColor(Qt::yellow)));
    EXPECT_TRUE(near(at(image, 850, 850), QColor(Qt::magenta)));
    EXPECT_TRUE(near(at(image, 550, 505), QColor(Qt::red))); // no stroke over the top edge

    // Half the fill opacity lets half the background through.
    plain.fillOpacity = 0.5;
    const QColor faded = at(draw(), 100, 100);
    EXPECT_NEAR(faded.red(), 255, 8);
    EXPECT_NEAR(faded.green(), 128, 2);
}

TEST_F(CpuRasterizerTest, RasterCallbacksRunForDrawnRecords)
{
    Renderable2D &text = addSolid(QRectF(100, 100, 100, 100), Qt::black);
    Renderable2D &outside = addSolid(QRectF(5000, 5000, 100, 100), Qt::black);
    QList<double> textScales;
    int outsideCalls = 0;
    text.rasterCallback = [&](double s) { textScales.append(s); };
    text.rasterPending = true;
    outside.rasterCallback = [&](double) { ++outsideCalls; };
    outside.rasterPending = true;

    renderer.rasterize(kWorld, QSize(100, 50), kBackground, nullptr);
    EXPECT_EQ(textScales, QList<double>{0.05}); // image height / rect height
    EXPECT_FALSE(text.rasterPending);
    renderer.rasterize(kWorld, kImage, kBackground, nullptr);
    EXPECT_EQ(textScales.size(), 1);
    text.rasterEveryPass = true;
    renderer.rasterize(kWorld, kImage, kBackground, nullptr);
    renderer.rasterize(kWorld, kImage, kBackground, nullptr);
    EXPECT_EQ(textScales.size(), 3);
    EXPECT_TRUE(text.rasterEveryPass);
    EXPECT_EQ(outsideCalls, 0);
}

TEST_F(CpuRasterizerTest, BuildCpuGeometryTessellatesDirtyRecords)
{
    for (int count : {63, 64, 300}) {
        SCOPED_TRACE(count);
        renderer.clear();
        QList<Renderable2D *> made;
        for (int i = 0; i < count; ++i) {
            Renderable2D &r = addSolid(QRectF(i * 10, 0, 8, 8), Qt::red);
            r.hasStroke = true;
            made.append(&r);
        }
        EXPECT_TRUE(renderer.buildCpuGeometry(1.0, QRectF()));
        for (const Renderable2D *r : made) {
            ASSERT_FALSE(r->geometryDirty);
            ASSERT_GE(r->fineFill().indices.size(), 6);
            ASSERT_EQ(r->fineFill().indices.size() % 3, 0);
            ASSERT_EQ(r->strokeIndices.size(), 4 * 6 + 4 * 18);
            ASSERT_TRUE(r->buffersDirty);
        }
        EXPECT_FALSE(renderer.buildCpuGeometry(1.0, QRectF()));
    }
}

TEST_F(CpuRasterizerTest, ParallelTessellationOfRecordsSharingOnePath)
{
    // Copies of one QPainterPath share its data across the worker threads.
    QPainterPath shared;
    shared.addEllipse(QPointF(500, 500), 300, 120);
    shared.addRect(QRectF(450, 450, 100, 100));
    QList<Renderable2D *> made;
    for (int i = 0; i < 512; ++i) {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->setWorldPath(shared);
        r->fillKind = i % 2 ? Renderable2D::FillSolid : Renderable2D::FillTexture;
        r->hasStroke = true;
        renderer.touch(id);
        made.append(r);
    }
    EXPECT_TRUE(renderer.buildCpuGeometry(1.0, QRectF()));
    const Renderable2D *solid = made[1];
    const Renderable2D *fan = made[0];
    ASSERT_FALSE(solid->fineFill().indices.isEmpty());
    ASSERT_FALSE(fan->fillMesh.indices.isEmpty());
    for (const Renderable2D *r : made) {
        ASSERT_FALSE(r->geometryDirty);
        const Renderable2D *same = r->fillKind == Renderable2D::FillSolid ? solid : fan;
        ASSERT_EQ(r->fineFill().vertices, same->fineFill().vertices);
        ASSERT_EQ(r->fineFill().indices, same->fineFill().indices);
        ASSERT_EQ(r->fillMesh.indices, same->fillMesh.indices);
        ASSERT_EQ(r->strokeIndices, solid->strokeIndices);
    }
}

TEST_F(CpuRasterizerTest, BuildCpuGeometryRunsTextureCallbacksInsideItsRect)
{
    Renderable2D &inside = addSolid(QRectF(100, 100, 100, 100), Qt::black);
    Renderable2D &elsewhere = addSolid(QRectF(5000, 5000, 100, 100), Qt::black);
    QList<double> insideScales;
    int elsewhereCalls = 0;
    inside.rasterCallback = [&](double s) { insideScales.append(s); };
    inside.rasterPending = true;
    inside.rasterEveryPass = true;
    elsewhere.rasterCallback = [&](double) { ++elsewhereCalls; };
    elsewhere.rasterPending = true;
    renderer.buildCpuGeometry(1.0, QRectF(0, 0, 1, 1)); // nothing dirty left after this
    EXPECT_EQ(insideScales.size(), 0);

    // The 3D view's far-away rectangle reaches no record.
    EXPECT_FALSE(renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1)));
    EXPECT_TRUE(insideScales.isEmpty());
    EXPECT_EQ(elsewhereCalls, 0);

    // Touching edges count; pending is cleared, every-pass keeps running.
    renderer.buildCpuGeometry(2.5, QRectF(0, 0, 100, 100));
    renderer.buildCpuGeometry(3.0, QRectF(0, 0, 1000, 1000));
    EXPECT_EQ(insideScales, (QList<double>{2.5, 3.0}));
    EXPECT_FALSE(inside.rasterPending);
    EXPECT_EQ(elsewhereCalls, 0);

    // Without a rectangle every record is considered.
    renderer.buildCpuGeometry(4.0, QRectF());
    EXPECT_EQ(elsewhereCalls, 1);
    EXPECT_FALSE(elsewhere.rasterPending);
    EXPECT_EQ(insideScales.size(), 3);
}

TEST(CpuRasterizerReference, SmallSceneMatchesTheReferenceImage)
{
    Scene2DRenderer s;
    VRO::test::addReferenceScene(s);
    const QImage image = s.rasterize(VRO::test::kReferenceWorld, VRO::test::kReferenceImage, Qt::white, nullptr);
    const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/") + QLatin1String(VRO::test::kReferencePng);
    const QImage reference(path);
    const int differing = VRO::test::pixelsDifferingBy(image, reference, 24);
    // Anti-aliasing may shift between Qt builds on a few edge pixels only.
    const int allowed = image.width() * image.height() / 200;
    if (differing < 0 || differing > allowed) {
        const QString actual = QDir::temp().filePath(QStringLiteral("reference_scene_actual.png"));
        image.save(actual);
        ADD_FAILURE() << differing << " pixels differ from " << path.toStdString() << "; this run's image is "
                      << actual.toStdString();
    }
    // Spot checks that pin the orientation and the painter order.
    auto at = [&image](double x, double y) { return image.pixelColor(int(x * 0.8), int(y * 0.8)); };
    EXPECT_EQ(at(40, 40), QColor(30, 60, 200));   // top-left rectangle
    EXPECT_EQ(at(340, 270), QColor(Qt::white));   // bottom-right corner stays empty
    EXPECT_TRUE(near(at(290, 175), QColor(160, 60, 200))); // the textured record
}

// A large image is painted in bands of rows on several threads; it equals
// the image painted in one pass on one thread, strokes crossing band edges,
// dashes, translucency and textures included.
// Six hundred overlapping records of every kind, across 0..1040 x 0..1000.
static void addBandScene(Scene2DRenderer &s)
{
    QImage texture(8, 8, QImage::Format_ARGB32);
    texture.fill(QColor(20, 180, 90));
    for (int i = 0; i < 600; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        const double x = (i % 25) * 40.0 + (i % 7) * 3.3;
        const double y = (i / 25) * 41.7;
        QPainterPath p;
        if (i % 3 == 0)
            p.addEllipse(QRectF(x, y, 70, 55));
        else if (i % 3 == 1)
            p.addRect(QRectF(x, y, 52, 90)); // reaches into the next bands
        else {
            p.moveTo(x, y);
            p.cubicTo(x + 80, y - 20, x + 10, y + 90, x + 60, y + 60);
        }
        r->setWorldPath(p);
        r->fillKind = i % 3 == 2 ? Renderable2D::FillNone : Renderable2D::FillSolid;
        if (i % 31 == 0) {
            r->fillKind = Renderable2D::FillTexture;
            r->setTextureImage(texture);
        }
        r->fillColor = QColor::fromHsv(i * 13 % 360, 200, 220, i % 4 == 0 ? 120 : 255);
        r->hasStroke = i % 2 == 0 || i % 3 == 2;
        r->strokeColor = QColor(0, 0, 0, i % 5 == 0 ? 140 : 255);
        r->strokeWidthPx = 1.0 + i % 6;
        r->strokeDash = i % 9 == 0 ? Renderable2D::Dashed : Renderable2D::DashSolid;
        r->z = i % 5;
        s.touch(id);
    }
}

TEST(CpuRasterizerBands, BandedImageEqualsTheOnePassImage)
{
    Scene2DRenderer s;
    addBandScene(s);
    const QRectF world(0, 0, 1040, 1000);
    const QSize size(520, 500);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int before = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const QImage whole = s.rasterize(world, size, Qt::white, nullptr);
    pool->setMaxThreadCount(8);
    const QImage banded = s.rasterize(world, size, Qt::white, nullptr);
    pool->setMaxThreadCount(before);
    ASSERT_EQ(banded.size(), whole.size());
    EXPECT_EQ(VRO::test::pixelsDifferingBy(banded, whole, 0), 0);
}

// Rows made on their own are the whole image's rows, records reaching in
// from above and below included; rows past the image are not made.
TEST(CpuRasterizerBands, RowsMadeAloneAreTheWholeImagesRows)
{
    Scene2DRenderer s;
    addBandScene(s);
    const QRectF world(0, 0, 1040, 1000);
    const QSize size(520, 500);
    const QImage whole = s.rasterize(world, size, Qt::white, nullptr);
    struct Case
    {
        int first, count;
        int expectedFirst, expectedRows;
    };
    const Case cases[] = {
        {0, 500, 0, 500}, {0, 1, 0, 1},    {137, 64, 137, 64}, {201, 1, 201, 1}, {480, 20, 480, 20},
        {490, 50, 490, 10}, {-5, 10, 0, 10}, {500, 10, 500, 0},  {250, 0, 250, 0}, {250, -3, 250, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.count);
        const QImage rows = s.rasterizeRows(world, size, c.first, c.count, Qt::white, nullptr);
        if (c.expectedRows == 0) {
            EXPECT_TRUE(rows.isNull());
            continue;
        }
        ASSERT_EQ(rows.size(), QSize(size.width(), c.expectedRows));
        // The rows' own origin may round a coverage a level apart.
        const QImage expected = whole.copy(0, c.expectedFirst, size.width(), c.expectedRows);
        EXPECT_EQ(VRO::test::pixelsDifferingBy(rows, expected, 2), 0);
        EXPECT_LE(VRO::test::pixelsDifferingBy(rows, expected, 0), size.width() / 100);
    }
}

// A black stroke of `widthPx` along `path`, unfilled.
static void addStroke(Scene2DRenderer &s, const QPainterPath &path, double widthPx)
{
    const UniqueId id;
    Renderable2D *r = s.renderable(id, true);
    r->setWorldPath(path);
    r->fillKind = Renderable2D::FillNone;
    r->hasStroke = true;
    r->strokeColor = Qt::black;
    r->strokeWidthPx = widthPx;
    s.touch(id);
}

TEST_F(CpuRasterizerTest, StrokesCarryTheirExactInk)
{
    // Black strokes across the image: a column away from the ends holds as
    // much ink as the stroke's width across it, w · √(1 + slope²), whether
    // the stroke is a pixel wide or wider, straight or slanted.
    struct Case
    {
        double widthPx;
        double slope;
    };
    for (const Case c : {Case{1.0, 0.0}, Case{1.0, 0.6}, Case{1.0, 1.0}, Case{2.0, 0.6}, Case{3.0, 0.25}}) {
        SCOPED_TRACE(testing::Message() << c.widthPx << " px at slope " << c.slope);
        Scene2DRenderer s;
        QPainterPath p;
        p.moveTo(0, 203);
        p.lineTo(1000, 203 + 1000 * c.slope);
        addStroke(s, p, c.widthPx);
        const QImage image = s.rasterize(kWorld, kImage, kBackground, nullptr);
        for (int x : {30, 50, 70}) {
            double ink = 0.0;
            for (int y = 0; y < image.height(); ++y)
                ink += (255 - qRed(image.pixel(x, y))) / 255.0;
            EXPECT_NEAR(ink, c.widthPx * std::sqrt(1.0 + c.slope * c.slope), 0.04) << "column " << x;
        }
    }
}

TEST_F(CpuRasterizerTest, CurvedStrokesFollowTheCurve)
{
    // A ring stroked 2 px wide about a circle of radius 30 px: every pixel
    // all round it holds the ring's share of its area, within the reference
    // scene's tolerance (the share counted on a 16 × 16 grid in the pixel).
    Scene2DRenderer s;
    QPainterPath p;
    p.addEllipse(QPointF(500, 500), 300, 300);
    addStroke(s, p, 2.0);
    const QImage image = s.rasterize(kWorld, kImage, kBackground, nullptr);
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            int inside = 0;
            for (int sy = 0; sy < 16; ++sy) {
                for (int sx = 0; sx < 16; ++sx) {
                    const double d = std::hypot(x + (sx + 0.5) / 16 - 50.0, y + (sy + 0.5) / 16 - 50.0);
                    inside += std::abs(d - 30.0) <= 1.0 ? 1 : 0;
                }
            }
            const int expected = 255 - int(std::lround(255.0 * inside / 256.0));
            wrong += std::abs(qRed(image.pixel(x, y)) - expected) > 24 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(CpuRasterizerTest, HugeStrokedCurvesCrossingTheImageAreDrawnWhereTheyShow)
{
    // Circles far larger than the image, zoomed in on a piece of their rim:
    // the piece in view is drawn, and nothing of the rest is worked out to
    // the pixel (this would take minutes and gigabytes).
    for (double radiusPx : {1e4, 1e6, 1e8}) {
        SCOPED_TRACE(testing::Message() << "radius " << radiusPx << " px");
        Scene2DRenderer s;
        QPainterPath p;
        const double radius = radiusPx * 10.0;
        // The rim passes through the image's centre, running across it.
        p.addEllipse(QPointF(500, 500 + radius), radius, radius);
        addStroke(s, p, 2.0);
        const QImage image = s.rasterize(kWorld, kImage, kBackground, nullptr);
        EXPECT_EQ(qRed(image.pixel(50, 50)), 0);
        EXPECT_EQ(qRed(image.pixel(50, 49)), 0);
        EXPECT_EQ(qRed(image.pixel(50, 45)), 255);
        EXPECT_EQ(qRed(image.pixel(50, 55)), 255);
    }
}
