// The picture a fixture-type file brings of itself, read from damaged and
// hostile archives without a large allocation or another image reader.
#include "exchange/gdtf/GdtfOwnThumbnail.h"

#include "ExchangeTestSupport.h"
#include "support/PngBytes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using namespace VRO;
using vro_test::makeZip;

namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    if (qstrcmp(format, "PNG") == 0)
        return test::pngBytes(Qt::red, size.width(), size.height());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG whose header claims `w` × `h` pixels and whose data is cut short.
QByteArray claimedPng(quint32 w, quint32 h)
{
    QByteArray png = encoded(QSize(4, 4), "PNG");
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char((w >> (24 - 8 * i)) & 0xFF);
        png[20 + i] = char((h >> (24 - 8 * i)) & 0xFF);
    }
    return png.left(40);
}

QByteArray archiveWith(const std::string &name, const QByteArray &bytes, bool deflate = true)
{
    return makeZip({{"description.xml", QByteArray("<GDTF/>"), false}, {name, bytes, deflate}});
}

} // namespace

TEST(GdtfOwnThumbnail, ReadsTheArchivesOwnPngOnly)
{
    const QImage read = GdtfOwnThumbnail::read(archiveWith("thumbnail.png", encoded(QSize(64, 32), "PNG")));
    ASSERT_EQ(read.size(), QSize(64, 32));
    EXPECT_EQ(read.pixelColor(10, 10), QColor(Qt::red));
    const int side = GdtfOwnThumbnail::kMaxSide;
    EXPECT_EQ(GdtfOwnThumbnail::read(archiveWith("thumbnail.png", encoded(QSize(side, 1), "PNG"))).size(),
              QSize(side, 1));
    EXPECT_EQ(GdtfOwnThumbnail::read(archiveWith("thumbnail.png", encoded(QSize(8, 8), "PNG"), false)).size(),
              QSize(8, 8));
}

TEST(GdtfOwnThumbnail, DamagedAndHostileFilesGiveNoPicture)
{
    const QByteArray png = encoded(QSize(8, 8), "PNG");
    const QByteArray good = archiveWith("thumbnail.png", png);
    const int side = GdtfOwnThumbnail::kMaxSide;
    const struct
    {
        const char *label;
        QByteArray archive;
    } cases[] = {
        {"no bytes", QByteArray()},
        {"not an archive", QByteArrayLiteral("PK\x03\x04 not really a zip")},
        {"archive cut short", good.left(good.size() / 2)},
        {"no thumbnail entry", archiveWith("wheels/gobo.png", png)},
        {"thumbnail in a subfolder", archiveWith("models/thumbnail.png", png)},
        {"name in another case", archiveWith("Thumbnail.PNG", png)},
        {"empty entry", archiveWith("thumbnail.png", QByteArray())},
        {"a JPEG under the name", archiveWith("thumbnail.png", encoded(QSize(8, 8), "JPG"))},
        {"a drawing under the name",
         archiveWith("thumbnail.png", QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                                 "<image href='/etc/passwd'/></svg>"))},
        {"a PNG cut short", archiveWith("thumbnail.png", png.left(png.size() - 20))},
        {"a header claiming a huge picture", archiveWith("thumbnail.png", claimedPng(60000, 60000))},
        {"one side over the bound", archiveWith("thumbnail.png", encoded(QSize(side + 1, 1), "PNG"))},
        {"a zero-sized header", archiveWith("thumbnail.png", claimedPng(0, 0))},
        {"a bomb past the unpack budget",
         archiveWith("thumbnail.png", png + QByteArray(64 << 20, '\0'))},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(GdtfOwnThumbnail::read(c.archive).isNull()) << c.label;
}
