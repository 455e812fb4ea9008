#include "render2d/previews/AssetPreviewEntries.h"

#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Qt's own path reader trusts the element count (a hostile count makes it
// append elements until memory runs out) and the element kinds; this one
// checks both against the bytes that are really there.
bool readPath(QDataStream &in, QPainterPath &path)
{
    constexpr qint64 elementBytes = 4 + 8 + 8;
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 || qint64(count) * elementBytes > in.device()->bytesAvailable())
        return false;
    QPainterPath made;
    for (qint32 i = 0; i < count; ++i) {
        qint32 type = 0;
        double x = 0.0;
        double y = 0.0;
        in >> type >> x >> y;
        if (in.status() != QDataStream::Ok || !std::isfinite(x) || !std::isfinite(y))
            return false;
        if (type == QPainterPath::MoveToElement) {
            made.moveTo(x, y);
        } else if (type == QPainterPath::LineToElement) {
            made.lineTo(x, y);
        } else if (type == QPainterPath::CurveToElement && i + 2 < count) {
            double c[4];
            for (int k = 0; k < 2; ++k) {
                qint32 dataType = 0;
                in >> dataType >> c[2 * k] >> c[2 * k + 1];
                if (in.status() != QDataStream::Ok || dataType != QPainterPath::CurveToDataElement
                    || !std::isfinite(c[2 * k]) || !std::isfinite(c[2 * k + 1]))
                    return false;
            }
            made.cubicTo(x, y, c[0], c[1], c[2], c[3]);
            i += 2;
        } else {
            return false;
        }
    }
    qint32 start = 0;
    qint32 fillRule = 0;
    in >> start >> fillRule;
    if (in.status() != QDataStream::Ok || (fillRule != Qt::OddEvenFill && fillRule != Qt::WindingFill))
        return false;
    made.setFillRule(Qt::FillRule(fillRule));
    path = made;
    return true;
}

} // namespace

QList<AssetPreviewEntry> buildAssetPreviewEntries(const Asset *asset)
{
    QList<AssetPreviewEntry> entries;
    if (!asset)
        return entries;
    for (DocumentObject *o : asset->childObjects().linkedObjects()) {
        const auto *shape = qobject_cast<const SceneObject2D *>(o);
        if (!shape)
            continue;
        const QPainterPath local = buildPathForObject(shape);
        if (local.isEmpty())
            continue;
        AssetPreviewEntry e;
        e.path = planTransformOf(shape->localTransform()).map(local);
        const Appearance2D &look = shape->appearance();
        e.filled = isFillableShape(shape);
        e.fillColor = QColor::fromRgba(QRgb(look.fillColor.value()));
        e.fillColor.setAlphaF(float(std::clamp(look.fillOpacity.value(), 0.0, 1.0)) * e.fillColor.alphaF());
        e.strokeColor = QColor::fromRgba(QRgb(look.strokeColor.value()));
        e.strokeWidth = look.strokeWidth.value();
        entries.append(e);
    }
    return entries;
}

QByteArray serializeAssetPreviewEntries(const QList<AssetPreviewEntry> &entries)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(entries.size());
    for (const AssetPreviewEntry &e : entries)
        out << e.path << e.filled << e.fillColor << e.strokeColor << e.strokeWidth;
    return bytes;
}

QList<AssetPreviewEntry> deserializeAssetPreviewEntries(const QByteArray &bytes)
{
    QList<AssetPreviewEntry> entries;
    if (bytes.isEmpty())
        return entries;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return {};
    // The count comes from outside: the stream's end bounds the loop, not it.
    for (qint32 i = 0; i < count; ++i) {
        AssetPreviewEntry e;
        if (!readPath(in, e.path))
            return {};
        in >> e.filled >> e.fillColor >> e.strokeColor >> e.strokeWidth;
        if (in.status() != QDataStream::Ok || !std::isfinite(e.strokeWidth))
            return {};
        entries.append(e);
    }
    return entries;
}

} // namespace VRO
