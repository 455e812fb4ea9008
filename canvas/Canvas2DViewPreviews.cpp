// Overlays that preview what is not yet in the document: gradient handles,
// the numbering order (see NumberingPreview) and the ghosts of pending align
// and array operations.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasOverlayItems.h"
#include "canvas/CanvasParts.h"

#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/GhostPreview.h"
#include "tools/SelectTool.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace VRO {

namespace {

using namespace CanvasOverlay;

// Measured in screen pixels; gradientHandleHitTest multiplies it by the pixel size to get a world
// distance.
constexpr double kGradientHandleTolerancePx = 8.0;

// Appends the ink of each record, mapped and faded by `alpha`.
void appendGhostPreviewRecords(QList<OverlayItem> &items, const QList<GhostPreviewRecord> &records,
                               const QTransform &transform, double alpha)
{
    for (const GhostPreviewRecord &record : records) {
        // A record without a renderable has no ink to copy.
        if (!record.renderable)
            continue;
        for (const GhostPreviewInk &ink : ghostPreviewInk(*record.renderable)) {
            OverlayItem item;
            item.path = transform.map(ink.path);
            item.color = ink.color;
            item.dash = ink.lineStyle;
            // Fill and stroke carry their fade in different fields. A fill with opacity 0.5 at
            // alpha 0.3 gets fillOpacity 0.15 and keeps its colour as it is; a stroke has the same
            // factor multiplied into the alpha of its colour.
            if (ink.isFill) {
                item.fill = true;
                item.fillOpacity = ink.opacity * alpha;
                item.width = 0.0;
            } else {
                item.width = ink.width;
                item.color.setAlphaF(float(item.color.alphaF() * alpha));
            }
            items.append(item);
        }
    }
}

// The handles of the one selected object with a gradient fill, in select
// mode only.
std::optional<GradientHandles::Placed> placedGradientHandles(const Canvas2DView &view)
{
    // No active tool counts as select mode, so the handles are hidden only by a tool of another
    // kind.
    if (view.activeTool && !qobject_cast<SelectTool *>(view.activeTool))
        return std::nullopt;
    if (!view.document || view.selection.size() != 1)
        return std::nullopt;
    auto *flat = qobject_cast<SceneObject2D *>(view.document->objectById(*view.selection.cbegin()));
    if (!flat || flat->appearance().fillType.value() != 2)
        return std::nullopt;
    // The handles are placed in the world bounds of the drawn record, so an object that has not
    // been given a record yet shows none.
    const Renderable2D *record = view.renderer.records.value(flat->id());
    if (!record)
        return std::nullopt;
    return GradientHandles::place(GradientSpec::fromJson(flat->appearance().fillGradient.value()),
                                  record->worldBounds);
}

} // namespace

// Each out pointer may be null when the caller does not need that value. On false none of them is
// written, so callers must test the result before they read.
bool Canvas2DView::gradientHandleGeometry(SceneObject2D **object, GradientSpec *spec, QPointF *start,
                                          QPointF *end) const
{
    const std::optional<GradientHandles::Placed> placed = placedGradientHandles(*this);
    if (!placed)
        return false;
    // Repeats the look-up that placedGradientHandles has just passed, so the selection holds
    // exactly one id here and the cast succeeds.
    if (object)
        *object = qobject_cast<SceneObject2D *>(document->objectById(*selection.cbegin()));
    if (spec)
        *spec = placed->spec;
    if (start)
        *start = placed->start;
    if (end)
        *end = placed->end;
    return true;
}

// Returns -1 when no handles are shown. The tolerance is turned into world units first, so the
// reach of a handle stays the same on screen: if a pixel covers 0.5 units, the 8 pixels become 4
// units.
int Canvas2DView::gradientHandleHitTest(const QPointF &world) const
{
    const std::optional<GradientHandles::Placed> placed = placedGradientHandles(*this);
    return placed ? GradientHandles::hit(*placed, world, kGradientHandleTolerancePx * pixelSize(camera.zoom)) : -1;
}

void Canvas2DView::gradientHandleDrag(int handle, const QPointF &world)
{
    // A negative handle is the miss value of gradientHandleHitTest, so its result can be passed on
    // unchecked.
    if (handle < 0)
        return;
    SceneObject2D *object = nullptr;
    GradientSpec spec;
    if (!gradientHandleGeometry(&object, &spec, nullptr, nullptr))
        return;
    const Renderable2D *record = renderer.records.value(object->id());
    const QRectF box = record ? record->worldBounds : QRectF();
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones; a missing record gives an empty box and ends here too.
    if (!(box.width() > 0.0) || !(box.height() > 0.0))
        return;
    // The whole gradient is written back to the object on each move, and the next move reads it
    // from there again, so no drag state is kept in this method.
    object->appearance().fillGradient.setValue(GradientHandles::dragged(spec, handle, world, box).toJson());
}

void Canvas2DView::appendGradientHandleOverlay(QList<OverlayItem> &items)
{
    if (const std::optional<GradientHandles::Placed> placed = placedGradientHandles(*this))
        GradientHandles::appendOverlay(items, *placed, pixelSize(camera.zoom));
}

void Canvas2DView::setNumberingPreview(const QList<DocumentObject *> &objects)
{
    // A false result from set() ends the call with neither a repaint nor a signal.
    if (!parts->numbering.set(objects))
        return;
    update();
    Q_EMIT numberingPreviewChanged();
}

const QList<UniqueId> &Canvas2DView::numberingPreviewIds() const
{
    return parts->numbering.ids();
}

void Canvas2DView::appendNumberingPreviewOverlay(QList<OverlayItem> &items)
{
    parts->numbering.appendOverlay(items, document, renderer.records, pixelSize(camera.zoom));
}

void Canvas2DView::appendAlignDistributePreviewOverlay(QList<OverlayItem> &items)
{
    const AlignDistributePreview &preview = AlignDistributePreview::instance();
    // The preview is one shared instance for all canvases, so a canvas that shows another document
    // must draw nothing of it.
    if (!document || preview.document.isNull() || preview.document.data() != document)
        return;
    QList<DocumentObject *> targets;
    QHash<UniqueId, QTransform> shifts;
    for (auto it = preview.targets.cbegin(); it != preview.targets.cend(); ++it) {
        auto *object = qobject_cast<SceneObject *>(document->objectById(it.key()));
        // A target may have left the document since the preview was set; it is passed over and the
        // others still draw.
        if (!object)
            continue;
        targets.append(object);
        const glm::dvec3 from = object->location();
        // Ghosts are drawn from the object's present ink, so the preview needs the offset and not
        // the target position. An object at (10, 5) with target (25, 5) gets a shift of (15, 0).
        // Height plays no part on the canvas.
        shifts.insert(it.key(), QTransform::fromTranslate(it.value().x - from.x, it.value().y - from.y));
    }
    if (targets.isEmpty())
        return;
    // Resolved in one call for all targets; the result is keyed by target id, as the shifts are,
    // so the two are joined by id below.
    const QHash<UniqueId, QList<GhostPreviewRecord>> records =
        resolveGhostPreviewRecordsForTargets(renderer, targets);
    for (DocumentObject *target : std::as_const(targets))
        appendGhostPreviewRecords(items, records.value(target->id()), shifts.value(target->id()), 0.3);
}

void Canvas2DView::appendDuplicateArrayPreviewOverlay(QList<OverlayItem> &items)
{
    const DuplicateArrayPreview &preview = DuplicateArrayPreview::instance();
    if (!document || preview.document.isNull() || preview.document.data() != document || preview.ghosts.isEmpty())
        return;
    // Ghosts of the same source share one set of records and differ only in their transform.
    // Twelve ghosts of one object resolve its records once and draw them twelve times.
    QHash<UniqueId, QList<GhostPreviewRecord>> perSource;
    for (const DuplicateArrayPreview::Ghost &ghost : preview.ghosts) {
        auto it = perSource.find(ghost.sourceId);
        if (it == perSource.end()) {
            DocumentObject *source = document->objectById(ghost.sourceId);
            // A source that is no longer in the document is stored with an empty list, so its
            // other ghosts draw nothing and do not repeat the look-up.
            it = perSource.insert(ghost.sourceId,
                                  source ? resolveGhostPreviewRecords(renderer, source) : QList<GhostPreviewRecord>());
        }
        appendGhostPreviewRecords(items, it.value(), ghost.transform, 0.35);
    }
}

} // namespace VRO
