#include "view3d/TextQuadPixels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace VRO {

namespace {

// The scene decodes a material's picture from sRGB and writes the result
// without encoding it again (no tone mapping, so vertex colours show as
// given); encoding the picture first makes it show as the plan shows it.
const std::array<quint8, 256> &srgbEncoded()
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            const double e = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            t[size_t(i)] = quint8(std::clamp(int(std::lround(e * 255.0)), 0, 255));
        }
        return t;
    }();
    return table;
}

int srgbDecoded(quint8 value)
{
    const double e = value / 255.0;
    const double c = e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    return std::clamp(int(std::lround(c * 255.0)), 0, 255);
}

} // namespace

TextQuadPixels TextQuadPixels::encode(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qsizetype row = qsizetype(rgba.width()) * 4;
    // Sized exactly: a resize from empty reserves room to grow, half as much
    // again on a scene's megabyte pictures, kept as long as the texture.
    QByteArray bytes(row * rgba.height(), Qt::Uninitialized);
    const std::array<quint8, 256> &encode = srgbEncoded();
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *in = rgba.constScanLine(y);
        auto *out = reinterpret_cast<uchar *>(bytes.data() + row * y);
        for (qsizetype i = 0; i < row; i += 4) {
            out[i] = encode[in[i]];
            out[i + 1] = encode[in[i + 1]];
            out[i + 2] = encode[in[i + 2]];
            out[i + 3] = in[i + 3];
        }
    }
    return {bytes, rgba.size()};
}

QColor TextQuadPixels::pixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return QColor();
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + (qsizetype(y) * size.width() + x) * 4;
    return QColor(srgbDecoded(p[0]), srgbDecoded(p[1]), srgbDecoded(p[2]), p[3]);
}

} // namespace VRO
