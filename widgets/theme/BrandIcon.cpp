/*
 * Renders an SVG at device resolution while drawing in logical units.
 */
#include "widgets/theme/BrandIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace VRO {

QPixmap brandIcon(int logical, const QString &resource)
{
    const qreal ratio = QGuiApplication::instance() ? qApp->devicePixelRatio() : 1.0;
    // 32 logical pixels at a ratio of 1.5 give 48 device pixels.
    const int pixels = int(std::lround(logical * ratio));
    QPixmap pixmap(pixels, pixels);
    // Set before painting, so that the logical rectangle below fills the whole pixmap.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(0, 0, logical, logical));
    }
    return pixmap;
}

} // namespace VRO
