// While the data tag tool is active: boxes around everything the active tag
// style can tag, cached over an area larger than the view.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasOverlayItems.h"
#include "canvas/CanvasParts.h"

#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"
#include "tools/PaperworkTools.h"
#include "widgets/theme/ThemeManager.h"

namespace VRO {

using namespace CanvasOverlay;

// Appends nothing unless the data tag tool is active and its active style resolves to a real tag
// style in this document.
void Canvas2DView::appendDataTagHighlights(QList<OverlayItem> &items)
{
    auto *tool = qobject_cast<DataTagsTool *>(activeTool);
    if (!tool || !document)
        return;
    auto *style = qobject_cast<Asset *>(document->objectById(DataTagsTool::activeStyle()));
    if (!style || !DataTagStyle::isStyle(style))
        return;
    const QRectF visible = camera.visibleWorldRect().normalized();
    TagHighlightCache &cache = parts->tagHighlights;
    // Gathering walks many objects, so it is repeated only when the cache cannot serve this style
    // and view.
    if (!cache.serves(style->id(), visible)) {
        const double w = visible.width() / 2.0;
        const double h = visible.height() / 2.0;
        // Half a view is added on each side: a view from (0, 0) to (100, 60) gathers from (-50,
        // -30) to (150, 90). Pans of less than half a view therefore stay inside the gathered
        // area.
        const QRectF area = visible.adjusted(-w, -h, w, h);
        TagHighlightGather gather(*style, area, TagFieldRouter::pickPad(camera.zoom));
        if (paperworkMode) {
            for (const UniqueId &id : parts->sheetViewports.ids(*document)) {
                auto *viewport = qobject_cast<Viewport *>(document->objectById(id));
                const Renderable2D *record = renderer.records.value(id);
                // Viewports without a visible record near the area are skipped before their shown
                // objects are listed.
                if (!viewport || !record || !record->visible || !record->worldBounds.intersects(area))
                    continue;
                for (const UniqueId &shown : ViewportTagBridge::shownObjects(viewport))
                    if (DocumentObject *object = document->objectById(shown))
                        gather.consider(object, viewport);
            }
        } else {
            // Several records can lead to the same selection target, for instance the parts of one
            // group; the set lets each target be considered once.
            QSet<UniqueId> seen;
            for (const UniqueId &id : renderer.spatialIndex.query(area)) {
                DocumentObject *target = selectionTargetFor(document->objectById(id));
                if (!target || seen.contains(target->id()))
                    continue;
                seen.insert(target->id());
                gather.consider(target, nullptr);
            }
        }
        cache.store(gather.boxes(), style->id(), area);
    }
    const QColor tint = ThemeManager::instance().palette().accent;
    if (!cache.boxes().isEmpty()) {
        items.append(fillItem(cache.boxes(), tint, 0.12));
        QColor outline = tint;
        outline.setAlpha(110);
        items.append(strokeItem(cache.boxes(), outline, 1.0));
    }

    // The object the next click tags, framed more strongly.
    Viewport *through = nullptr;
    // Worked out on each call and kept out of the cache, because the target can change while the
    // view stays still. The viewport filled in here places the box of a model object on the sheet.
    const UniqueId current = tool->currentTarget(&through);
    DocumentObject *target = current.isNull() ? nullptr : document->objectById(current);
    const QRectF box = target ? dataTagTargetBox(target, through) : QRectF();
    if (box.width() > 0.0 && box.height() > 0.0) {
        QPainterPath frame;
        frame.addRect(box);
        items.append(fillItem(frame, tint, 0.35));
        QColor strong = tint;
        strong.setAlpha(255);
        items.append(strokeItem(frame, strong, 2.5));
    }
}

} // namespace VRO
