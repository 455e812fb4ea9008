// Ink that would vanish on the canvas background is drawn to read on it:
// black lines and texts on the dark canvas, white labels on the light one.
// Ink that reads keeps its colour, and no object's stored colour changes.
#include "CanvasTestSupport.h"

#include "ops/DimensionOps.h"
#include "render2d/InkContrast.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/drawing/TextObject.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

QImage settledFrame(Canvas2DView &view)
{
    QImage img = view.grabFramebuffer();
    for (int i = 0; i < 50 && (view.renderer.moreFramesWanted || view.renderer.deferredTilesPending); ++i)
        img = view.grabFramebuffer();
    return img;
}

// The pixel of the area that stands out most from the background.
QColor boldest(const QImage &img, const QRect &area, const QColor &background)
{
    QColor best = background;
    const QRect within = area.intersected(img.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (InkContrast::ratio(c, background) > InkContrast::ratio(best, background))
                best = c;
        }
    return best;
}

TextObject *text(CanvasDoc &t, const QPointF &at, quint32 argb)
{
    auto o = std::make_unique<TextObject>();
    o->setTopLeft({at.x(), at.y(), 0});
    o->setRichText(QStringLiteral("HHHH"));
    o->setFontSize(3);
    o->setTextColor(int(argb));
    return t.add(std::move(o));
}

// Shows the canvas at one view and hands over a settled frame drawn on the
// dark and on the light canvas background in turn.
template <typename Check>
void onBothBackgrounds(CanvasDoc &t, Check &&check)
{
    t.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.view.get()));
    t.view->applyViewState(QPointF(0, 0), 0.05, 0.0);
    for (const QColor &background : {QColor(0x1a, 0x1b, 0x1d), QColor(0xfa, 0xfb, 0xfc)}) {
        SCOPED_TRACE(background.name().toStdString());
        t.view->backgroundColor = background;
        const QImage frame = settledFrame(*t.view);
        ASSERT_FALSE(frame.isNull());
        check(frame, background);
    }
}

} // namespace

TEST(CanvasInkContrast, InkThatWouldVanishReadsOnEitherBackground)
{
    CanvasDoc t;
    LineObject *black = t.line(QPointF(-3000, 1500), QPointF(3000, 1500));
    black->appearance().strokeColor.setValue(int(0xff000000u));
    black->appearance().strokeWidth.setValue(10.0);
    LineObject *grey = t.line(QPointF(-3000, 2200), QPointF(3000, 2200));
    grey->appearance().strokeColor.setValue(int(0xff808080u));
    grey->appearance().strokeWidth.setValue(10.0);
    TextObject *dark = text(t, QPointF(-3200, -2500), 0xff000000u);
    TextObject *white = text(t, QPointF(500, -2500), 0xffffffffu);

    struct Case
    {
        const char *what;
        QColor background;
    };
    const Case cases[] = {{"dark canvas", QColor(0x1a, 0x1b, 0x1d)}, {"light canvas", QColor(0xfa, 0xfb, 0xfc)}};
    t.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.view.get()));
    t.view->applyViewState(QPointF(0, 0), 0.05, 0.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t.view->backgroundColor = c.background;
        const QImage frame = settledFrame(*t.view);
        ASSERT_FALSE(frame.isNull());
        const auto around = [&](const QPointF &world, int rx, int ry) {
            const QPoint p = t.view->camera.worldToScreen(world).toPoint();
            return QRect(p.x() - rx, p.y() - ry, 2 * rx + 1, 2 * ry + 1);
        };
        const auto reads = [&](const QRect &area) { return InkContrast::ratio(boldest(frame, area, c.background), c.background); };
        EXPECT_GE(reads(around(QPointF(1500, 1500), 2, 5)), 3.0) << "the black line";
        EXPECT_GE(reads(around(QPointF(-2500, -2120), 40, 20)), 3.0) << "the black text";
        EXPECT_GE(reads(around(QPointF(1500, -2120), 40, 20)), 3.0) << "the white text";
        // Grey reads on both: it is drawn as it is.
        const QColor g = boldest(frame, around(QPointF(1500, 2200), 2, 5), c.background);
        EXPECT_LE(std::abs(g.red() - 0x80) + std::abs(g.green() - 0x80) + std::abs(g.blue() - 0x80), 24)
            << g.name().toStdString();
    }
    EXPECT_EQ(quint32(black->appearance().strokeColor.value()), 0xff000000u) << "the stored colour stays";
    EXPECT_EQ(quint32(dark->textColor()), 0xff000000u);
    EXPECT_EQ(quint32(white->textColor()), 0xffffffffu);
}

TEST(CanvasInkContrast, ADimensionsArrowheadsAreFilledWithInkThatReads)
{
    CanvasDoc t;
    t.doc.setActiveContainer(t.space);
    DimensionAlignedObject *dimension =
        Ops::placeAlignedDimension(&t.doc, QPointF(-2500, -1000), QPointF(2500, -1000), QPointF(0, -1000), {}, {});
    ASSERT_NE(dimension, nullptr);
    t.doc.openTransaction(QStringLiteral("Black"));
    dimension->setStrokeColor(int(0xff000000u));
    t.doc.commitTransaction();
    // The arrowhead at the first point points out, its base towards the
    // second: inside it, clear of its outline and of the dimension line.
    const double size = dimension->arrowSize();
    const QPointF inside(-2500 + size * 2.0 / 3.0, -1000 + 0.06 * size);

    onBothBackgrounds(t, [&](const QImage &frame, const QColor &background) {
        const QPoint p = t.view->camera.worldToScreen(inside).toPoint();
        // The faintest pixel of the fill's middle: all of it must read.
        double faintest = 21.0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                faintest = std::min(faintest, InkContrast::ratio(frame.pixelColor(p + QPoint(dx, dy)), background));
        EXPECT_GE(faintest, 3.0) << frame.pixelColor(p).name().toStdString();
    });
    EXPECT_EQ(quint32(dimension->strokeColor()), 0xff000000u) << "the stored colour stays";
}

// On the plan a white shape is drawn as paper is on a dark desk: dark with a
// light outline, so it keeps its edge; on a sheet, whose paper is white, and
// on the light canvas it is drawn as it is. Its stored colours never change.
TEST(CanvasInkContrast, AWhiteShapeKeepsItsOutlineOnTheDarkPlanAndIsWhiteOnPaper)
{
    CanvasDoc t;
    RectangleObject *shape = t.rect(QRectF(-2500, -1500, 5000, 3000));
    shape->appearance().isClosed.setValue(true);
    shape->appearance().fillColor.setValue(int(0xffffffffu));
    shape->appearance().fillOpacity.setValue(1.0);
    shape->appearance().strokeColor.setValue(int(0xff000000u));
    shape->appearance().strokeWidth.setValue(10.0);
    for (const bool paperwork : {false, true}) {
        SCOPED_TRACE(paperwork ? "sheet" : "plan");
        t.view->paperworkMode = paperwork;
        onBothBackgrounds(t, [&](const QImage &frame, const QColor &background) {
            const bool dark = InkContrast::ratio(background, Qt::black) < 3.0;
            const QPoint inside = t.view->camera.worldToScreen(QPointF(0, 0)).toPoint();
            const QColor fill = frame.pixelColor(inside);
            const QPoint edge = t.view->camera.worldToScreen(QPointF(-2500, 0)).toPoint();
            // Just inside the left edge: the outline stands out from the fill it lies on.
            const QColor outline = boldest(frame, QRect(edge.x() + 1, edge.y() - 2, 1, 5), fill);
            EXPECT_GE(InkContrast::ratio(outline, fill), 3.0) << outline.name().toStdString();
            if (dark && !paperwork) {
                EXPECT_LT(InkContrast::ratio(fill, background), 1.6) << fill.name().toStdString();
                // Just outside: the outline also stands out from the canvas around it.
                const QColor rim = boldest(frame, QRect(edge.x() - 1, edge.y() - 2, 1, 5), background);
                EXPECT_GE(InkContrast::ratio(rim, background), 3.0) << rim.name().toStdString();
            } else {
                EXPECT_EQ(fill, QColor(Qt::white)) << "the fill is drawn as it is";
            }
        });
    }
    EXPECT_EQ(quint32(shape->appearance().fillColor.value()), 0xffffffffu);
    EXPECT_EQ(quint32(shape->appearance().strokeColor.value()), 0xff000000u);
}

// A symbol's content is the drawing's own ink, drawn through the instance:
// its black line reads on the dark canvas as a loose black line does.
TEST(CanvasInkContrast, ASymbolsBlackLineReadsOnEitherBackground)
{
    CanvasDoc t;
    auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    auto line = std::make_unique<LineObject>();
    line->setStartPoint({-3000, 0, 0});
    line->setEndPoint({3000, 0, 0});
    line->appearance().strokeColor.setValue(int(0xff000000u));
    line->appearance().strokeWidth.setValue(10.0);
    asset->childObjects().addLink(t.doc.addObject(std::move(line)));
    auto instance = std::make_unique<AssetInstance>();
    instance->setRepresentation2D(1);
    instance->symbolAsset().setLink(asset);
    instance->setLocation({0, 1500, 0});
    t.add(std::move(instance));

    onBothBackgrounds(t, [&](const QImage &frame, const QColor &background) {
        const QPoint p = t.view->camera.worldToScreen(QPointF(1500, 1500)).toPoint();
        const QColor ink = boldest(frame, QRect(p.x() - 2, p.y() - 5, 5, 11), background);
        EXPECT_GE(InkContrast::ratio(ink, background), 3.0) << ink.name().toStdString();
    });
}
