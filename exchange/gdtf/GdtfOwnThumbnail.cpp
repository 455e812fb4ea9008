/*
 * Finds the picture inside a fixture archive and, for a library card, fits it to size and encodes
 * it as PNG again. card() calls read(), which tries the file the description names and then
 * thumbnail.png. Both go through readPng, where missing or unusable bytes become a null image, so
 * a bad named picture still leaves the second one to try.
 */
#include "exchange/gdtf/GdtfOwnThumbnail.h"

#include "exchange/gdtf/GdtfArchive.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>

namespace VRO::GdtfOwnThumbnail {

namespace {

// A PNG of kMaxSide a side is far smaller; what an entry may unpack to.
constexpr std::uint64_t kUnpackBudget = 32ull << 20;

// The fixture type's Thumbnail: a file name at the archive's root, or
// empty. A description that declares its own types names nothing.
QString namedThumbnail(GdtfArchive &zip)
{
    // A malformed description ends the loop too, since atEnd() turns true on a parse error; the
    // result is then an empty name.
    QXmlStreamReader xml(zip.extract(zip.find(QByteArrayLiteral("description.xml"))));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return {};
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("FixtureType")) {
            const QString name = xml.attributes().value(QLatin1String("Thumbnail")).toString();
            // Only a bare file name passes: "front" is kept, while "img/front" and ".." give an
            // empty name and leave the choice to thumbnail.png.
            const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                               && name != QLatin1String("..");
            return plain ? name : QString();
        }
    }
    return {};
}

QImage readPng(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "png");
    // With detection left on, Qt could hand bytes that are not PNG to another decoder.
    reader.setAutoDetectImageFormat(false);
    // The size comes from the header, before any pixels are decoded: 2048 by 2048 passes, 2049 by
    // 10 is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    return reader.read();
}

} // namespace

QImage read(const QByteArray &archive)
{
    if (archive.isEmpty())
        return {};
    GdtfArchive zip(archive, kUnpackBudget);
    if (!zip.ok())
        return {};
    if (const QString named = namedThumbnail(zip); !named.isEmpty()) {
        const QImage picture = readPng(zip.extract(zip.find((named + QLatin1String(".png")).toUtf8())));
        if (!picture.isNull())
            return picture;
    }
    return readPng(zip.extract(zip.find(QByteArrayLiteral("thumbnail.png"))));
}

QByteArray card(const QByteArray &archive, int side)
{
    const QImage picture = read(archive);
    if (picture.isNull() || side <= 0)
        return {};
    // Only ever shrinks: with side 256, a 1000 by 500 picture becomes 256 by 128, and one of 100
    // by 60 keeps its size.
    const QImage fitted = picture.width() > side || picture.height() > side
                              ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !fitted.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace VRO::GdtfOwnThumbnail
