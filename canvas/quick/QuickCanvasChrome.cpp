// Grid, chrome and selection outlines of the Qt Quick canvas, published as
// world-space SVG path shapes that the QML scene draws.
#include "canvas/Canvas2DView.h"
#include "canvas/quick/QuickCanvasItem.h"
#include "render2d/OverlayItem.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneGroup.h"

#include <QPainterPath>
#include <QVariantMap>

#include <algorithm>

#include <unordered_set>

namespace VRO {

namespace {

// The QML scene finds these values by key, so a key renamed here must be renamed there too.
QVariantMap shapeMap(const QString &svg, const QColor &stroke, double width, const QColor &fill, qint32 dash)
{
    QVariantMap map;
    map.insert(QStringLiteral("svg"), svg);
    map.insert(QStringLiteral("stroke"), stroke);
    map.insert(QStringLiteral("width"), width);
    map.insert(QStringLiteral("fill"), fill);
    map.insert(QStringLiteral("dash"), dash);
    return map;
}

} // namespace

QVariantMap QuickCanvasItem::overlayItemToMap(const OverlayItem &item)
{
    // A width of zero or less means no outline, given as a transparent stroke of width 0.
    const bool stroked = item.width > 0.0;
    QColor fill(Qt::transparent);
    if (item.fill) {
        fill = item.color;
        // The opacity scales the colour's own alpha: alpha 0.5 at opacity 0.4 gives 0.2. Negative
        // opacity counts as 0, and 1 or more leaves the colour as it is.
        if (item.fillOpacity < 1.0)
            fill.setAlphaF(float(fill.alphaF() * std::max(0.0, item.fillOpacity)));
    }
    return shapeMap(QuickCanvasItem::pathToSvg(item.path), stroked ? item.color : QColor(Qt::transparent),
                    stroked ? item.width : 0.0, fill, item.dash);
}

namespace {

// Keeps the order of the items.
QVariantList shapesOf(const QList<OverlayItem> &items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const OverlayItem &item : items)
        list.append(QuickCanvasItem::overlayItemToMap(item));
    return list;
}

void unite(QRectF &box, const QRectF &add)
{
    // A box without width or height, 10 by 0 for instance, counts as empty and adds nothing.
    if (add.isEmpty())
        return;
    // The first box replaces the empty start. From (5, 5) sized 10 by 10, adding (20, 0) sized 10
    // by 10 gives (5, 0) sized 25 by 15.
    box = box.isEmpty() ? add : box.united(add);
}

// A group's box: its own record's bounds and, recursively, its members'.
// Each group is taken once, so a group listed twice or inside itself (a
// damaged file) costs no more than a sound one.
void uniteGroupBox(Scene2DRenderer &renderer, const DocumentObject *object, QRectF &box,
                   std::unordered_set<const DocumentObject *> &seen, int depth)
{
    // The insertion fails for an object already visited, which ends cycles and repeated visits
    // alike.
    if (!seen.insert(object).second)
        return;
    if (const Renderable2D *r = renderer.renderable(object->id(), false))
        unite(box, r->worldBounds);
    const auto *group = qobject_cast<const SceneGroup *>(object);
    // The depth cap only keeps the stack small.
    if (!group || depth > 64)
        return;
    for (const DocumentObject *member : group->childrenLink().linkedObjects()) {
        if (member)
            uniteGroupBox(renderer, member, box, seen, depth + 1);
    }
}

QRectF groupBox(Scene2DRenderer &renderer, const DocumentObject *object)
{
    QRectF box;
    // A new set for each call, so two selected groups that share a member both enclose it.
    std::unordered_set<const DocumentObject *> seen;
    uniteGroupBox(renderer, object, box, seen, 0);
    return box;
}

} // namespace

QString QuickCanvasItem::pathToSvg(const QPainterPath &path)
{
    const int count = path.elementCount();
    if (count == 0)
        return {};
    QString svg;
    svg.reserve(count * 20);
    auto number = [&svg](double v) {
        // Fixed notation keeps exponents out, and QString::number writes a decimal point whatever
        // the locale.
        svg += QString::number(v, 'f', 3);
        svg += QLatin1Char(' ');
    };
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            svg += QLatin1String("M ");
            number(e.x);
            number(e.y);
            break;
        case QPainterPath::LineToElement:
            svg += QLatin1String("L ");
            number(e.x);
            number(e.y);
            break;
        // QPainterPath stores a cubic curve as three elements: the first control point here, then
        // the second control point and the end point as data elements.
        case QPainterPath::CurveToElement:
            if (i + 2 >= count)
                return svg; // a truncated curve has no end point
            svg += QLatin1String("C ");
            number(e.x);
            number(e.y);
            for (int k = 1; k <= 2; ++k) {
                const QPainterPath::Element d = path.elementAt(i + k);
                number(d.x);
                number(d.y);
            }
            // Steps over the two data elements just read; the loop's own increment passes the
            // first.
            i += 2;
            break;
        default:
            break;
        }
    }
    return svg;
}

void QuickCanvasItem::rebuildGrid()
{
    Canvas2DView *view = viewTarget();
    if (!view)
        return;
    // The view builds the grid from its own camera, so it needs this item's current one first.
    // Without a view the previous shapes stay and nothing is signalled.
    view->camera = camera;
    gridShapes = shapesOf(view->buildGridBatch());
    Q_EMIT gridShapesChanged();
}

void QuickCanvasItem::rebuildChrome()
{
    Canvas2DView *view = viewTarget();
    if (!view)
        return;
    // As for the grid, the camera must be handed over before the overlay is built.
    view->camera = camera;
    chromeShapes = shapesOf(view->buildOverlay());
    Q_EMIT chromeShapesChanged();
    Q_EMIT selectionMatrixChanged();
}

// Joins every outline into one path, so the whole selection is a single shape with one colour and
// width.
void QuickCanvasItem::rebuildSelectionChrome()
{
    if (!renderer)
        return;
    QString svg;
    for (const UniqueId &id : std::as_const(renderer->highlightIds)) {
        const Renderable2D *r = renderer->renderable(id, false);
        // Ids without a record or a hit path are skipped, as are records that suppress their
        // highlight.
        if (r && !r->selectionHighlightSuppressed && r->hasHitPath())
            svg += pathToSvg(r->hitPath());
    }
    if (Canvas2DView *view = viewTarget()) {
        // Selected groups are outlined by the box around their members, in addition to any
        // highlighted paths above.
        for (const DocumentObject *object : view->selectedObjects()) {
            if (!qobject_cast<const SceneGroup *>(object))
                continue;
            const QRectF box = groupBox(*renderer, object);
            // A group with nothing drawn has an empty box and gets no outline.
            if (box.width() > 0.0 && box.height() > 0.0) {
                QPainterPath rect;
                rect.addRect(box);
                svg += pathToSvg(rect);
            }
        }
    }
    QVariantList list;
    if (!svg.isEmpty())
        list.append(shapeMap(svg, renderer->highlightColor, renderer->highlightWidth, Qt::transparent, 0));
    // With nothing to outline the list is empty, and publishing it clears the previous outline.
    selectionShapes = list;
    renderer->highlightDirty = false;
    Q_EMIT selectionShapesChanged();
}

} // namespace VRO
