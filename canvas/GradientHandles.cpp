/*
 * Turns a gradient's box-relative geometry into two world points that can be dragged, and back
 * again. place maps a spec to those points, hit and appendOverlay work on its result, and dragged
 * maps a pointer position into a new spec. A Placed holds its own copy of the spec, so place must
 * run again after a drag. These functions leave the held handle alone; the caller sets it with
 * grab and release.
 */
#include "canvas/GradientHandles.h"

#include "canvas/CanvasOverlayItems.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using namespace CanvasOverlay;

const QColor kHandleLine(255, 255, 255, 220);
constexpr int kRampSegments = 24;
constexpr double kMinRadius = 0.001;

// Needs at least one stop, in rising order of position. Before the first stop and past the last,
// the end colours hold.
QColor gradientColourAt(const QList<GradientStop> &stops, double t)
{
    if (t <= stops.first().position)
        return stops.first().colour;
    if (t >= stops.last().position)
        return stops.last().colour;
    // The first stop at or past t closes the span. With stops at 0.2 and 0.6, t = 0.3 gives h =
    // 0.25, so a red running from 100 to 200 comes out as 125.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops.at(i).position < t)
            continue;
        const GradientStop &a = stops.at(i - 1);
        const GradientStop &b = stops.at(i);
        const double span = b.position - a.position;
        // Guards the division when the two stops all but coincide; the earlier colour is then
        // taken.
        const double h = std::abs(span) <= 1e-9 ? 0.0 : (t - a.position) / span;
        auto mix = [h](double x, double y) { return int(std::lround(x + (y - x) * h)); };
        return QColor(mix(a.colour.red(), b.colour.red()), mix(a.colour.green(), b.colour.green()),
                      mix(a.colour.blue(), b.colour.blue()));
    }
    return stops.last().colour;
}

} // namespace

std::optional<GradientHandles::Placed> GradientHandles::place(const GradientSpec &spec, const QRectF &box)
{
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (spec.stops.isEmpty() || !(box.width() > 0.0) || !(box.height() > 0.0))
        return std::nullopt;
    auto at = [&box](double u, double v) { return QPointF(box.x() + u * box.width(), box.y() + v * box.height()); };
    // The radius counts in box widths: 0.5 over a box 200 wide puts the rim handle 100 to the
    // right of the centre.
    if (spec.type == GradientSpec::Radial)
        return Placed{spec, at(spec.centreX, spec.centreY), at(spec.centreX + spec.radius, spec.centreY)};
    return Placed{spec, at(spec.startX, spec.startY), at(spec.endX, spec.endY)};
}

int GradientHandles::hit(const Placed &placed, const QPointF &world, double tolerance)
{
    if (QLineF(world, placed.end).length() <= tolerance)
        return 1;
    if (QLineF(world, placed.start).length() <= tolerance)
        return 0;
    return -1;
}

GradientSpec GradientHandles::dragged(GradientSpec spec, int handle, const QPointF &world, const QRectF &box)
{
    if (handle < 0 || !(box.width() > 0.0) || !(box.height() > 0.0))
        return spec;
    // For a box at x = 100 and 50 wide, a pointer at x = 300 gives 4, held to 2, which is x = 200
    // in the world.
    const double u = std::clamp((world.x() - box.x()) / box.width(), -1.0, 2.0);
    const double v = std::clamp((world.y() - box.y()) / box.height(), -1.0, 2.0);
    if (spec.type == GradientSpec::Radial) {
        if (handle == 0) {
            // The focus moves by the centre's own shift, so this has to come before the centre is
            // overwritten.
            spec.focalX += u - spec.centreX;
            spec.focalY += v - spec.centreY;
            spec.centreX = u;
            spec.centreY = v;
        } else {
            // Only the distance counts, not the direction: from a centre at 0.5, 0.5 a pointer at
            // 0.8, 0.9 gives a radius of 0.5.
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
    return spec;
}

void GradientHandles::appendOverlay(QList<OverlayItem> &items, const Placed &placed, double px)
{
    const GradientSpec &spec = placed.spec;
    const QPointF s = placed.start;
    const QPointF e = placed.end;
    if (spec.type == GradientSpec::Radial) {
        const double radius = QLineF(s, e).length();
        QPainterPath circle;
        circle.addEllipse(s, radius, radius);
        items.append(strokeItem(circle, kHandleLine, 1.0));
    }
    items.append(lineItem(s, e, kHandleLine, 3.0));
    // Each piece has one flat colour, the ramp's at its middle: 0.5 / 24 for the first.
    for (int k = 0; k < kRampSegments; ++k) {
        const QPointF a = s + (e - s) * (double(k) / kRampSegments);
        const QPointF b = s + (e - s) * (double(k + 1) / kRampSegments);
        items.append(lineItem(a, b, gradientColourAt(spec.stops, (k + 0.5) / kRampSegments), 1.5));
    }
    auto handle = [&](const QPointF &at, const QColor &colour) {
        QPainterPath disc;
        disc.addEllipse(at, 6.0 * px, 6.0 * px);
        items.append(fillItem(disc, colour, 1.0));
        // A dark rim on light colours and a light one on dark keeps the handle visible against its
        // own fill.
        QColor rim = colour.lightnessF() > 0.5 ? QColor(20, 20, 20) : QColor(240, 240, 240);
        rim.setAlpha(235);
        items.append(strokeItem(disc, rim, 1.5));
    };
    handle(s, spec.stops.first().colour);
    handle(e, spec.stops.last().colour);
}

} // namespace VRO
