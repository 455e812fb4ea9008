#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

namespace VRO {

class SceneObject;

// What framing and sheet scales take of an object: the extent of what it
// draws. A construction line runs without end and has none; an actor
// reaches as far as its symbol's content, placed where it stands; anything
// else its world bounds. None for an object placed, or bounded, at no
// finite number.
std::optional<QRectF> framedExtent(const SceneObject *object);

// The union of what framing takes, in one rule for every place that frames
// or scales a drawing: extents unite, and the points of construction lines
// (their only place) count only where nothing else was added.
class ExtentUnion
{
public:
    // `extent` counts, a point or a flat line included; one that is not
    // finite adds nothing.
    void add(const QRectF &extent);
    // `point` counts only if no extent is ever added.
    void addFallback(const QPointF &point);
    // The union of the extents, else of the fallback points; none without
    // either.
    std::optional<QRectF> rect() const;

private:
    struct Box
    {
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        bool any = false;
        void grow(double x0, double y0, double x1, double y1);
    };
    Box extents;
    Box fallback;
};

} // namespace VRO
