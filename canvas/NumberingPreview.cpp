/*
 * Keeps a list of object ids and draws it as a path with direction arrows. set stores ids rather
 * than pointers, so appendOverlay looks each object up again on every call and copes with those
 * deleted since. Both the document and the records may supply a centre.
 */
#include "canvas/NumberingPreview.h"

#include "canvas/CanvasOverlayItems.h"

#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"

#include <QLineF>

namespace VRO {

namespace {

const QColor kNumberingColour(235, 90, 200);

} // namespace

bool NumberingPreview::set(const QList<DocumentObject *> &objects)
{
    QList<UniqueId> ids;
    for (DocumentObject *object : objects)
        if (object)
            ids.append(object->id());
    // Order counts in this comparison, so the same objects in another sequence are a change. An
    // empty list clears the preview.
    if (ids == order)
        return false;
    order = ids;
    return true;
}

void NumberingPreview::appendOverlay(QList<OverlayItem> &items, Document *document,
                                     const QHash<UniqueId, Renderable2D *> &records, double px) const
{
    using namespace CanvasOverlay;
    if (!document || order.size() < 2)
        return;
    QList<QPointF> centres;
    for (const UniqueId &id : std::as_const(order)) {
        DocumentObject *object = document->objectById(id);
        if (!object)
            continue;
        if (auto *scene = qobject_cast<SceneObject *>(object)) {
            // Normalized first, so that bounds with a negative width or height still count. Bounds
            // flat in either direction fall through to the drawn record.
            const QRectF bounds = scene->worldBounds().normalized();
            if (bounds.width() > 0.0 && bounds.height() > 0.0) {
                centres.append(bounds.center());
                continue;
            }
        }
        if (const Renderable2D *record = records.value(id))
            centres.append(record->worldBounds.center());
    }
    if (centres.size() < 2)
        return;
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
        // Centres that coincide have no direction, and the division below would fail; the leg goes
        // without an arrow.
        if (length < 1e-6)
            continue;
        const QPointF d = (b - a) / length;
        const QPointF n(-d.y(), d.x());
        // Centres the arrow on the leg's midpoint. For a leg from 0,0 to 100,0 with px = 1 the tip
        // is at 55.5, the base at 44.5 and its corners 5 to either side.
        const QPointF tip = (a + b) / 2.0 + d * (5.5 * px);
        const QPointF base = tip - d * (11.0 * px);
        arrows.moveTo(tip);
        arrows.lineTo(base + n * (5.0 * px));
        arrows.lineTo(base - n * (5.0 * px));
        arrows.closeSubpath();
    }
    if (!arrows.isEmpty())
        items.append(fillItem(arrows, kNumberingColour, 1.0));
    // Marks the first centre that was found, which is not the first id when that object is gone.
    QPainterPath ring;
    ring.addEllipse(centres.first(), 6.0 * px, 6.0 * px);
    items.append(strokeItem(ring, kNumberingColour, 2.0));
}

} // namespace VRO
