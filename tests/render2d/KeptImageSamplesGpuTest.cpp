// A renderer that resolves its own samples (a single-sampled target, the
// records kept multisampled, only changed regions resolved, the chrome drawn
// multisampled where it lies) must give the frames a multisampled target
// gives, after every kind of edit, and fall back where it cannot.
#include "CanvasTestTarget.h"
#include "ReferenceScene.h"

#include "platform/rhi/OffscreenRhi.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <functional>
#include <memory>

using VRO::CanvasCamera;
using VRO::OverlayItem;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;
using VRO::test::CanvasTestTarget;

namespace {

constexpr int kSamples = 4;

// One renderer on its own target: `targetSamples` in the target, and
// `ownSamples` resolved by the renderer itself (0: none).
struct View
{
    CanvasTestTarget target;
    Scene2DRenderer renderer;
    CanvasCamera camera;
    std::vector<UniqueId> ids;

    ~View() { renderer.releaseResources(); }

    bool init(QRhi *rhi, int targetSamples, int ownSamples, bool noKeptImage = false)
    {
        if (!target.create(rhi, QSize(320, 240), targetSamples))
            return false;
        renderer.ensureKnobs();
        renderer.knobNoKeptImage = noKeptImage;
        renderer.selfResolveSamples = ownSamples;
        renderer.spatialIndex.setCellSize(256); // tiles of 4096
        renderer.initialize(rhi, target.renderPass(), targetSamples);
        camera = target.camera(QPointF(0, 0), 320.0 / 22000.0);
        return renderer.isInitialized();
    }

    // Slanted and round records over several tiles, some translucent, one
    // across the tile border at x = 4096, all stroked.
    void addScene()
    {
        for (int i = 0; i < 60; ++i) {
            const double x = -10000 + (i % 10) * 2000.0 + (i % 3) * 150.0;
            const double y = -7000 + (i / 10) * 2300.0;
            QPainterPath p;
            if (i % 3 == 0)
                p.addEllipse(QRectF(x, y, 1500, 1100));
            else {
                p.moveTo(x, y);
                p.lineTo(x + 1600, y + 400);
                p.lineTo(x + 900, y + 1500);
                p.closeSubpath();
            }
            add(p, QColor::fromHsv((i * 41) % 360, 200, 220, i % 5 == 0 ? 128 : 255), i % 4);
        }
        QPainterPath border;
        border.addRect(QRectF(3600, -900, 1000, 700));
        add(border, QColor(200, 60, 200), 5);
    }
    void add(const QPainterPath &p, const QColor &fill, int z)
    {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = fill;
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        r->strokeWidthPx = 1.0 + (ids.size() % 3);
        r->z = z;
        renderer.touch(id);
        ids.push_back(id);
    }
    QImage frame(const QList<OverlayItem> &overlays = {}, const QList<OverlayItem> &underlays = {})
    {
        return target.frame(renderer, camera, true, overlays, underlays);
    }
    QImage settle(const QList<OverlayItem> &overlays = {}, const QList<OverlayItem> &underlays = {})
    {
        QImage image = frame(overlays, underlays);
        for (int i = 0; i < 3 && renderer.deferredTilesPending; ++i)
            image = frame(overlays, underlays);
        return frame(overlays, underlays);
    }
};

// A textured record over the middle of the scene, with no picture yet.
void spreadPictureRecord(View &v)
{
    const UniqueId id;
    Renderable2D *r = v.renderer.renderable(id, true);
    QPainterPath p;
    p.addRect(QRectF(-3000, -2000, 6000, 4000));
    r->setWorldPath(p);
    r->fillKind = Renderable2D::FillTexture;
    r->fillOpacity = 1.0;
    r->z = 9;
    v.renderer.touch(id);
    v.ids.push_back(id);
}

// Chrome over the records: a slanted line, a filled slanted shape and a
// grid line underneath.
QList<OverlayItem> chrome()
{
    OverlayItem line;
    line.path.moveTo(-8000, -5000);
    line.path.lineTo(-2000, -1000);
    line.color = QColor(0, 120, 255);
    line.width = 2.0;
    OverlayItem handle;
    handle.path.moveTo(5000, 3000);
    handle.path.lineTo(7000, 3600);
    handle.path.lineTo(6200, 5200);
    handle.path.closeSubpath();
    handle.fill = true;
    handle.fillOpacity = 0.6;
    handle.color = QColor(255, 80, 0);
    handle.width = 1.0;
    return {line, handle};
}

QList<OverlayItem> grid()
{
    OverlayItem g;
    g.path.moveTo(-11000, 2500);
    g.path.lineTo(11000, 2700);
    g.color = QColor(120, 120, 120);
    g.width = 1.0;
    return {g};
}

// Pixels whose largest channel differs by more than 2: a resolve of the
// same samples may round differently, a lost sample does not.
int differing(const QImage &a, const QImage &b)
{
    return VRO::test::pixelsDifferingBy(a, b, 2);
}

// Pixels of neither colour: what antialiasing leaves along an edge.
int blended(const QImage &image, const QRect &area, QRgb a, QRgb b)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xff000000u;
            n += p != (a | 0xff000000u) && p != (b | 0xff000000u) ? 1 : 0;
        }
    return n;
}

class KeptImageSamplesGpu : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        m_rhi = OffscreenRhi::create(OffscreenRhi::Backend::OpenGL, &error);
        if (!m_rhi) {
            FAIL() << "no OpenGL: " << error.toStdString();
        }
    }
    // Two views resolving their own samples: `spread` spreads a whole redraw
    // over frames a few triangles at a time, `whole` draws it in one go.
    bool initSpreadAndWhole(View &spread, View &whole)
    {
        if (!spread.init(m_rhi->rhi(), 1, kSamples) || !whole.init(m_rhi->rhi(), 1, kSamples))
            return false;
        spread.renderer.spreadWholeRedraws = true;
        spread.renderer.shareTrianglesMax = 64;
        return true;
    }
    // A view resolving its own samples and one whose target holds them,
    // both showing the scene.
    bool initOwnAndReference(View &own, View &reference)
    {
        if (!own.init(m_rhi->rhi(), 1, kSamples) || !reference.init(m_rhi->rhi(), kSamples, 0))
            return false;
        own.addScene();
        reference.addScene();
        return true;
    }
    std::unique_ptr<OffscreenRhi> m_rhi;
};

} // namespace

// Each edit's frame, drawn again only where it changed and resolved there,
// equals the frame the multisampled target gives in the same state and the
// frame drawn whole; the chrome keeps its antialiasing.
TEST_F(KeptImageSamplesGpu, FramesAfterEditsMatchAMultisampledTarget)
{
    View own;
    View reference;
    ASSERT_TRUE(own.init(m_rhi->rhi(), 1, kSamples));
    ASSERT_TRUE(reference.init(m_rhi->rhi(), kSamples, 0));
    ASSERT_TRUE(own.renderer.selfResolving());
    ASSERT_FALSE(reference.renderer.selfResolving());
    EXPECT_EQ(own.renderer.passSamplesWanted(), 1);
    own.addScene();
    reference.addScene();
    own.renderer.setSelectionHighlight({own.ids[14]}, QColor(255, 0, 0), 3.0);
    reference.renderer.setSelectionHighlight({reference.ids[14]}, QColor(255, 0, 0), 3.0);

    const QImage settled = own.settle(chrome(), grid());
    ASSERT_FALSE(settled.isNull());
    EXPECT_EQ(differing(settled, reference.settle(chrome(), grid())), 0);
    // The chrome and highlight go through the multisampled layer, not the
    // whole view.
    EXPECT_GT(own.renderer.frameStats.chromePixels, 0);
    EXPECT_LT(own.renderer.frameStats.chromePixels, 320 * 240 / 2);
    EXPECT_EQ(own.renderer.frameStats.keptImageTiles, 0);

    // Antialiasing survives on the records and on the chrome: a slanted
    // edge over white leaves blended pixels, which one sample would not.
    View single;
    ASSERT_TRUE(single.init(m_rhi->rhi(), 1, 0));
    single.addScene();
    const QImage plain = single.settle(chrome(), grid());
    const QImage withChrome = own.frame(chrome(), grid());
    const QPoint lineMid = own.camera.worldToScreen(QPointF(-5000, -3000)).toPoint();
    const QRect lineArea(lineMid - QPoint(6, 6), QSize(13, 13));
    EXPECT_GT(blended(withChrome, lineArea, 0xffffffu, qRgb(0, 120, 255)),
              blended(plain, lineArea, 0xffffffu, qRgb(0, 120, 255)));

    struct Edit
    {
        const char *name;
        std::function<void(View &)> apply;
    };
    const Edit edits[] = {
        {"restyle",
         [](View &v) {
             Renderable2D *r = v.renderer.renderable(v.ids[22], false);
             r->fillColor = QColor(10, 200, 30);
             v.renderer.touch(r->id);
         }},
        {"move", [](View &v) { v.renderer.transformRenderables({v.ids[33]}, QTransform::fromTranslate(170, -90)); }},
        {"delete", [](View &v) { v.renderer.remove(v.ids[41]); }},
        {"tile border",
         [](View &v) {
             Renderable2D *r = v.renderer.renderable(v.ids.back(), false);
             r->fillColor = QColor(20, 20, 160);
             r->strokeWidthPx = 6.0;
             v.renderer.touch(r->id);
         }},
        {"highlighted record",
         [](View &v) { v.renderer.transformRenderables({v.ids[14]}, QTransform::fromTranslate(-120, 60)); }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(own);
        edit.apply(reference);
        const QImage afterEdit = own.frame(chrome(), grid());
        ASSERT_FALSE(afterEdit.isNull());
        EXPECT_EQ(own.renderer.frameStats.keptImageFull, 0);
        EXPECT_GE(own.renderer.frameStats.keptImageTiles, 1);
        EXPECT_EQ(differing(afterEdit, reference.frame(chrome(), grid())), 0);
        own.renderer.invalidateAllTiles();
        const QImage whole = own.frame(chrome(), grid());
        EXPECT_EQ(own.renderer.frameStats.keptImageFull, 1);
        EXPECT_EQ(differing(afterEdit, whole), 0);
    }

    // Chrome and highlight that go away leave no trace.
    own.renderer.setSelectionHighlight({}, Qt::red, 3.0);
    reference.renderer.setSelectionHighlight({}, Qt::red, 3.0);
    const QImage noChrome = own.frame({}, grid());
    EXPECT_EQ(own.renderer.frameStats.chromePixels, 0);
    EXPECT_EQ(differing(noChrome, reference.frame({}, grid())), 0);
}

// A live drag and a see-through background draw directly, multisampled, and
// resolve the whole view; the next frame draws the kept image whole.
TEST_F(KeptImageSamplesGpu, DirectFramesMatchAMultisampledTarget)
{
    View own;
    View reference;
    ASSERT_TRUE(own.init(m_rhi->rhi(), 1, kSamples));
    ASSERT_TRUE(reference.init(m_rhi->rhi(), kSamples, 0));
    own.addScene();
    reference.addScene();
    own.settle(chrome());
    reference.settle(chrome());
    for (View *v : {&own, &reference}) {
        ASSERT_TRUE(v->renderer.liftSelection({v->ids[12], v->ids[13]}));
        QMatrix4x4 preview;
        preview.translate(900, 400);
        v->renderer.previewTransform = preview;
    }
    const QImage dragging = own.frame(chrome());
    ASSERT_FALSE(dragging.isNull());
    EXPECT_TRUE(own.renderer.liftActive);
    EXPECT_EQ(differing(dragging, reference.frame(chrome())), 0);
    for (View *v : {&own, &reference}) {
        v->renderer.dropSelection();
        v->renderer.transformRenderables({v->ids[12], v->ids[13]}, QTransform::fromTranslate(900, 400));
        v->renderer.previewTransform.setToIdentity();
    }
    const QImage dropped = own.frame(chrome());
    EXPECT_EQ(own.renderer.frameStats.keptImageFull, 1);
    EXPECT_EQ(differing(dropped, reference.frame(chrome())), 0);
}

// Where the renderer cannot keep and resolve its image, the target must
// carry the samples: it says so, and with them it draws as it always did.
TEST_F(KeptImageSamplesGpu, FallbacksAskForTheSamplesInTheTarget)
{
    struct Case
    {
        const char *name;
        int targetSamples;
        int ownSamples;
        bool noKeptImage;
        int wanted;
    };
    const Case cases[] = {
        {"no kept image", 1, kSamples, true, kSamples},
        {"samples in the target", kSamples, kSamples, false, kSamples},
        {"no antialiasing", 1, 1, false, 1},
        {"nothing asked", 1, 0, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        ASSERT_TRUE(v.init(m_rhi->rhi(), c.targetSamples, c.ownSamples, c.noKeptImage));
        EXPECT_FALSE(v.renderer.selfResolving());
        EXPECT_EQ(v.renderer.passSamplesWanted(), c.wanted);
        EXPECT_EQ(Scene2DRenderer::targetSamplesFor(c.ownSamples, true, !c.noKeptImage),
                  c.noKeptImage ? std::max(c.ownSamples, 1) : 1);
    }
    EXPECT_EQ(Scene2DRenderer::targetSamplesFor(kSamples, false, true), kSamples);

    // With the samples in the target the frames are those of a renderer
    // never asked to resolve its own.
    View asked;
    View plain;
    ASSERT_TRUE(asked.init(m_rhi->rhi(), kSamples, kSamples));
    ASSERT_TRUE(plain.init(m_rhi->rhi(), kSamples, 0));
    asked.addScene();
    plain.addScene();
    EXPECT_EQ(VRO::test::pixelsDifferingBy(asked.settle(chrome()), plain.settle(chrome()), 0), 0);
    EXPECT_EQ(asked.renderer.frameStats.chromePixels, 0);

    // A device that cannot make the image gives up resolving and asks.
    View failed;
    ASSERT_TRUE(failed.init(m_rhi->rhi(), 1, kSamples));
    failed.renderer.keptImage.failed = true;
    failed.addScene();
    EXPECT_FALSE(failed.settle().isNull());
    EXPECT_EQ(failed.renderer.passSamplesWanted(), kSamples);
}

// Other backends never resolve themselves: a Vulkan renderer asked for its
// own samples wants them in the target.
TEST(KeptImageSamplesVulkan, AsksForTheSamplesInTheTarget)
{
    QString error;
    auto rhi = OffscreenRhi::create(OffscreenRhi::Backend::Vulkan, &error);
    ASSERT_TRUE(rhi) << "no Vulkan: " << error.toStdString();
    View v;
    ASSERT_TRUE(v.init(rhi->rhi(), 1, kSamples));
    EXPECT_FALSE(v.renderer.selfResolving());
    EXPECT_EQ(v.renderer.passSamplesWanted(), kSamples);
}

// A whole redraw spread over frames, a share of triangles each, shows the
// records unfinished until its last frame, which equals the frame drawn in
// one go; a change while it is spread starts it again and still ends equal.
TEST_F(KeptImageSamplesGpu, RedrawSpreadOverFramesEndsAsTheOneGoFrame)
{
    View spread;
    View whole;
    ASSERT_TRUE(initSpreadAndWhole(spread, whole));
    spread.addScene();
    whole.addScene();

    // Frames until the spread one shows its records whole: whether it got
    // there, how many frames were unfinished, and the first of those.
    struct Finish
    {
        bool whole = false;
        int unfinished = 0;
        QImage image;
    };
    auto finish = [&](QImage &first) {
        Finish f;
        for (int i = 0; i < 2000; ++i) {
            f.image = spread.frame(chrome(), grid());
            if (f.image.isNull())
                return f;
            if (spread.renderer.frameWhole() && !spread.renderer.moreFramesWanted
                && !spread.renderer.deferredTilesPending) {
                f.whole = true;
                return f;
            }
            if (!spread.renderer.frameWhole() && f.unfinished++ == 0)
                first = f.image;
        }
        return f;
    };

    QImage firstShare;
    const Finish first = finish(firstShare);
    const QImage oneGo = whole.settle(chrome(), grid());
    ASSERT_FALSE(oneGo.isNull());
    ASSERT_TRUE(first.whole) << "the spread redraw never finished";
    EXPECT_GT(first.unfinished, 3);
    ASSERT_FALSE(firstShare.isNull());
    EXPECT_GT(differing(firstShare, oneGo), 0) << "the first share already showed every record";
    EXPECT_EQ(differing(first.image, oneGo), 0);

    // A record moved while the redraw is spread: drawn again from the start.
    auto move = [](View &v) {
        QPainterPath p;
        p.addEllipse(QRectF(-9500, 5200, 3000, 1800));
        Renderable2D *r = v.renderer.renderable(v.ids[7], false);
        r->setWorldPath(p);
        v.renderer.touch(v.ids[7]);
    };
    spread.renderer.invalidateKeptImage();
    for (int i = 0; i < 3; ++i)
        spread.frame(chrome(), grid());
    ASSERT_FALSE(spread.renderer.frameWhole());
    move(spread);
    move(whole);
    QImage ignored;
    const Finish again = finish(ignored);
    ASSERT_TRUE(again.whole) << "the redraw started again never finished";
    EXPECT_GT(again.unfinished, 0) << "the moved record's redraw was not spread again";
    EXPECT_EQ(differing(again.image, whole.settle(chrome(), grid())), 0);
}

// Texts ask for their picture every frame and mostly keep the one they have:
// a whole redraw spread over frames must still finish, a new picture waits
// for it, and once whole the kept image is composited as kept, not drawn
// whole again each frame for pictures that did not change.
TEST_F(KeptImageSamplesGpu, PicturesAskedEveryFrameLetASpreadRedrawFinish)
{
    View spread;
    View whole;
    ASSERT_TRUE(initSpreadAndWhole(spread, whole));
    // A picture made once per colour asked for, as a text makes its glyphs
    // once per size.
    struct Picture
    {
        QColor asked = QColor(20, 160, 60);
        QColor made;
        int calls = 0;
    };
    auto addPicture = [](View &v, Picture &picture) {
        spreadPictureRecord(v);
        Renderable2D *r = v.renderer.renderable(v.ids.back(), false);
        r->rasterEveryPass = true;
        r->rasterCallback = [r, &picture](double) {
            ++picture.calls;
            if (picture.made == picture.asked)
                return;
            QImage image(16, 16, QImage::Format_RGBA8888);
            image.fill(picture.asked);
            r->setTextureImage(image);
            picture.made = picture.asked;
        };
    };
    Picture spreadPicture;
    Picture wholePicture;
    spread.addScene();
    whole.addScene();
    addPicture(spread, spreadPicture);
    addPicture(whole, wholePicture);

    // Frames until the spread view shows its records whole; the frames it took.
    auto finish = [&] {
        for (int i = 1; i <= 2000; ++i) {
            if (spread.frame(chrome(), grid()).isNull())
                return -1;
            if (spread.renderer.frameWhole() && !spread.renderer.moreFramesWanted
                && !spread.renderer.deferredTilesPending)
                return i;
        }
        return -1;
    };
    ASSERT_GT(finish(), 3) << "the spread redraw never finished";
    ASSERT_GT(spreadPicture.calls, 0);
    EXPECT_EQ(differing(spread.frame(chrome(), grid()), whole.settle(chrome(), grid())), 0);
    for (int i = 0; i < 3; ++i) {
        spread.frame(chrome(), grid());
        SCOPED_TRACE(i);
        EXPECT_EQ(spread.renderer.frameStats.keptImageFull, 0) << "drawn whole again with nothing changed";
        EXPECT_EQ(spread.renderer.frameStats.keptImageTiles, 0);
    }

    // A new picture asked for while a redraw is spread: made once it is
    // whole, and then drawn as the one-go frame draws it.
    spread.renderer.invalidateKeptImage();
    spread.frame(chrome(), grid());
    ASSERT_FALSE(spread.renderer.frameWhole());
    spreadPicture.asked = wholePicture.asked = QColor(200, 40, 40);
    ASSERT_GT(finish(), 0) << "the redraw with a new picture never finished";
    EXPECT_EQ(spreadPicture.made, spreadPicture.asked);
    const QImage spreadLast = spread.frame(chrome(), grid());
    EXPECT_EQ(differing(spreadLast, whole.settle(chrome(), grid())), 0);
}

// A spread canvas's first frames on a new device draw each pipeline once,
// unseen, on the kept image and on the target, a share a frame, before the
// drawing's first frame, so the driver compiles them there; those frames
// show the background alone, the redraw then ends as the one-go frame, and
// neither a later whole redraw nor a new size makes them again.
TEST_F(KeptImageSamplesGpu, FirstFramesMakeThePipelinesOnceAndShowTheBackground)
{
    View spread;
    View whole;
    ASSERT_TRUE(initSpreadAndWhole(spread, whole));
    spread.addScene();
    whole.addScene();
    const QRgb paper = QColor(Qt::white).rgba();

    struct Run
    {
        bool whole = false;
        int warmup = 0;
        int warmupNotBackground = 0;
        int unfinished = 0;
        QImage image;
    };
    auto run = [&] {
        Run r;
        for (int i = 0; i < 2000; ++i) {
            r.image = spread.frame(chrome(), grid());
            if (r.image.isNull())
                return r;
            if (spread.renderer.pipelineWarmup.thisFrame()) {
                ++r.warmup;
                for (int y = 0; y < r.image.height(); ++y)
                    for (int x = 0; x < r.image.width(); ++x)
                        r.warmupNotBackground += r.image.pixel(x, y) != paper ? 1 : 0;
            }
            if (spread.renderer.frameWhole() && !spread.renderer.moreFramesWanted
                && !spread.renderer.deferredTilesPending) {
                r.whole = true;
                return r;
            }
            r.unfinished += spread.renderer.pipelineWarmup.thisFrame() ? 0 : 1;
        }
        return r;
    };

    const Run first = run();
    const QImage oneGo = whole.settle(chrome(), grid());
    ASSERT_TRUE(first.whole) << "the first redraw never finished";
    EXPECT_GT(first.warmup, 0) << "no frame made the pipelines ahead";
    EXPECT_EQ(first.warmupNotBackground, 0) << "a warm-up frame showed more than the background";
    EXPECT_GT(first.unfinished, 0) << "the drawing's redraw was not spread after the warm-up";
    EXPECT_EQ(differing(first.image, oneGo), 0);
    EXPECT_EQ(whole.renderer.pipelineWarmup.frames(), 0) << "a frame drawn in one go waited for a warm-up";
    const int draws = spread.renderer.pipelineWarmup.draws();
    // Every pipeline on the kept image and on the target, before and after
    // a resolve.
    EXPECT_GE(draws, 4 * 12);
    EXPECT_FALSE(spread.renderer.pipelineWarmup.holdsBuffer()) << "the warm-up's buffer was kept";

    // A whole redraw later, and the device's targets made anew.
    spread.renderer.invalidateKeptImage();
    const Run again = run();
    ASSERT_TRUE(again.whole);
    EXPECT_EQ(again.warmup, 0);
    spread.renderer.initialize(m_rhi->rhi(), spread.target.renderPass(), 1);
    spread.addScene();
    const Run rebuilt = run();
    ASSERT_TRUE(rebuilt.whole);
    EXPECT_EQ(rebuilt.warmup, 0);
    EXPECT_EQ(spread.renderer.pipelineWarmup.draws(), draws) << "a pipeline was made ahead twice";
}

// The first frames' warm-up draws with the canvas's own bindings and those
// of the kept image's pictures. A frame that needs more uniform blocks makes
// the uniform buffer anew: bindings left naming the old one had the driver
// read freed memory (a crash at a window's start, a few times in a hundred).
TEST_F(KeptImageSamplesGpu, BindingsFollowTheUniformBufferWhenItGrows)
{
    auto bindsLiveUniforms = [](const QRhiShaderResourceBindings *srb, const QRhiBuffer *live) {
        if (!srb)
            return false;
        for (auto it = srb->cbeginBindings(); it != srb->cendBindings(); ++it) {
            const QRhiShaderResourceBinding::Data *d = it->data();
            if (d->type == QRhiShaderResourceBinding::UniformBuffer && d->u.ubuf.buf != live)
                return false;
        }
        return true;
    };
    View spread;
    View whole;
    ASSERT_TRUE(initSpreadAndWhole(spread, whole));
    spread.addScene();
    whole.addScene();
    VRO::CanvasPipelines &p = spread.renderer.pipelines;
    auto grow = [&] { ASSERT_TRUE(p.ensureUniformCapacity(p.uniformCapacity * 4 + 64)); };

    // Grown before the first frame, and again once the warm-up has made the
    // kept image: every frame of the warm-up runs on the live buffer.
    grow();
    for (QRhiShaderResourceBindings *srb : {p.sharedBindings, p.depthBindings, p.texQuadBindings})
        EXPECT_TRUE(bindsLiveUniforms(srb, p.uniformBuffer));
    ASSERT_FALSE(spread.frame(chrome(), grid()).isNull());
    ASSERT_TRUE(spread.renderer.pipelineWarmup.thisFrame()) << "the first frame was no warm-up frame";
    grow();
    int warmupFrames = 0;
    bool finished = false;
    for (int i = 0; i < 2000 && !finished; ++i) {
        ASSERT_FALSE(spread.frame(chrome(), grid()).isNull());
        if (spread.renderer.pipelineWarmup.thisFrame()) {
            ++warmupFrames;
            EXPECT_TRUE(bindsLiveUniforms(spread.renderer.keptImage.bindings, p.uniformBuffer));
            EXPECT_TRUE(bindsLiveUniforms(spread.renderer.keptImage.clearBindings, p.uniformBuffer));
        }
        finished = spread.renderer.frameWhole() && !spread.renderer.moreFramesWanted
            && !spread.renderer.deferredTilesPending;
    }
    ASSERT_TRUE(finished) << "the redraw never finished";
    EXPECT_GT(warmupFrames, 0);
    EXPECT_EQ(differing(spread.frame(chrome(), grid()), whole.settle(chrome(), grid())), 0);
}

// The outline of a selection is drawn once and then laid over the frames
// whose chrome alone changes: a large selection's outline held llvmpipe for
// a fifth of a second every frame after an import. Laid over, it must look
// as drawn over the records directly, and follow a pan, a new selection and
// a colour that lets the records show through.
TEST_F(KeptImageSamplesGpu, AnOutlineDrawnOnceIsLaidOverFramesWhoseChromeAloneChanges)
{
    struct Case
    {
        const char *name;
        QColor color;
        double width;
    };
    const Case cases[] = {
        {"opaque", QColor(255, 0, 0), 3.0},
        {"see-through", QColor(0, 160, 255, 140), 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        View own;
        View reference;
        ASSERT_TRUE(initOwnAndReference(own, reference));
        auto select = [&](size_t from, size_t to) {
            for (View *v : {&own, &reference}) {
                const QList<UniqueId> ids(v->ids.begin() + qsizetype(from), v->ids.begin() + qsizetype(to));
                v->renderer.setSelectionHighlight(ids, c.color, c.width);
            }
        };
        auto outlineTriangles = [&] {
            return own.renderer.frameStats.categories[Scene2DRenderer::SelectionHighlight].triangles;
        };
        // Chrome that moves as a hover does, frame by frame, above the
        // records: where chrome crosses the outline's antialiased edge, a
        // pixel blends the outline's resolved coverage, not its samples.
        auto hover = [](int step) {
            OverlayItem line;
            line.path.moveTo(-9000 + 700.0 * step, 6600);
            line.path.lineTo(-5000 + 700.0 * step, 7600);
            line.color = QColor(0, 120, 255);
            line.width = 2.0;
            return QList<OverlayItem>{line};
        };
        select(0, own.ids.size());
        own.frame(hover(0), grid());
        ASSERT_GT(outlineTriangles(), 100);
        own.settle(hover(0), grid());
        reference.settle(hover(0), grid());
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(step);
            const QImage image = own.frame(hover(step), grid());
            ASSERT_FALSE(image.isNull());
            EXPECT_LE(outlineTriangles(), 2) << "the outline was drawn again for a hover";
            EXPECT_EQ(differing(image, reference.frame(hover(step), grid())), 0);
        }

        // A pan draws the outline again where it now lies, once.
        for (View *v : {&own, &reference})
            v->camera = v->target.camera(QPointF(1700, -900), 320.0 / 22000.0);
        const QImage panned = own.settle(hover(3), grid());
        EXPECT_EQ(differing(panned, reference.settle(hover(3), grid())), 0);
        own.frame(hover(4), grid());
        EXPECT_LE(outlineTriangles(), 2);
        EXPECT_EQ(differing(own.frame(hover(4), grid()), reference.frame(hover(4), grid())), 0);

        // A smaller selection leaves nothing of the larger one's outline.
        select(20, 24);
        const QImage fewer = own.settle(hover(5), grid());
        EXPECT_EQ(differing(fewer, reference.settle(hover(5), grid())), 0);
        own.frame(hover(6), grid());
        EXPECT_LE(outlineTriangles(), 2);
        EXPECT_EQ(differing(own.frame(hover(6), grid()), reference.frame(hover(6), grid())), 0);

        // An outline all off the view draws nothing beside the chrome.
        for (View *v : {&own, &reference})
            v->camera = v->target.camera(QPointF(0, 9000), 320.0 / 22000.0);
        const QImage away = own.settle(hover(7), grid());
        EXPECT_EQ(outlineTriangles(), 0);
        EXPECT_GT(own.renderer.frameStats.chromePixels, 0);
        EXPECT_EQ(differing(away, reference.settle(hover(7), grid())), 0);
    }
}

// A large outline drawn into its image in one frame held llvmpipe for a
// quarter of a second after a large import: where the view spreads its
// work, it is drawn a share of its parts a frame, shows only once whole,
// and then looks as drawn directly.
TEST_F(KeptImageSamplesGpu, ALargeOutlineIsMadeAShareOfItsPartsAFrame)
{
    View spread;
    View reference;
    ASSERT_TRUE(initOwnAndReference(spread, reference));
    spread.renderer.spreadWholeRedraws = true;
    // Parts of a few records, one part a frame.
    spread.renderer.highlightShareRecords = 8;
    spread.renderer.keptOutline.setShareTriangles(1);
    const QList<UniqueId> all(spread.ids.begin(), spread.ids.end());
    const QList<UniqueId> allReference(reference.ids.begin(), reference.ids.end());
    spread.renderer.setSelectionHighlight(all, QColor(255, 0, 0), 3.0);
    reference.renderer.setSelectionHighlight(allReference, QColor(255, 0, 0), 3.0);

    auto outlineTriangles = [&] {
        return spread.renderer.frameStats.categories[Scene2DRenderer::SelectionHighlight].triangles;
    };
    int makingFrames = 0;
    qint32 most = 0;
    QImage last;
    bool settled = false;
    for (int i = 0; i < 400 && !settled; ++i) {
        last = spread.frame({}, grid());
        ASSERT_FALSE(last.isNull());
        const qint32 drawn = outlineTriangles();
        most = std::max(most, drawn);
        makingFrames += drawn > 2 ? 1 : 0;
        settled = spread.renderer.frameWhole() && !spread.renderer.moreFramesWanted
            && !spread.renderer.deferredTilesPending && drawn <= 2 && drawn > 0;
    }
    ASSERT_TRUE(settled) << "the outline was never laid over";
    const auto &parts = spread.renderer.highlightParts;
    ASSERT_GE(parts.size(), size_t(4));
    qint32 largestPart = 0;
    for (const auto &part : parts)
        largestPart = std::max(largestPart, part.indexCount / 3);
    EXPECT_EQ(makingFrames, int(parts.size()));
    EXPECT_LE(most, largestPart) << "a frame drew more than one part of the outline";
    EXPECT_EQ(differing(last, reference.settle({}, grid())), 0);
}
