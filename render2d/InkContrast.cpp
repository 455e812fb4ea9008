#include "render2d/InkContrast.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace VRO::InkContrast {

namespace {

// Below this ratio ink is hard to see at all; grey on the dark canvas
// (about 4) is a choice and stays.
constexpr double kVanishing = 1.6;

double luminance(const QColor &c)
{
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

QColor underClear(const QColor &clear)
{
    if (!clear.isValid())
        return QColor();
    if (clear.alpha() == 255)
        return clear;
    return (clear.rgb() & 0xFFFFFFu) == 0xFFFFFFu ? QColor(Qt::white) : QColor();
}

double ratio(const QColor &a, const QColor &b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor readable(const QColor &ink, const QColor &background)
{
    if (!ink.isValid() || !background.isValid() || ratio(ink, background) >= kVanishing)
        return ink;
    const QColor hsl = ink.toHsl();
    QColor mirrored = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), 1.0f - hsl.lightnessF(), ink.alphaF());
    return ratio(mirrored, background) > ratio(ink, background) ? mirrored : ink;
}

QColor lineArt(const QColor &ink, const QColor &background)
{
    constexpr double kLineArtFloor = 3.0;
    // Aimed a little above the floor, so that it holds once the colour is
    // rounded to eight bits a channel.
    constexpr double kAim = 3.05;
    if (!ink.isValid() || !background.isValid() || ratio(ink, background) >= kLineArtFloor)
        return ink;
    const QColor hsl = ink.toHsl();
    const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
    const auto at = [&](double lightness) {
        return QColor::fromHslF(hue, saturation, float(lightness), ink.alphaF());
    };
    // Towards black on a light background, towards white on a dark one; the
    // far end always reaches the floor (black on white is 21:1, white on a
    // background of luminance 0.3 is still 3:1).
    const bool darken = luminance(background) >= 0.18;
    double near = hsl.lightnessF(), far = darken ? 0.0 : 1.0;
    if (ratio(at(far), background) < kAim)
        return at(far);
    for (int step = 0; step < 24; ++step) {
        const double mid = 0.5 * (near + far);
        (ratio(at(mid), background) >= kAim ? far : near) = mid;
    }
    return at(far);
}

QColor fillOnCanvas(const QColor &fill, const QColor &background)
{
    // Only a canvas darker than mid grey and a near-white, nearly neutral fill: a coloured
    // or grey fill is a choice that reads on the dark canvas as it is.
    if (!fill.isValid() || !background.isValid() || luminance(background) >= 0.18)
        return fill;
    const QColor hsl = fill.toHsl();
    if (hsl.lightnessF() < 0.9f || hsl.hslSaturationF() > 0.2f)
        return fill;
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), 1.0f - hsl.lightnessF(), fill.alphaF());
}

QImage readable(const QImage &ink, const QColor &background)
{
    if (ink.isNull() || !background.isValid())
        return ink;
    QImage out;
    QHash<QRgb, QRgb> seen;
    const QImage source = ink.format() == QImage::Format_RGBA8888 ? ink : ink.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const uchar *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const uchar *p = line + 4 * x;
            if (p[3] == 0)
                continue;
            const QRgb rgb = qRgb(p[0], p[1], p[2]);
            auto found = seen.constFind(rgb);
            if (found == seen.constEnd())
                found = seen.insert(rgb, readable(QColor(rgb), background).rgb());
            if (*found == rgb)
                continue;
            if (out.isNull())
                out = source.copy();
            uchar *q = out.scanLine(y) + 4 * x;
            q[0] = uchar(qRed(*found));
            q[1] = uchar(qGreen(*found));
            q[2] = uchar(qBlue(*found));
        }
    }
    return out.isNull() ? ink : out;
}

} // namespace VRO::InkContrast
