/*
 * Plays a list of timed anchors as a pointer film: where the cursor is, how many clicks have
 * happened and which marks show. All three functions work from the phase alone, so frames can be
 * drawn in any order.
 */
#include "widgets/help/DemoTimeline.h"

namespace VRO::demo {

QPointF cursorOnTimeline(const QRectF &frame, QPointF start, std::span<const Anchor> anchors, double t)
{
    if (anchors.empty())
        return at(frame, start.x(), start.y());
    QPointF from = start;
    double t0 = 0.0;
    for (const Anchor &a : anchors) {
        // The first anchor not yet clicked is the target, so anchors must be in ascending click
        // order.
        if (!(t >= a.click)) {
            const QPointF p = lerp(from, a.at, ramp(t, t0, a.click));
            return at(frame, p.x(), p.y());
        }
        from = a.at;
        // Until t passes t0 the ramp gives 0, which makes the rest.
        t0 = a.click + 0.02;
    }
    return at(frame, from.x(), from.y());
}

int clickedBy(std::span<const Anchor> anchors, double t)
{
    int n = 0;
    for (const Anchor &a : anchors)
        if (t >= a.click)
            ++n;
    return n;
}

void drawAnchorMarks(QPainter &painter, const QRectF &frame, std::span<const Anchor> anchors, double t,
                     const QColor &accent, const Metrics &m, bool interleaved)
{
    for (const Anchor &a : anchors) {
        const QPointF p = at(frame, a.at.x(), a.at.y());
        if (t >= a.click)
            drawDot(painter, p, m.dotRadius, accent);
        if (interleaved)
            drawClick(painter, p, (t - a.click) / 0.18, m.clickRadius, accent);
    }
    // A second pass puts the ripples above all the dots.
    if (!interleaved)
        for (const Anchor &a : anchors)
            drawClick(painter, at(frame, a.at.x(), a.at.y()), (t - a.click) / 0.18, m.clickRadius, accent);
}

} // namespace VRO::demo
