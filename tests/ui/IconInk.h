#pragma once

// The colour an icon is drawn in: its most opaque pixel, for suites that
// check which palette entry tinted an icon.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdlib>

inline QColor iconInk(const QIcon &icon, int side)
{
    const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > ink.alpha())
                ink = image.pixelColor(x, y);
    return ink;
}

// Red, green and blue within `tolerance` of each other (edge smoothing).
inline bool sameRgb(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}
