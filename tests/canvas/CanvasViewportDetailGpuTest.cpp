// A sheet viewport on screen against the plan at the same paper scale: its
// retained render is made at the viewport's own resolution, which the
// screen's pixels rarely match.
#include "CanvasSheetSupport.h"
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "render2d/InkContrast.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/paperwork/Viewport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace VRO;

namespace {

constexpr double kSourceScale = 50.0;
const glm::dvec3 kSourceCentre{50000.0, 50000.0, 0.0};
// The line stands 8 sheet units right of the viewport's centre.
constexpr double kLineLocalX = 8.0;

// A black hairline seen through a 1:50 viewport of the default 2000 x 1500
// frame at the sheet's origin, the sheet shown on screen.
struct LineThroughViewport
{
    explicit LineThroughViewport(double dpi)
    {
        t.sheet->backgroundColor = Qt::white;
        t.view->backgroundColor = Qt::white;
        viewport = t.add(test::planViewport(kSourceScale, kSourceCentre, dpi), t.sheetSpace);
        const double x = kSourceCentre.x + kSourceScale * kLineLocalX;
        line = t.line(QPointF(x, kSourceCentre.y - 30000), QPointF(x, kSourceCentre.y + 30000));
        line->appearance().strokeColor.setValue(int(0xFF000000u));
        line->appearance().strokeWidth.setValue(1.0);
        test::processEvents();
        provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
        t.sheet->show();
        test::processEvents();
    }

    bool rendered()
    {
        return test::waitUntil([&] {
            t.host.renderViewportsNow();
            return provider && provider->hasRender() && !provider->isSourceDirty();
        });
    }

    void lookAt(double sheetZoom)
    {
        t.sheet->camera.center = QPointF(0, 0);
        t.sheet->camera.zoom = sheetZoom;
        t.sheet->update();
        // The plan at the same paper scale, centred on the same place.
        t.view->camera.center = QPointF(kSourceCentre.x, kSourceCentre.y);
        t.view->camera.zoom = sheetZoom / kSourceScale;
    }

    test::SheetCanvasDoc t;
    Viewport *viewport = nullptr;
    LineObject *line = nullptr;
    ViewportViewProvider *provider = nullptr;
};

QImage settledFrame(Canvas2DView &view)
{
    QImage frame = view.grabFramebuffer();
    for (int i = 0; i < 20 && (view.renderer.moreFramesWanted || view.renderer.deferredTilesPending); ++i)
        frame = view.grabFramebuffer();
    return frame;
}

// Across the line on three rows: the strongest contrast against the paper
// beside it, and how many pixels of a row stand out from the paper at all.
struct Cut
{
    double peak = 1.0;
    int inked = 0;
};

Cut across(const QImage &frame, int x)
{
    Cut worst{21.0, 0};
    for (int y : {frame.height() / 2 - 40, frame.height() / 2, frame.height() / 2 + 40}) {
        const QColor paper = frame.pixelColor(x - 30, y);
        Cut row;
        for (int k = x - 20; k <= x + 20; ++k) {
            const double r = InkContrast::ratio(frame.pixelColor(k, y), paper);
            row.peak = std::max(row.peak, r);
            row.inked += r >= 1.5 ? 1 : 0;
        }
        worst.peak = std::min(worst.peak, row.peak);
        worst.inked = std::max(worst.inked, row.inked);
    }
    return worst;
}

int lineColumn(const Canvas2DView &view, QPointF world)
{
    return int(std::floor(view.camera.worldToScreen(world).x()));
}

// Waits for the screen picture of the sheet's present zoom.
bool pictureMadeForTheZoom(Canvas2DView &sheet, const ViewportScreenDetail &detail)
{
    return test::waitUntil([&] {
        settledFrame(sheet);
        const double z = sheet.camera.zoom;
        return detail.isShown() && std::abs(detail.density() - z) < 0.03 * z;
    });
}

} // namespace

// Zoomed in past the render's resolution, the render's hairline spreads into
// a grey band; zoomed out from it, the render's hairline thins to a pale
// trace. On the screen the viewport's line reads as the plan's does.
TEST(CanvasViewportDetailGpu, AHairlineReadsOnTheSheetAsOnThePlanAtTheSamePaperScale)
{
    const struct
    {
        const char *name;
        double dpi;
        double sheetZoom;
    } cases[] = {
        // 1/12 pixel a sheet unit, shown at 1/2: six screen pixels a render pixel.
        {"above the render's resolution", 254.0 / 12.0, 0.5},
        // 1 pixel a sheet unit, shown at paper size on a 96 dpi screen.
        {"below the render's resolution", 254.0, 0.37795275590551186},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineThroughViewport s(c.dpi);
        ASSERT_NE(s.provider, nullptr);
        ASSERT_TRUE(s.rendered());
        s.lookAt(c.sheetZoom);

        const QImage plan = settledFrame(*s.t.view);
        ASSERT_FALSE(plan.isNull());
        const Cut onPlan =
            across(plan, lineColumn(*s.t.view, QPointF(kSourceCentre.x + kSourceScale * kLineLocalX, kSourceCentre.y)));
        ASSERT_GE(onPlan.peak, 3.0) << "the plan's own line";

        const int x = lineColumn(*s.t.sheet, QPointF(kLineLocalX, 0));
        Cut onSheet;
        const bool sharp = test::waitUntil(
            [&] {
                const QImage frame = settledFrame(*s.t.sheet);
                onSheet = across(frame, x);
                return onSheet.peak >= 0.75 * onPlan.peak && onSheet.inked <= onPlan.inked + 2;
            },
            8000);
        EXPECT_TRUE(sharp) << "on the sheet " << onSheet.peak << ":1 over " << onSheet.inked << " px, on the plan "
                           << onPlan.peak << ":1 over " << onPlan.inked << " px";
    }
}

// The zoom stays fluid: wheel steps draw what is there and make nothing
// new until the view settles. However far it zooms in, the picture made
// for the screen holds about the screen's pixels, and none is kept while
// the sheet is hidden.
TEST(CanvasViewportDetailGpu, WheelStepsWaitForTheViewToSettleAndTheScreenPictureStaysScreenSized)
{
    LineThroughViewport s(254.0 / 12.0);
    ASSERT_NE(s.provider, nullptr);
    ASSERT_TRUE(s.rendered());
    s.lookAt(0.5);
    const ViewportScreenDetail &detail = s.provider->screenDetail();
    ASSERT_TRUE(pictureMadeForTheZoom(*s.t.sheet, detail));
    const QSize first = detail.region().pixels;

    for (int step = 0; step < 6; ++step) {
        const QPointF at(200, 150);
        QWheelEvent wheel(at, s.t.sheet->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.t.sheet.get(), &wheel);
        settledFrame(*s.t.sheet);
        EXPECT_EQ(detail.region().pixels, first) << "made again at wheel step " << step;
    }
    const double zoom = s.t.sheet->camera.zoom;
    ASSERT_GT(zoom, 1.0);
    const auto madeFor = [&](double z) {
        return test::waitUntil([&] {
            settledFrame(*s.t.sheet);
            const ViewportScreenDetail::Region &r = detail.region();
            return detail.isShown() && r.local.width() > 0.0
                   && std::abs(r.pixels.width() / r.local.width() - z) < 0.03 * z;
        });
    };
    EXPECT_TRUE(madeFor(zoom)) << "no picture for the settled zoom";

    const QSize screen = s.t.sheet->size() * s.t.sheet->devicePixelRatioF();
    const double grown = 1.0 + 2.0 * ViewportScreenDetail::kMargin;
    for (double z : {5.0, 500.0, 5.0e4}) {
        SCOPED_TRACE(z);
        s.t.sheet->camera.zoom = z;
        s.t.sheet->update();
        ASSERT_TRUE(madeFor(z));
        const ViewportScreenDetail::Region &r = detail.region();
        EXPECT_LE(r.pixels.width(), int(std::ceil(screen.width() * grown)) + 1);
        EXPECT_LE(r.pixels.height(), int(std::ceil(screen.height() * grown)) + 1);
        const Renderable2D *record = s.t.sheet->renderer.renderable(detail.recordId(), false);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->textureImage.size(), r.pixels);
        EXPECT_TRUE(r.local.contains(r.shown));
    }

    // A hidden sheet keeps no screen picture; shown again, it makes one.
    s.t.sheet->hide();
    test::processEvents();
    EXPECT_FALSE(detail.isShown());
    EXPECT_TRUE(s.t.sheet->renderer.renderable(detail.recordId(), false)->textureImage.isNull());
    s.t.sheet->show();
    EXPECT_TRUE(madeFor(s.t.sheet->camera.zoom)) << "none made once shown again";
}

// Zooming in past a screen picture made for a wider view, the finer
// retained render shows until the view settles and a picture of its own
// is made.
TEST(CanvasViewportDetailGpu, ACoarseScreenPictureGivesWayToAFinerRenderAsTheViewZoomsIn)
{
    LineThroughViewport s(254.0);
    ASSERT_NE(s.provider, nullptr);
    ASSERT_TRUE(s.rendered());
    s.lookAt(0.1);
    const ViewportScreenDetail &detail = s.provider->screenDetail();
    ASSERT_TRUE(pictureMadeForTheZoom(*s.t.sheet, detail));

    const QPointF at(200, 150);
    QWheelEvent wheel(at, s.t.sheet->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(s.t.sheet.get(), &wheel);
    settledFrame(*s.t.sheet);
    test::processEvents();
    const double zoom = s.t.sheet->camera.zoom;
    // Gone, or already made again for the settled view.
    EXPECT_TRUE(!detail.isShown() || std::abs(detail.density() - zoom) < 0.03 * zoom)
        << "a picture of a tenth of the render's pixels stayed over it";
    EXPECT_TRUE(pictureMadeForTheZoom(*s.t.sheet, detail));
}

// What the screen picture adds stays on the screen: a print of the sheet
// shows the retained render as before; a render that replaces it brings a
// picture of its own, and a viewport moved on the sheet takes its picture
// along.
TEST(CanvasViewportDetailGpu, PrintsKeepTheRetainedRenderAndThePictureFollowsTheRenderAndTheViewport)
{
    LineThroughViewport s(254.0 / 12.0);
    ASSERT_NE(s.provider, nullptr);
    ASSERT_TRUE(s.rendered());
    const QRectF area(-1000, -750, 2000, 1500);
    const QImage printedBefore = s.t.sheet->owners().paper.rasterizeForPrint(area, QSize(400, 300), Qt::white);
    s.lookAt(0.5);
    const ViewportScreenDetail &detail = s.provider->screenDetail();
    ASSERT_TRUE(pictureMadeForTheZoom(*s.t.sheet, detail));
    EXPECT_EQ(s.t.sheet->owners().paper.rasterizeForPrint(area, QSize(400, 300), Qt::white), printedBefore);

    // A red line now: the stale picture goes with the render it showed.
    s.line->appearance().strokeColor.setValue(int(0xFFD01818u));
    test::processEvents();
    ASSERT_TRUE(s.rendered());
    // A thin red line where it belongs: the render's own, magnified, is a
    // band of a dozen pixels.
    const auto thinRedAt = [&](QPointF sheetPoint) {
        const int x = lineColumn(*s.t.sheet, sheetPoint);
        const QImage frame = settledFrame(*s.t.sheet);
        int red = 0;
        for (int k = x - 20; k <= x + 20; ++k) {
            const QColor c = frame.pixelColor(k, frame.height() / 2);
            red += c.red() - c.green() > 40 && c.red() - c.blue() > 40 ? 1 : 0;
        }
        return red >= 1 && red <= 3;
    };
    EXPECT_TRUE(test::waitUntil([&] { return detail.isShown() && thinRedAt(QPointF(kLineLocalX, 0)); }));

    s.viewport->setLocation({100.0, 0.0, 0.0});
    test::processEvents();
    ASSERT_FALSE(s.provider->isSourceDirty()) << "a move on the sheet is no change of the source";
    EXPECT_TRUE(detail.isShown());
    EXPECT_TRUE(thinRedAt(QPointF(kLineLocalX + 100.0, 0)));
}

// A venue as its drawing's import brings it, seen through a sheet-wide 1:50
// viewport on the clear background new viewports get: walls, centre lines
// and a stage whose edges fall anywhere on the render's pixels. The print
// shows each in black, as the sheet does.
TEST(CanvasViewportDetailGpu, APrintShowsEveryVenueLineOfAClearViewportInBlack)
{
    test::SheetCanvasDoc t;
    t.paper->setCustomSize(594.0, 420.0);
    t.sheet->backgroundColor = Qt::white;
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceScale(50.0);
    vp->setSourceCenter({100000.0, -75000.0, 0.0});
    vp->setWidth(4400.04);
    vp->setHeight(3400.04);
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(236.0);
    static_cast<AttributeInt *>(vp->attributeByName(QStringLiteral("BackgroundColor")))->setValue(0xFFFFFF);
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    const auto outline = [&](QPointF centre, double halfW, double halfH) {
        auto p = std::make_unique<PolylineObject>();
        p->setLocation({centre.x(), centre.y(), 0});
        p->setPoints({{-halfW, halfH, 0}, {halfW, halfH, 0}, {halfW, -halfH, 0}, {-halfW, -halfH, 0}});
        p->setClosed(true);
        p->appearance().strokeColor.setValue(int(0xFF000000u));
        p->appearance().strokeWidth.setValue(1.0);
        t.add(std::move(p));
    };
    outline({100000, -75000}, 100000, 75000);
    outline({100000, -115000}, 80000, 25000);
    for (const auto &[a, b] : {std::pair{QPointF(100000, -150000), QPointF(100000, 0)},
                               std::pair{QPointF(0, -75000), QPointF(200000, -75000)}})
        t.line(a, b)->appearance().strokeColor.setValue(int(0xFF000000u));
    const struct
    {
        const char *name;
        QPointF from, to;
    } lines[] = {
        {"wall y 0", {0, 0}, {200000, 0}},
        {"wall y -15 m", {0, -150000}, {200000, -150000}},
        {"wall x 0", {0, -150000}, {0, 0}},
        {"wall x 20 m", {200000, -150000}, {200000, 0}},
        {"centre y", {0, -75000}, {200000, -75000}},
        {"centre x", {100000, -150000}, {100000, 0}},
        {"stage y -14 m", {20000, -140000}, {180000, -140000}},
        {"stage y -9 m", {20000, -90000}, {180000, -90000}},
        {"stage x 2 m", {20000, -140000}, {20000, -90000}},
    };
    test::processEvents();
    auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
    ASSERT_NE(provider, nullptr);
    t.sheet->show();
    ASSERT_TRUE(test::waitUntil([&] {
        t.host.renderViewportsNow();
        return provider->hasRender() && !provider->isSourceDirty();
    }));

    // At 300 dpi, as the PDF is made.
    const QRectF area(-2200, -1700, 4400, 3400);
    const QSize size(int(std::lround(4400 * 300 / 254.0)), int(std::lround(3400 * 300 / 254.0)));
    const QImage print = t.sheet->owners().paper.rasterizeForPrint(area, size, Qt::white);
    ASSERT_EQ(print.size(), size);
    const auto toPixel = [&](QPointF world) {
        const QPointF local((world.x() - 100000.0) / 50.0, (world.y() + 75000.0) / 50.0);
        return QPointF((local.x() - area.x()) * size.width() / area.width(),
                       (local.y() - area.y()) * size.height() / area.height());
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.name);
        const bool horizontal = l.from.y() == l.to.y();
        for (double f : {0.3, 0.6}) {
            const QPointF at = toPixel(l.from + f * (l.to - l.from));
            int darkest = 255;
            for (int k = -6; k <= 6; ++k) {
                const int x = horizontal ? int(at.x()) : int(std::floor(at.x())) + k;
                const int y = horizontal ? int(std::floor(at.y())) + k : int(at.y());
                if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
                    darkest = std::min(darkest, qGray(print.pixel(x, y)));
            }
            EXPECT_LE(darkest, 128) << "no dark line printed near " << at.x() << ", " << at.y();
        }
    }
}
