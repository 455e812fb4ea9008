#include "render2d/previews/AssetThumbnail.h"

#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <glm/mat4x4.hpp>

#include <cmath>

namespace VRO {

namespace {

struct Outline
{
    QPainterPath path;
    QColor stroke;
    QColor fill;
};

} // namespace

QPixmap renderAssetThumbnail(const Asset *asset, int size)
{
    if (!asset || size <= 0)
        return {};
    QList<Outline> outlines;
    QRectF bounds;
    for (DocumentObject *member : asset->childObjects().linkedObjects()) {
        const auto *shape = qobject_cast<const SceneObject2D *>(member);
        if (!shape)
            continue;
        const QList<QPointF> local = shape->extrusionFootprintLocal(48);
        if (local.size() < 2)
            continue;
        const glm::dmat4 m = shape->worldMatrix();
        Outline o;
        for (int i = 0; i < local.size(); ++i) {
            const glm::dvec4 p = m * glm::dvec4(local[i].x(), local[i].y(), 0.0, 1.0);
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            // Plan y points up, image y down.
            const QPointF q(p.x, -p.y);
            if (o.path.elementCount() == 0)
                o.path.moveTo(q);
            else
                o.path.lineTo(q);
        }
        if (o.path.elementCount() < 2)
            continue;
        const bool closed = shape->extrusionFootprintClosed();
        if (closed)
            o.path.closeSubpath();
        const Appearance2D &ap = shape->appearance();
        const QRgb strokeBits = QRgb(ap.strokeColor.value());
        o.stroke = qAlpha(strokeBits) ? QColor::fromRgba(strokeBits) : QColor(Qt::black);
        const QRgb fillBits = QRgb(ap.fillColor.value());
        if (closed && ap.fillOpacity.value() > 0 && qAlpha(fillBits)) {
            o.fill = QColor::fromRgba(fillBits);
            o.fill.setAlphaF(float(o.fill.alphaF() * std::min(1.0, ap.fillOpacity.value())));
        }
        bounds = bounds.isNull() ? o.path.boundingRect() : bounds.united(o.path.boundingRect());
        outlines << o;
    }
    if (outlines.isEmpty())
        return {};
    const double extent = std::max(bounds.width(), bounds.height());
    if (!(extent > 0))
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size * 0.9 / extent;
    painter.translate(size / 2.0, size / 2.0);
    painter.scale(s, s);
    painter.translate(-bounds.center());
    for (const Outline &o : outlines) {
        QPen pen(o.stroke);
        pen.setCosmetic(true);
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : Qt::NoBrush);
        painter.drawPath(o.path);
    }
    return pixmap;
}

QByteArray thumbnailPngBytes(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace VRO
