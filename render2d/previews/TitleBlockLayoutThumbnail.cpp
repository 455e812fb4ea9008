#include "render2d/previews/TitleBlockLayoutThumbnail.h"

#include "render2d/previews/AssetThumbnail.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <QPainter>

namespace VRO {

namespace {

// The sheet the layout is shown on: A3 landscape, in millimetres.
const QRectF kSheet(0.0, 0.0, 420.0, 297.0);

} // namespace

QPixmap renderTitleBlockLayoutThumbnail(Document *document, const TitleBlockLayout *layout, int size)
{
    if (!document || !layout || size <= 0)
        return {};
    const QList<tbl::Slot> slotList = layout->layoutSlots();
    QList<tbl::PartMetrics> metrics;
    QList<const Asset *> parts;
    for (const tbl::Slot &slot : slotList) {
        const auto *part = qobject_cast<const Asset *>(document->objectById(UniqueId::fromString(slot.part)));
        // Sized as the title block on a sheet sizes it, in millimetres.
        metrics << TitleBlockInstance::metricsForAsset(part);
        parts << part;
    }
    const tbl::Result resolved = tbl::resolveLayout(kSheet, slotList, metrics);

    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = size * 0.94 / kSheet.width();
    const QRectF paper(size * 0.03, (size - kSheet.height() * scale) / 2.0, kSheet.width() * scale,
                       kSheet.height() * scale);
    painter.fillRect(paper, Qt::white);
    painter.setPen(QPen(QColor(90, 90, 90), 1.0));
    painter.drawRect(paper);
    for (qsizetype i = 0; i < resolved.placements.size() && i < parts.size(); ++i) {
        const tbl::PlacedSlot &placed = resolved.placements.at(i);
        if (!placed.placed || placed.rect.isEmpty())
            continue;
        const QRectF target(paper.left() + placed.rect.left() * scale, paper.top() + placed.rect.top() * scale,
                            placed.rect.width() * scale, placed.rect.height() * scale);
        painter.setPen(QPen(QColor(60, 60, 60), 1.0));
        painter.drawRect(target);
        const int side = int(std::min(target.width(), target.height()));
        if (parts.at(i) && side > 2) {
            const QPixmap content = renderAssetThumbnail(parts.at(i), side);
            if (!content.isNull())
                painter.drawPixmap(QPointF(target.center().x() - side / 2.0, target.center().y() - side / 2.0),
                                   content);
        }
    }
    return pixmap;
}

} // namespace VRO
