/*
 * Works out the rectangle an object takes up for framing and unites such rectangles. framedExtent
 * turns away objects without a usable place, then tries the symbol content of an actor before
 * falling back to the object's world bounds. ExtentUnion keeps two running boxes, one for extents
 * and one for fallback points, and picks between them only when rect is asked, so the order of
 * adds does not matter.
 */
#include "scene/data/document/FramedExtent.h"

#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

// An actor's own bounds are its insertion point, which its symbol need not
// even cover.
std::optional<QRectF> placedContent(const Actor &actor)
{
    const auto *asset = qobject_cast<const Asset *>(actor.assetDef().linkedObject());
    const QRectF local = asset ? asset->localContentBounds() : QRectF();
    // Written as negated comparisons so that a NaN size also counts as no content; a flat symbol
    // with just one positive side passes.
    if (!(local.width() > 0.0) && !(local.height() > 0.0))
        return std::nullopt;
    const PlanFrame frame(actor);
    ExtentUnion corners;
    // All four corners are mapped because under a rotation two opposite ones need not span the
    // result.
    for (const QPointF &p : {local.topLeft(), local.topRight(), local.bottomRight(), local.bottomLeft()})
        corners.add(QRectF(frame.map(p), QSizeF(0.0, 0.0)));
    return corners.rect();
}

} // namespace

std::optional<QRectF> framedExtent(const SceneObject *object)
{
    if (!object || qobject_cast<const ConstructionLineObject *>(object))
        return std::nullopt;
    // Placed at no number, its bounds may still come out as numbers.
    const glm::dvec3 at = object->worldTransform().location;
    if (!std::isfinite(at.x) || !std::isfinite(at.y))
        return std::nullopt;
    if (const auto *actor = qobject_cast<const Actor *>(object))
        if (std::optional<QRectF> drawn = placedContent(*actor))
            return drawn;
    const QRectF bounds = object->worldBounds().normalized();
    if (!finite(bounds))
        return std::nullopt;
    return bounds;
}

void ExtentUnion::Box::grow(double x0, double y0, double x1, double y1)
{
    // The first call has to replace the zeros: growing a fresh box by 5 to 8 gives 5 to 8, not 0
    // to 8.
    left = any ? std::min(left, x0) : x0;
    top = any ? std::min(top, y0) : y0;
    right = any ? std::max(right, x1) : x1;
    bottom = any ? std::max(bottom, y1) : y1;
    any = true;
}

void ExtentUnion::add(const QRectF &extent)
{
    const QRectF r = extent.normalized();
    if (finite(r))
        extents.grow(r.left(), r.top(), r.right(), r.bottom());
}

void ExtentUnion::addFallback(const QPointF &point)
{
    if (std::isfinite(point.x()) && std::isfinite(point.y()))
        fallback.grow(point.x(), point.y(), point.x(), point.y());
}

std::optional<QRectF> ExtentUnion::rect() const
{
    const Box &box = extents.any ? extents : fallback;
    if (!box.any)
        return std::nullopt;
    return QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
}

} // namespace VRO
