#pragma once

// A small image of one colour, as the bytes of a PNG file.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace VRO::test {

inline QByteArray pngBytes(const QColor &colour, int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace VRO::test
