/*
 * Lines objects up or spreads them along X, Y and Z, with one operation per axis. alignedLocations
 * only computes: for each axis it measures every object's extent, derives a shift and adds it to
 * the object's location. align then writes the locations that differ within one transaction. `ops`
 * must point to three entries, in the order X, Y, Z.
 */
#include "ops/AlignOps.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VRO::Ops {

namespace {

// An object's span on one axis; low equals high where it counts as a point.
struct Extent
{
    SceneObject *object = nullptr;
    double low = 0.0;
    double high = 0.0;
    double centre() const { return (low + high) / 2.0; }
};

// X and Y from the world bounds (a null rectangle is the point at
// "Location"), Z always the point at "Location".
Extent extentOf(SceneObject *object, int axis)
{
    const glm::dvec3 &location = object->location();
    if (axis == 2)
        return {object, location.z, location.z};
    const QRectF bounds = object->worldBounds();
    // Both sizes must be zero: bounds 5 wide and 0 high still count as bounds.
    if (bounds.width() == 0.0 && bounds.height() == 0.0) {
        const double at = axis == 0 ? location.x : location.y;
        return {object, at, at};
    }
    if (axis == 0)
        return {object, bounds.x(), bounds.x() + bounds.width()};
    return {object, bounds.y(), bounds.y() + bounds.height()};
}

} // namespace

QHash<SceneObject *, glm::dvec3> alignedLocations(const QList<SceneObject *> &objects, const AlignOp *ops)
{
    QHash<SceneObject *, glm::dvec3> result;
    std::vector<SceneObject *> present;
    for (SceneObject *object : objects) {
        // An object listed twice is shifted once.
        if (!object || result.contains(object))
            continue;
        // Keeps the order of the list, which the hash does not.
        present.push_back(object);
        result.insert(object, object->location());
    }
    if (!ops)
        return result;

    for (int axis = 0; axis < 3; ++axis) {
        const AlignOp op = ops[axis];
        if (op == AlignOp::None)
            continue;
        std::vector<Extent> extents;
        extents.reserve(present.size());
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (SceneObject *object : present) {
            extents.push_back(extentOf(object, axis));
            low = std::min(low, extents.back().low);
            high = std::max(high, extents.back().high);
        }
        // With no objects both are still infinite, and the axis is left alone.
        if (!std::isfinite(low) || !std::isfinite(high))
            continue;

        switch (op) {
        case AlignOp::MinEdge:
        case AlignOp::Center:
        case AlignOp::MaxEdge:
            for (const Extent &e : extents) {
                double shift = 0.0;
                if (op == AlignOp::MinEdge)
                    shift = low - e.low;
                else if (op == AlignOp::Center)
                    shift = (low + high) / 2.0 - e.centre();
                else
                    shift = high - e.high;
                // A shift is added, not a position set, because an object's location need not lie
                // at the edge or centre of its bounds.
                result[e.object][axis] += shift;
            }
            break;
        case AlignOp::DistributeSpacing:
        case AlignOp::DistributeCenters: {
            const std::size_t n = extents.size();
            // Spreading needs an object between two others, and a single one would make n - 1
            // zero.
            if (n < 3)
                break;
            std::sort(extents.begin(), extents.end(),
                      [](const Extent &a, const Extent &b) { return a.centre() < b.centre(); });
            if (op == AlignOp::DistributeSpacing) {
                double lengths = 0.0;
                for (const Extent &e : extents)
                    lengths += e.high - e.low;
                // Spans 0..2, 3..4 and 8..10 have lengths of 5 in a range of 10, so the gap is 2.5
                // and they start at 0, 4.5 and 8. If the lengths exceed the range, the gap is
                // negative and neighbours overlap evenly.
                const double gap = (high - low - lengths) / double(n - 1);
                double at = low;
                for (const Extent &e : extents) {
                    result[e.object][axis] += at - e.low;
                    at += (e.high - e.low) + gap;
                }
            } else {
                const double first = extents.front().centre();
                // The outer centres stay and the others take even steps: 0, 1 and 10 give a step
                // of 5, so the middle one shifts by 4.
                const double step = (extents.back().centre() - first) / double(n - 1);
                for (std::size_t j = 0; j < n; ++j)
                    result[extents[j].object][axis] += first + double(j) * step - extents[j].centre();
            }
            break;
        }
        default:
            break;
        }
    }
    return result;
}

// Returns how many objects were given a new location; zero when an argument is null or the list is
// empty.
int align(Document *document, const QList<SceneObject *> &objects, const AlignOp *ops)
{
    if (!document || objects.isEmpty() || !ops)
        return 0;
    // All targets are computed before the first move, so no object is measured against one already
    // shifted.
    const QHash<SceneObject *, glm::dvec3> targets = alignedLocations(objects, ops);
    OperationTransaction transaction(document, QStringLiteral("Align & Distribute"));
    int moved = 0;
    for (SceneObject *object : objects) {
        if (!object)
            continue;
        const glm::dvec3 target = targets.value(object);
        const glm::dvec3 &current = object->location();
        // Exact: a NaN counts as a change, as any difference does.
        if (!(target.x == current.x && target.y == current.y && target.z == current.z)) {
            object->setLocation(target);
            ++moved;
        }
    }
    return moved;
}

} // namespace VRO::Ops

