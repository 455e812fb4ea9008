/*
 * Keeps two running unions of record rectangles, one over what is shown and one that leaves out
 * unbounded records. A change first takes away what the record last counted for, then grows the
 * unions with its present bounds. Edges can only widen, so a loss at an edge sets a stale flag,
 * and the next ask rebuilds both from the records.
 */
#include "render2d/ShownBounds.h"

#include "render2d/Renderable2D.h"

namespace VRO {

namespace {

// What a record counts for: its bounds while it is shown and has an area.
QRectF countableBounds(const Renderable2D &r)
{
    const QRectF &b = r.worldBounds;
    if (!r.isShown() || !(b.width() > 0.0) || !(b.height() > 0.0))
        return {};
    return b;
}

bool counts(const QRectF &b)
{
    return b.width() > 0.0;
}

// Exactly, not within QRectF's tolerance: an edge may have moved by less.
bool same(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

void ShownBounds::Edges::grow(const QRectF &rect)
{
    // Must be the same sums as in reachedBy, so that a rectangle that set an edge later compares
    // exactly equal to it.
    const double l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
    left = l < left ? l : left;
    top = t < top ? t : top;
    right = r > right ? r : right;
    bottom = b > bottom ? b : bottom;
}

bool ShownBounds::Edges::reachedBy(const QRectF &rect) const
{
    const double l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
    // With A at 0..100 and B at 10..30 on both axes, B leaving touches no edge, while A leaving
    // does.
    return l <= left || t <= top || r >= right || b >= bottom;
}

QRectF ShownBounds::Edges::rect() const
{
    if (!(left <= right) || !(top <= bottom))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return QRectF(left, top, right - left, bottom - top);
}

void ShownBounds::recount(Renderable2D &record)
{
    const QRectF now = countableBounds(record);
    if (same(now, record.countedBounds) && record.unbounded == record.countedUnbounded)
        return;
    leave(record);
    if (!counts(now))
        return;
    // Growing a stale union does no harm, since the next ask starts it afresh.
    shown.grow(now);
    if (!record.unbounded)
        framed.grow(now);
    record.countedBounds = now;
    record.countedUnbounded = record.unbounded;
}

void ShownBounds::leave(Renderable2D &record)
{
    const QRectF was = record.countedBounds;
    if (!counts(was))
        return;
    record.countedBounds = QRectF();
    if (!shownStale && shown.reachedBy(was))
        shownStale = true;
    if (!record.countedUnbounded && !framedStale && framed.reachedBy(was))
        framedStale = true;
}

QRectF ShownBounds::of(const Records &records, bool framedWanted)
{
    if (shownStale || framedStale) {
        shown = Edges();
        framed = Edges();
        shownStale = framedStale = false;
        for (Renderable2D *r : records) {
            r->countedBounds = countableBounds(*r);
            r->countedUnbounded = r->unbounded;
            if (!counts(r->countedBounds))
                continue;
            shown.grow(r->countedBounds);
            if (!r->unbounded)
                framed.grow(r->countedBounds);
        }
    }
    return framedWanted ? framed.rect() : shown.rect();
}

} // namespace VRO
