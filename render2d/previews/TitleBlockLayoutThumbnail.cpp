/*
 * Paints title block parts and whole layouts as small opaque tiles. Both entry points collect
 * outlines and text glyphs into two lists, already mapped into one common frame, and a shared
 * painter fits whatever was collected into the square. For a layout, each slot's part is first
 * measured in millimetres, the resolver assigns the rectangles, and only then are the contents of
 * the placed parts collected. Missing input leaves the lists empty, which gives a plain background
 * tile.
 */
#include "render2d/previews/TitleBlockLayoutThumbnail.h"

#include "render2d/previews/AssetPreviewEntries.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

namespace VRO {

namespace {

const QColor kTileBackground(250, 250, 247);
constexpr int kInk = 34;
// Compared with HSL lightness, so pure yellow (0.5) keeps its colour while a grey of 240 (about
// 0.94) is replaced.
constexpr double kLightnessLimit = 0.9;
// The layout area of an A3 landscape sheet less 10 mm on every side.
const QRectF kLayoutArea(10.0, 10.0, 400.0, 277.0);

struct TbStroke
{
    QPainterPath path;
    bool filled = false;
    QColor fillColor;
    QColor strokeColor;
    double strokeWidth = 0.0;
};

struct TbGlyphs
{
    QPainterPath path;
    QColor color;
};

// White or nearly white ink would vanish on the tile.
QColor readableInk(QColor c)
{
    // The alpha is carried over, so translucent ink stays translucent.
    if (c.lightnessF() > kLightnessLimit)
        c.setRgb(kInk, kInk, kInk, c.alpha());
    return c;
}

// Stroke items for outlines, glyph items for texts, in walk order.
void collectTitleBlockItems(const Asset *asset, const QTransform &toTile, QList<TbStroke> &strokes,
                            QList<TbGlyphs> &glyphs)
{
    if (!asset)
        return;
    const auto visit = [&](const SceneObject2D *object, const QTransform &toTarget) {
        // Text is tested first and returns early, so it becomes filled glyphs and never reaches
        // the outline branch.
        if (const auto *text = qobject_cast<const TextObject *>(object)) {
            const QPainterPath local = textGlyphPathLocal(text);
            if (!local.isEmpty())
                glyphs.append({toTarget.map(local), readableInk(QColor::fromRgba(QRgb(text->textColor())))});
            return;
        }
        const QPainterPath local = buildPathForObject(object);
        if (local.isEmpty())
            return;
        const Appearance2D &look = object->appearance();
        TbStroke stroke;
        stroke.path = toTarget.map(local);
        stroke.filled = isFillableShape(object) && look.fillOpacity.value() > 0.0;
        // Fill colours do not go through readableInk: a white fill stays white, and only lines and
        // text are darkened.
        if (stroke.filled)
            stroke.fillColor = previewFillColor(object);
        stroke.strokeColor = readableInk(QColor::fromRgba(QRgb(look.strokeColor.value())));
        stroke.strokeWidth = look.strokeWidth.value();
        strokes.append(stroke);
    };
    // Passing the asset as the last argument counts it as already entered, so a placement of it
    // inside itself is not followed.
    walkPlacedObjects(asset->childObjects().linkedObjects(), toTile, visit, 0, asset);
}

// `widthDivisor` turns stroke widths (scene units) into the tile's world
// units: 1 for a part in scene units, 10 for a layout in millimetres.
QPixmap paintTitleBlockTile(const QList<TbStroke> &strokes, const QList<TbGlyphs> &glyphs, int size,
                            double widthDivisor)
{
    QPixmap pixmap(size, size);
    pixmap.fill(kTileBackground);
    QRectF bounds;
    // Only boxes without any extent are dropped. A straight horizontal or vertical line has one
    // zero side and must still count towards the bounds.
    const auto unite = [&bounds](const QRectF &r) {
        if (r.width() == 0.0 && r.height() == 0.0)
            return;
        bounds = (bounds.width() == 0.0 && bounds.height() == 0.0) ? r : bounds.united(r);
    };
    for (const TbStroke &s : strokes)
        unite(s.path.boundingRect());
    for (const TbGlyphs &g : glyphs)
        unite(g.path.boundingRect());
    if (bounds.width() == 0.0 && bounds.height() == 0.0)
        return pixmap;
    // The larger side takes 84% of the tile, leaving 8% at either end: bounds of 400 by 277 in a
    // 100 pixel tile give g = 0.21.
    const double g = 0.84 * size / std::max({bounds.width(), bounds.height(), 1e-9});
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Points meet these calls in reverse order: the content's centre goes to the origin, is
    // scaled, then moves to the middle of the tile.
    painter.translate(size / 2.0, size / 2.0);
    painter.scale(g, g);
    painter.translate(-bounds.center());
    // Fills, lines and text are separate passes, so a later item's fill cannot cover an earlier
    // item's lines.
    for (const TbStroke &s : strokes)
        if (s.filled)
            painter.fillPath(s.path, s.fillColor);
    painter.setBrush(Qt::NoBrush);
    for (const TbStroke &s : strokes) {
        QPen pen(s.strokeColor);
        pen.setCosmetic(true);
        // A cosmetic pen ignores the painter's scale, so g is applied by hand. With divisor 10 and
        // g = 0.21, a width of 100 gives 2.1 pixels, while 200 gives 4.2 and is cut to 2.5.
        pen.setWidthF(std::clamp(s.strokeWidth / widthDivisor * g, 1.0, 2.5));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(s.path);
    }
    for (const TbGlyphs &glyph : glyphs)
        painter.fillPath(glyph.path, glyph.color);
    return pixmap;
}

} // namespace

QPixmap renderTitleBlockPartThumbnail(const Asset *part, int size)
{
    if (size <= 0)
        return {};
    QList<TbStroke> strokes;
    QList<TbGlyphs> glyphs;
    // The identity transform keeps the part in scene units, which is why the divisor is 1. A null
    // part collects nothing.
    collectTitleBlockItems(part, QTransform(), strokes, glyphs);
    return paintTitleBlockTile(strokes, glyphs, size, 1.0);
}

QPixmap renderTitleBlockLayoutThumbnail(Document *document, const TitleBlockLayout *layout, int size)
{
    if (size <= 0)
        return {};
    QList<TbStroke> strokes;
    QList<TbGlyphs> glyphs;
    if (!document || !layout)
        return paintTitleBlockTile(strokes, glyphs, size, 10.0);
    const QList<tbl::Slot> slotList = layout->layoutSlots();
    QList<tbl::PartMetrics> metrics;
    QList<const Asset *> parts;
    QList<QPointF> offsets;
    // Each pass appends exactly one item to metrics, parts and offsets, even for a missing part,
    // because the final loop reads parts and offsets by slot index.
    for (const tbl::Slot &slot : slotList) {
        const Asset *part = slot.part.isEmpty()
                                ? nullptr
                                : qobject_cast<const Asset *>(document->objectById(UniqueId::fromString(slot.part)));
        tbl::PartMetrics m;
        QPointF offset;
        // The sizes stay at -1 when the slot has no part or the part's bounds have no extent.
        m.naturalWidth = m.naturalHeight = m.minWidth = m.minHeight = -1.0;
        if (part) {
            const QRectF b = part->localContentBounds();
            if (b.width() != 0.0 || b.height() != 0.0) {
                m.naturalWidth = m.minWidth = 0.1 * b.width();
                m.naturalHeight = m.minHeight = 0.1 * b.height();
                // Moves the part's minimum corner to zero: bounds starting at (-50, 20) in scene
                // units give an offset of (5, -2) millimetres.
                offset = QPointF(-0.1 * b.x(), -0.1 * b.y());
            }
        }
        m.stretchH = m.stretchV = false;
        m.originX = offset.x();
        m.originY = offset.y();
        metrics << m;
        parts << part;
        offsets << offset;
    }
    const tbl::Result resolved = tbl::resolveLayout(kLayoutArea, slotList, metrics);
    // Rectangles are looked up by slot id, so the result does not depend on the order of the
    // resolver's placements. If an id repeats, the later rectangle replaces the earlier.
    QHash<QString, QRectF> placedRects;
    for (const tbl::PlacedSlot &placed : resolved.placements)
        if (placed.placed)
            placedRects.insert(placed.id, placed.rect);
    if (placedRects.isEmpty())
        return paintTitleBlockTile(strokes, glyphs, size, 10.0);
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        const auto found = placedRects.constFind(slotList.at(i).id);
        if (!parts.at(i) || found == placedRects.cend())
            continue;
        // Part points (scene units) to layout millimetres, the part's minimum
        // corner on the slot's corner.
        const QTransform toLayout(0.1, 0.0, 0.0, 0.1, found->x() + offsets.at(i).x(), found->y() + offsets.at(i).y());
        // All parts add to the same two lists in layout millimetres, so they are scaled together
        // and keep their relative positions.
        collectTitleBlockItems(parts.at(i), toLayout, strokes, glyphs);
    }
    // The fit follows the collected content, not the sheet area: a layout with one small placed
    // part shows that part enlarged to fill the tile.
    return paintTitleBlockTile(strokes, glyphs, size, 10.0);
}

} // namespace VRO
