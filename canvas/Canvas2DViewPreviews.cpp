// Overlays that preview what is not yet in the document: gradient handles,
// the numbering order and the ghosts of pending align and array operations.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasOverlayItems.h"

#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/GhostPreview.h"
#include "tools/SelectTool.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using namespace CanvasOverlay;

const QColor kHandleLine(255, 255, 255, 220);
const QColor kNumberingColour(235, 90, 200);
constexpr int kRampSegments = 24;
constexpr double kGradientHandleTolerancePx = 8.0;
constexpr double kMinRadius = 0.001;

QColor gradientColourAt(const QList<GradientStop> &stops, double t)
{
    if (t <= stops.first().position)
        return stops.first().colour;
    if (t >= stops.last().position)
        return stops.last().colour;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops.at(i).position < t)
            continue;
        const GradientStop &a = stops.at(i - 1);
        const GradientStop &b = stops.at(i);
        const double span = b.position - a.position;
        const double h = std::abs(span) <= 1e-9 ? 0.0 : (t - a.position) / span;
        auto mix = [h](double x, double y) { return int(std::lround(x + (y - x) * h)); };
        return QColor(mix(a.colour.red(), b.colour.red()), mix(a.colour.green(), b.colour.green()),
                      mix(a.colour.blue(), b.colour.blue()));
    }
    return stops.last().colour;
}

// Appends the ink of each record, mapped and faded by `alpha`.
void appendGhostPreviewRecords(QList<OverlayItem> &items, const QList<GhostPreviewRecord> &records,
                               const QTransform &transform, double alpha)
{
    for (const GhostPreviewRecord &record : records) {
        if (!record.renderable)
            continue;
        for (const GhostPreviewInk &ink : ghostPreviewInk(*record.renderable)) {
            OverlayItem item;
            item.path = transform.map(ink.path);
            item.color = ink.color;
            item.dash = ink.lineStyle;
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

} // namespace

bool Canvas2DView::gradientHandleGeometry(SceneObject2D **object, GradientSpec *spec, QPointF *start,
                                          QPointF *end) const
{
    if (activeTool && !qobject_cast<SelectTool *>(activeTool))
        return false;
    if (!document || selection.size() != 1)
        return false;
    auto *flat = qobject_cast<SceneObject2D *>(document->objectById(*selection.cbegin()));
    if (!flat || flat->appearance().fillType.value() != 2)
        return false;
    const GradientSpec parsed = GradientSpec::fromJson(flat->appearance().fillGradient.value());
    if (parsed.stops.isEmpty())
        return false;
    const Renderable2D *record = renderer.records.value(flat->id());
    if (!record)
        return false;
    const QRectF box = record->worldBounds;
    if (!(box.width() > 0.0) || !(box.height() > 0.0))
        return false;
    auto at = [&box](double u, double v) { return QPointF(box.x() + u * box.width(), box.y() + v * box.height()); };
    QPointF s;
    QPointF e;
    if (parsed.type == GradientSpec::Radial) {
        s = at(parsed.centreX, parsed.centreY);
        e = at(parsed.centreX + parsed.radius, parsed.centreY);
    } else {
        s = at(parsed.startX, parsed.startY);
        e = at(parsed.endX, parsed.endY);
    }
    if (object)
        *object = flat;
    if (spec)
        *spec = parsed;
    if (start)
        *start = s;
    if (end)
        *end = e;
    return true;
}

int Canvas2DView::gradientHandleHitTest(const QPointF &world) const
{
    QPointF start;
    QPointF end;
    if (!gradientHandleGeometry(nullptr, nullptr, &start, &end))
        return -1;
    const double tolerance = kGradientHandleTolerancePx * pixelSize(camera.zoom);
    if (QLineF(world, end).length() <= tolerance)
        return 1;
    if (QLineF(world, start).length() <= tolerance)
        return 0;
    return -1;
}

void Canvas2DView::gradientHandleDrag(int handle, const QPointF &world)
{
    if (handle < 0)
        return;
    SceneObject2D *object = nullptr;
    GradientSpec spec;
    if (!gradientHandleGeometry(&object, &spec, nullptr, nullptr))
        return;
    const Renderable2D *record = renderer.records.value(object->id());
    const QRectF box = record ? record->worldBounds : QRectF();
    if (!(box.width() > 0.0) || !(box.height() > 0.0))
        return;
    const double u = std::clamp((world.x() - box.x()) / box.width(), -1.0, 2.0);
    const double v = std::clamp((world.y() - box.y()) / box.height(), -1.0, 2.0);
    if (spec.type == GradientSpec::Radial) {
        if (handle == 0) {
            spec.focalX += u - spec.centreX;
            spec.focalY += v - spec.centreY;
            spec.centreX = u;
            spec.centreY = v;
        } else {
            const double r = std::hypot(u - spec.centreX, v - spec.centreY);
            spec.radius = r > kMinRadius ? r : kMinRadius;
        }
    } else if (handle == 0) {
        spec.startX = u;
        spec.startY = v;
    } else {
        spec.endX = u;
        spec.endY = v;
    }
    object->appearance().fillGradient.setValue(spec.toJson());
}

void Canvas2DView::appendGradientHandleOverlay(QList<OverlayItem> &items)
{
    GradientSpec spec;
    QPointF s;
    QPointF e;
    if (!gradientHandleGeometry(nullptr, &spec, &s, &e))
        return;
    const double px = pixelSize(camera.zoom);
    if (spec.type == GradientSpec::Radial) {
        const double radius = QLineF(s, e).length();
        QPainterPath circle;
        circle.addEllipse(s, radius, radius);
        items.append(strokeItem(circle, kHandleLine, 1.0));
    }
    items.append(lineItem(s, e, kHandleLine, 3.0));
    for (int k = 0; k < kRampSegments; ++k) {
        const QPointF a = s + (e - s) * (double(k) / kRampSegments);
        const QPointF b = s + (e - s) * (double(k + 1) / kRampSegments);
        items.append(lineItem(a, b, gradientColourAt(spec.stops, (k + 0.5) / kRampSegments), 1.5));
    }
    auto handle = [&](const QPointF &at, const QColor &colour) {
        QPainterPath disc;
        disc.addEllipse(at, 6.0 * px, 6.0 * px);
        items.append(fillItem(disc, colour, 1.0));
        QColor rim = colour.lightnessF() > 0.5 ? QColor(20, 20, 20) : QColor(240, 240, 240);
        rim.setAlpha(235);
        items.append(strokeItem(disc, rim, 1.5));
    };
    handle(s, spec.stops.first().colour);
    handle(e, spec.stops.last().colour);
}

void Canvas2DView::setNumberingPreview(const QList<DocumentObject *> &objects)
{
    QList<UniqueId> ids;
    for (DocumentObject *object : objects)
        if (object)
            ids.append(object->id());
    if (ids == numberingPreviewIds)
        return;
    numberingPreviewIds = ids;
    update();
    Q_EMIT numberingPreviewChanged();
}

void Canvas2DView::appendNumberingPreviewOverlay(QList<OverlayItem> &items)
{
    if (!document || numberingPreviewIds.size() < 2)
        return;
    QList<QPointF> centres;
    for (const UniqueId &id : std::as_const(numberingPreviewIds)) {
        DocumentObject *object = document->objectById(id);
        if (!object)
            continue;
        if (auto *scene = qobject_cast<SceneObject *>(object)) {
            const QRectF bounds = scene->worldBounds().normalized();
            if (bounds.width() > 0.0 && bounds.height() > 0.0) {
                centres.append(bounds.center());
                continue;
            }
        }
        if (const Renderable2D *record = renderer.records.value(id))
            centres.append(record->worldBounds.center());
    }
    if (centres.size() < 2)
        return;
    const double px = pixelSize(camera.zoom);
    QPainterPath polyline;
    polyline.moveTo(centres.first());
    for (qsizetype i = 1; i < centres.size(); ++i)
        polyline.lineTo(centres.at(i));
    items.append(strokeItem(polyline, kNumberingColour, 4.0));
    QPainterPath arrows;
    for (qsizetype i = 0; i + 1 < centres.size(); ++i) {
        const QPointF a = centres.at(i);
        const QPointF b = centres.at(i + 1);
        const double length = QLineF(a, b).length();
        if (length < 1e-6)
            continue;
        const QPointF d = (b - a) / length;
        const QPointF n(-d.y(), d.x());
        const QPointF tip = (a + b) / 2.0 + d * (5.5 * px);
        const QPointF base = tip - d * (11.0 * px);
        arrows.moveTo(tip);
        arrows.lineTo(base + n * (5.0 * px));
        arrows.lineTo(base - n * (5.0 * px));
        arrows.closeSubpath();
    }
    if (!arrows.isEmpty())
        items.append(fillItem(arrows, kNumberingColour, 1.0));
    QPainterPath ring;
    ring.addEllipse(centres.first(), 6.0 * px, 6.0 * px);
    items.append(strokeItem(ring, kNumberingColour, 2.0));
}

void Canvas2DView::appendAlignDistributePreviewOverlay(QList<OverlayItem> &items)
{
    const AlignDistributePreview &preview = AlignDistributePreview::instance();
    if (!document || preview.document.isNull() || preview.document.data() != document)
        return;
    QList<DocumentObject *> targets;
    QHash<UniqueId, QTransform> shifts;
    for (auto it = preview.targets.cbegin(); it != preview.targets.cend(); ++it) {
        auto *object = qobject_cast<SceneObject *>(document->objectById(it.key()));
        if (!object)
            continue;
        targets.append(object);
        const glm::dvec3 from = object->location();
        shifts.insert(it.key(), QTransform::fromTranslate(it.value().x - from.x, it.value().y - from.y));
    }
    if (targets.isEmpty())
        return;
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
    QHash<UniqueId, QList<GhostPreviewRecord>> perSource;
    for (const DuplicateArrayPreview::Ghost &ghost : preview.ghosts) {
        auto it = perSource.find(ghost.sourceId);
        if (it == perSource.end()) {
            DocumentObject *source = document->objectById(ghost.sourceId);
            it = perSource.insert(ghost.sourceId,
                                  source ? resolveGhostPreviewRecords(renderer, source) : QList<GhostPreviewRecord>());
        }
        appendGhostPreviewRecords(items, it.value(), ghost.transform, 0.35);
    }
}

void Canvas2DView::installPreviewConnections()
{
    connect(&AlignDistributePreview::instance(), &AlignDistributePreview::changed, this, [this] { update(); });
    connect(&DuplicateArrayPreview::instance(), &DuplicateArrayPreview::changed, this, [this] { update(); });
    connect(this, &Canvas2DView::viewTransformChanged, this, &Canvas2DView::positionViewportCameraEditor);
}

} // namespace VRO
