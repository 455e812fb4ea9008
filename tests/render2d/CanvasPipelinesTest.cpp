#include "CanvasTestTarget.h"

#include "platform/rhi/OffscreenRhi.h"
#include "render2d/CanvasPipelines.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QStringList>

using VRO::CanvasPipelines;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;
using VRO::test::CanvasTestTarget;

TEST(CanvasPipelines, UniformStrideFollowsAlignment)
{
    EXPECT_EQ(CanvasPipelines::strideForAlignment(256), 256u);
    EXPECT_EQ(CanvasPipelines::strideForAlignment(64), 128u);
    EXPECT_EQ(CanvasPipelines::strideForAlignment(16), 96u);
}

class NullDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rhi = OffscreenRhi::create(OffscreenRhi::Backend::Null);
        ASSERT_TRUE(m_rhi);
        ASSERT_TRUE(m_target.create(m_rhi->rhi(), QSize(200, 100)));
    }
    std::unique_ptr<OffscreenRhi> m_rhi;
    CanvasTestTarget m_target;
};

TEST_F(NullDevice, BuildsFromShaderResourcesAndGrows)
{
    CanvasPipelines p;
    ASSERT_TRUE(p.build(m_rhi->rhi(), m_target.renderPass(), 1));
    EXPECT_TRUE(p.ready);
    EXPECT_EQ(p.uniformCapacity, 1);
    EXPECT_EQ(p.uniformGeneration, 1);
    EXPECT_EQ(p.depthTableRows, 1);
    EXPECT_NE(p.texQuad, nullptr);

    EXPECT_TRUE(p.ensureUniformCapacity(0));
    EXPECT_EQ(p.uniformGeneration, 1);
    EXPECT_TRUE(p.ensureUniformCapacity(2));
    EXPECT_EQ(p.uniformCapacity, 2);
    EXPECT_TRUE(p.ensureUniformCapacity(5));
    EXPECT_TRUE(p.ensureUniformCapacity(6));
    EXPECT_EQ(p.uniformCapacity, 8); // 5 grows to max(5 + 2 + 1, 6)
    EXPECT_EQ(p.uniformGeneration, 4);

    EXPECT_TRUE(p.ensureDepthTableRows(1));
    EXPECT_TRUE(p.ensureDepthTableRows(3));
    EXPECT_EQ(p.depthTableRows, 3);
    EXPECT_TRUE(p.ensureDepthTableRows(4));
    EXPECT_EQ(p.depthTableRows, 5);
    EXPECT_EQ(p.uniformGeneration, 4);

    p.reset();
    EXPECT_FALSE(p.ready);
    EXPECT_EQ(p.uniformBuffer, nullptr);
    EXPECT_FALSE(p.ensureUniformCapacity(1));
    EXPECT_FALSE(p.build(nullptr, m_target.renderPass(), 1));
}

TEST_F(NullDevice, FrameStatisticsCountStagesAndDraws)
{
    Scene2DRenderer s;
    const auto camera = m_target.camera(QPointF(0, 0), 0.01);
    // Not initialised: nothing happens, statistics stay as they were.
    s.frameStats.drawCalls = 42;
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.drawCalls, 42);

    s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    ASSERT_TRUE(s.isInitialized());
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    EXPECT_DOUBLE_EQ(s.tileSize, 16000.0);
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_EQ(s.frameStats.gpuNs, -1);
    EXPECT_EQ(s.frameStats.uniformSlots, 1); // the default block only
    EXPECT_EQ(s.frameStats.drawCalls, 0);

    for (int i = 0; i < 3; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF(i * 100.0, 0, 80, 80));
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = i == 2 ? QColor(0, 0, 255, 100) : QColor(Qt::red);
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        s.touch(id);
    }
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.renderables, 3);
    EXPECT_EQ(s.frameStats.fullRebuild, 0); // the grid is live: new records rebake their tile
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.frameStats.tessellated, 3);
    EXPECT_EQ(s.frameStats.rebuiltObjects, 3);
    EXPECT_EQ(s.frameStats.visibleTileCount, 1);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::OpaqueTileFills].drawCalls, 1);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::OpaqueTileStrokes].drawCalls, 1);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::TranslucentTileFills].drawCalls, 1);
    EXPECT_EQ(s.frameStats.drawCalls, 3);
    EXPECT_GT(s.frameStats.uploadBytes, 0);

    // An unchanged frame rebuilds and uploads nothing.
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.fullRebuild, 0);
    EXPECT_EQ(s.frameStats.partialRebuild, 0);
    EXPECT_EQ(s.frameStats.uploadBytes, 0);

    // A restyle patches the record's vertices in place.
    Renderable2D *first = *s.rankTree.begin();
    first->fillColor = QColor(Qt::green);
    s.touch(first->id);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.partialRebuild, 0);
    EXPECT_EQ(s.frameStats.inPlacePatches, 1);
    EXPECT_EQ(s.frameStats.tessellated, 0);

    // A new shape rebakes its tile only.
    first->setWorldPath(QPainterPath(first->worldPath));
    s.touch(first->id);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.frameStats.partialDirtyTiles, 1);
    EXPECT_EQ(s.frameStats.partialScanned, 3);

    // Lift: the lift block follows the default block.
    ASSERT_TRUE(s.liftSelection({s.rankTree.begin().operator*()->id}));
    s.setSelectionHighlight({s.rankTree.begin().operator*()->id}, Qt::green, 2.0);
    m_target.frame(s, camera, false);
    EXPECT_TRUE(s.liftActive);
    EXPECT_EQ(s.frameStats.uniformSlots, 3);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, 1);
    s.dropSelection();
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.partialRebuild, 1);

    s.releaseResources();
    EXPECT_FALSE(s.isInitialized());
    EXPECT_TRUE(s.tilesNeedFullRebuild);
    EXPECT_EQ(s.records.size(), 3);
}

namespace {

struct MessageCapture
{
    static inline QStringList warnings;
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            warnings.append(text);
    }
    QtMessageHandler previous;
    MessageCapture()
    {
        warnings.clear();
        previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture() { qInstallMessageHandler(previous); }
};

// Takes a shader bundle out of the program's resources for one scope, as if
// it had never been linked in.
struct RemovedBundle
{
    int (*restore)();
    RemovedBundle(int (*cleanup)(), int (*init)()) : restore(init) { cleanup(); }
    ~RemovedBundle() { restore(); }
};

} // namespace

int qInitResources_vro_canvas_shaders();
int qCleanupResources_vro_canvas_shaders();
int qInitResources_vro_canvas_shaders_vtf();
int qCleanupResources_vro_canvas_shaders_vtf();

TEST_F(NullDevice, MissingShaderPackLeavesTheRendererUninitialised)
{
    const struct
    {
        int (*cleanup)();
        int (*init)();
        const char *firstMissing;
    } cases[] = {
        {&qCleanupResources_vro_canvas_shaders, &qInitResources_vro_canvas_shaders, "fill_stencil.vert"},
        // The vertex-texture-fetch packs of the batched pipelines.
        {&qCleanupResources_vro_canvas_shaders_vtf, &qInitResources_vro_canvas_shaders_vtf, "stroke_batched.vert"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstMissing);
        Scene2DRenderer s;
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF(0, 0, 80, 80));
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = Qt::red;
        s.touch(id);
        {
            const RemovedBundle removed(c.cleanup, c.init);
            const MessageCapture capture;
            s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
            ASSERT_EQ(MessageCapture::warnings.size(), 1);
            EXPECT_TRUE(MessageCapture::warnings.front().contains(QLatin1String(c.firstMissing)))
                << MessageCapture::warnings.front().toStdString();
        }
        EXPECT_FALSE(s.isInitialized());
        const CanvasPipelines &pl = s.pipelines;
        EXPECT_FALSE(pl.ready);
        for (const void *member : {static_cast<const void *>(pl.uniformBuffer), static_cast<const void *>(pl.sharedBindings),
                                   static_cast<const void *>(pl.depthBindings), static_cast<const void *>(pl.depthTableTexture),
                                   static_cast<const void *>(pl.fillStencil), static_cast<const void *>(pl.fillOpaque),
                                   static_cast<const void *>(pl.texQuad), static_cast<const void *>(pl.textureSampler)})
            EXPECT_EQ(member, nullptr);

        // Frames draw nothing and touch no record state.
        s.frameStats.drawCalls = -7;
        m_target.frame(s, m_target.camera(QPointF(40, 40), 1.0), false);
        EXPECT_EQ(s.frameStats.drawCalls, -7);
        EXPECT_TRUE(s.tilesNeedFullRebuild);
        EXPECT_EQ(r->fillVertexBuffer, nullptr);

        // With the bundle back, the same renderer initialises and draws.
        s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
        ASSERT_TRUE(s.isInitialized());
        m_target.frame(s, m_target.camera(QPointF(40, 40), 1.0), false);
        EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::OpaqueTileFills].drawCalls, 1);
        s.releaseResources();
    }
}
