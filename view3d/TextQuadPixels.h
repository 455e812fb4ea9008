#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace VRO {

// A text quad's picture as the 3D scene samples it: RGBA bytes, top row
// first, colours encoded to sRGB. Encoded once when the text is baked and
// then shared by the bake, the image registry and every texture showing it.
struct TextQuadPixels
{
    QByteArray bytes;
    QSize size;

    static TextQuadPixels encode(const QImage &image);
    bool isNull() const { return size.isEmpty(); }
    // The colour the plan gave a pixel, decoded again.
    QColor pixelColor(int x, int y) const;
};

} // namespace VRO
