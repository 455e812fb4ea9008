/*
 * Turns an asset's tree of actors, groups and shapes into a flat list of outlines with their
 * colours, and writes that list to bytes and reads it back. One recursive walk multiplies the
 * transforms on the way down and hands each shape to a callback, here one that collects outlines.
 * The writer and the reader must agree on stream version and field order. The reader checks what
 * it gets and returns either the complete list or an empty one.
 */
#include "render2d/previews/AssetPreviewEntries.h"

#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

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
    // One element is a 32-bit kind and two doubles. A count of 1000 therefore needs 20000 bytes
    // still to come, and is refused before the loop if they are not there.
    constexpr qint64 elementBytes = 4 + 8 + 8;
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 || qint64(count) * elementBytes > in.device()->bytesAvailable())
        return false;
    // An empty path (or one holding only its start point) is written as the
    // bare count, without start index or fill rule.
    if (count == 0) {
        path = QPainterPath();
        return true;
    }
    // Built apart, so that the caller's path stays as it was when reading fails midway.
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
            // A curve takes three elements: its own with the first control point, then two data
            // elements with the second control point and the end. With count 4 and a curve at i =
            // 1, elements 2 and 3 are read here and the loop ends.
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
    // The start index is read only to get to the fill rule behind it.
    qint32 start = 0;
    qint32 fillRule = 0;
    in >> start >> fillRule;
    if (in.status() != QDataStream::Ok || (fillRule != Qt::OddEvenFill && fillRule != Qt::WindingFill))
        return false;
    made.setFillRule(Qt::FillRule(fillRule));
    path = made;
    return true;
}

// Counted from depth 0, the lists at depths 0 to 8 are walked and one at depth 9 is not.
constexpr int kDepthLimit = 9;

// Visits depth first in list order. `entered` holds the containers on the way from the top to
// here, not all those seen, so an asset placed twice side by side is walked twice, while one
// placed inside itself is skipped.
void walk(const std::vector<DocumentObject *> &objects, const QTransform &toTarget, const PlacedObjectVisit &visit,
          int depth, std::vector<const DocumentObject *> &entered)
{
    if (depth >= kDepthLimit)
        return;
    const auto enter = [&](const DocumentObject *container, const std::vector<DocumentObject *> &inside,
                           const QTransform &placement) {
        if (std::find(entered.cbegin(), entered.cend(), container) != entered.cend())
            return;
        entered.push_back(container);
        // QTransform applies the left factor first: the container's placement, then the way to the
        // target. A placement moving by 10 under a target scaled by 2 puts the container's origin
        // at 20.
        walk(inside, placement * toTarget, visit, depth + 1, entered);
        // Has to match the push, or a later sibling that places the same container would be left
        // out.
        entered.pop_back();
    };
    for (DocumentObject *object : objects) {
        if (!object)
            continue;
        if (const auto *actor = qobject_cast<const Actor *>(object)) {
            // The cast gives null when no asset is linked, and such an actor adds nothing.
            if (const auto *asset = qobject_cast<const Asset *>(actor->assetDef().linkedObject()))
                enter(asset, asset->childObjects().linkedObjects(), buildActorLocalTransform(actor));
        } else if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
            enter(group, group->childrenLink().linkedObjects(), buildGroupLocalTransform(group));
        } else if (const auto *shape = qobject_cast<const SceneObject2D *>(object)) {
            visit(shape, planTransformOf(shape->localTransform()) * toTarget);
        }
    }
}

} // namespace

// `within` is the asset whose children `objects` are. Entering it beforehand stops an actor among
// them that places the same asset from drawing it again.
void walkPlacedObjects(const std::vector<DocumentObject *> &objects, const QTransform &toTarget,
                       const PlacedObjectVisit &visit, int depth, const Asset *within)
{
    std::vector<const DocumentObject *> entered;
    if (within)
        entered.push_back(within);
    walk(objects, toTarget, visit, depth, entered);
}

namespace {

// The callback holds `out` by reference, so the list must outlive the walk. The outline is mapped
// into target space here, and the entry keeps a bare pointer to the shape.
PlacedObjectVisit appendOutlineTo(QList<ThumbnailEntry> &out)
{
    return [&out](const SceneObject2D *shape, const QTransform &toTarget) {
        const QPainterPath local = buildPathForObject(shape);
        if (!local.isEmpty())
            out.append({toTarget.map(local), shape});
    };
}

} // namespace

void collectThumbnailEntries_items(const std::vector<DocumentObject *> &objects, const QTransform &toAsset,
                                   QList<ThumbnailEntry> &out, int depth)
{
    walkPlacedObjects(objects, toAsset, appendOutlineTo(out), depth);
}

QList<ThumbnailEntry> collectAssetThumbnailEntries(const Asset *asset)
{
    QList<ThumbnailEntry> items;
    if (asset)
        walkPlacedObjects(asset->childObjects().linkedObjects(), QTransform(), appendOutlineTo(items), 0, asset);
    return items;
}

QColor previewFillColor(const SceneObject2D *shape)
{
    const Appearance2D &look = shape->appearance();
    QColor fill = QColor::fromRgba(QRgb(look.fillColor.value()));
    // The opacity replaces the colour's own alpha and is not multiplied with it: a half
    // transparent fill colour with opacity 1.0 comes out opaque.
    fill.setAlphaF(float(std::clamp(look.fillOpacity.value(), 0.0, 1.0)));
    return fill;
}

QList<AssetPreviewEntry> buildAssetPreviewEntries(const Asset *asset)
{
    QList<AssetPreviewEntry> entries;
    if (!asset)
        return entries;
    const QList<ThumbnailEntry> items = collectAssetThumbnailEntries(asset);
    entries.reserve(items.size());
    for (const ThumbnailEntry &item : items) {
        AssetPreviewEntry e;
        e.path = item.path;
        e.filled = isFillableShape(item.object);
        // For a shape that cannot be filled the colour keeps its default, and `filled` tells
        // readers to pass over it.
        if (e.filled)
            e.fillColor = previewFillColor(item.object);
        const Appearance2D &look = item.object->appearance();
        e.strokeColor = QColor::fromRgba(QRgb(look.strokeColor.value()));
        e.strokeWidth = look.strokeWidth.value();
        entries.append(e);
    }
    return entries;
}

// The field order is the format: a change here needs the same change in
// deserializeAssetPreviewEntries.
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
    // Must be the version the writer sets, as it decides how Qt lays out the path and the colours.
    in.setVersion(QDataStream::Qt_6_0);
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return {};
    // The count comes from outside: the stream's end bounds the loop, not it.
    for (qint32 i = 0; i < count; ++i) {
        AssetPreviewEntry e;
        // Any failure drops the entries read so far. With a count of 1000 and bytes for three
        // entries, the fourth read fails and the result is empty.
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
