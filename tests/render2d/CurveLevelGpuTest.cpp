// Tiles baked at a curve level for their zoom: zooming in bakes the tiles in
// view again, and edits on a coarse tile keep drawing as a whole bake would.
#include "BackendGpuTest.h"
#include "CanvasTestTarget.h"

#include "platform/rhi/OffscreenRhi.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <functional>

using VRO::CanvasCamera;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::Tile;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;
using VRO::test::CanvasTestTarget;
using VRO::test::differingPixels;
namespace CurveLevel = VRO::CurveLevel;

namespace {

// Each canvas in both tests has this size, so images from two canvases compare pixel for pixel. At
// kFarZoom it spans 40 000 by 30 000 units.
constexpr QSize kSize(320, 240);
// The whole scene in view: 40 000 units over 320 px, level 4 (16 units).
constexpr double kFarZoom = 320.0 / 40000.0;

// Circles, ellipses and curved outlines with strokes of several widths over
// many tiles, a few translucent.
void writeRecord(Renderable2D *r, int i)
{
    // Twelve columns, 3200 units apart. As 12 is a multiple of 3, the shape chosen by i % 3 is the
    // same all down a column. Record 62, for example, sits in column 2, row 5, at (-12600, 1500),
    // and is a curved outline.
    const double x = -19000 + (i % 12) * 3200.0;
    const double y = -14000 + (i / 12) * 3100.0;
    QPainterPath p;
    switch (i % 3) {
    case 0:
        p.addEllipse(QPointF(x + 1200, y + 1200), 1100, 1100);
        break;
    case 1:
        p.addEllipse(QRectF(x, y, 2600, 900));
        break;
    default:
        p.moveTo(x, y);
        p.cubicTo(x + 2800, y - 300, x + 2900, y + 2600, x + 300, y + 2400);
        p.quadTo(x - 400, y + 1200, x, y);
        break;
    }
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillSolid;
    // Every seventh fill and every fifth stroke is translucent, so blending, and with it the draw
    // order, shows in the compared pixels.
    r->fillColor = QColor::fromHsv((i * 41) % 360, 190, 230, i % 7 == 0 ? 140 : 255);
    r->hasStroke = true;
    r->strokeColor = i % 5 == 0 ? QColor(0, 0, 160, 150) : QColor(Qt::black);
    r->strokeWidthPx = 1.0 + i % 4;
    r->z = i % 3;
}

struct Canvas
{
    CanvasTestTarget target;
    Scene2DRenderer renderer;
    std::vector<UniqueId> ids;

    // Runs before the members are destroyed, so the renderer lets go of its resources while the
    // target is still alive. The QRhi is borrowed and has to outlive the canvas.
    ~Canvas() { renderer.releaseResources(); }

    bool init(QRhi *rhi)
    {
        // The target comes first because the renderer is initialized with its render pass.
        if (!target.create(rhi, kSize))
            return false;
        renderer.spatialIndex.setCellSize(256);
        renderer.initialize(rhi, target.renderPass(), 1);
        return renderer.isInitialized();
    }
    void addScene()
    {
        for (int i = 0; i < 120; ++i) {
            const UniqueId id;
            writeRecord(renderer.renderable(id, true), i);
            renderer.touch(id);
            // Kept in creation order: ids[n] is the record written with index n, which is how the
            // edits pick theirs.
            ids.push_back(id);
        }
    }
    CanvasCamera camera(const QPointF &centre, double zoom) const { return target.camera(centre, zoom); }
    // Draws until nothing more is wanted: deferred tiles, tiles made coarser
    // a few a frame.
    QImage settle(const CanvasCamera &camera)
    {
        QImage image = target.frame(renderer, camera);
        // At most 51 frames in all. If work is still pending then, the expectation below fails
        // without ending the test, and the last image is returned as it is.
        for (int i = 0; i < 50 && (renderer.deferredTilesPending || renderer.moreFramesWanted); ++i)
            image = target.frame(renderer, camera);
        EXPECT_FALSE(renderer.deferredTilesPending || renderer.moreFramesWanted);
        return image;
    }
    // Every tile in view (and the ring culling draws around it) has level.
    void expectLevelInView(const CanvasCamera &camera, int level) const
    {
        const QRectF v = camera.visibleWorldRect();
        const double t = renderer.tileSize;
        int checked = 0;
        for (auto it = renderer.tiles.constBegin(); it != renderer.tiles.constEnd(); ++it) {
            // The key holds ix in its high 32 bits and iy in its low 32. The shift keeps the sign
            // of ix, while iy needs the cast through qint32: low bits 0xFFFFFFFE are row -2, not
            // 4294967294.
            const qint64 ix = it.key() >> 32;
            const qint64 iy = qint32(quint32(quint64(it.key())));
            // Tiles further out are skipped, as they may still hold the level of an earlier
            // camera. The floor matters left of and above the origin, where truncation would give
            // tile 0 instead of -1.
            if (ix < std::floor(v.left() / t) - 1 || ix > std::floor(v.right() / t) + 1
                || iy < std::floor(v.top() / t) - 1 || iy > std::floor(v.bottom() / t) + 1)
                continue;
            EXPECT_EQ(it->level, level) << "tile " << ix << ", " << iy;
            ++checked;
        }
        // Without this the check would pass when no tile is in range at all.
        EXPECT_GT(checked, 0);
    }
};

// A fresh renderer drawing the same records at camera from the start.
QImage freshDrawing(QRhi *rhi, const CanvasCamera &camera)
{
    // Shares only the QRhi with the canvas under test, so no tile baked at another zoom can reach
    // the reference image. The check on init is an EXPECT because ASSERT can't be used in a
    // function that returns a value.
    Canvas fresh;
    EXPECT_TRUE(fresh.init(rhi));
    fresh.addScene();
    return fresh.settle(camera);
}

class CurveLevelGpu : public VRO::test::BackendGpuTest
{
};

TEST_P(CurveLevelGpu, ZoomingBakesTheTilesInViewAsAFreshBakeAtThatZoom)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    c.addScene();
    const CanvasCamera far = c.camera(QPointF(0, 0), kFarZoom);
    const int farLevel = CurveLevel::forScale(kFarZoom);
    ASSERT_EQ(farLevel, 4);
    c.settle(far);
    c.expectLevelInView(far, farLevel);

    // A zoom within the level bakes nothing again.
    c.target.frame(c.renderer, c.camera(QPointF(0, 0), kFarZoom * 1.5));
    // Read after a single frame at 1.5 times the zoom, 0.012 px per unit, which still falls in the
    // level the tiles were baked at.
    EXPECT_EQ(c.renderer.frameStats.curveLevelTiles, 0);
    EXPECT_EQ(c.renderer.frameStats.partialRebuild, 0);

    // Zoomed in 16 times the tiles in view are too coarse: the very frame
    // that first shows them bakes them again.
    struct Step
    {
        const char *name;
        QPointF centre;
        double zoom;
    };
    // The steps run on one renderer, each from the tiles the last one left. At 16 times the view
    // is 2500 units wide, at 64 times 625. The last step keeps the zoom and only pans, to where
    // record 62 has its corner at (-12300, 3900).
    const Step steps[] = {
        {"in on a circle", QPointF(-16600, -11600), kFarZoom * 16.0},
        {"further in", QPointF(-16600, -11600), kFarZoom * 64.0},
        {"across to a curved outline", QPointF(-12200, 3700), kFarZoom * 64.0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const CanvasCamera near = c.camera(step.centre, step.zoom);
        // One frame and no settle: drawing on until nothing is pending would hide a frame that
        // showed coarse tiles first.
        const QImage zoomed = c.target.frame(c.renderer, near);
        ASSERT_FALSE(zoomed.isNull());
        EXPECT_EQ(c.renderer.frameStats.fullRebuild, 0);
        const int level = CurveLevel::forScale(step.zoom);
        c.expectLevelInView(near, level);
        const QImage fresh = freshDrawing(m_rhi->rhi(), near);
        EXPECT_EQ(differingPixels(zoomed, fresh), 0);
    }

    // Zoomed out again the fine tiles become coarse over the next frames,
    // and then draw as a bake made there.
    const QImage back = c.settle(far);
    c.expectLevelInView(far, farLevel);
    EXPECT_EQ(differingPixels(back, freshDrawing(m_rhi->rhi(), far)), 0);
}

TEST_P(CurveLevelGpu, EditsOnACoarseTileMatchAWholeRedraw)
{
    Canvas c;
    ASSERT_TRUE(c.init(m_rhi->rhi()));
    c.addScene();
    const CanvasCamera far = c.camera(QPointF(0, 0), kFarZoom);
    c.settle(far);
    Scene2DRenderer &s = c.renderer;
    const int level = CurveLevel::forScale(kFarZoom);

    struct Edit
    {
        const char *name;
        int record;
        std::function<void(Renderable2D *)> apply;
    };
    // Edits that write fields directly call touch afterwards; the two that go through
    // transformRenderables don't. The changes add up over the loop, each starting from the whole
    // redraw that ended the one before.
    const Edit edits[] = {
        {"reshape", 26,
         [&](Renderable2D *r) {
             QPainterPath p;
             p.addEllipse(r->worldBounds.center(), 700, 1300);
             r->setWorldPath(p);
             s.touch(r->id);
         }},
        {"restyle", 40,
         [&](Renderable2D *r) {
             r->fillColor = QColor(20, 210, 40);
             s.touch(r->id);
         }},
        {"move within its tile", 51, [&](Renderable2D *r) { s.transformRenderables({r->id}, QTransform::fromTranslate(40, 25)); }},
        {"grow", 63,
         [&](Renderable2D *r) {
             const QPointF o = r->worldBounds.center();
             // QTransform applies the left factor first: the centre moves to the origin, the shape
             // is scaled, then it moves back. Record 63, a circle of radius 1100, grows to 1430
             // about its own centre.
             s.transformRenderables({r->id}, QTransform::fromTranslate(-o.x(), -o.y()) * QTransform::fromScale(1.3, 1.3)
                                                 * QTransform::fromTranslate(o.x(), o.y()));
         }},
        {"wider stroke", 74,
         [&](Renderable2D *r) {
             r->strokeWidthPx = 12.0;
             s.touch(r->id);
         }},
        {"translucent", 85,
         [&](Renderable2D *r) {
             r->fillColor.setAlphaF(0.4);
             s.touch(r->id);
         }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        Renderable2D *r = s.renderable(c.ids[size_t(edit.record)], false);
        ASSERT_NE(r, nullptr);
        // Taken before the edit, which may change the record's tileKey, so the lookup below finds
        // the tile that held the record beforehand.
        const qint64 key = r->tileKey;
        edit.apply(r);
        const QImage afterEdit = c.target.frame(s, far);
        ASSERT_FALSE(afterEdit.isNull());
        EXPECT_EQ(s.frameStats.fullRebuild, 0);
        EXPECT_EQ(r->meshLevel, level);
        const auto tile = s.tiles.constFind(key);
        ASSERT_NE(tile, s.tiles.constEnd());
        EXPECT_EQ(tile->level, level);
        // The same renderer and records now give the reference image. This has to follow the
        // afterEdit frame; invalidating earlier would leave no incremental result to compare.
        s.invalidateAllTiles();
        const QImage whole = c.settle(far);
        EXPECT_EQ(s.frameStats.curveLevel, level);
        EXPECT_EQ(differingPixels(afterEdit, whole), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CurveLevelGpu, testing::Values("opengl", "vulkan"),
                         VRO::test::backendName);

} // namespace
