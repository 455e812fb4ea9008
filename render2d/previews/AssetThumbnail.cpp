#include "render2d/previews/AssetThumbnail.h"

#include "render2d/previews/AssetPreviewEntries.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace VRO {

namespace {

// Stroke widths are in scene units; a pixel at 96 per inch is 1/0.378 of one.
constexpr double kPixelsPerSceneUnit = 0.37795275590551186;

} // namespace

QPixmap renderAssetThumbnail(const Asset *asset, int size)
{
    if (size <= 0)
        return {};
    // A tag style is mostly its text, which the outline walk below leaves out:
    // drawn like a title block part, with its glyphs.
    if (asset && (asset->isTitleBlockPart() || asset->isDataTagStyle()))
        return renderTitleBlockPartThumbnail(asset, size);
    // Null rather than a blank square when there is nothing to draw, so
    // callers that store or export thumbnails can tell.
    if (!asset)
        return {};
    const QList<ThumbnailEntry> items = collectAssetThumbnailEntries(asset);
    if (items.isEmpty())
        return {};
    QPainterPath all;
    for (const ThumbnailEntry &item : items)
        all.addPath(item.path);
    const QRectF bounds = all.boundingRect();
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return {};

    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = 0.1 * size;
    const double s = std::min((size - 2.0 * margin) / bounds.height(), (size - 2.0 * margin) / bounds.width());
    // Plan y already grows toward the bottom, as image y does.
    painter.translate(size / 2.0, size / 2.0);
    painter.scale(s, s);
    painter.translate(-bounds.center());
    for (const ThumbnailEntry &item : items) {
        if (isFillableShape(item.object))
            painter.fillPath(item.path, previewFillColor(item.object));
        const Appearance2D &look = item.object->appearance();
        QPen pen(QColor::fromRgba(QRgb(look.strokeColor.value())));
        pen.setCosmetic(true);
        pen.setWidthF(std::max(kPixelsPerSceneUnit * look.strokeWidth.value(), 1.0));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(item.path);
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
