/*
 * Collects what a data tag contributes to the export beyond its ordinary child shapes: the ids of
 * backing shapes whose field text came out empty, and the records of its leader. Both paths start
 * from the tag's linked children, the first to pair texts with the shapes behind them, the second
 * to find a layer. Leader geometry is built in world units and becomes drawing units only when the
 * records are written, by dividing by the scale and negating Y.
 */
#include "exchange/dwg/DxfDataTagRecords.h"

#include "exchange/dwg/DxfEntityRecords.h"

#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <QJsonArray>

#include <cmath>

namespace VRO::dxfexport {
namespace {

QJsonArray drawingPoint(const QPointF &world, double s)
{
    return QJsonArray{world.x() / s, -world.y() / s};
}

std::vector<SceneObject2D *> childShapes(const DataTagInstance &tag)
{
    // A child that is no 2D object stays in the list as null, so both callers test each entry
    // before using it.
    std::vector<SceneObject2D *> out;
    for (DocumentObject *child : tag.childrenLink().linkedObjects())
        out.push_back(qobject_cast<SceneObject2D *>(child));
    return out;
}

} // namespace

void collectSuppressedTagShapes(const DataTagInstance &tag, std::unordered_set<UniqueId> &suppressed)
{
    // These two containers must outlive `inputs`, which points into them.
    QHash<QString, QString> overrides;
    QSet<QString> hidden;
    const DataTagFields::ResolveInputs inputs = tagResolveInputs(tag, overrides, hidden);
    const std::vector<SceneObject2D *> children = childShapes(tag);
    for (size_t i = 0; i < children.size(); ++i) {
        const auto *text = qobject_cast<const TextObject *>(children[i]);
        if (!text || !DataTagFields::resolveHtml(text->richText(), inputs).emptyShape)
            continue;
        const QPointF centre = text->worldBounds().center();
        // Walks back from the text to the nearest earlier shape around its centre. For children A,
        // B, text it tries B, then A, and stops at the first hit, so one empty text suppresses at
        // most one shape.
        for (size_t k = i; k-- > 0;) {
            const SceneObject2D *shape = children[k];
            if (!shape || qobject_cast<const TextObject *>(shape))
                continue;
            if (shape->worldBounds().contains(centre)) {
                suppressed.insert(shape->id());
                break;
            }
        }
    }
}

std::optional<QJsonObject> leaderArrowSolid(const LeaderMarker &marker, const QString &layer, int rgb, double s)
{
    const double len = std::hypot(marker.direction.x(), marker.direction.y());
    // Written as a negated comparison so that a NaN length is refused too, before the division
    // below.
    if (!(len >= 1e-9))
        return std::nullopt;
    const double length = marker.size > 0 ? marker.size : 40.0;
    const double halfWidth = marker.size > 0 ? 0.4 * marker.size : 16.0;
    const QPointF d = marker.direction / len;
    // With size 50, direction (1, 0) and tip (100, 0), the base is (50, 0) and the other corners
    // are (50, 20) and (50, -20).
    const QPointF base = marker.point - length * d;
    const QPointF n(-d.y(), d.x());
    return QJsonObject{{"type", "SOLID"},
                       {"pts", QJsonArray{drawingPoint(marker.point, s), drawingPoint(base + halfWidth * n, s),
                                          drawingPoint(base - halfWidth * n, s)}},
                       {"layer", layer},
                       {"rgb", rgb}};
}

QList<QJsonObject> dataTagLeaderEntities(const DataTagInstance &tag, double s)
{
    LeaderInputs inputs;
    inputs.objectPoint = tag.objectPointWorld();
    inputs.frame = tag.worldBounds();
    inputs.anchor = QPointF(tag.location().x, tag.location().y);
    const LeaderSpec spec = tag.leaderSpec();
    const LeaderGeometry geometry = buildLeaderGeometry(spec, inputs);
    if (geometry.hidden || geometry.points.size() < 2)
        return {};

    QString layer = QStringLiteral("0");
    for (SceneObject2D *child : childShapes(tag))
        if (child) {
            layer = resolveLayer(*child);
            break;
        }
    // The top byte is dropped, so the leader's alpha does not reach the records.
    const int rgb = static_cast<int>(spec.strokeColor & 0xFFFFFFu);

    QJsonArray verts;
    for (const QPointF &p : geometry.points)
        verts.append(QJsonArray{p.x() / s, -p.y() / s, 0});
    QJsonObject line{{"type", "LWPOLYLINE"}, {"closed", false}, {"verts", verts}, {"layer", layer}, {"rgb", rgb}};
    if (spec.strokeWidth > 0)
        line.insert("lw", lineweight(spec.strokeWidth));

    QList<QJsonObject> records{line};
    // Either end may carry an arrow; a marker of another kind, or one without a usable direction,
    // adds nothing.
    for (const LeaderMarker *marker : {&geometry.objectEnd, &geometry.tagEnd})
        if (marker->kind == 1)
            if (const std::optional<QJsonObject> arrow = leaderArrowSolid(*marker, layer, rgb, s))
                records << *arrow;
    return records;
}

} // namespace VRO::dxfexport
