#include "CanvasTestSupport.h"
#include "canvas/CanvasCursor.h"
#include "canvas/CanvasParts.h"

#include "canvas/ViewportPrintPass.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "render2d/InkContrast.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportRenderLimit.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

using namespace VRO;

namespace {

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The sheet's provider of the viewport once its render has landed; null
// when there is none or the render does not land.
ViewportViewProvider *renderedProvider(test::SheetCanvasDoc &t, const Viewport *viewport)
{
    auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
    const bool landed = provider && test::waitUntil([&] {
        t.host.renderViewportsNow();
        return provider->hasRender() && !provider->isSourceDirty();
    });
    return landed ? provider : nullptr;
}

// The colour of the area that stands out most from white paper, with the
// render laid on that paper.
QColor boldestOnPaper(const QImage &render, const QRect &area)
{
    QImage onPaper(render.size(), QImage::Format_RGB32);
    onPaper.fill(Qt::white);
    QPainter(&onPaper).drawImage(0, 0, render);
    QColor best = Qt::white;
    const QRect within = area.intersected(onPaper.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = onPaper.pixelColor(x, y);
            if (InkContrast::ratio(c, Qt::white) > InkContrast::ratio(best, Qt::white))
                best = c;
        }
    return best;
}

} // namespace

// The sheet window on the GPU, its viewport drawn by the render host on the
// GPU: after the right crop edge moves in, the model under each sheet point
// is still drawn at that point, and nothing beyond the moved edge is drawn.
TEST(CanvasViewportGpu, AMovedCropEdgeDrawsTheSourceUnderEverySheetPointAtThatPoint)
{
    test::SheetCanvasDoc t;
    t.sheet->backgroundColor = Qt::white;
    t.sheet->camera.center = QPointF(0, 0);
    t.sheet->camera.zoom = 0.15; // the 2000 x 1500 frame is 300 x 225 pixels
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceScale(10.0);
    vp->setSourceCenter({5000.0, 5000.0, 0.0});
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(12.7);
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    Viewport::CropPath crop;
    crop.kind = 1;
    crop.points = {QPointF(-1000, -750), QPointF(500, -750), QPointF(500, 750), QPointF(-1000, 750)};
    ASSERT_TRUE(viewport->setCropPath(crop, nullptr));

    const struct
    {
        QPointF sheet;
        QColor fill;
        bool shown;
    } marks[] = {
        {{-600, 0}, QColor(0xD0, 0x20, 0x20), true},
        {{200, 300}, QColor(0x20, 0xA0, 0x40), true},
        {{-850, -600}, QColor(0x20, 0x40, 0xD0), true},
        {{750, 0}, QColor(0xE0, 0xA0, 0x10), false}, // beyond the moved edge
    };
    for (const auto &mark : marks) {
        // 200 sheet units square, unstroked, centred where the mark belongs.
        const QPointF q = viewport->paperToSourceWorld(mark.sheet);
        RectangleObject *r = t.rect(QRectF(q.x() - 1000, q.y() - 1000, 2000, 2000));
        r->appearance().fillColor.setValue(int(mark.fill.rgba()));
        r->appearance().strokeWidth.setValue(0);
    }
    test::processEvents();
    ASSERT_NE(renderedProvider(t, viewport), nullptr);

    QImage frame = t.sheet->grabFramebuffer();
    for (int i = 0; i < 20 && (t.sheet->renderer.moreFramesWanted || t.sheet->renderer.deferredTilesPending); ++i)
        frame = t.sheet->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    const double ratio = frame.width() / double(t.sheet->width());
    for (const auto &mark : marks) {
        SCOPED_TRACE(mark.sheet.x());
        const QPointF at = t.sheet->camera.worldToScreen(mark.sheet) * ratio;
        const QColor got = frame.pixelColor(at.toPoint());
        if (mark.shown) {
            EXPECT_LE(colourDistance(got, mark.fill), 60)
                << "drawn " << got.name().toStdString() << " where " << mark.fill.name().toStdString() << " belongs";
        } else {
            EXPECT_GT(colourDistance(got, mark.fill), 120) << "drawn beyond the crop: " << got.name().toStdString();
        }
    }
}

// The out-of-date warning over a sheet viewport is the sheet's own: it goes
// as soon as the viewport has drawn, with the cursor still, and a sheet
// canvas that turns to another document does not keep it.
TEST(CanvasViewportGpu, TheOutOfDateWarningGoesOnceTheViewportDrawsAndStaysWithItsDocument)
{
    test::SheetCanvasDoc t;
    t.sheet->camera.center = QPointF(0, 0);
    t.sheet->camera.zoom = 0.1;
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceCenter({500.0, 500.0, 0.0});
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    t.rect(QRectF(0, 0, 1000, 1000));
    test::processEvents();
    auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
    ASSERT_NE(provider, nullptr);
    const QString stale =
        QStringLiteral("Viewport is out of date \u2014 move away and back, or wait for its source render to finish.");
    QSignalSpy warned(t.sheet.get(), &Canvas2DView::toolWarningChanged);
    auto hoverViewport = [&] {
        provider->markSourceDirty();
        t.sheet->owners().cursor.place(t.sheet->camera.worldToScreen(QPointF(0, 0)).toPoint());
        t.sheet->refreshToolWarning();
    };

    hoverViewport();
    ASSERT_EQ(t.sheet->owners().toolLink.warning(), stale);
    ASSERT_TRUE(test::waitUntil([&] {
        t.host.renderViewportsNow();
        return !provider->isStale();
    }));
    EXPECT_TRUE(t.sheet->owners().toolLink.warning().isEmpty()) << "the warning outlived the render";
    ASSERT_FALSE(warned.isEmpty());
    EXPECT_TRUE(warned.last().at(0).toString().isEmpty());

    // Warned again, then the canvas shows another document.
    hoverViewport();
    ASSERT_EQ(t.sheet->owners().toolLink.warning(), stale);
    Document other;
    t.sheet->setDocument(&other);
    EXPECT_TRUE(t.sheet->owners().toolLink.warning().isEmpty()) << "the warning followed into another document";
    EXPECT_TRUE(warned.last().at(0).toString().isEmpty());
    t.sheet->setDocument(nullptr);
}

// A capture by the render host whose renderer cannot make its kept image
// asks for samples in the target during the frame: the grab then comes back
// whole, at the size asked for and showing the scene, with no read of the
// target the frame dropped.
TEST(CanvasViewportGpu, ACaptureWhoseKeptImageFailsMidFrameStillComesBackWhole)
{
    test::CanvasDoc t;
    t.view->offscreenRenderHost = true;
    RectangleObject *r = t.rect(QRectF(0, 0, 1000, 1000));
    r->appearance().fillColor.setValue(int(QColor(0xD0, 0x20, 0x20).rgba()));
    r->appearance().strokeWidth.setValue(0);
    test::processEvents();
    const QRectF source(-100, -100, 1200, 1200);
    const QSize size(120, 100);
    ASSERT_FALSE(t.view->renderViewportImage(source, size, Qt::white).isNull());
    t.view->renderer.keptImage.failed = true;
    ASSERT_GT(t.view->renderer.passSamplesWanted(), t.view->sampleCount());
    const QImage image = t.view->renderViewportImage(source, size, Qt::white);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    EXPECT_LE(colourDistance(image.pixelColor(size.width() / 2, size.height() / 2), QColor(0xD0, 0x20, 0x20)), 60);
    EXPECT_EQ(t.view->sampleCount(), t.view->renderer.passSamplesWanted());
}

// A capture larger than the canvas draws at once is made a piece at a time:
// the canvas, and so its frame buffers, never grow past one piece, and the
// pieces meet without a seam (a shape across their edge is drawn whole, the
// ground beside it stays blank).
TEST(CanvasViewportGpu, ALargeCaptureIsDrawnInPiecesTheCanvasNeverGrowsPast)
{
    test::CanvasDoc t;
    t.view->offscreenRenderHost = true;
    const QColor red(0xD0, 0x20, 0x20), blue(0x20, 0x40, 0xD0);
    const int side = Canvas2DView::kCaptureTileSide;
    // One pixel a document unit: the red band runs across one piece's edge,
    // the blue one across the next.
    const int split = side + side / 2;
    for (const auto &[area, colour] : {std::pair{QRectF(0, 0, split, 1000), red},
                                       std::pair{QRectF(split, 0, 2 * side, 1000), blue}}) {
        RectangleObject *r = t.rect(area);
        r->appearance().fillColor.setValue(int(colour.rgba()));
        r->appearance().strokeWidth.setValue(0);
    }
    test::processEvents();
    const QSize size(2 * side + 500, 1500);
    const QRectF source(0, -250, size.width(), size.height());
    const QImage image = t.view->renderViewportImage(source, size, Qt::white);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    EXPECT_LE(t.view->width(), side);
    EXPECT_LE(t.view->height(), side);
    EXPECT_LE(t.view->renderer.keptImage.size.width(), side);
    EXPECT_LE(t.view->renderer.keptImage.size.height(), side);
    // What a print's pieces drew is not drawn again: the canvas gives its
    // frame buffers back until its next capture.
    EXPECT_FALSE(t.view->renderer.holdsKeptImage());
    struct Probe
    {
        int x, y;
        QColor colour;
    };
    for (const Probe &p : {Probe{10, 700, red}, Probe{side - 1, 700, red}, Probe{side, 700, red},
                           Probe{split - 10, 700, red}, Probe{split + 10, 700, blue}, Probe{2 * side - 1, 700, blue},
                           Probe{2 * side, 700, blue}, Probe{side, 100, Qt::white}, Probe{2 * side, 1400, Qt::white},
                           Probe{size.width() - 1, 700, blue}})
        EXPECT_LE(colourDistance(image.pixelColor(p.x, p.y), p.colour), 60) << p.x << "," << p.y;
    // The bands' edges lie on the same rows on either side of a piece's edge.
    for (const int x : {side - 1, side, 2 * side - 1, 2 * side}) {
        const QColor band = x < split ? red : blue;
        for (const auto &[y, colour] : {std::pair{249, QColor(Qt::white)}, std::pair{251, band},
                                        std::pair{1248, band}, std::pair{1251, QColor(Qt::white)}})
            EXPECT_LE(colourDistance(image.pixelColor(x, y), colour), 60) << x << "," << y;
    }
}

// A fixture type whose nested geometry references reach 500 m either side
// and 3 km ahead and behind, placed and framed by a sheet viewport at 1:500
// (2 m by 12 m of paper, some 21 000 by 120 000 pixels at its DPI): the
// automatic render waits for the user, and Render draws it within the size
// limit, the render host never past a piece, rather than gigabytes.
TEST(CanvasViewportGpu, RenderOfAViewportFramingAKilometresLongFixtureStaysWithinTheLimit)
{
    test::SheetCanvasDoc t;
    DocumentAssetStore store;
    t.host.setAssetStore(&store);
    t.sheet->setAssetStore(&store);
    QFile archive(QStringLiteral(VRO_TEST_DATA_DIR "/canvas/far_reach.gdtf"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    Asset *type = GdtfLibraryImporter::ensureDocumentResource(&t.doc, archive.readAll(), QStringLiteral("far-reach"),
                                                              &store, nullptr);
    ASSERT_NE(type, nullptr);
    t.doc.setActiveContainer(t.space);
    ASSERT_NE(GdtfLibraryImporter::placeFixtureFromResource(&t.doc, type, {0, 0, 0}, &store, nullptr, nullptr, 0),
              nullptr);
    QRectF reach;
    ASSERT_TRUE(test::waitUntil([&] {
        test::processEvents();
        reach = t.host.renderer.contentBounds();
        return reach.width() > 1.0e7 && reach.height() > 6.0e7;
    })) << reach.width() << " x " << reach.height();

    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceScale(500.0);
    vp->setSourceCenter({reach.center().x(), reach.center().y(), 0.0});
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("Width")))->setValue(reach.width() / 500.0);
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("Height")))->setValue(reach.height() / 500.0);
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(254.0);
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    const QSize asked = viewport->capturePixelSize();
    ASSERT_GT(asked.width(), 20000);
    ASSERT_GT(asked.height(), 120000);
    test::processEvents();
    auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(test::waitUntil([&] {
        t.host.renderViewportsNow();
        return provider->isTooLarge();
    }));
    EXPECT_FALSE(provider->hasRender());

    QSignalSpy completed(provider, &ViewportViewProvider::renderCompleted);
    Q_EMIT viewport->manualRenderRequested();
    ASSERT_TRUE(test::waitUntil([&] {
        t.host.renderViewportsNow();
        return provider->hasRender() && !provider->isSourceDirty();
    }));
    EXPECT_GE(completed.size(), 1);
    const QSize drawn = t.sheet->renderer.renderable(viewport->id(), false)->textureImage.size();
    EXPECT_EQ(drawn, asked.scaled(kMaxViewportRenderSide, kMaxViewportRenderSide, Qt::KeepAspectRatio));
    EXPECT_LE(t.host.width(), Canvas2DView::kCaptureTileSide);
    EXPECT_LE(t.host.height(), Canvas2DView::kCaptureTileSide);
    EXPECT_FALSE(viewport->isDpiRenderable());

    // A print at the viewport's DPI draws it again at the print's bound, no
    // more, a piece of rows at a time, and gives the screen its render back.
    {
        ViewportPrintPass print(*t.sheet, 254.0);
        const QSize whole = provider->printSize();
        EXPECT_EQ(whole, asked.scaled(ViewportPrintPass::kMaxSide, ViewportPrintPass::kMaxSide, Qt::KeepAspectRatio));
        const Renderable2D *record = t.sheet->renderer.renderable(viewport->id(), false);
        print.prepareRows(record->worldBounds, whole, 0, whole.height() / 64);
        const QImage piece = record->textureImage;
        EXPECT_EQ(piece.width(), whole.width());
        EXPECT_GE(piece.height(), whole.height() / 64);
        EXPECT_LE(piece.sizeInBytes(), ViewportPrintPass::kMaxPieceBytes);
        EXPECT_LE(t.host.width(), Canvas2DView::kCaptureTileSide);
        EXPECT_LE(t.host.height(), Canvas2DView::kCaptureTileSide);
    }
    EXPECT_EQ(t.sheet->renderer.renderable(viewport->id(), false)->textureImage.size(), drawn);

    // Made small enough, it renders by itself at its own pixels again.
    static_cast<AttributeFloat *>(viewport->attributeByName(QStringLiteral("DPI")))->setValue(2.54);
    ASSERT_TRUE(viewport->isDpiRenderable());
    ASSERT_TRUE(test::waitUntil([&] {
        t.host.renderViewportsNow();
        return !provider->isSourceDirty() && provider->hasRender();
    }));
    EXPECT_FALSE(provider->isTooLarge());
    EXPECT_EQ(t.sheet->renderer.renderable(viewport->id(), false)->textureImage.size(),
              viewport->capturePixelSize());
    t.sheet->setAssetStore(nullptr);
    t.host.setAssetStore(nullptr);
}

// No caller gets a capture larger than the largest any of them may ask: it
// is refused with a warning before a pixel of it is made.
TEST(CanvasViewportGpu, ACaptureLargerThanAnyCallerMayAskIsRefusedAndSaysSo)
{
    test::CanvasDoc t;
    t.view->offscreenRenderHost = true;
    t.rect(QRectF(0, 0, 1000, 1000));
    test::processEvents();
    const int most = ViewportPrintPass::kMaxSide;
    struct Case
    {
        const char *name;
        QSize size;
        bool refused;
    };
    const Case cases[] = {
        {"a kilometres-long viewport at its DPI", QSize(21187, 120318), true},
        {"one pixel too wide", QSize(most + 1, 16), true},
        {"one pixel too tall", QSize(16, most + 1), true},
        {"the largest side of both", QSize(most + 1, most + 1), true},
        {"within the bound", QSize(64, 48), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const QImage image = t.view->renderViewportImage(QRectF(-100, -100, 1200, 1200), c.size, Qt::white);
        EXPECT_EQ(image.isNull(), c.refused);
        if (!c.refused) {
            EXPECT_EQ(image.size(), c.size);
        }
        const QString said = QStringLiteral("A viewport render of %1 \u00d7 %2 px was refused")
                                 .arg(c.size.width())
                                 .arg(c.size.height());
        EXPECT_EQ(!log.linesStartingWith(said).isEmpty(), c.refused);
        EXPECT_LE(t.view->width(), Canvas2DView::kCaptureTileSide);
    }
}

// A capture asked of the render host while it is capturing (a handler run
// during the capture's frame or its wait for events) is refused: it would
// resize and reframe the target under the capture in hand, which would then
// come back showing the other's picture.
TEST(CanvasViewportGpu, ACaptureAskedForDuringAnotherOfTheSameCanvasIsRefused)
{
    test::CanvasDoc t;
    t.view->offscreenRenderHost = true;
    const QColor red(0xD0, 0x20, 0x20), blue(0x20, 0x40, 0xD0);
    for (const auto &[area, colour] : {std::pair{QRectF(0, 0, 1000, 1000), red},
                                       std::pair{QRectF(5000, 0, 1000, 1000), blue}}) {
        RectangleObject *r = t.rect(area);
        r->appearance().fillColor.setValue(int(colour.rgba()));
        r->appearance().strokeWidth.setValue(0);
    }
    test::processEvents();
    const QRectF redArea(100, 100, 800, 800), blueArea(5100, 100, 800, 800);
    const QSize size(120, 100);
    ASSERT_FALSE(t.view->renderViewportImage(redArea, size, Qt::white).isNull());

    bool asked = false;
    QImage nested;
    const QMetaObject::Connection during = QObject::connect(t.view.get(), &Canvas2DView::framePainted, [&] {
        if (asked)
            return;
        asked = true;
        nested = t.view->renderViewportImage(blueArea, QSize(40, 30), Qt::white);
    });
    const QImage image = t.view->renderViewportImage(redArea, size, Qt::white);
    QObject::disconnect(during);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(nested.isNull());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    EXPECT_LE(colourDistance(image.pixelColor(size.width() / 2, size.height() / 2), red), 60);

    // Asked again once the first is done, it is served.
    const QImage after = t.view->renderViewportImage(blueArea, QSize(40, 30), Qt::white);
    ASSERT_FALSE(after.isNull());
    EXPECT_LE(colourDistance(after.pixelColor(20, 15), blue), 60);
}

// A data tag of the show's style (a bold 8 pt number, white as every new
// text is, read in black on the light plan) seen through a 1:50 viewport
// whose background is clear over the sheet's paper. Its number reads
// on that paper in the viewport's render, on screen and in a print, as it
// does on the light plan; ink that reads on paper keeps its colour.
TEST(CanvasViewportGpu, ATagsWhiteNumberPrintsInInkThatReadsOnTheSheetsPaper)
{
    struct Case
    {
        const char *what;
        QRgb ink;
        double atLeast; // contrast on the paper
        bool asItIs;
    };
    const Case cases[] = {
        {"white, the new text's colour", 0xffffffffu, 12.0, false},
        {"black", 0xff000000u, 12.0, true},
        {"red", 0xffd02020u, 4.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::SheetCanvasDoc t;
        t.host.backgroundColor = QColor(0xfa, 0xfb, 0xfc);
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        vp->setSourceScale(50.0);
        vp->setSourceCenter({10000.0, 5000.0, 0.0});
        static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(300.0);
        // Clear over the sheet's paper, as the show's viewports are.
        static_cast<AttributeInt *>(vp->attributeByName(QStringLiteral("BackgroundColor")))->setValue(0x00ffffff);
        Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
        Viewport::CropPath crop;
        crop.kind = 1;
        crop.points = {QPointF(-300, -200), QPointF(300, -200), QPointF(300, 200), QPointF(-300, 200)};
        ASSERT_TRUE(viewport->setCropPath(crop, nullptr));

        // The tag's target draws nothing, so only the number inks the render.
        RectangleObject *target = t.rect(QRectF(9000.0, 4000.0, 1000.0, 1000.0));
        target->appearance().strokeWidth.setValue(0);
        target->appearance().fillOpacity.setValue(0.0);
        auto tagObject = std::make_unique<DataTagInstance>();
        tagObject->setLocation({9700.0, 5300.0, 0.0});
        tagObject->setScale({50.0, 50.0, 1.0});
        tagObject->targetLink().setLink(target);
        tagObject->setPlacement(int(TagPlacement::Offset));
        DataTagInstance *tag = t.add(std::move(tagObject));
        auto number = std::make_unique<TextObject>();
        number->setRichText(QStringLiteral("<p>30</p>"));
        number->setFontSize(8.0);
        number->setFontBold(true);
        number->setTextColor(int(c.ink));
        number->parentGroupLink().setLink(tag);
        TextObject *text = t.add(std::move(number));
        tag->childrenLink().addLink(text);
        test::processEvents();
        ViewportViewProvider *provider = renderedProvider(t, viewport);
        ASSERT_NE(provider, nullptr);
        const Renderable2D *numberRecord = t.host.renderer.renderable(text->id(), false);
        ASSERT_NE(numberRecord, nullptr);
        const QRectF drawn = numberRecord->worldBounds.normalized();
        ASSERT_GT(drawn.width(), 0.0);
        // Where the number lies in a render, which spans the source rectangle.
        const QRectF source = viewport->sourceWorldRect().normalized();
        const auto area = [&](const QImage &render) {
            const double kx = render.width() / source.width();
            const double ky = render.height() / source.height();
            return QRectF((drawn.left() - source.left()) * kx, (drawn.top() - source.top()) * ky, drawn.width() * kx,
                          drawn.height() * ky)
                .toAlignedRect();
        };
        const auto check = [&](const char *render, const QImage &image) {
            SCOPED_TRACE(render);
            ASSERT_FALSE(image.isNull());
            const QRect at = area(image);
            ASSERT_GT(at.height(), 20) << "the number is large enough to have a stroke's inside";
            const QColor ink = boldestOnPaper(image, at);
            EXPECT_GE(InkContrast::ratio(ink, Qt::white), c.atLeast) << ink.name().toStdString();
            if (c.asItIs)
                EXPECT_LE(colourDistance(ink, QColor::fromRgba(c.ink)), 60) << ink.name().toStdString();
        };
        check("the viewport's render", provider->primaryRecord()->textureImage);
        {
            ViewportPrintPass print(*t.sheet, 600.0);
            const QSize whole = provider->printSize();
            ASSERT_FALSE(whole.isEmpty());
            print.prepareRows(provider->primaryRecord()->worldBounds, whole, 0, whole.height());
            ASSERT_EQ(provider->primaryRecord()->textureImage.size(), whole);
            check("the print's render", provider->primaryRecord()->textureImage);
        }
        EXPECT_EQ(quint32(text->textColor()), c.ink) << "the stored colour stays";
    }
}

// A stored render is held as the document stores it, encoded, while no
// shown sheet draws it: shown again, its sheet draws the very same picture
// from the store, decoded for the time it shows, without rendering again.
TEST(CanvasViewportGpu, AStoredRenderIsHeldDecodedOnlyWhileASheetShowsIt)
{
    test::SheetCanvasDoc t;
    DocumentAssetStore store;
    t.host.setAssetStore(&store);
    t.sheet->setAssetStore(&store);
    RectangleObject *shape = t.rect(QRectF(-400, -300, 800, 600));
    shape->appearance().fillColor.setValue(int(QColor(0x20, 0x60, 0xC0).rgba()));
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceScale(10.0);
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    auto *otherSheet =
        static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    otherSheet->paperSetupLink().setLink(t.paper);
    test::processEvents();
    ViewportViewProvider *provider = renderedProvider(t, viewport);
    ASSERT_NE(provider, nullptr);
    const QImage drawn = provider->primaryRecord()->textureImage;
    ASSERT_FALSE(drawn.isNull());
    const QString key = viewport->id().toString();
    ASSERT_NE(store.viewportRender(key), nullptr);

    struct Step
    {
        const char *name;
        GeneralSceneDescription *shown;
        bool decoded;
    };
    const Step steps[] = {
        {"another sheet shown", otherSheet, false},
        {"its sheet shown again", t.sheetSpace, true},
        {"another sheet shown once more", otherSheet, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        t.sheet->setContentContainer(step.shown);
        test::processEvents();
        const ViewportRenderRecord *stored = store.viewportRender(key);
        ASSERT_NE(stored, nullptr) << "the stored render was dropped";
        if (!step.decoded) {
            EXPECT_TRUE(test::waitUntil([&] { return store.decodedViewportRenderBytes() == 0; }))
                << store.decodedViewportRenderBytes() << " bytes still decoded";
            stored = store.viewportRender(key);
            ASSERT_NE(stored, nullptr);
            EXPECT_FALSE(stored->cachedPng.isEmpty());
            EXPECT_EQ(t.sheet->viewProviders.value(viewport->id()), nullptr);
            continue;
        }
        auto *again = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->hasRender() && !again->isSourceDirty()) << "the sheet rendered its viewport again";
        EXPECT_EQ(again->primaryRecord()->textureImage, drawn) << "the sheet draws another picture";
    }
    t.sheet->setAssetStore(nullptr);
    t.host.setAssetStore(nullptr);
}

// A print draws a viewport finer than its render a piece at a time as the
// print's rows are made: no piece holds more than its bound in bytes or the
// rows of the source's captures the print's rows reach (the whole picture
// holds about twice the bound), the pieces move down the print with its
// rows, and the rows print exactly as they do with the whole picture drawn
// at once; the screen gets its render back.
TEST(CanvasViewportGpu, APrintDrawsAViewportInPiecesThatPrintAsTheWholePictureDoes)
{
    test::SheetCanvasDoc t;
    // Thin lines, filled shapes and texts over the whole framing, so that
    // every row of the print shows something.
    for (int i = 0; i < 12; ++i) {
        RectangleObject *r = t.rect(QRectF(-1000 + i * 170, -750 + i * 120, 90 + i * 7, 60 + i * 5));
        r->appearance().fillColor.setValue(int(QColor::fromHsv(i * 30, 200, 200).rgba()));
        r->appearance().strokeWidth.setValue(1);
        auto text = std::make_unique<TextObject>();
        text->setRichText(QStringLiteral("<p>Truss %1 \u2014 18 26 30</p>").arg(i));
        text->setFontSize(3.0 + i);
        text->setTextColor(int(0xFF000000u));
        text->setTopLeft({-950.0 + i * 40, -700.0 + i * 125, 0.0});
        t.add(std::move(text));
    }
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceScale(10.0);
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(96.0);
    static_cast<AttributeInt *>(vp->attributeByName(QStringLiteral("BackgroundColor")))->setValue(int(0xFFFFFFF0u));
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    test::processEvents();
    ViewportViewProvider *provider = renderedProvider(t, viewport);
    ASSERT_NE(provider, nullptr);
    Renderable2D *record = provider->primaryRecord();
    const QImage kept = record->textureImage;
    const QRectF area = record->worldBounds;

    // The viewport's part of a 400 dpi print, in the rows an export makes at once.
    const double dpi = 400.0;
    const QSize wholeSize = viewport->capturePixelSize(dpi);
    ASSERT_GT(qint64(wholeSize.width()) * wholeSize.height() * 4, ViewportPrintPass::kMaxPieceBytes);
    const QSize print(wholeSize.width(), wholeSize.height());
    const int bandRows = 300;
    ASSERT_LE(bandRows, Canvas2DView::kCaptureTileSide);
    const auto bands = [&](const std::function<QImage(int first, int rows)> &make) {
        QList<QImage> made;
        for (int first = 0; first < print.height(); first += bandRows)
            made.append(make(first, std::min(bandRows, print.height() - first)));
        return made;
    };
    // As the print drew it before: the whole picture at once.
    QList<QImage> once;
    {
        ViewportPrintPass pass(*t.sheet, dpi);
        pass.prepareRows(area, print, 0, print.height());
        ASSERT_EQ(record->textureImage.size(), wholeSize);
        once = bands([&](int first, int rows) {
            return t.sheet->owners().paper.rasterizeRowsForPrint(area, print, first, rows, Qt::transparent);
        });
    }
    ASSERT_EQ(record->textureImage, kept);

    QSet<qint64> pieces;
    int lastTop = -1;
    QList<QImage> inPieces;
    {
        ViewportPrintPass pass(*t.sheet, dpi);
        ASSERT_EQ(provider->printSize(), wholeSize);
        inPieces = bands([&](int first, int rows) {
            pass.prepareRows(area, print, first, rows);
            const QImage &piece = record->textureImage;
            // Rows no taller than a row of the source's captures reach two of them at most.
            const int side = Canvas2DView::kCaptureTileSide;
            const qint64 bound =
                std::max<qint64>(ViewportPrintPass::kMaxPieceBytes, qint64(2) * side * print.width() * 4);
            EXPECT_LE(piece.sizeInBytes(), bound) << "rows " << first;
            EXPECT_LT(piece.sizeInBytes(), qint64(print.width()) * print.height() * 4) << "rows " << first;
            const int top = int(std::lround((record->textureQuad[0].y() - area.y()) / area.height() * print.height()));
            EXPECT_LE(top, first) << "the piece starts below the rows";
            EXPECT_GE(top, lastTop) << "the piece went back up the print";
            lastTop = top;
            pieces.insert(piece.cacheKey());
            return t.sheet->owners().paper.rasterizeRowsForPrint(area, print, first, rows, Qt::transparent);
        });
        // Rows of the print below the viewport hold no piece of it.
        pass.prepareRows(area.translated(0.0, 2.0 * area.height()), print, 0, bandRows);
        EXPECT_EQ(record->textureImage, kept) << "rows past the viewport still hold a piece of it";
    }
    EXPECT_GE(pieces.size(), 2);
    EXPECT_LT(pieces.size(), inPieces.size()) << "each piece serves the rows after it too";
    EXPECT_EQ(record->textureImage, kept) << "the screen's render is not back";
    EXPECT_TRUE(provider->printSize().isEmpty());

    ASSERT_EQ(inPieces.size(), once.size());
    int worst = 0;
    qint64 differing = 0, total = 0;
    for (int b = 0; b < once.size(); ++b) {
        ASSERT_EQ(inPieces[b].size(), once[b].size());
        ASSERT_EQ(inPieces[b].format(), once[b].format());
        for (int y = 0; y < once[b].height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(inPieces[b].constScanLine(y));
            const QRgb *e = reinterpret_cast<const QRgb *>(once[b].constScanLine(y));
            for (int x = 0; x < once[b].width(); ++x) {
                const int d = std::abs(qRed(a[x]) - qRed(e[x])) + std::abs(qGreen(a[x]) - qGreen(e[x]))
                              + std::abs(qBlue(a[x]) - qBlue(e[x])) + std::abs(qAlpha(a[x]) - qAlpha(e[x]));
                worst = std::max(worst, d);
                differing += d > 0 ? 1 : 0;
                ++total;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "of " << total << " pixels, by up to " << worst;
}
