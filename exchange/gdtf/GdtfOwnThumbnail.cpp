#include "exchange/gdtf/GdtfOwnThumbnail.h"

#include "exchange/gdtf/GdtfArchive.h"

#include <QBuffer>
#include <QImageReader>

namespace VRO::GdtfOwnThumbnail {

namespace {

// A PNG of kMaxSide a side is far smaller; what an entry may unpack to.
constexpr std::uint64_t kUnpackBudget = 32ull << 20;

} // namespace

QImage read(const QByteArray &archive)
{
    if (archive.isEmpty())
        return {};
    GdtfArchive zip(archive, kUnpackBudget);
    if (!zip.ok())
        return {};
    QBuffer buffer;
    buffer.setData(zip.extract(zip.find(QByteArrayLiteral("thumbnail.png"))));
    if (buffer.data().isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    return reader.read();
}

} // namespace VRO::GdtfOwnThumbnail
