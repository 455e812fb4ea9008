/*
 * Checks that an asset's content is scaled and centred in a square thumbnail, and that input with
 * nothing to paint gives a null pixmap. The tests add assets and polylines through the scene
 * fixture, link the polylines as child objects and render. The fitting test then measures the box
 * of the painted pixels.
 */
#include "scene/data/SceneObjectFixtures.h"

#include "library/previews/AssetThumbnail.h"
#include "scene/data/Asset.h"
#include "scene/data/PolylineObject.h"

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
    // The content is 2000 by 1000, so the width decides the scale: 115.2 pixels wide and 57.6
    // high.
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
    // Two equal points span no width or height, so no scale can be derived.
    point->childObjects().addLink(polyline({{5, 5, 0}, {5, 5, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(point, 64).isNull());
    auto *a = add<Asset>();
    a->childObjects().addLink(polyline({{0, 0, 0}, {10, 10, 0}}, false));
    EXPECT_TRUE(renderAssetThumbnail(a, 0).isNull());
}
