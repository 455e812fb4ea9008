#pragma once

// Painting demo frames for tests and holding them against reference images.
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace VRO::test {

inline const UiTheme::Palette &darkPalette()
{
    return UiTheme::k_themes[0];
}

// One frame of a painter on a transparent image, into the whole image or
// into the frame given.
inline QImage paintDemo(const ToolDemoScene::Painter &painter, double t, QSize size, QRectF frame = {},
                        const UiTheme::Palette &palette = darkPalette())
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (painter) {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter(p, t, palette, frame.isNull() ? QRectF(QPointF(), QSizeF(size)) : frame);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

inline int maxAlpha(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

// The strongest alpha of colour close to `colour` within a small square.
inline int alphaNear(const QImage &image, QPointF at, const QColor &colour, int radius = 2)
{
    int most = 0;
    for (int y = int(at.y()) - radius; y <= int(at.y()) + radius; ++y)
        for (int x = int(at.x()) - radius; x <= int(at.x()) + radius; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() > 0 && std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                most = std::max(most, c.alpha());
        }
    return most;
}

// Compares with tests/data/help/<name>.png, or writes it when
// VRO_WRITE_DEMO_REFERENCES=1. At most one pixel in `share` may differ by
// more than 24 in a channel.
inline void expectLikeReference(const QImage &frame, const QString &name, int share)
{
    const QDir dir(QStringLiteral(VRO_TEST_DATA_DIR "/help"));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (qEnvironmentVariableIntValue("VRO_WRITE_DEMO_REFERENCES") == 1) {
        ASSERT_TRUE(frame.save(path)) << path.toStdString();
        return;
    }
    const QImage reference = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(reference.isNull()) << path.toStdString();
    ASSERT_EQ(reference.size(), frame.size()) << name.toStdString();
    int differing = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb u = frame.pixel(x, y), v = reference.pixel(x, y);
            const int d = std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                    std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
            if (d > 24)
                ++differing;
        }
    EXPECT_LE(differing, frame.width() * frame.height() / share) << name.toStdString();
}

// A square paint device of the given side whose engine a test supplies, to
// see the calls a painter makes rather than the pixels.
template <class Engine, int Side>
class EngineDevice : public QPaintDevice
{
public:
    mutable Engine engine;
    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return Side;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1;
        }
    }
};

} // namespace VRO::test
