#include "scene/data/SceneObjectFixtures.h"

#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace VRO;

namespace {

class AssetThumbnailTest : public VRO::testing::SceneFixture
{
protected:
    PolylineObject *polyline(std::vector<glm::dvec3> points, bool closed)
    {
        auto *p = add<PolylineObject>();
        p->setPoints(points);
        p->setClosed(closed);
        return p;
    }

    // The box of the pixels that are not transparent.
    static QRect inked(const QPixmap &pixmap)
    {
        const QImage img = pixmap.toImage();
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 100)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }
};

} // namespace

TEST_F(AssetThumbnailTest, ContentIsFittedAndCentredWithATenthMargin)
{
    auto *asset = add<Asset>();
    // A frame twice as wide as high, 200 x 100, and a diagonal inside it.
    asset->childObjects().addLink(polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}, true));
    asset->childObjects().addLink(polyline({{0, 0, 0}, {200, 100, 0}}, false));
    const QPixmap pix = renderAssetThumbnail(asset, 128);
    ASSERT_EQ(pix.size(), QSize(128, 128));
    const QRect box = inked(pix);
    // 102.4 x 51.2 pixels, centred, plus the 1-pixel line's antialiasing.
    EXPECT_NEAR(box.width(), 102.4, 2);
    EXPECT_NEAR(box.height(), 51.2, 2);
    EXPECT_NEAR(box.center().x(), 64, 1);
    EXPECT_NEAR(box.center().y(), 64, 1);
    EXPECT_EQ(qAlpha(pix.toImage().pixel(1, 1)), 0);
}

// Plan y grows toward the bottom of the picture as it does on the canvas.
TEST_F(AssetThumbnailTest, NoAxisIsMirrored)
{
    auto *asset = add<Asset>();
    // An L: a long leg along +x at y = 0 and a short one down to y = 100.
    asset->childObjects().addLink(polyline({{0, 0, 0}, {200, 0, 0}}, false));
    asset->childObjects().addLink(polyline({{0, 0, 0}, {0, 100, 0}}, false));
    const QImage img = renderAssetThumbnail(asset, 128).toImage();
    // The long leg lies at the top of the drawing (y = 64 - 25.6).
    EXPECT_GT(qAlpha(img.pixel(100, 38)), 100);
    EXPECT_EQ(qAlpha(img.pixel(100, 90)), 0);
}

TEST_F(AssetThumbnailTest, StrokeWidthsAndFills)
{
    struct Case
    {
        const char *name;
        double strokeWidth;
        int expectedPixels; // inked pixels across the horizontal line at x = 64
    };
    const Case cases[] = {{"width 0", 0.0, 1}, {"width 1", 1.0, 1}, {"width 10", 10.0, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *asset = add<Asset>();
        auto *p = polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}}, false);
        p->appearance().strokeWidth.setValue(c.strokeWidth);
        p->appearance().strokeColor.setValue(int(0xFF000000u));
        asset->childObjects().addLink(p);
        const QImage img = renderAssetThumbnail(asset, 128).toImage();
        int dark = 0;
        for (int y = 30; y < 48; ++y)
            dark += qAlpha(img.pixel(64, y)) > 100;
        EXPECT_NEAR(dark, c.expectedPixels, 1);
    }
    // A closed outline is filled and then stroked; an open one only stroked.
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        auto *asset = add<Asset>();
        auto *p = polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}, closed);
        p->appearance().fillColor.setValue(int(0xFF00FF00u));
        p->appearance().fillOpacity.setValue(1.0);
        p->appearance().strokeColor.setValue(int(0xFFFF0000u));
        asset->childObjects().addLink(p);
        const QImage img = renderAssetThumbnail(asset, 128).toImage();
        const QRgb inside = img.pixel(64, 64);
        if (closed) {
            EXPECT_EQ(QColor::fromRgba(inside), QColor(0, 255, 0));
        } else {
            EXPECT_EQ(qAlpha(inside), 0);
        }
        EXPECT_GT(qRed(img.pixel(64, 38)), 200) << "stroke over the fill";
    }
}

// Later items cover earlier ones: each fill lies just under its own stroke.
TEST_F(AssetThumbnailTest, EachFillIsDrawnJustBeforeItsStroke)
{
    auto *asset = add<Asset>();
    auto *line = polyline({{0, 50, 0}, {200, 50, 0}}, false);
    line->appearance().strokeColor.setValue(int(0xFFFF0000u));
    line->appearance().strokeWidth.setValue(10);
    auto *cover = polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}, true);
    cover->appearance().fillColor.setValue(int(0xFF0000FFu));
    cover->appearance().fillOpacity.setValue(1.0);
    asset->childObjects().addLink(line);
    asset->childObjects().addLink(cover);
    const QImage img = renderAssetThumbnail(asset, 128).toImage();
    EXPECT_EQ(QColor::fromRgba(img.pixel(64, 64)), QColor(0, 0, 255));
}

// The picture as a whole: compared against a small reference drawn once and
// checked by eye (tests/data/previews/).
TEST_F(AssetThumbnailTest, MatchesTheReferencePicture)
{
    auto *asset = add<Asset>();
    auto *frame = polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}, true);
    frame->appearance().fillColor.setValue(int(0xFF3080C0u));
    frame->appearance().fillOpacity.setValue(0.5);
    frame->appearance().strokeColor.setValue(int(0xFF000000u));
    frame->appearance().strokeWidth.setValue(5);
    asset->childObjects().addLink(frame);
    asset->childObjects().addLink(polyline({{0, 0, 0}, {200, 100, 0}}, false));
    const QImage got = renderAssetThumbnail(asset, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QString file = QStringLiteral(VRO_TEST_DATA_DIR "/previews/asset_thumbnail_32.png");
    if (qEnvironmentVariableIsSet("VRO_WRITE_REFERENCE"))
        got.save(file);
    const QImage want = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(want.size(), QSize(32, 32)) << "missing " << file.toStdString();
    int off = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = want.pixel(x, y);
            off += std::abs(qAlpha(a) - qAlpha(b)) > 24 || std::abs(qRed(a) - qRed(b)) > 24 ||
                   std::abs(qBlue(a) - qBlue(b)) > 24;
        }
    EXPECT_LE(off, 4) << "pixels that differ from the reference";
}

// Null, not blank, when nothing can be drawn, so callers that store or
// export thumbnails can leave them out.
TEST_F(AssetThumbnailTest, NothingToPaint)
{
    EXPECT_TRUE(renderAssetThumbnail(nullptr, 64).isNull());
    auto *empty = add<Asset>();
    EXPECT_TRUE(renderAssetThumbnail(empty, 64).isNull());
    auto *point = add<Asset>();
    point->childObjects().addLink(polyline({{5, 5, 0}, {5, 5, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(point, 64).isNull());
    auto *flat = add<Asset>();
    flat->childObjects().addLink(polyline({{0, 5, 0}, {100, 5, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(flat, 64).isNull()) << "a horizontal line has no height";
    auto *text = add<Asset>();
    auto *t = add<TextObject>();
    t->setRichText(QStringLiteral("Label"));
    text->childObjects().addLink(t);
    EXPECT_TRUE(renderAssetThumbnail(text, 64).isNull()) << "text has no outline here";
    auto *a = add<Asset>();
    a->childObjects().addLink(polyline({{0, 0, 0}, {10, 10, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(a, 0).isNull());
}

namespace {

const QColor kTile(250, 250, 247);

} // namespace

TEST_F(AssetThumbnailTest, TitleBlockPartsAreOpaqueTilesWithReadableInk)
{
    struct Case
    {
        const char *name;
        quint32 stroke;
        QColor expected; // at the line
    };
    const Case cases[] = {
        {"white is darkened", 0xFFFFFFFFu, QColor(34, 34, 34)},
        {"mid grey stays", 0xFF808080u, QColor(128, 128, 128)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *part = add<Asset>();
        part->setTitleBlockPart(true);
        auto *p = polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}, true);
        p->appearance().strokeColor.setValue(int(c.stroke));
        p->appearance().strokeWidth.setValue(1000); // clamped to 2.5 px
        p->appearance().fillOpacity.setValue(0.0);
        p->appearance().fillColor.setValue(int(0xFFFF0000u));
        part->childObjects().addLink(p);
        const QImage img = renderAssetThumbnail(part, 100).toImage();
        // 0.84 of the side across the larger extent: x from 8 to 92.
        EXPECT_EQ(img.pixelColor(8, 50).rgb(), c.expected.rgb());
        EXPECT_EQ(img.pixelColor(50, 50), kTile) << "fill opacity 0 leaves it unfilled";
        EXPECT_EQ(img.pixelColor(0, 0), kTile);
        EXPECT_EQ(img.pixelColor(5, 50), kTile) << "line wider than 2.5 px";
        EXPECT_EQ(img.pixelColor(11, 50), kTile) << "line wider than 2.5 px";
    }
}

// In a tile all fills lie under all lines and text over both.
TEST_F(AssetThumbnailTest, TileFillsLieUnderEveryLine)
{
    auto *part = add<Asset>();
    part->setTitleBlockPart(true);
    auto *line = polyline({{0, 50, 0}, {200, 50, 0}}, false);
    line->appearance().strokeColor.setValue(int(0xFFFF0000u));
    line->appearance().strokeWidth.setValue(1000);
    auto *cover = polyline({{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}, true);
    cover->appearance().fillColor.setValue(int(0xFF0000FFu));
    cover->appearance().fillOpacity.setValue(1.0);
    part->childObjects().addLink(line);
    part->childObjects().addLink(cover);
    auto *text = add<TextObject>();
    text->setRichText(QStringLiteral("HHHH"));
    text->setFontSize(0.2); // design text: 50.8 scene units
    text->setTextColor(int(0xFFFFFFFFu));
    part->childObjects().addLink(text);
    const QImage img = renderTitleBlockPartThumbnail(part, 100).toImage();
    EXPECT_EQ(img.pixelColor(50, 50).red(), 255);
    bool darkText = false;
    for (int y = 0; y < 100 && !darkText; ++y)
        for (int x = 0; x < 100 && !darkText; ++x)
            darkText = std::max({img.pixelColor(x, y).red(), img.pixelColor(x, y).green(),
                                 img.pixelColor(x, y).blue()}) < 70;
    EXPECT_TRUE(darkText) << "white text is drawn dark on top";
}

TEST_F(AssetThumbnailTest, EmptyTilesArePlainBackground)
{
    const auto plain = [](const QPixmap &pix) {
        const QImage img = pix.toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != kTile)
                    return false;
        return img.size() == QSize(40, 40);
    };
    EXPECT_TRUE(plain(renderTitleBlockLayoutThumbnail(doc.get(), nullptr, 40)));
    EXPECT_TRUE(plain(renderTitleBlockLayoutThumbnail(nullptr, add<TitleBlockLayout>(), 40)));
    auto *layout = add<TitleBlockLayout>();
    tbl::Slot slot;
    slot.id = QStringLiteral("a");
    slot.part = QStringLiteral("not an id");
    layout->setSlots({slot});
    EXPECT_TRUE(plain(renderTitleBlockLayoutThumbnail(doc.get(), layout, 40)));
    auto *dot = add<Asset>();
    dot->setTitleBlockPart(true);
    dot->childObjects().addLink(polyline({{5, 5, 0}, {5, 5, 0}}, true));
    EXPECT_TRUE(plain(renderTitleBlockPartThumbnail(dot, 40)));
    EXPECT_TRUE(plain(renderTitleBlockPartThumbnail(nullptr, 40)));
}

// A part is placed at its natural size with its bounds' minimum corner on
// its slot's rectangle, which the layout puts at the slot's anchor less the
// part's origin offset: a part drawn from (-500, -300) lies 50 x 30 mm
// further in than the same part drawn from (0, 0).
TEST_F(AssetThumbnailTest, LayoutTilesPutEachPartsCornerOnItsSlot)
{
    const auto part = [&](const QRectF &r) {
        auto *a = add<Asset>();
        a->setTitleBlockPart(true);
        a->childObjects().addLink(polyline({{r.left(), r.top(), 0},
                                            {r.right(), r.top(), 0},
                                            {r.right(), r.bottom(), 0},
                                            {r.left(), r.bottom(), 0}},
                                           true));
        return a;
    };
    // The tile's inked box and the union of the parts' natural rectangles
    // put with their minimum corners on the placed slots' corners.
    const auto check = [&](const QRectF &firstPart) {
        auto *layout = add<TitleBlockLayout>();
        tbl::Slot a;
        a.id = QStringLiteral("a");
        a.part = part(firstPart)->id().toString();
        tbl::Slot b;
        b.id = QStringLiteral("b");
        b.part = part(QRectF(0, 0, 1000, 1000))->id().toString();
        layout->setSlots({a, b});
        const QImage img = renderTitleBlockLayoutThumbnail(doc.get(), layout, 200).toImage();
        QRect inked;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != kTile)
                    inked = inked.united(QRect(x, y, 1, 1));
        tbl::PartMetrics ma;
        ma.naturalWidth = ma.minWidth = 100;
        ma.naturalHeight = ma.minHeight = 50;
        ma.originX = -0.1 * firstPart.x();
        ma.originY = -0.1 * firstPart.y();
        tbl::PartMetrics mb;
        mb.naturalWidth = mb.minWidth = mb.naturalHeight = mb.minHeight = 100;
        const tbl::Result placed = tbl::resolveLayout(QRectF(10, 10, 400, 277), {a, b}, {ma, mb});
        EXPECT_TRUE(placed.placements.value(0).placed && placed.placements.value(1).placed);
        const QRectF ra(placed.placements.value(0).rect.topLeft(), QSizeF(100, 50));
        const QRectF rb(placed.placements.value(1).rect.topLeft(), QSizeF(100, 100));
        const QRectF all = ra.united(rb);
        const double g = 168.0 / std::max(all.width(), all.height());
        EXPECT_NEAR(inked.width(), all.width() * g, 3);
        EXPECT_NEAR(inked.height(), all.height() * g, 3);
        return all.size();
    };
    // A part drawn from (-500, -300) sits 50 x 30 mm further in.
    const QSizeF together = check(QRectF(0, 0, 1000, 500));
    const QSizeF apart = check(QRectF(-500, -300, 1000, 500));
    EXPECT_NE(together, apart);
}
