/*
 * Checks the canvas pipelines and the scene renderer by their counters, buffers and flags, on a
 * device that draws no pixels. A typical test fills records, reports them with touch, runs a frame
 * and reads what that frame rebuilt, uploaded and drew. Selection outlines and overlays go the
 * same way, with the set or the list given before or with the frame. The renderer has to be
 * initialised before frames have an effect, and its records outlive the device resources, so it
 * can be released and initialised again.
 */
#include "CanvasTestTarget.h"

#include "platform/rhi/OffscreenRhi.h"
#include "platform/rhi/Rhi.h"
#include "render2d/CanvasPipelines.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <limits>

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
    // The stride is a multiple of the alignment that has room for one uniform block: 1 * 256, 2 *
    // 64 and 6 * 16. A finer alignment wastes less between blocks.
    EXPECT_EQ(CanvasPipelines::strideForAlignment(256), 256u);
    EXPECT_EQ(CanvasPipelines::strideForAlignment(64), 128u);
    EXPECT_EQ(CanvasPipelines::strideForAlignment(16), 96u);
}

// Gives each test a fresh device and a 200 by 100 target. With QRhi's Null backend resources can
// be created and frames recorded without a GPU, so the tests look at bookkeeping and not at
// images. A failed assertion in SetUp keeps the test body from running.
class NullDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rhi = OffscreenRhi::create(OffscreenRhi::Backend::Null);
        ASSERT_TRUE(m_rhi);
        ASSERT_TRUE(m_target.create(m_rhi->rhi(), QSize(200, 100)));
    }
    // Declared before the target and so destroyed after it, since the target is created on this
    // device.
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

    // Asking for no more than there is keeps the buffer, and the generation with it.
    EXPECT_TRUE(p.ensureUniformCapacity(0));
    EXPECT_EQ(p.uniformGeneration, 1);
    EXPECT_TRUE(p.ensureUniformCapacity(2));
    EXPECT_EQ(p.uniformCapacity, 2);
    // Growth takes the larger of the request and capacity + capacity / 2 + 1. From 2 that is max(2
    // + 1 + 1, 5) = 5. Each growth raises the generation by one, so the three of them lead from 1
    // to 4.
    EXPECT_TRUE(p.ensureUniformCapacity(5));
    EXPECT_TRUE(p.ensureUniformCapacity(6));
    EXPECT_EQ(p.uniformCapacity, 8); // 5 grows to max(5 + 2 + 1, 6)
    EXPECT_EQ(p.uniformGeneration, 4);

    // Both tables are made with a height that is a power of two, however
    // many rows they must hold, so the shaders compiled for them ahead of a
    // drawing's first frame are those it draws with.
    struct Grow
    {
        int rows;
        int made;
    };
    const Grow grows[] = {{1, 1}, {3, 4}, {4, 4}, {5, 8}, {9, 16}, {16, 16}, {17, 32}};
    // The sizes run upwards on the same object, so each row starts from the height the row before
    // it left: 4 rows fit the table made for 3, while 5 need a new one of 8.
    for (const Grow &g : grows) {
        SCOPED_TRACE(g.rows);
        EXPECT_TRUE(p.ensureDepthTableRows(g.rows));
        EXPECT_EQ(p.depthTableRows, g.made);
        EXPECT_EQ(p.depthTableTexture->pixelSize(), QSize(CanvasPipelines::kDepthTableWidth, g.made));
        EXPECT_TRUE(p.ensureStyleTableRows(g.rows));
        EXPECT_EQ(p.styleTableRows, g.made);
        EXPECT_EQ(p.styleTableTexture->pixelSize().height(), g.made);
    }
    // The generation counts uniform buffers alone; new table textures leave it as it was.
    EXPECT_EQ(p.uniformGeneration, 4);

    p.reset();
    EXPECT_FALSE(p.ready);
    EXPECT_EQ(p.uniformBuffer, nullptr);
    // After a reset there is no device to grow on, so the request fails instead of making a
    // buffer.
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
    // The first frame after initialising is a full rebuild even with no records: it sets the tile
    // size and leaves a live grid for later records to go into.
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.fullRebuild, 1);
    EXPECT_DOUBLE_EQ(s.tileSize, 16000.0);
    EXPECT_FALSE(s.deferredTilesPending);
    EXPECT_EQ(s.frameStats.gpuNs, -1);
    EXPECT_EQ(s.frameStats.uniformSlots, 1); // the default block only
    EXPECT_EQ(s.frameStats.drawCalls, 0);

    for (int i = 0; i < 3; ++i) {
        // A default-constructed id is a new one each time, so the three passes make three records.
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF(i * 100.0, 0, 80, 80));
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        // Two records are opaque and the third has alpha 100, which sends its fill to the
        // translucent pass.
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
    // The squares reach from x = 0 to 280, little against a tile of 16000, so they share one tile.
    // Draws are therefore one a category and not one a record: two red fills, three black strokes
    // and one translucent fill make 3 calls.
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
    // A change made directly on a record is reported with touch. Only the colour differs here, so
    // the mesh is kept and nothing is tessellated.
    s.touch(first->id);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.partialRebuild, 0);
    EXPECT_EQ(s.frameStats.inPlacePatches, 1);
    EXPECT_EQ(s.frameStats.tessellated, 0);

    // A new shape rebakes its tile only.
    first->setWorldPath(QPainterPath(first->worldPath));
    s.touch(first->id);
    m_target.frame(s, camera, false);
    // The path set is a copy equal to the old one, yet setting it counts as a new shape. One tile
    // is dirty, and all three of its records are scanned to bake it again.
    EXPECT_EQ(s.frameStats.partialRebuild, 1);
    EXPECT_EQ(s.frameStats.partialDirtyTiles, 1);
    EXPECT_EQ(s.frameStats.partialScanned, 3);

    // Lift: the lift block follows the default block.
    ASSERT_TRUE(s.liftSelection({s.rankTree.begin().operator*()->id}));
    s.setSelectionHighlight({s.rankTree.begin().operator*()->id}, Qt::green, 2.0);
    m_target.frame(s, camera, false);
    EXPECT_TRUE(s.liftActive);
    // The default block, the lift block and one more with the highlight set.
    EXPECT_EQ(s.frameStats.uniformSlots, 3);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, 1);
    s.dropSelection();
    m_target.frame(s, camera, false);
    // Dropping the selection puts the lifted record back among the tiles, which costs a partial
    // rebuild.
    EXPECT_EQ(s.frameStats.partialRebuild, 1);

    s.releaseResources();
    EXPECT_FALSE(s.isInitialized());
    // Only what lives on the device goes. The three records stay, and the flag makes the next
    // device bake its tiles from them.
    EXPECT_TRUE(s.tilesNeedFullRebuild);
    EXPECT_EQ(s.records.size(), 3);
}

namespace {

// Collects Qt warnings while it exists and puts the former handler back at the end. Messages of
// other types are dropped meanwhile.
struct MessageCapture
{
    // Static because a Qt message handler is a plain function without an object to reach. The list
    // outlives the capture and is emptied by the next one, so captures must not be nested.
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
    // The bundle's init function, called by the destructor. An assertion that leaves the scope
    // early therefore still brings the bundle back for the tests that follow.
    int (*restore)();
    RemovedBundle(int (*cleanup)(), int (*init)()) : restore(init) { cleanup(); }
    ~RemovedBundle() { restore(); }
};

} // namespace

// Functions that Qt's resource compiler generates for each bundle. They live in the global
// namespace, so they are declared outside the unnamed one.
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
        // The shader the warning must name: loading stops at the first one it cannot find.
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
            // Exactly one warning, so a missing pack does not set off a further message for each
            // shader after it.
            ASSERT_EQ(MessageCapture::warnings.size(), 1);
            EXPECT_TRUE(MessageCapture::warnings.front().contains(QLatin1String(c.firstMissing)))
                << MessageCapture::warnings.front().toStdString();
        }
        EXPECT_FALSE(s.isInitialized());
        const CanvasPipelines &pl = s.pipelines;
        EXPECT_FALSE(pl.ready);
        // Cast to one pointer type so that a single loop can check buffers, bindings, textures and
        // pipelines. They must be null in both cases, also when only the batched pipelines' pack
        // is gone: a failed build leaves nothing half made.
        for (const void *member : {static_cast<const void *>(pl.uniformBuffer), static_cast<const void *>(pl.sharedBindings),
                                   static_cast<const void *>(pl.depthBindings), static_cast<const void *>(pl.depthTableTexture),
                                   static_cast<const void *>(pl.fillStencil), static_cast<const void *>(pl.fillOpaque),
                                   static_cast<const void *>(pl.texQuad), static_cast<const void *>(pl.textureSampler)})
            EXPECT_EQ(member, nullptr);

        // Frames draw nothing and touch no record state.
        s.frameStats.drawCalls = -7;
        m_target.frame(s, m_target.camera(QPointF(40, 40), 1.0), false);
        // The odd value set before the frame is still there, so the frame returned before it even
        // cleared its statistics.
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

namespace {

// A projected record whose line art is `n` segments side by side; the first
// `primary` of them are the heavy edges.
Renderable2D::ProjectedGeometry::Segment lineArtSegment(int i, bool primary)
{
    Renderable2D::ProjectedGeometry::Segment s;
    s.x0 = float(i * 20);
    s.x1 = float(i * 20);
    s.y1 = 100.0f;
    s.width = primary ? 1.1f : 0.605f;
    s.color = Qt::black;
    s.primary = primary;
    return s;
}

// The same upright lines as lineArtSegment makes, as a path, for the segments from `from` up to
// but not including `to`. Tessellating it gives the index count expected of a highlight over those
// segments.
QPainterPath lineArtPath(int from, int to)
{
    QPainterPath p;
    for (int i = from; i < to; ++i) {
        p.moveTo(i * 20, 0);
        p.lineTo(i * 20, 100);
    }
    return p;
}

} // namespace

TEST_F(NullDevice, SelectionHighlightOutlinesWhatTheSetNames)
{
    QPainterPath rect;
    rect.addRect(QRectF(0, 0, 80, 60));
    // Worked out apart from the renderer with the tessellator's stroke of the same path, so the
    // index counts can be compared exactly.
    const qint32 rectOutline = qint32(VRO::PathTessellator::tessellateStroke(rect).indices.size());
    ASSERT_GT(rectOutline, 0);
    enum Kind { FilledNoStroke, Stroked, EmptyPath, Suppressed, ThreeOfTenPrimary, NoPrimary, Unknown };
    const struct
    {
        Kind kind;
        const char *what;
    } cases[] = {
        {FilledNoStroke, "a filled shape without a stroke is outlined along its path"},
        {Stroked, "a stroked shape reuses its own stroke mesh"},
        {EmptyPath, "no path and no projection: nothing to outline"},
        {Suppressed, "chrome of another object is never outlined"},
        {ThreeOfTenPrimary, "only the primary edges of line art"},
        {NoPrimary, "every edge when none is primary"},
        {Unknown, "an id without a record"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Scene2DRenderer s;
        s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
        ASSERT_TRUE(s.isInitialized());
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        qint32 expected = 0;
        switch (c.kind) {
        // Both kinds get the same filled rectangle; only the suppression flag differs, so it alone
        // accounts for an expected count of 0 instead of rectOutline.
        case FilledNoStroke:
        case Suppressed:
            r->setWorldPath(rect);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = Qt::red;
            r->selectionHighlightSuppressed = c.kind == Suppressed;
            expected = c.kind == Suppressed ? 0 : rectOutline;
            break;
        case Stroked: {
            QPainterPath ellipse;
            ellipse.addEllipse(QRectF(0, 0, 80, 60));
            r->setWorldPath(ellipse);
            r->hasStroke = true;
            r->strokeColor = Qt::black;
            r->strokeWidthPx = 3.0;
            break;
        }
        case EmptyPath:
            r->fillKind = Renderable2D::FillSolid;
            break;
        case ThreeOfTenPrimary:
        case NoPrimary: {
            // The first 3 of 10 segments are primary, or none. With 3 the outline has the lines at
            // x = 0, 20 and 40; with none it falls back to all ten.
            auto payload = std::make_shared<Renderable2D::ProjectedGeometry>();
            const int primaries = c.kind == NoPrimary ? 0 : 3;
            for (int i = 0; i < 10; ++i)
                payload->segments.append(lineArtSegment(i, i < primaries));
            r->projected = payload;
            // The record has a world path as well, but the expected count comes from the segments:
            // projected line art goes before the path.
            r->setWorldPath(rect);
            expected = qint32(VRO::PathTessellator::tessellateStroke(lineArtPath(0, c.kind == NoPrimary ? 10 : 3))
                                  .indices.size());
            break;
        }
        case Unknown:
            break;
        }
        s.touch(id);
        s.setSelectionHighlight({c.kind == Unknown ? UniqueId() : id}, Qt::blue, 2.0);
        // Setting the highlight only raises the flag, whatever the ids turn out to be; the next
        // frame does the work and clears it.
        EXPECT_TRUE(s.highlightDirty);
        m_target.frame(s, m_target.camera(QPointF(40, 30), 1.0), false);
        EXPECT_FALSE(s.highlightDirty);
        // The stroke mesh is made during the frame, so its size can be read only now.
        if (c.kind == Stroked)
            expected = qint32(r->strokeIndices.size());
        EXPECT_EQ(s.highlightIndexCount, expected);
        // An outline without indices must not cost a draw call, nor leave a part behind.
        EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, expected > 0 ? 1 : 0);
        EXPECT_EQ(!s.highlightParts.empty(), expected > 0);
        s.releaseResources();
    }
}

TEST_F(NullDevice, SelectionHighlightRebuildsOnlyWhenFlagged)
{
    Scene2DRenderer s;
    s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    ASSERT_TRUE(s.isInitialized());
    auto add = [&](double x) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF(x, 0, 80, 60));
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = Qt::red;
        s.touch(id);
        return id;
    };
    // Three rectangles of equal size: each adds the same number of indices, which is why one
    // outline can be checked as both / 2 further down.
    const UniqueId a = add(0), b = add(200), other = add(400);
    // Both outlines in one frame, however slow the machine.
    s.highlightShareNs = std::numeric_limits<qint64>::max();
    const auto camera = m_target.camera(QPointF(200, 30), 0.5);
    s.setSelectionHighlight({a, b}, Qt::blue, 2.0);
    m_target.frame(s, camera, false);
    const qint32 both = s.highlightIndexCount;
    ASSERT_GT(both, 0);

    // Another camera or a drag preview rebuilds nothing.
    s.previewTransform.translate(30, 0);
    // The index count stays because neither the camera nor the preview transform is part of the
    // outline's mesh.
    m_target.frame(s, m_target.camera(QPointF(0, 0), 2.0), false);
    EXPECT_FALSE(s.highlightDirty);
    EXPECT_EQ(s.highlightIndexCount, both);
    s.previewTransform.setToIdentity();

    // The same ids again still rebuild, once.
    s.setSelectionHighlight({a, b}, Qt::blue, 2.0);
    s.setSelectionHighlight({a, b}, Qt::blue, 2.0);
    EXPECT_TRUE(s.highlightDirty);
    m_target.frame(s, camera, false);
    EXPECT_FALSE(s.highlightDirty);
    EXPECT_EQ(s.highlightIndexCount, both);

    // Removing a record outside the set leaves the batch; removing one in it
    // rebuilds without it.
    s.remove(other);
    EXPECT_FALSE(s.highlightDirty);
    s.remove(b);
    EXPECT_TRUE(s.highlightDirty);
    // Removal also takes the id out of the set, so the rebuild does not look for a record that is
    // gone.
    EXPECT_FALSE(s.highlightIds.contains(b));
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.highlightIndexCount, both / 2);

    // Releasing the device keeps the set: the next device outlines it again.
    s.releaseResources();
    // The count falls to zero at once with the buffers, while the ids stay and the flag asks for a
    // new batch.
    EXPECT_EQ(s.highlightIndexCount, 0);
    EXPECT_TRUE(s.highlightDirty);
    EXPECT_TRUE(s.highlightIds.contains(a));
    s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.highlightIndexCount, both / 2);

    // An empty set: no batch, no draw.
    s.setSelectionHighlight({}, Qt::blue, 2.0);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.highlightIndexCount, 0);
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, 0);
    s.releaseResources();
}

// A large selection (an import selected whole) is outlined a share of
// records a frame and drawn once whole; a change of the selection meanwhile
// starts it again.
TEST_F(NullDevice, LargeSelectionIsOutlinedAShareAFrame)
{
    Scene2DRenderer s;
    s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
    ASSERT_TRUE(s.isInitialized());
    // Only the number of records may end a share here. The time limit is put out of reach in the
    // next line, otherwise the shares would depend on the machine.
    s.highlightShareRecords = 50;
    s.highlightShareNs = std::numeric_limits<qint64>::max();
    QList<UniqueId> all;
    for (int i = 0; i < 130; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        QPainterPath p;
        p.addEllipse(QRectF(30.0 * (i % 13), 30.0 * (i / 13), 20, 20));
        r->setWorldPath(p);
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        r->strokeWidthPx = 1.0;
        s.touch(id);
        all.append(id);
    }
    const auto camera = m_target.camera(QPointF(100, 100), 0.5);
    // A frame before anything is selected bakes the records, so the frames counted later have only
    // outlining to do.
    m_target.frame(s, camera, false);
    // Outlines the frame took in, frame by frame, until it is drawn.
    auto outlineFrames = [&](QList<qint32> &perFrame) {
        // Runs one frame at least, as perFrame starts empty, then goes on while nothing is
        // drawable. Ten frames are the limit, so an outline that never completes fails the test
        // and does not hang it. Until it is whole the renderer has to ask for another frame, or
        // the outline would stop halfway.
        for (int i = 0; i < 10 && (perFrame.isEmpty() || s.highlightIndexCount == 0); ++i) {
            m_target.frame(s, camera, false);
            perFrame.append(s.frameStats.highlightOutlined);
            if (s.highlightIndexCount == 0)
                EXPECT_TRUE(s.moreFramesWanted) << "frame " << i;
        }
    };
    auto strokeIndices = [&](const QList<UniqueId> &ids) {
        qint32 n = 0;
        for (const UniqueId &id : ids)
            n += qint32(s.renderable(id, false)->strokeIndices.size());
        return n;
    };

    s.setSelectionHighlight(all, Qt::blue, 2.0);
    QList<qint32> frames;
    outlineFrames(frames);
    // 130 records at 50 a frame. The index count stays 0 through the first two frames and appears
    // with the third, when the three parts are drawn with a call each.
    EXPECT_EQ(frames, (QList<qint32>{50, 50, 30}));
    EXPECT_EQ(s.highlightIndexCount, strokeIndices(all));
    EXPECT_EQ(s.highlightParts.size(), 3u) << "a part a share";
    EXPECT_EQ(s.frameStats.categories[Scene2DRenderer::SelectionHighlight].drawCalls, 3);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.frameStats.highlightOutlined, 0) << "a whole outline is kept";

    // Another selection while the first is half outlined: only the new one.
    s.setSelectionHighlight(all, Qt::blue, 2.0);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.highlightIndexCount, 0);
    EXPECT_EQ(s.highlightParts.size(), 1u) << "the share made so far is on the device, not drawn";
    const QList<UniqueId> some = all.mid(0, 70);
    s.setSelectionHighlight(some, Qt::blue, 2.0);
    frames.clear();
    outlineFrames(frames);
    // 70 records take 50 and then 20. Had the 50 outlined for the former selection been kept, a
    // single frame of 20 would have been enough.
    EXPECT_EQ(frames, (QList<qint32>{50, 20}));
    EXPECT_EQ(s.highlightIndexCount, strokeIndices(some));

    // Emptied while outlining: nothing is left to draw or to wait for.
    s.setSelectionHighlight(all, Qt::blue, 2.0);
    m_target.frame(s, camera, false);
    s.setSelectionHighlight({}, Qt::blue, 2.0);
    m_target.frame(s, camera, false);
    EXPECT_EQ(s.highlightIndexCount, 0);
    // A flag left standing from the abandoned outline would keep frames running with nothing to
    // do.
    EXPECT_FALSE(s.moreFramesWanted);
    s.releaseResources();
}

TEST_F(NullDevice, OverlaysTakeOneBlockAndTheirBuffersPerPart)
{
    QPainterPath square;
    square.addRect(QRectF(0, 0, 50, 50));
    auto item = [&](bool fill, double width) {
        VRO::OverlayItem o;
        o.path = square;
        o.color = Qt::black;
        o.fill = fill;
        o.width = width;
        return o;
    };
    const struct
    {
        const char *what;
        VRO::OverlayItem item;
        // What one item costs. A fill takes a block, three buffers (vertices, indices, cover) and
        // two draws; a stroke takes a block, two buffers and one draw. An item with both has the
        // sums: 2, 5 and 3. A width of zero or less means no stroke.
        int blocks, buffers, draws;
    } cases[] = {
        {"filled, unstroked", item(true, 0.0), 1, 3, 2},
        {"stroked, unfilled", item(false, 1.0), 1, 2, 1},
        {"filled and stroked", item(true, 2.0), 2, 5, 3},
        {"neither", item(false, -1.0), 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same item goes once into the overlay list and once into the underlay list. The costs
        // must agree, and only the list that holds it and the category that counts its draws
        // differ.
        for (const bool under : {false, true}) {
            Scene2DRenderer s;
            s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
            ASSERT_TRUE(s.isInitialized());
            const QList<VRO::OverlayItem> list{c.item};
            m_target.frame(s, m_target.camera(QPointF(25, 25), 1.0), false, under ? QList<VRO::OverlayItem>() : list,
                           under ? list : QList<VRO::OverlayItem>());
            const auto &stats = s.frameStats;
            EXPECT_EQ(stats.uniformSlots, 1 + c.blocks); // after the default block
            const QList<Scene2DRenderer::OverlayGpu> &gpu = under ? s.underlayGpu : s.overlayGpu;
            ASSERT_EQ(gpu.size(), 1); // an entry also for an item that draws nothing
            EXPECT_TRUE((under ? s.overlayGpu : s.underlayGpu).isEmpty());
            const Scene2DRenderer::OverlayGpu &g = gpu.front();
            int buffers = 0;
            for (const void *b : {static_cast<const void *>(g.fillVertexBuffer), static_cast<const void *>(g.fillIndexBuffer),
                                  static_cast<const void *>(g.coverVertexBuffer),
                                  static_cast<const void *>(g.strokeVertexBuffer),
                                  static_cast<const void *>(g.strokeIndexBuffer)})
                buffers += b ? 1 : 0;
            EXPECT_EQ(buffers, c.buffers);
            const auto category = under ? Scene2DRenderer::GridBackground : Scene2DRenderer::OverlayChrome;
            EXPECT_EQ(stats.categories[category].drawCalls, c.draws);
            // The scene has no records, so the overlay's draws are all there are.
            EXPECT_EQ(stats.drawCalls, c.draws);
            // Buffers live for one frame only.
            m_target.frame(s, m_target.camera(QPointF(25, 25), 1.0), false);
            // The second frame is given no items, and both lists must come out empty, whichever
            // one was filled before.
            EXPECT_TRUE(s.overlayGpu.isEmpty());
            EXPECT_TRUE(s.underlayGpu.isEmpty());
            s.releaseResources();
        }
    }
}
