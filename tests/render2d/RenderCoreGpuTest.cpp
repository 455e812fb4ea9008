#include "BackendGpuTest.h"
#include "CanvasTestTarget.h"
#include "ReferenceScene.h"

#include "platform/rhi/OffscreenRhi.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <cmath>
#include <functional>

using VRO::CanvasCamera;
using VRO::OverlayItem;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;
using VRO::test::CanvasTestTarget;
using VRO::test::differingPixels;

namespace {

struct Shape
{
    QRectF rect;
    QColor fill;
    QColor stroke; // invalid: no stroke
    double z;
    bool ellipse = false;
};

// A small scene with overlapping opaque and translucent fills and strokes
// spread over several tiles (tile size 4096 with cell size 256).
std::vector<Shape> sceneShapes()
{
    std::vector<Shape> v;
    for (int i = 0; i < 24; ++i) {
        const double x = -9000 + (i % 6) * 3100.0;
        const double y = -6000 + (i / 6) * 3300.0;
        QColor fill = QColor::fromHsv((i * 37) % 360, 200, 220);
        if (i % 5 == 0)
            fill.setAlphaF(0.5);
        QColor stroke = i % 3 == 0 ? QColor(Qt::black) : QColor();
        if (i % 4 == 1)
            stroke = QColor(0, 0, 255, 128);
        v.push_back({QRectF(x, y, 2600 + (i % 3) * 900, 2200 + (i % 4) * 700), fill, stroke, double(i % 4),
                     i % 2 == 1});
    }
    return v;
}

void writeShape(Renderable2D *r, const Shape &s)
{
    QPainterPath p;
    if (s.ellipse)
        p.addEllipse(s.rect);
    else
        p.addRect(s.rect);
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = s.fill;
    r->hasStroke = s.stroke.isValid();
    r->strokeColor = s.stroke;
    r->strokeWidthPx = 3.0;
    r->z = s.z;
}

class RenderCoreGpu : public VRO::test::BackendGpuTest
{
};

// Sets up a renderer on its own target with the scene already drawn once.
struct Canvas
{
    CanvasTestTarget target;
    Scene2DRenderer renderer;
    CanvasCamera camera;
    std::vector<UniqueId> ids;

    ~Canvas() { renderer.releaseResources(); }

    bool init(QRhi *rhi)
    {
        if (!target.create(rhi, QSize(320, 240)))
            return false;
        renderer.spatialIndex.setCellSize(256);
        renderer.initialize(rhi, target.renderPass(), 1);
        camera = target.camera(QPointF(0, 0), 320.0 / 22000.0);
        return renderer.isInitialized();
    }
    void addScene()
    {
        for (const Shape &s : sceneShapes()) {
            const UniqueId id;
            writeShape(renderer.renderable(id, true), s);
            renderer.touch(id);
            ids.push_back(id);
        }
    }
    // Adds a solid-filled rectangle record and marks it for the next frame.
    Renderable2D *addSolidRect(const UniqueId &id, const QRectF &rect, const QColor &color, double z = 0.0)
    {
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = color;
        r->z = z;
        renderer.touch(id);
        return r;
    }
    QImage frame() { return target.frame(renderer, camera); }
    // Draws the scene until its deferred tiles are baked too.
    void drawScene()
    {
        addScene();
        frame();
        for (int i = 0; i < 3 && renderer.deferredTilesPending; ++i)
            frame();
    }
    // Copies every record of `s` in rank order and draws them in one full
    // rebuild, deferred tiles included.
    QImage drawWholeCopyOf(const Scene2DRenderer &s)
    {
        std::vector<Renderable2D *> ordered(s.rankTree.begin(), s.rankTree.end());
        for (const Renderable2D *src : ordered) {
            Renderable2D *dst = renderer.renderable(UniqueId{}, true);
            dst->setWorldPath(src->worldPath);
            dst->fillKind = src->fillKind;
            dst->fillColor = src->fillColor;
            dst->hasStroke = src->hasStroke;
            dst->strokeColor = src->strokeColor;
            dst->strokeWidthPx = src->strokeWidthPx;
            dst->opacity = src->opacity;
            dst->z = src->z;
            renderer.touch(dst->id);
        }
        QImage image = frame();
        for (int i = 0; i < 3 && renderer.deferredTilesPending; ++i)
            image = frame();
        return image;
    }
};

// What s drew equals a fresh renderer drawing copies of its records whole.
void expectDrawnAsAWhole(QRhi *rhi, const Scene2DRenderer &s, const QImage &drawn)
{
    Canvas full;
    ASSERT_TRUE(full.init(rhi));
    const QImage reference = full.drawWholeCopyOf(s);
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(differingPixels(drawn, reference), 0);
}

} // namespace

TEST_P(RenderCoreGpu, DrawsOpaqueFillAtTheRightPlace)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    c.addSolidRect(UniqueId{}, QRectF(-5000, -5000, 10000, 5000), Qt::red); // upper half of the view centre
    const QImage img = c.frame();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(QColor(img.pixel(160, 100)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(160, 140)), QColor(Qt::white));
    EXPECT_EQ(c.renderer.frameStats.fullRebuild, 1);
    EXPECT_GE(c.renderer.frameStats.categories[Scene2DRenderer::OpaqueTileFills].drawCalls, 1);
}

TEST_P(RenderCoreGpu, PartialRebuildAndInPlacePatchMatchFullRebuild)
{
    // With in-place patching switched off the same edits rebuild their tiles
    // instead, and the pixels are the same.
    QImage patchedImage;
    for (bool inPlaceOff : {false, true}) {
        SCOPED_TRACE(inPlaceOff ? "in-place patching off" : "in-place patching on");
        if (inPlaceOff)
            qputenv("VRO_GPU_NO_INPLACE", "1");
        else
            qunsetenv("VRO_GPU_NO_INPLACE");
        struct Restore
        {
            ~Restore() { qunsetenv("VRO_GPU_NO_INPLACE"); }
        } restore;

        Canvas incremental;
        ASSERT_TRUE(incremental.init(m_rhi->rhi()));
        incremental.drawScene();
        // The tiles of the full rebuild share buffers; the patches and
        // partial rebuilds below reach each tile's part of them.
        QSet<const void *> fillBuffers;
        int filledTiles = 0;
        for (const VRO::Tile &t : std::as_const(incremental.renderer.tiles)) {
            if (t.fillIndexCount > 0) {
                ++filledTiles;
                fillBuffers.insert(t.fillVertexBuffer);
            }
        }
        EXPECT_LT(fillBuffers.size(), filledTiles);

        // Edits: restyle one record (partial rebuild), move others inside their
        // tile (in-place patch), move one across tiles, remove one, add one.
        auto &s = incremental.renderer;
        s.transformRenderables({incremental.ids[7], incremental.ids[8], incremental.ids[9]},
                               QTransform::fromTranslate(60, -40));
        incremental.frame();
        if (inPlaceOff) {
            EXPECT_EQ(s.frameStats.inPlacePatches, 0);
            EXPECT_GE(s.frameStats.partialRebuild, 1);
        } else {
            EXPECT_EQ(s.frameStats.partialRebuild, 0);
            EXPECT_EQ(s.frameStats.inPlacePatches, 3);
        }

        Renderable2D *restyled = s.renderable(incremental.ids[2], false);
        restyled->fillColor = QColor(10, 200, 30);
        s.touch(restyled->id);
        s.remove(incremental.ids[13]);
        s.transformRenderables({incremental.ids[11]}, QTransform::fromTranslate(4500, 0));
        const UniqueId extra;
        writeShape(s.renderable(extra, true), {QRectF(-2000, -1500, 3000, 2500), QColor(255, 128, 0, 160), Qt::black, 9});
        s.touch(extra);
        const QImage afterEdits = incremental.frame();
        EXPECT_EQ(s.frameStats.fullRebuild, 0);
        EXPECT_EQ(s.frameStats.partialRebuild, 1);

        // The same scene state rendered by a fresh renderer through a full rebuild.
        Canvas full;
        ASSERT_TRUE(full.init(m_rhi->rhi()));
        const QImage reference = full.drawWholeCopyOf(s);
        EXPECT_EQ(full.renderer.frameStats.fullRebuild + full.renderer.frameStats.partialRebuild, 1);
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(differingPixels(afterEdits, reference), 0);
        if (inPlaceOff) {
            EXPECT_EQ(differingPixels(afterEdits, patchedImage), 0);
        } else {
            patchedImage = afterEdits;
        }
    }
}

TEST_P(RenderCoreGpu, RestylesPatchInPlaceOnlyWhileTheBakeKeepsItsShape)
{
    // Each restyle on a fresh drawing of the scene, and whether it may patch
    // the record's vertices where they are (otherwise its tile is rebaked).
    struct Case
    {
        const char *name;
        int record;
        bool patches;
        std::function<void(Renderable2D &)> restyle;
    };
    const std::vector<Case> cases = {
        {"opaque fill to another opaque fill", 3, true, [](Renderable2D &r) { r.fillColor = QColor(10, 200, 30); }},
        {"stroke colour and width", 3, true,
         [](Renderable2D &r) {
             r.strokeColor = QColor(200, 0, 0);
             r.strokeWidthPx = 7.0;
         }},
        {"translucent fill and stroke stay translucent", 5, true,
         [](Renderable2D &r) {
             r.fillColor = QColor(0, 90, 200, 90);
             r.strokeColor = QColor(0, 160, 0, 60);
         }},
        {"opaque fill turns translucent", 3, false, [](Renderable2D &r) { r.fillColor = QColor(10, 200, 30, 100); }},
        {"translucent fill turns opaque", 5, false, [](Renderable2D &r) { r.fillColor = QColor(10, 200, 30); }},
        {"stroke switched off", 3, false, [](Renderable2D &r) { r.hasStroke = false; }},
        {"record made half transparent", 4, false, [](Renderable2D &r) { r.opacity = 0.5; }},
        {"fill switched off", 4, false, [](Renderable2D &r) { r.fillKind = Renderable2D::FillNone; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas incremental;
        ASSERT_TRUE(incremental.init(m_rhi->rhi()));
        incremental.drawScene();
        auto &s = incremental.renderer;
        Renderable2D *r = s.renderable(incremental.ids[size_t(c.record)], false);
        ASSERT_NE(r, nullptr);
        c.restyle(*r);
        s.touch(r->id);
        const QImage afterRestyle = incremental.frame();
        EXPECT_EQ(s.frameStats.fullRebuild, 0);
        EXPECT_EQ(s.frameStats.inPlacePatches, c.patches ? 1 : 0);
        EXPECT_EQ(s.frameStats.partialRebuild, c.patches ? 0 : 1);
        EXPECT_EQ(s.frameStats.tessellated, 0);

        expectDrawnAsAWhole(m_rhi->rhi(), s, afterRestyle);
    }
}

// Records whose style rows lie in later rows of the style table, or across
// the end of one, restyle alone or together and draw as a whole drawing of
// the same records does; a lone restyle sends only its own texels.
TEST_P(RenderCoreGpu, RestylesAcrossStyleTableRowsDrawAsAWholeDrawing)
{
    Canvas incremental;
    ASSERT_TRUE(incremental.init(m_rhi->rhi()));
    auto &s = incremental.renderer;
    constexpr int kColumns = 60;
    constexpr int kRows = 50;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const UniqueId id;
        const QRectF rect(-10800 + (i % kColumns) * 360.0, -8000 + (i / kColumns) * 320.0, 300, 250);
        Renderable2D *r = incremental.addSolidRect(id, rect, QColor::fromHsv(i % 360, 200, 220));
        r->hasStroke = true;
        r->strokeColor = QColor(20, 20, 20);
        r->strokeWidthPx = 1.0 + i % 2;
        incremental.ids.push_back(id);
    }
    incremental.frame();
    for (int i = 0; i < 3 && s.deferredTilesPending; ++i)
        incremental.frame();
    const int slotsPerRow = VRO::StyleTable::kWidth / VRO::StyleTable::kTexelsPerSlot;
    struct Case
    {
        const char *name;
        std::vector<int> records;
    };
    const std::vector<Case> cases = {
        {"in the first row", {100}},
        {"across the end of the first row", {slotsPerRow}},
        {"in the third row", {2 * slotsPerRow + 7}},
        {"in two rows at once", {5, slotsPerRow + 9}},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        for (int k : c.records) {
            Renderable2D *r = s.renderable(incremental.ids[size_t(k)], false);
            ASSERT_NE(r, nullptr);
            r->fillColor = QColor(30 * round, 250 - 40 * round, 90);
            r->strokeColor = QColor(200, 10 * round, 0);
            r->strokeWidthPx = 2.0 + round;
            s.touch(r->id);
        }
        const QImage afterRestyle = incremental.frame();
        EXPECT_EQ(s.frameStats.fullRebuild, 0);
        EXPECT_EQ(s.frameStats.inPlacePatches, qint32(c.records.size()));
        if (c.records.size() == 1) {
            EXPECT_LT(s.frameStats.uploadBytes, 2048);
        }

        expectDrawnAsAWhole(m_rhi->rhi(), s, afterRestyle);
    }
}

TEST_P(RenderCoreGpu, LiveDragLiftAndDrop)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    const UniqueId id;
    Renderable2D *r = c.addSolidRect(id, QRectF(-3000, -3000, 2000, 2000), Qt::blue);
    const QImage before = c.frame();
    const QPoint at = c.camera.worldToScreen(QPointF(-2000, -2000)).toPoint();
    const QPoint moved = c.camera.worldToScreen(QPointF(4000, -2000)).toPoint();
    EXPECT_EQ(QColor(before.pixel(at)), QColor(Qt::blue));

    ASSERT_TRUE(c.renderer.liftSelection({id}));
    QMatrix4x4 preview;
    preview.translate(6000, 0);
    c.renderer.previewTransform = preview;
    const QImage dragging = c.frame();
    EXPECT_TRUE(c.renderer.liftActive);
    EXPECT_TRUE(r->lifted);
    EXPECT_EQ(QColor(dragging.pixel(at)), QColor(Qt::white));
    EXPECT_EQ(QColor(dragging.pixel(moved)), QColor(Qt::blue));
    // Later drag frames only change the preview matrix: no geometry uploads.
    preview.translate(10, 0);
    c.renderer.previewTransform = preview;
    c.frame();
    EXPECT_EQ(c.renderer.frameStats.uploadBytes, 0);
    EXPECT_EQ(c.renderer.frameStats.partialRebuild, 0);

    c.renderer.dropSelection();
    c.renderer.transformRenderables({id}, QTransform::fromTranslate(6000, 0));
    c.renderer.previewTransform.setToIdentity();
    const QImage dropped = c.frame();
    EXPECT_FALSE(r->lifted);
    EXPECT_EQ(QColor(dropped.pixel(at)), QColor(Qt::white));
    EXPECT_EQ(QColor(dropped.pixel(moved)), QColor(Qt::blue));
}

TEST_P(RenderCoreGpu, SelectionHighlightOutlinesAndOverlaysDraw)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    const UniqueId id;
    c.addSolidRect(id, QRectF(-4000, -4000, 8000, 8000), Qt::white);
    c.renderer.setSelectionHighlight({id}, QColor(255, 0, 0), 4.0);
    OverlayItem grid;
    grid.path.moveTo(-10000, 6000);
    grid.path.lineTo(10000, 6000);
    grid.color = Qt::green;
    grid.width = 3.0;
    OverlayItem chrome;
    chrome.path.addRect(QRectF(6000, -2000, 2000, 2000));
    chrome.fill = true;
    chrome.color = Qt::black;
    chrome.width = 0;
    const QImage img = c.target.frame(c.renderer, c.camera, true, {chrome}, {grid});
    ASSERT_FALSE(img.isNull());
    const QPoint edge = c.camera.worldToScreen(QPointF(-4000, 0)).toPoint();
    EXPECT_EQ(QColor(img.pixel(edge)), QColor(255, 0, 0));
    EXPECT_GT(c.renderer.highlightIndexCount, 0);
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, 1);
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::OverlayChrome].drawCalls, 2);
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::GridBackground].drawCalls, 1);
    const QPoint chromeAt = c.camera.worldToScreen(QPointF(7000, -1000)).toPoint();
    EXPECT_EQ(QColor(img.pixel(chromeAt)), QColor(Qt::black));

    c.renderer.setSelectionHighlight({}, Qt::red, 2.0);
    c.frame();
    EXPECT_EQ(c.renderer.highlightIndexCount, 0);
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, 0);
}

TEST_P(RenderCoreGpu, TexturedRecordIsClippedToItsPathAndDepthOrdered)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    const UniqueId texId;
    Renderable2D *t = c.renderer.renderable(texId, true);
    QPainterPath tri;
    tri.moveTo(-6000, -6000);
    tri.lineTo(6000, -6000);
    tri.lineTo(-6000, 6000);
    tri.closeSubpath();
    t->setWorldPath(tri);
    t->fillKind = Renderable2D::FillTexture;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    t->setTextureImage(img);
    t->z = 1;
    c.renderer.touch(texId);
    // An opaque record above the texture covers its right part.
    c.addSolidRect(UniqueId{}, QRectF(-6000, -6000, 3000, 3000), Qt::red, 2);

    const QImage out = c.frame();
    ASSERT_FALSE(out.isNull());
    auto px = [&](double x, double y) { return QColor(out.pixel(c.camera.worldToScreen(QPointF(x, y)).toPoint())); };
    EXPECT_EQ(px(-1000, -1000), QColor(Qt::green));
    EXPECT_EQ(px(4000, 4000), QColor(Qt::white)); // outside the triangle
    EXPECT_EQ(px(-5000, -5000), QColor(Qt::red));
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::TextureTextGradient].drawCalls, 2);
    EXPECT_EQ(c.renderer.frameStats.textureUploads, 1);

    // Drawn below the opaque record when ranked under it, above when over it.
    t->z = 3;
    c.renderer.touch(texId);
    EXPECT_EQ(QColor(c.frame().pixel(c.camera.worldToScreen(QPointF(-5000, -5000)).toPoint())), QColor(Qt::green));
}

// A texture whose upload waits for a frame with time to spare gets that
// frame: a large picture uploaded first must not leave a small one showing
// its old texture until something else repaints.
TEST_P(RenderCoreGpu, ATextureUploadPutOffAsksForTheNextFrame)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    auto textured = [&](const QRectF &rect) {
        const UniqueId id;
        Renderable2D *r = c.renderer.renderable(id, true);
        QPainterPath path;
        path.addRect(rect);
        r->setWorldPath(path);
        r->fillKind = Renderable2D::FillTexture;
        // Ink is made readable on the paper pixel by pixel before its
        // upload, which takes a large picture well past a frame's budget.
        r->textureIsInk = true;
        QImage blue(4, 4, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        r->setTextureImage(blue);
        c.renderer.touch(id);
        return r;
    };
    Renderable2D *records[2] = {textured(QRectF(-5000, -5000, 4000, 4000)), textured(QRectF(1000, 1000, 4000, 4000))};
    c.frame();
    ASSERT_FALSE(c.renderer.moreFramesWanted);

    // Both get a large new picture: whichever goes first spends the budget,
    // and the other keeps its old texture for a frame.
    QImage large(4096, 4096, QImage::Format_RGB32);
    large.fill(Qt::red);
    for (Renderable2D *r : records) {
        r->setTextureImage(large);
        c.renderer.touch(r->id);
    }
    QImage out = c.frame();
    ASSERT_EQ(c.renderer.frameStats.uploadsDeferred, 1);
    for (int i = 0; i < 3 && c.renderer.moreFramesWanted; ++i)
        out = c.frame();
    for (const QPointF &at : {QPointF(-3000, -3000), QPointF(3000, 3000)}) {
        const QColor got(out.pixel(c.camera.worldToScreen(at).toPoint()));
        EXPECT_TRUE(got.red() > 150 && got.blue() < 100) << "still " << got.name().toStdString();
    }
}

// A textured record that the depth test hides still clears its stencil mask,
// so the next textured record paints its own outline and nothing of the
// hidden one's.
TEST_P(RenderCoreGpu, HiddenTexturedRecordClearsItsMaskForTheNext)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    auto addTextured = [&](const QPainterPath &path, const QColor &color, double z) {
        const UniqueId id;
        Renderable2D *t = c.renderer.renderable(id, true);
        t->setWorldPath(path);
        t->fillKind = Renderable2D::FillTexture;
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(color);
        t->setTextureImage(img);
        t->z = z;
        c.renderer.touch(id);
    };
    QPainterPath square;
    square.addRect(QRectF(-6000, -6000, 4000, 4000));
    addTextured(square, Qt::green, 1);
    c.addSolidRect(UniqueId{}, QRectF(-7000, -7000, 6000, 6000), Qt::red, 2);
    // Same bounds as the square, its lower right half only.
    QPainterPath triangle;
    triangle.moveTo(-6000, -2000);
    triangle.lineTo(-2000, -2000);
    triangle.lineTo(-2000, -6000);
    triangle.closeSubpath();
    addTextured(triangle, Qt::blue, 3);

    const QImage out = c.frame();
    ASSERT_FALSE(out.isNull());
    auto px = [&](double x, double y) { return QColor(out.pixel(c.camera.worldToScreen(QPointF(x, y)).toPoint())); };
    EXPECT_EQ(px(-5500, -5500), QColor(Qt::red)) << "outside the triangle, over the hidden square";
    EXPECT_EQ(px(-2500, -2500), QColor(Qt::blue)) << "inside the triangle";
    EXPECT_EQ(px(-6500, -6500), QColor(Qt::red));
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::TextureTextGradient].drawCalls, 4);
}

TEST_P(RenderCoreGpu, ProjectionInkHidesLowerFaces)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    using Payload = Renderable2D::ProjectedGeometry;
    auto addBox = [&](QRectF r, float h, QColor color, double z) {
        auto p = std::make_shared<Payload>();
        const float x0 = float(r.left()), x1 = float(r.right()), y0 = float(r.top()), y1 = float(r.bottom());
        p->faceVertices = {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}};
        p->faceIndices = {0, 1, 2, 0, 2, 3};
        p->fillColor = color;
        const UniqueId id;
        Renderable2D *rec = c.renderer.renderable(id, true);
        rec->projected = p;
        rec->z = z;
        QPainterPath path;
        path.addRect(r);
        rec->setWorldPath(path);
        c.renderer.touch(id);
    };
    // The higher box comes first in batch order, yet covers the lower one.
    addBox(QRectF(-4000, -4000, 6000, 6000), 500, Qt::blue, 0);
    addBox(QRectF(-2000, -2000, 6000, 6000), 100, Qt::green, 1);
    const QImage out = c.frame();
    ASSERT_FALSE(out.isNull());
    auto px = [&](double x, double y) { return QColor(out.pixel(c.camera.worldToScreen(QPointF(x, y)).toPoint())); };
    EXPECT_EQ(c.renderer.projRecordCount, 2);
    EXPECT_EQ(px(0, 0).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(px(3000, 3000).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::ProjectionDepthPrepass].drawCalls, 1);
}

TEST_P(RenderCoreGpu, ProjectionInkSitsAtItsRankAmongTileRecords)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    using Payload = Renderable2D::ProjectedGeometry;
    auto p = std::make_shared<Payload>();
    p->faceVertices = {{-4000, -4000, 0}, {4000, -4000, 0}, {4000, 4000, 0}, {-4000, 4000, 0}};
    p->faceIndices = {0, 1, 2, 0, 2, 3};
    p->fillColor = Qt::blue;
    const UniqueId projId;
    Renderable2D *proj = c.renderer.renderable(projId, true);
    proj->projected = p;
    proj->z = 1;
    QPainterPath box;
    box.addRect(QRectF(-4000, -4000, 8000, 8000));
    proj->setWorldPath(box);
    c.renderer.touch(projId);
    // Ranked below the ink and above it.
    c.addSolidRect(UniqueId{}, QRectF(-6000, -1000, 4000, 2000), Qt::red, 0.0);
    c.addSolidRect(UniqueId{}, QRectF(2000, -1000, 4000, 2000), Qt::green, 2.0);
    const QImage out = c.frame();
    ASSERT_FALSE(out.isNull());
    auto px = [&](double x, double y) { return QColor(out.pixel(c.camera.worldToScreen(QPointF(x, y)).toPoint())); };
    EXPECT_EQ(px(-3000, 0).rgb(), QColor(Qt::blue).rgb()); // ink over the lower record
    EXPECT_EQ(px(3000, 0).rgb(), QColor(Qt::green).rgb()); // the upper record over the ink
    EXPECT_EQ(px(-5000, 0).rgb(), QColor(Qt::red).rgb());
}

TEST_P(RenderCoreGpu, FrameMatchesTheCpuRasterizer)
{
    // The scene is asymmetric, so a frame drawn upside down (a missing
    // clip-space correction) fails by thousands of pixels.
    CanvasTestTarget target;
    ASSERT_TRUE(target.create(m_rhi->rhi(), VRO::test::kReferenceImage));
    Scene2DRenderer s;
    s.initialize(m_rhi->rhi(), target.renderPass(), 1);
    ASSERT_TRUE(s.isInitialized());
    VRO::test::addReferenceScene(s);
    const QRectF world = VRO::test::kReferenceWorld;
    const CanvasCamera camera = target.camera(world.center(), target.size().width() / world.width());
    ASSERT_EQ(camera.visibleWorldRect(), world);
    QImage gpu = target.frame(s, camera);
    for (int i = 0; i < 3 && (s.deferredTilesPending || s.moreFramesWanted); ++i)
        gpu = target.frame(s, camera);
    const QImage cpu = s.rasterize(world, target.size(), Qt::white, nullptr);
    s.releaseResources();
    ASSERT_FALSE(gpu.isNull());
    // Edges anti-alias differently: a pixel matches any blend of the other
    // image's pixels around it. Shapes, colours and order must agree.
    const int allowed = gpu.width() * gpu.height() / 500;
    ASSERT_EQ(gpu.size(), cpu.size());
    const int differing = VRO::test::pixelsDifferingBy(gpu, cpu, 24, 1);
    EXPECT_LE(differing, allowed);
    // The measure does see an upside-down frame.
    EXPECT_GT(VRO::test::pixelsDifferingBy(gpu.mirrored(), cpu, 24, 1), 20 * allowed);
    EXPECT_EQ(QColor(gpu.pixel(32, 32)).rgb(), QColor(30, 60, 200).rgb()); // top-left rectangle
}

TEST_P(RenderCoreGpu, TexturedFillKeepsItsWholeOutline)
{
    // A 2 px outline on a pixel edge: one pixel outside, one inside. The
    // texture must not cover the inner one.
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    c.camera = c.target.camera(QPointF(0, 0), 1.0);
    const UniqueId id;
    Renderable2D *r = c.renderer.renderable(id, true);
    QPainterPath p;
    p.addRect(QRectF(-100, -60, 200, 120));
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillTexture;
    QImage texels(4, 4, QImage::Format_RGB32);
    texels.fill(Qt::green);
    r->setTextureImage(texels);
    r->hasStroke = true;
    r->strokeColor = Qt::black;
    r->strokeWidthPx = 2.0;
    c.renderer.touch(id);
    const QImage img = c.frame();
    ASSERT_FALSE(img.isNull());
    auto dark = [](QRgb px) { return qRed(px) < 96 && qGreen(px) < 96 && qBlue(px) < 96; };
    const int row = 120; // world y = 0
    int border = 0;
    for (int x = 50; x < 70; ++x)
        border += dark(img.pixel(x, row)) ? 1 : 0;
    EXPECT_EQ(border, 2);
    EXPECT_TRUE(dark(img.pixel(59, row)));
    EXPECT_TRUE(dark(img.pixel(60, row)));
    EXPECT_EQ(QColor(img.pixel(61, row)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(58, row)), QColor(Qt::white));
    // The CPU rasteriser paints the texture first and the outline on top.
    const QImage cpu = c.renderer.rasterize(c.camera.visibleWorldRect(), img.size(), Qt::white, nullptr);
    for (int x = 50; x < 70; ++x)
        EXPECT_EQ(dark(cpu.pixel(x, row)), dark(img.pixel(x, row))) << "x = " << x;
}

TEST_P(RenderCoreGpu, HiddenTexturedRecordsAreNeverDrawn)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    auto addTextured = [&c](const QRectF &rect, bool visible) {
        const UniqueId id;
        Renderable2D *r = c.renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillTexture;
        QImage texels(2, 2, QImage::Format_RGB32);
        texels.fill(Qt::magenta);
        r->setTextureImage(texels);
        r->visible = visible;
        c.renderer.touch(id);
        return r;
    };
    Renderable2D *shown = addTextured(QRectF(-8000, -4000, 4000, 4000), true);
    Renderable2D *hiddenAtBake = addTextured(QRectF(2000, -4000, 4000, 4000), false);
    QImage img = c.frame();
    auto px = [&](const QImage &image, double x, double y) {
        return QColor(image.pixel(c.camera.worldToScreen(QPointF(x, y)).toPoint()));
    };
    EXPECT_EQ(px(img, -6000, -2000), QColor(Qt::magenta));
    EXPECT_EQ(px(img, 4000, -2000), QColor(Qt::white));

    // Hiding a drawn record removes it at once, even with its buffers alive.
    shown->visible = false;
    c.renderer.touch(shown->id);
    img = c.frame();
    EXPECT_EQ(px(img, -6000, -2000), QColor(Qt::white));
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::TextureTextGradient].drawCalls, 0);

    // Re-tessellated while hidden into a larger mesh: the old buffer keeps
    // the count it was uploaded with, and nothing draws from it.
    ASSERT_NE(shown->fillIndexBuffer, nullptr);
    const qint32 uploaded = shown->fillIndexCount;
    QPainterPath star;
    star.moveTo(-8000, -4000);
    for (int i = 1; i < 40; ++i)
        star.lineTo(-6000 + (i % 2 ? 2000 : 500) * std::cos(i * 0.157), -2000 + (i % 2 ? 2000 : 500) * std::sin(i * 0.157));
    star.closeSubpath();
    shown->setWorldPath(star);
    c.renderer.touch(shown->id);
    c.renderer.buildCpuGeometry(1.0, QRectF());
    EXPECT_GT(shown->fillMesh.indices.size(), uploaded);
    EXPECT_LE(qint64(shown->fillIndexCount) * 4, qint64(shown->fillIndexBuffer ? shown->fillIndexBuffer->size() : 0));
    img = c.frame();
    EXPECT_EQ(px(img, -6000, -2000), QColor(Qt::white));

    // A record hidden at the last bake appears once shown.
    hiddenAtBake->visible = true;
    c.renderer.touch(hiddenAtBake->id);
    img = c.frame();
    EXPECT_EQ(px(img, 4000, -2000), QColor(Qt::magenta));
    EXPECT_EQ(c.renderer.frameStats.categories[Scene2DRenderer::TextureTextGradient].drawCalls, 2);

    shown->visible = true;
    c.renderer.touch(shown->id);
    img = c.frame();
    EXPECT_EQ(px(img, -6000, -2000), QColor(Qt::magenta));
    EXPECT_EQ(shown->fillIndexCount, qint32(shown->fillMesh.indices.size()));
}

// After an edit a frame draws again only the tiles the edit reaches into the
// kept image of the records and copies the rest: each edit's frame equals a
// frame drawn whole from the same state, and a change of view, pixel ratio
// or grid draws the image whole.
TEST_P(RenderCoreGpu, KeptImageRedrawsOnlyEditedTilesAndMatchesAWholeFrame)
{
    const bool kept = std::string(GetParam()) == "opengl"; // elsewhere every frame draws directly
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    // Small overlapping records, each well inside one tile, a fifth of them
    // translucent.
    for (int i = 0; i < 280; ++i) {
        const double x = -10000 + (i % 20) * 1000.0 + (i % 3) * 90.0;
        const double y = -7000 + (i / 20) * 1000.0;
        QColor fill = QColor::fromHsv((i * 37) % 360, 200, 220);
        if (i % 5 == 0)
            fill.setAlphaF(0.5);
        const UniqueId id;
        writeShape(c.renderer.renderable(id, true), {QRectF(x, y, 1150, 800), fill,
                                                     i % 3 == 0 ? QColor(Qt::black) : QColor(), double(i % 4),
                                                     i % 2 == 1});
        c.renderer.touch(id);
        c.ids.push_back(id);
    }
    c.frame();
    for (int i = 0; i < 3 && c.renderer.deferredTilesPending; ++i)
        c.frame();
    auto &s = c.renderer;
    const QImage settled = c.frame();
    ASSERT_FALSE(settled.isNull());
    if (kept) {
        EXPECT_EQ(s.frameStats.keptImageFull, 0);
        EXPECT_EQ(s.frameStats.keptImageTiles, 0) << "an unchanged frame draws no tile";
    }
    EXPECT_EQ(differingPixels(c.frame(), settled), 0);

    struct Edit
    {
        const char *name;
        std::function<void()> apply;
    };
    const Edit edits[] = {
        {"restyle",
         [&] {
             Renderable2D *r = s.renderable(c.ids[122], false);
             r->fillColor = QColor(10, 200, 30);
             s.touch(r->id);
         }},
        {"move within tiles", [&] { s.transformRenderables({c.ids[147], c.ids[148]}, QTransform::fromTranslate(60, -40)); }},
        {"move across tiles", [&] { s.transformRenderables({c.ids[111]}, QTransform::fromTranslate(0, 1500)); }},
        {"hide", [&] {
             s.renderable(c.ids[170], false)->visible = false;
             s.touch(c.ids[170]);
         }},
        {"remove", [&] { s.remove(c.ids[95]); }},
        {"wider stroke", [&] {
             Renderable2D *r = s.renderable(c.ids[129], false);
             r->strokeWidthPx = 14.0;
             s.touch(r->id);
         }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        const QImage afterEdit = c.frame();
        ASSERT_FALSE(afterEdit.isNull());
        if (kept) {
            EXPECT_EQ(s.frameStats.keptImageFull, 0);
            EXPECT_GE(s.frameStats.keptImageTiles, 1);
            EXPECT_LT(s.frameStats.keptImageTiles, s.frameStats.visibleTileCount);
        }
        s.invalidateAllTiles();
        const QImage whole = c.frame();
        if (kept) {
            EXPECT_EQ(s.frameStats.keptImageFull, 1);
        }
        EXPECT_EQ(differingPixels(afterEdit, whole), 0);
    }

    // Changes the records do not carry draw the image whole.
    OverlayItem grid;
    grid.path.moveTo(-10000, 100);
    grid.path.lineTo(10000, 100);
    grid.color = Qt::green;
    struct Whole
    {
        const char *name;
        std::function<QImage()> frame;
    };
    const Whole wholes[] = {
        {"grid", [&] { return c.target.frame(s, c.camera, true, {}, {grid}); }},
        {"pan", [&] {
             c.camera.center += QPointF(700, 0);
             return c.frame();
         }},
        {"pixel ratio", [&] { return c.target.frame(s, c.camera, true, {}, {}, 2.0); }},
    };
    for (const Whole &w : wholes) {
        SCOPED_TRACE(w.name);
        const QImage image = w.frame();
        ASSERT_FALSE(image.isNull());
        if (kept) {
            EXPECT_EQ(s.frameStats.keptImageFull, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RenderCoreGpu, testing::Values("opengl", "vulkan"),
                         VRO::test::backendName);
