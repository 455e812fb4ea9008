#include "scene/data/SceneObjectFixtures.h"

#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"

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

TEST_F(AssetThumbnailTest, ContentIsFittedAndCentred)
{
    auto *asset = add<Asset>();
    // A frame twice as wide as high, and a diagonal inside it.
    asset->childObjects().addLink(polyline({{0, 0, 0}, {2000, 0, 0}, {2000, 1000, 0}, {0, 1000, 0}}, true));
    asset->childObjects().addLink(polyline({{0, 0, 0}, {2000, 1000, 0}}, false));
    const QPixmap pix = renderAssetThumbnail(asset, 128);
    ASSERT_EQ(pix.size(), QSize(128, 128));
    const QRect box = inked(pix);
    EXPECT_NEAR(box.width(), 128 * 0.9, 3);
    EXPECT_NEAR(box.height(), 128 * 0.45, 3);
    EXPECT_NEAR(box.center().x(), 64, 2);
    EXPECT_NEAR(box.center().y(), 64, 2);
    EXPECT_EQ(qAlpha(pix.toImage().pixel(1, 1)), 0);
}

TEST_F(AssetThumbnailTest, NothingToPaint)
{
    EXPECT_TRUE(renderAssetThumbnail(nullptr, 64).isNull());
    auto *empty = add<Asset>();
    EXPECT_TRUE(renderAssetThumbnail(empty, 64).isNull());
    auto *point = add<Asset>();
    point->childObjects().addLink(polyline({{5, 5, 0}, {5, 5, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(point, 64).isNull());
    auto *a = add<Asset>();
    a->childObjects().addLink(polyline({{0, 0, 0}, {10, 10, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(a, 0).isNull());
}

// A part is drawn at the size it has on a sheet: a 200 mm wide part pinned
// to the sheet's corner spans 200 of the thumbnail sheet's 420 mm.
TEST_F(AssetThumbnailTest, LayoutPartsKeepTheirSheetSize)
{
    auto *part = add<Asset>();
    part->childObjects().addLink(polyline({{0, 0, 0}, {2000, 0, 0}, {2000, 1000, 0}, {0, 1000, 0}}, true));
    auto *layout = add<TitleBlockLayout>();
    tbl::Slot slot;
    slot.id = QStringLiteral("a");
    slot.part = part->id().toString();
    layout->setSlots({slot});

    const int size = 420;
    const QImage img = renderTitleBlockLayoutThumbnail(doc.get(), layout, size).toImage();
    ASSERT_EQ(img.size(), QSize(size, size));
    // The sheet spans 94 % of the thumbnail's width, from 3 % in.
    const double mm = size * 0.94 / 420.0;
    const int left = int(size * 0.03);
    const int paperTop = int((size - 297.0 * mm) / 2.0) + 3;
    const int paperBottom = int((size + 297.0 * mm) / 2.0) - 3;
    const auto darkIn = [&](int x0, int x1) {
        for (int y = paperTop; y < paperBottom; ++y)
            for (int x = x0; x <= x1; ++x)
                if (qAlpha(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 160)
                    return true;
        return false;
    };
    const int edge = left + int(200.0 * mm);
    EXPECT_TRUE(darkIn(edge - 2, edge + 2)) << "no slot edge at 200 mm";
    EXPECT_FALSE(darkIn(edge + 8, left + int(400.0 * mm))) << "something drawn beyond the part";
}
