/*
 * Feeds small encoded pictures to an image asset and checks the thumbnails and the icon it makes
 * from them. The tests build their bytes in memory with the helpers below, put them in the asset's
 * data and inspect size and colour of the pixmap that comes back. An asset remembers one thumbnail
 * together with its size, and assigning new data does not clear it, so the order of thumbnail
 * calls within a test matters. The last test also watches a file on disk to prove that decoding
 * opens nothing the bytes refer to.
 */
#include "storage/ImageAsset.h"
#include "tests/support/OpenWatch.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace VRO;

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// PNG is the default because it is lossless: tests that compare colours exactly rely on it, while
// the JPG row below needs a tolerance.
QByteArray solid(int w, int h, const QColor &colour, const char *format = "PNG")
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, format);
}

QColor centre(const QPixmap &pixmap)
{
    return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

TEST(ImageAssetTest, ScalesIntoTheSquareKeepingAspect)
{
    const struct
    {
        QSize image;
        int size;
        QSize thumb;
    } cases[] = {
        {{400, 200}, 128, {128, 64}},
        {{200, 400}, 128, {64, 128}},
        {{50, 50}, 256, {256, 256}},
        {{300, 100}, 30, {30, 10}},
        {{1, 1}, 5, {5, 5}},
    };
    for (const auto &c : cases) {
        // A new asset per row, so that no row is answered from the thumbnail of the row before.
        ImageAsset asset;
        asset.data = solid(c.image.width(), c.image.height(), Qt::red);
        EXPECT_EQ(asset.thumbnail(c.size).size(), c.thumb) << c.image.width() << "x" << c.image.height();
    }
}

TEST(ImageAssetTest, DetectsTheFormatFromTheBytes)
{
    for (const char *format : {"PNG", "JPG", "BMP"}) {
        SCOPED_TRACE(format);
        ImageAsset asset;
        asset.data = solid(40, 20, Qt::blue, format);
        asset.mimeType = QStringLiteral("application/octet-stream"); // ignored
        const QPixmap thumb = asset.thumbnail(20);
        ASSERT_EQ(thumb.size(), QSize(20, 10));
        const QColor c = centre(thumb);
        // JPG is lossy, so blue may come back slightly off; the bounds leave room for that.
        EXPECT_LT(c.red(), 10);
        EXPECT_GT(c.blue(), 245);
    }
}

TEST(ImageAssetTest, SmoothScaling)
{
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.fill(Qt::black);
    checker.setPixelColor(0, 0, Qt::white);
    checker.setPixelColor(1, 1, Qt::white);
    ImageAsset asset;
    asset.data = encoded(checker, "PNG");
    const QImage thumb = asset.thumbnail(16).toImage();
    ASSERT_EQ(thumb.size(), QSize(16, 16));
    // Bilinear filtering blends the squares; nearest-pixel scaling would
    // leave only black and white.
    bool blended = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int g = qGray(thumb.pixel(x, y));
            // Greys close to either end do not count, so small rounding errors cannot pass for
            // blending.
            blended = blended || (g > 20 && g < 235);
        }
    EXPECT_TRUE(blended);
}

TEST(ImageAssetTest, OneCachedSizeDecodedOnce)
{
    ImageAsset asset;
    asset.data = solid(64, 64, Qt::red);
    const QPixmap first = asset.thumbnail(32);
    ASSERT_FALSE(first.isNull());

    // The same size again is served without decoding: new bytes are not seen.
    asset.data = solid(64, 64, Qt::green);
    const QPixmap again = asset.thumbnail(32);
    // Equal cache keys mean both pixmaps share the same contents, which a second decode would not
    // give.
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    EXPECT_EQ(centre(again), QColor(Qt::red));

    // Another size decodes, and replaces the cache.
    EXPECT_EQ(centre(asset.thumbnail(16)), QColor(Qt::green));
    EXPECT_EQ(asset.thumbnailCacheSize, 16);
    asset.data = solid(64, 64, Qt::blue);
    // Size 16 pushed out the 32 thumbnail, so this call decodes again and sees blue; it pushes out
    // 16 in turn, which makes the next call decode as well.
    EXPECT_EQ(centre(asset.thumbnail(32)), QColor(Qt::blue));
    EXPECT_EQ(centre(asset.thumbnail(16)), QColor(Qt::blue));

    // Painting on a returned thumbnail leaves the cache alone.
    QPixmap copy = asset.thumbnail(16);
    // QPixmap shares its contents until one copy is written to; fill() detaches this copy first.
    copy.fill(Qt::yellow);
    EXPECT_EQ(centre(asset.thumbnail(16)), QColor(Qt::blue));
}

TEST(ImageAssetTest, UndecodableBytesGiveNullAndKeepTheCache)
{
    // No bytes, plain text, and a PNG cut off after 20 bytes, inside its header chunk.
    for (const QByteArray &bad : {QByteArray(), QByteArray("not an image"), solid(8, 8, Qt::red).left(20)}) {
        ImageAsset fresh;
        fresh.data = bad;
        EXPECT_TRUE(fresh.thumbnail(16).isNull());
        // Asked twice, because a failed first call must not leave something behind that the second
        // would return.
        EXPECT_TRUE(fresh.thumbnail(16).isNull());
        EXPECT_TRUE(fresh.thumbnailCache.isNull());
    }

    ImageAsset asset;
    asset.data = solid(10, 10, Qt::red);
    ASSERT_FALSE(asset.thumbnail(40).isNull());
    asset.data = "broken";
    // A failed decode at another size must not evict the good thumbnail: size 40 is still served
    // afterwards although the data is now broken.
    EXPECT_TRUE(asset.thumbnail(20).isNull());
    EXPECT_EQ(asset.thumbnailCacheSize, 40);
    EXPECT_EQ(asset.thumbnail(40).size(), QSize(40, 40));
}

TEST(ImageAssetTest, IconComesFromTheLargeThumbnail)
{
    ImageAsset asset;
    EXPECT_EQ(asset.assetType(), QStringLiteral("image"));
    asset.data = solid(100, 50, Qt::red);
    const QIcon icon = asset.icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(asset.thumbnailCacheSize, 256);
    // 100x50 scaled by 2.56 to fit 256.
    EXPECT_EQ(icon.availableSizes().value(0), QSize(256, 128));
}

// Stored bytes that are an SVG drawing are no picture: Qt's SVG reader would
// open the files the drawing names (a FIFO there blocks it for good).
TEST(ImageAssetTest, AnSvgDrawingIsNoPictureAndOpensNothing)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker.png"));
    {
        QFile file(marker);
        // The file is written and closed in its own block before the watch starts, so the test's
        // own access is not reported.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(solid(4, 4, Qt::red));
    }
    test::OpenWatch watch(marker);
    ASSERT_TRUE(watch.valid());
    const QByteArray named = QFile::encodeName(marker);
    // A drawing without references, one that names the marker file directly, and one that hides
    // the reference inside a gradient definition.
    const QByteArray rows[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8'/></svg>",
        "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='8' height='8'><image width='8' height='8' xlink:href='" + named + "'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='8'>"
        "<defs><linearGradient id='g'><image width='8' height='8' xlink:href='" + named
            + "'/></linearGradient></defs></svg>",
    };
    for (const QByteArray &svg : rows) {
        SCOPED_TRACE(svg.toStdString());
        ImageAsset asset;
        asset.data = svg;
        EXPECT_TRUE(asset.thumbnail(16).isNull());
        EXPECT_TRUE(decodeRasterImage(svg).isNull());
        EXPECT_FALSE(watch.opened()) << "the decode opened the file the drawing names";
    }
    // A real bitmap still decodes, so the null results above do not come from a decoder that
    // refuses everything.
    EXPECT_EQ(decodeRasterImage(solid(6, 3, Qt::blue, "BMP")).size(), QSize(6, 3));
}
