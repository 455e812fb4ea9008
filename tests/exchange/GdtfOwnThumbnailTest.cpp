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

// PNG bytes come from the shared test helper, while other formats go through Qt's own image
// writer. The size reaches the helper as separate width and height, so callers can ask for
// pictures that are not square.
QByteArray encoded(const QSize &size, const char *format)
{
    if (qstrcmp(format, "PNG") == 0)
        return test::pngBytes(Qt::red, size.width(), size.height());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes to a device, so the buffer has to be open for writing first; the encoded
    // bytes then land in `bytes`.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG whose header claims `w` × `h` pixels and whose data is cut short.
QByteArray claimedPng(quint32 w, quint32 h)
{
    QByteArray png = encoded(QSize(4, 4), "PNG");
    for (int i = 0; i < 4; ++i) {
        // Width and height are big-endian 32-bit values at offsets 16 and 20, after the 8-byte
        // signature and the IHDR chunk's length and type. For 60000 (0xEA60) the loop writes 00 00
        // EA 60.
        png[16 + i] = char((w >> (24 - 8 * i)) & 0xFF);
        png[20 + i] = char((h >> (24 - 8 * i)) & 0xFF);
    }
    // Signature and IHDR take 33 bytes, so 40 keeps the whole header and just 7 bytes of the chunk
    // after it: a size can be read, but no pixels.
    return png.left(40);
}

// The description names no fixture type and therefore no picture, which leaves the entry under
// test to be found by its own name. `deflate` false stores the entry uncompressed.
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
    // The bound is inclusive: a side of exactly kMaxSide still reads, and the next test refuses
    // kMaxSide + 1. The other side is 1 pixel, which keeps the picture tiny.
    const int side = GdtfOwnThumbnail::kMaxSide;
    EXPECT_EQ(GdtfOwnThumbnail::read(archiveWith("thumbnail.png", encoded(QSize(side, 1), "PNG"))).size(),
              QSize(side, 1));
    EXPECT_EQ(GdtfOwnThumbnail::read(archiveWith("thumbnail.png", encoded(QSize(8, 8), "PNG"), false)).size(),
              QSize(8, 8));
}

TEST(GdtfOwnThumbnail, DamagedAndHostileFilesGiveNoPicture)
{
    const QByteArray png = encoded(QSize(8, 8), "PNG");
    // A ZIP keeps its central directory at the end, so the first half of this archive has lost the
    // list of its entries.
    const QByteArray good = archiveWith("thumbnail.png", png);
    const int side = GdtfOwnThumbnail::kMaxSide;
    // Most rows spoil one thing about an otherwise readable archive. The last one puts a complete
    // PNG in front of 64 MiB of zeros, which deflate to very little, so the refusal comes from the
    // unpacked size and not from the picture.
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

// The fixture type names its picture: the Thumbnail of its description is
// the file at the archive's root, with ".png"; "thumbnail.png" stands in
// where it names none or names nothing that reads. A name is a file name,
// never a path into the archive.
TEST(GdtfOwnThumbnail, TheFixtureTypeNamesItsPicture)
{
    const QByteArray png = encoded(QSize(8, 8), "PNG");
    // The two pictures differ in size, so the size alone tells which one was read.
    const QByteArray other = encoded(QSize(16, 4), "PNG");
    // The value is pasted in without escaping, so a name passed here must hold no quotes,
    // ampersands or angle brackets.
    const auto described = [](const QByteArray &thumbnail) {
        return QByteArray("<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"G-7\" Thumbnail=\"")
               + thumbnail + "\"/></GDTF>";
    };
    // In the rows with a path or a backslash, a good PNG lies under exactly the name described, so
    // an empty result means the name was refused and not that the entry was missing. Cutting the
    // description at 60 bytes ends it at "<FixtureType Na", before the Thumbnail attribute.
    const struct
    {
        const char *label;
        QByteArray description;
        std::string entry;
        QByteArray bytes;
        QSize size; // (0, 0): no picture
    } cases[] = {
        {"a name of its own", described("G-7 Spot"), "G-7 Spot.png", png, QSize(8, 8)},
        {"the named file before thumbnail.png", described("pic"), "pic.png", other, QSize(16, 4)},
        {"a name that is a path", described("wheels/gobo"), "wheels/gobo.png", png, QSize(0, 0)},
        {"a name out of the archive", described("../gobo"), "../gobo.png", png, QSize(0, 0)},
        {"a name with a backslash", described("wheels\\gobo"), "wheels\\gobo.png", png, QSize(0, 0)},
        {"a named file that is no PNG", described("pic"), "pic.png", encoded(QSize(8, 8), "JPG"), QSize(0, 0)},
        {"a description with a type declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE GDTF [<!ENTITY n \"pic\">]><GDTF><FixtureType Thumbnail=\"&n;\"/></GDTF>",
         "pic.png", png, QSize(0, 0)},
        {"a description cut short", described("pic").left(60), "pic.png", png, QSize(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A null QImage reports the size (0, 0), so one comparison covers both the rows with a
        // picture and those without.
        EXPECT_EQ(GdtfOwnThumbnail::read(makeZip({{"description.xml", c.description, true}, {c.entry, c.bytes, true}}))
                      .size(),
                  c.size);
    }
    // Where the named file reads as nothing, the root's thumbnail.png does.
    const QByteArray both = makeZip({{"description.xml", described("missing"), true},
                                     {"thumbnail.png", other, true}});
    EXPECT_EQ(GdtfOwnThumbnail::read(both).size(), QSize(16, 4));
}
