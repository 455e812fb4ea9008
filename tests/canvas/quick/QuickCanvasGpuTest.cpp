/*
 * Renders canvas records through the Qt Quick scene graph into an image and compares the pixels
 * with known colours or with the CPU rasteriser. Records are put straight into the view's
 * renderer, touched, and shown by attach(); grab() then lets the item sync and draw before the
 * pixels are read. One camera is shared by the item and by the helpers that turn world points into
 * pixels, so a test that moves the item's camera has to move the fixture's too. Some tests also
 * look into the item's slots, clip nodes and text nodes, to see how a frame was made and not just
 * how it looks.
 */
#include "canvas/BandSelection.h"
#include "canvas/Canvas2DView.h"
#include "canvas/quick/QuickCanvasItem.h"
#include "render2d/Scene2DRenderer.h"
#include "settings/GridSettings.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSGNode>
#include <QSGTexture>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <memory>

using VRO::Canvas2DView;
using VRO::CanvasCamera;
using VRO::OverlayItem;
using VRO::QuickCanvasItem;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;

namespace {

// Size of the widget, the view and the reference images. They have to agree, because pixels are
// compared at equal coordinates.
const QSize kSize(400, 300);

// Largest difference among red, green and blue; alpha is left out. For (200, 40, 40) and (190, 45,
// 40) it is 10.
int channelDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 24)
{
    // The tolerance applies to the worst channel, not to the sum of the three, and a distance
    // equal to it still passes.
    if (channelDistance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

// Runs the event loop with short sleeps between the rounds, so that posted calls and short timers
// get a turn. Eight rounds take at least 80 ms.
void pump(int rounds = 8)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

// The Qt Quick canvas scene in a never-shown QQuickWidget, drawing the records
// of a canvas view's renderer with the view as its target.
class QuickCanvasGpuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The QML type has to be known before setSource loads the scene that uses it, or the
        // status check below fails.
        QuickCanvasItem::registerQmlType();
        widget = std::make_unique<QQuickWidget>();
        widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->setClearColor(Qt::white);
        widget->resize(kSize);
        widget->setSource(QUrl(QStringLiteral("qrc:/vro_quick/Canvas.qml")));
        ASSERT_EQ(widget->status(), QQuickWidget::Ready);
        ASSERT_NE(widget->rootObject(), nullptr);
        item = widget->rootObject()->findChild<QuickCanvasItem *>(QStringLiteral("sceneCanvas"));
        ASSERT_NE(item, nullptr);
        // The grid setting is shared by the whole process. It is switched off so that probes see
        // plain records on white, and TearDown switches it on again for later tests.
        VRO::GridSettings::instance().setVisible(false);
        view.resize(kSize);
        // With the centre at half of 400 x 300 and zoom 1, world coordinates equal pixel
        // coordinates, so a test can read its probe points straight from the rectangles it adds.
        camera.center = QPointF(200, 150);
        camera.zoom = 1.0;
        camera.viewportSize = QSizeF(kSize);
    }

    void TearDown() override
    {
        widget.reset(); // the scene graph goes before the renderer it read
        VRO::GridSettings::instance().setVisible(true);
    }

    // Creates a record under a fresh id, with neither fill nor stroke chosen here. The caller sets
    // those on the returned reference and then touches the record, so that the renderer learns of
    // fields written directly.
    Renderable2D &add(const QPainterPath &path, double z)
    {
        const UniqueId id;
        Renderable2D *r = view.renderer.renderable(id, true);
        r->setWorldPath(path);
        r->z = z;
        return *r;
    }

    // A record whose text is being edited, drawn from its live document.
    Renderable2D &addLiveText(QTextDocument &doc, double z, QPointF at, const QColor &colour = Qt::black)
    {
        // The path stays empty, so the text is all that this record can draw. The record holds the
        // address of the document, not a copy of it.
        Renderable2D &r = add(QPainterPath(), z);
        r.textDocument = &doc;
        r.textEditing = true;
        r.textColor = colour;
        r.textTransform = QTransform::fromTranslate(at.x(), at.y());
        return r;
    }

    // Connects the item once the records are in place. Setting framed by hand gives the item the
    // state that a successful frameContent leaves, without the camera change that call makes, so
    // the fixture's camera stands.
    void attach()
    {
        item->targetObject = &view;
        item->setRenderer(&view.renderer);
        item->setCamera(camera);
        item->framed = true;
        widget->show();
        pump();
    }

    // Grabs twice. The first grab makes the scene graph sync and draw, the pump delivers what that
    // frame posted back to the event loop, and the second grab reads the settled picture.
    QImage grab()
    {
        (void)widget->grabFramebuffer();
        pump(2);
        QImage img = widget->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        return img;
    }

    QPointF screen(QPointF world) const { return camera.worldToScreen(world); }
    QColor pixel(const QImage &img, QPointF world) const
    {
        // The position is cut down to whole pixels, so a probe should lie well inside the area it
        // checks, not on its border.
        const QPointF s = screen(world);
        return img.pixelColor(int(s.x()), int(s.y()));
    }

    Canvas2DView view;
    CanvasCamera camera;
    std::unique_ptr<QQuickWidget> widget;
    QuickCanvasItem *item = nullptr;
};

// Draws overlay items with QPainter as the reference for the item's grid and chrome shapes. A
// shape is filled first and stroked afterwards, so its outline lies over its own fill.
void paintOverlay(QPainter &p, const QTransform &world, const QList<OverlayItem> &items, Qt::PenCapStyle cap)
{
    for (const OverlayItem &o : items) {
        // The path is mapped to pixels before drawing and the painter itself stays unscaled, so
        // pen widths count in screen pixels at any zoom.
        const QPainterPath path = world.map(o.path);
        if (o.fill) {
            QColor c = o.color;
            // The opacity is limited to 0..1 and multiplied with the colour's own alpha: a
            // half-transparent colour at opacity 0.5 ends at a quarter.
            c.setAlphaF(float(c.alphaF() * std::clamp(o.fillOpacity, 0.0, 1.0)));
            p.fillPath(path, c);
        }
        // Zero width means no outline. Without this test QPainter would still draw a line, because
        // a QPen of width 0 is a hairline one pixel wide.
        if (o.width > 0.0) {
            QPen pen(o.color, o.width);
            pen.setCapStyle(cap);
            pen.setJoinStyle(Qt::RoundJoin);
            if (o.dash != 0)
                pen.setStyle(Qt::DashLine);
            p.strokePath(path, pen);
        }
    }
}

} // namespace

// Builds one scene with solid and translucent fills, strokes, live text, grid and selection band,
// then draws the same scene with QPainter. Single points are compared first, then the whole
// picture, then the amount of ink in the text.
TEST_F(QuickCanvasGpuTest, MatchesTheCpuRasterizerWithGridTextAndChrome)
{
    Renderable2D &base = add(rectPath(QRectF(20, 20, 160, 120)), 0);
    base.fillKind = Renderable2D::FillSolid;
    base.fillColor = QColor(200, 40, 40);
    base.hasStroke = true;
    base.strokeColor = QColor(20, 20, 120);
    base.strokeWidthPx = 3.0;

    Renderable2D &glass = add(rectPath(QRectF(120, 80, 160, 120)), 1);
    glass.fillKind = Renderable2D::FillSolid;
    // Alpha 128 over the opaque red gives about (120, 100, 40) where the two rectangles overlap;
    // the probe at (150, 120) looks there.
    glass.fillColor = QColor(40, 160, 40, 128);

    QPainterPath circle;
    circle.addEllipse(QPointF(320, 90), 50, 50);
    Renderable2D &disc = add(circle, 2);
    disc.fillKind = Renderable2D::FillSolid;
    disc.fillColor = QColor(240, 200, 30);
    disc.hasStroke = true;
    disc.strokeColor = QColor(0, 0, 0);
    disc.strokeWidthPx = 2.0;

    QPainterPath zigzag;
    zigzag.moveTo(30, 260);
    zigzag.lineTo(120, 220);
    zigzag.lineTo(210, 270);
    Renderable2D &line = add(zigzag, 3);
    line.hasStroke = true;
    line.strokeColor = QColor(30, 90, 200);
    line.strokeWidthPx = 4.0;

    // Live text above everything, over the opaque red fill.
    QTextDocument doc;
    QFont font = doc.defaultFont();
    font.setPixelSize(22);
    doc.setDefaultFont(font);
    // Without a margin the text starts at the document's origin, so the record's transform alone
    // decides where it lands.
    doc.setDocumentMargin(0);
    doc.setPlainText(QStringLiteral("WIDE TEXT"));
    Renderable2D &text = addLiveText(doc, 10, QPointF(30, 40));

    // The fields above were written directly on the records, so each record is reported to the
    // renderer before the first sync.
    for (auto it = view.renderer.records.cbegin(); it != view.renderer.records.cend(); ++it)
        view.renderer.touch(it.key());

    // SetUp hid the grid; this test wants it in both pictures.
    VRO::GridSettings::instance().setVisible(true);
    view.band().begin(QPointF(250, 180), VRO::BandSelection::Replace);
    view.band().extendTo(QPointF(370, 270));
    attach();
    const QImage quick = grab();
    ASSERT_EQ(quick.size(), kSize);
    ASSERT_FALSE(item->gridShapes.isEmpty());
    // The band contributes two shapes, one for its fill and one for its outline.
    ASSERT_EQ(item->chromeShapes.size(), 2);

    // The reference: grid, records (CPU rasteriser), text, chrome.
    const QTransform world = item->worldToItemMatrix().toTransform();
    // The item's own matrix places the reference's overlays and text, so a difference in the
    // pictures comes from drawing and not from a second way of computing positions.
    QImage reference(kSize, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    {
        QPainter p(&reference);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawing order is layer order here: grid lowest, then records, text and chrome. Changing
        // it would change the expected colours wherever layers overlap.
        paintOverlay(p, world, view.buildGridBatch(), Qt::FlatCap);
        // The records are rasterised on a transparent background, because an opaque one would wipe
        // out the grid painted before.
        p.drawImage(QPointF(0, 0),
                    view.renderer.rasterize(camera.visibleWorldRect(), kSize, Qt::transparent, nullptr));
        p.save();
        // In Qt the left factor is applied first: document to world by the record's transform,
        // then world to pixels.
        p.setTransform(text.textTransform * world);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
        paintOverlay(p, world, view.buildOverlay(), Qt::RoundCap);
    }
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariableIsSet("VRO_TEST_DUMP_DIR")) {
        const QString dir = qEnvironmentVariable("VRO_TEST_DUMP_DIR");
        quick.save(dir + QStringLiteral("/quick-canvas.png"));
        reference.save(dir + QStringLiteral("/quick-canvas-reference.png"));
    }

    // Point checks of each layer.
    const struct
    {
        const char *what;
        QPointF world;
    } probes[] = {
        {"opaque fill", QPointF(60, 110)},
        {"translucent fill over the opaque one", QPointF(150, 120)},
        {"translucent fill alone", QPointF(200, 180)},
        {"curved fill", QPointF(320, 70)},
        {"stroke of the rectangle", QPointF(20, 100)},
        {"thick polyline", QPointF(120, 220)},
        {"chrome fill over the disc", QPointF(330, 190)},
        {"background", QPointF(390, 10)},
    };
    // Both pictures are read at the same world point, so a grid line passing through a probe would
    // appear in both and not fail the check.
    for (const auto &p : probes)
        EXPECT_TRUE(near(pixel(quick, p.world), pixel(reference, p.world), 32)) << p.what;

    // A grid line away from everything else.
    const QVariantMap anyLine = item->gridShapes.first().toMap();
    EXPECT_FALSE(anyLine.value("svg").toString().isEmpty());

    // Whole-image comparison: only antialiased edges may differ.
    int differing = 0;
    for (int y = 0; y < kSize.height(); ++y) {
        for (int x = 0; x < kSize.width(); ++x) {
            // A pixel counts as different above 64 in its worst channel, which lets small shading
            // differences along edges pass.
            if (channelDistance(quick.pixelColor(x, y), reference.pixelColor(x, y)) > 64)
                ++differing;
        }
    }
    // The limit is 400 * 300 / 50 = 2400 pixels, or 2 % of the picture.
    EXPECT_LT(differing, kSize.width() * kSize.height() / 50) << differing << " pixels differ";

    // Text glyphs show over the opaque fill under them.
    auto darkPixels = [](const QImage &img, const QRect &r) {
        // Counts the pixels with a grey value below 60. The loops include the right and bottom
        // edges because QRect's right() and bottom() name the last pixel inside.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) < 60 ? 1 : 0;
        return n;
    };
    const QRect textArea = world.mapRect(QRectF(30, 40, doc.size().width(), doc.size().height())).toAlignedRect();
    const int quickDark = darkPixels(quick, textArea);
    const int referenceDark = darkPixels(reference, textArea);
    // Makes sure that the reference really holds text. Otherwise two empty areas would agree in
    // the next check and prove nothing.
    EXPECT_GT(referenceDark, 50);
    // Glyphs are rasterised in different ways on the two paths, so the dark counts may differ by a
    // third.
    EXPECT_NEAR(quickDark, referenceDark, referenceDark / 3);
}

// Stacks five records at z 0, 1, 2, 3 and 5 that overlap in pairs or more, mixing solid fills, a
// texture and live text. A kind of content drawn in a pass of its own without regard to z would
// show the wrong colour at one of the probes.
TEST_F(QuickCanvasGpuTest, TexturesAndTextTakeTheirRecordsDepth)
{
    Renderable2D &below = add(rectPath(QRectF(50, 50, 200, 150)), 0);
    below.fillKind = Renderable2D::FillSolid;
    below.fillColor = Qt::red;

    QImage blue(8, 8, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    Renderable2D &image = add(rectPath(QRectF(100, 80, 100, 100)), 1);
    image.fillKind = Renderable2D::FillTexture;
    image.setTextureImage(blue);

    Renderable2D &above = add(rectPath(QRectF(150, 60, 150, 60)), 2);
    above.fillKind = Renderable2D::FillSolid;
    above.fillColor = Qt::green;

    Renderable2D &top = add(rectPath(QRectF(60, 190, 120, 60)), 5);
    top.fillKind = Renderable2D::FillSolid;
    top.fillColor = QColor(255, 255, 0);

    QTextDocument doc;
    QFont font = doc.defaultFont();
    font.setPixelSize(40);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    // Full block characters fill their cells, so a probe inside the text hits solid colour and not
    // a gap between strokes.
    doc.setPlainText(QStringLiteral("\u2588\u2588\u2588"));
    addLiveText(doc, 3, QPointF(60, 170), QColor(255, 0, 255)); // below the yellow record, above the rest

    for (auto it = view.renderer.records.cbegin(); it != view.renderer.records.cend(); ++it)
        view.renderer.touch(it.key());
    attach();
    const QImage img = grab();

    EXPECT_TRUE(near(pixel(img, QPointF(70, 70)), Qt::red));
    EXPECT_TRUE(near(pixel(img, QPointF(120, 150)), Qt::blue)) << "texture above the lower record";
    // At (180, 100) the red, blue and green records all overlap, and green has the highest z of
    // the three.
    EXPECT_TRUE(near(pixel(img, QPointF(180, 100)), Qt::green)) << "texture below the higher record";
    EXPECT_TRUE(near(pixel(img, QPointF(70, 180)), QColor(255, 0, 255))) << "text above the lower records";
    // The 40 px text starts at y 170 and the yellow record at y 190. At y 180 the text is
    // therefore on top, and at y 200 the yellow record covers it.
    EXPECT_TRUE(near(pixel(img, QPointF(70, 200)), QColor(255, 255, 0))) << "text below the higher record";
}

TEST_F(QuickCanvasGpuTest, AppendedRecordAtTheLowestZIsVisible)
{
    // Two records share the lowest z of 5, and both lie at x 70; the one at z 7 lies at x 90. The
    // record added later ties with the lowest pair.
    for (double z : {5.0, 5.0, 7.0}) {
        Renderable2D &r = add(rectPath(QRectF(20 + z * 10, 20, 40, 40)), z);
        r.fillKind = Renderable2D::FillSolid;
        r.fillColor = Qt::red;
        view.renderer.touch(r.id);
    }
    attach();
    (void)grab();
    // One depth slot for each record of the full bake. The number is checked again after the
    // addition to tell an append from a rebuild.
    ASSERT_EQ(item->depthSlots, 3);

    Renderable2D &added = add(rectPath(QRectF(200, 150, 80, 80)), 5);
    added.fillKind = Renderable2D::FillSolid;
    added.fillColor = Qt::blue;
    view.renderer.touch(added.id);
    // Asks for a new frame, since the record went straight into the renderer after the item had
    // already drawn.
    item->requestFrame();
    const QImage img = grab();
    EXPECT_EQ(item->depthSlots, 3) << "the new record goes through the append set";
    EXPECT_TRUE(near(pixel(img, QPointF(240, 190)), Qt::blue));
}

// The fill has to grow with the zoom while the stroke keeps its width in pixels. At zoom 4 around
// (25, 25) the 50 unit square covers x 100 to 300 and y 50 to 250 on screen.
TEST_F(QuickCanvasGpuTest, CameraChangesMoveRecordsWithoutRebaking)
{
    Renderable2D &r = add(rectPath(QRectF(0, 0, 50, 50)), 0);
    r.fillKind = Renderable2D::FillSolid;
    r.fillColor = Qt::red;
    r.hasStroke = true;
    r.strokeColor = Qt::black;
    r.strokeWidthPx = 2.0;
    view.renderer.touch(r.id);
    attach();
    (void)grab();

    CanvasCamera zoomed = camera;
    zoomed.center = QPointF(25, 25);
    zoomed.zoom = 4.0;
    // The fixture's camera has to follow, because pixel() and screen() use it to find the probes;
    // otherwise they would look at the places from before the zoom.
    camera = zoomed;
    item->setCamera(zoomed);
    const QImage img = grab();
    EXPECT_TRUE(near(pixel(img, QPointF(25, 25)), Qt::red));
    // World x -5 lands at 200 - 30 * 4 = 80, which is 20 px outside the left edge.
    EXPECT_TRUE(near(pixel(img, QPointF(-5, 25)), Qt::white));
    // The stroke keeps its 2 px on screen at zoom 4.
    const QPointF edge = screen(QPointF(0, 25));
    // The left edge is at x 100 and its 2 px stroke spans 99 to 101. Four pixels further in, at x
    // 104, the plain fill has to show.
    EXPECT_TRUE(near(img.pixelColor(int(edge.x()), int(edge.y())), Qt::black, 80));
    EXPECT_TRUE(near(img.pixelColor(int(edge.x()) + 4, int(edge.y())), Qt::red));
}

// A textured record with a triangular path has to be cut to that path, while a rectangular one
// does not need it. The slanted side runs along x + y = 350.
TEST_F(QuickCanvasGpuTest, TexturesAreClippedToTheirPathAndFade)
{
    QImage blue(8, 8, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    QPainterPath triangle;
    triangle.moveTo(100, 50);
    triangle.lineTo(300, 50);
    triangle.lineTo(100, 250);
    triangle.closeSubpath();
    Renderable2D &image = add(triangle, 0);
    image.fillKind = Renderable2D::FillTexture;
    image.fillOpacity = 0.5;
    image.setTextureImage(blue);
    view.renderer.touch(image.id);

    QImage square(8, 8, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::red);
    Renderable2D &plain = add(rectPath(QRectF(320, 200, 60, 60)), 1);
    plain.fillKind = Renderable2D::FillTexture;
    plain.setTextureImage(square);
    view.renderer.touch(plain.id);

    attach();
    const QImage img = grab();
    // Two textured records, one clip node: a rectangle's texture already has the shape of its
    // path.
    EXPECT_EQ(item->clipNodes.size(), 1) << "only the triangle needs a clip";
    // The reference is drawn on white, like the widget's clear colour, so that the
    // half-transparent texture blends with the same background.
    const QImage reference =
        view.renderer.rasterize(camera.visibleWorldRect(), kSize, Qt::white, nullptr).convertToFormat(QImage::Format_ARGB32);
    for (QPointF p : {QPointF(130, 80), QPointF(250, 200), QPointF(350, 230)})
        EXPECT_TRUE(near(pixel(img, p), pixel(reference, p))) << p.x() << "," << p.y();
    // Blue at opacity 0.5 over white leaves about 127 in red and green and the full 255 in blue.
    // The point adds up to 210, well inside the triangle.
    EXPECT_TRUE(near(pixel(img, QPointF(130, 80)), QColor(127, 127, 255)));
    EXPECT_TRUE(near(pixel(img, QPointF(250, 200)), Qt::white)) << "outside the triangle, inside its bounds";
}

// Text nodes are inserted among existing siblings, and their order has to follow z and not the
// time of creation, because blended content is painted in tree order.
TEST_F(QuickCanvasGpuTest, LiveTextNodesStayInTheirRecordsZOrder)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Text"));
    auto addText = [&](double z) { view.renderer.touch(addLiveText(doc, z, QPointF(40 + z * 10, 40)).id); };
    // The z of the text nodes in the order the root holds them.
    auto textZOrder = [&] {
        // Inverts the item's map from id to node, so that a node met on the walk below can be
        // given its record's z.
        QHash<const QSGNode *, double> zOf;
        for (auto it = item->textNodes.cbegin(); it != item->textNodes.cend(); ++it)
            zOf.insert(it.value(), view.renderer.renderable(it.key(), false)->z);
        QList<double> order;
        if (item->textNodes.isEmpty())
            return order;
        // Walks the siblings from the first child on. Nodes of another kind under the same parent
        // are not in the map and are passed over.
        for (QSGNode *n = item->textNodes.cbegin().value()->parent()->firstChild(); n; n = n->nextSibling()) {
            if (zOf.contains(n))
                order.append(zOf.value(n));
        }
        return order;
    };

    for (double z : {1.0, 4.0, 7.0})
        addText(z);
    attach();
    (void)grab();
    ASSERT_EQ(item->textNodes.size(), 3);
    EXPECT_EQ(textZOrder(), (QList<double>{1, 4, 7}));

    // Added later: between existing nodes, below all, above all.
    for (double z : {5.0, 0.5, 9.0, 2.0})
        addText(z);
    item->requestFrame();
    (void)grab();
    // Three from the first frame and four added later. Seeing 0.5 first and 9 last shows that both
    // ends are handled as well as the gaps between.
    ASSERT_EQ(item->textNodes.size(), 7);
    EXPECT_EQ(textZOrder(), (QList<double>{0.5, 1, 2, 4, 5, 7, 9}));
}

// A text texture is kept while the camera changes and is replaced after the content is marked
// dirty, so its size tells whether the text was painted again.
TEST_F(QuickCanvasGpuTest, LiveTextIsPaintedAgainForTheSettledZoom)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Sharp"));
    const Renderable2D &text = addLiveText(doc, 1, QPointF(50, 50));
    view.renderer.touch(text.id);
    attach();
    (void)grab();
    ASSERT_TRUE(item->textTextures.contains(text.id));
    const QSize before = item->textTextures.value(text.id)->textureSize();

    // A zoom step changes only the matrix; once the view settles the text
    // is painted for the new scale.
    CanvasCamera zoomed = camera;
    zoomed.zoom = 3.0;
    item->setCamera(zoomed);
    (void)grab();
    EXPECT_EQ(item->textTextures.value(text.id)->textureSize(), before) << "no repaint during the zoom";
    // Called by hand in place of waiting for the view to settle.
    item->markContentDirty();
    (void)grab();
    ASSERT_TRUE(item->textTextures.contains(text.id));
    const QSize after = item->textTextures.value(text.id)->textureSize();
    // Texture sizes are whole pixels. Rounding by up to one pixel at zoom 1 becomes up to three at
    // zoom 3, hence the tolerance.
    EXPECT_NEAR(after.width(), before.width() * 3, 3);
    EXPECT_NEAR(after.height(), before.height() * 3, 3);
}
