/*
 * Keeps one path of highlight boxes with the style, area and time it was built for, and gathers
 * such a path from candidate objects. store sets each value that serves tests, so the two must
 * change together.
 */
#include "canvas/TagHighlightCache.h"

#include "canvas/CanvasPicker.h"
#include "canvas/TagFieldRouter.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"

namespace VRO {

namespace {

constexpr qint64 kReuseMs = 750;

} // namespace

bool TagHighlightCache::serves(const UniqueId &wanted, const QRectF &visible) const
{
    // isValid is asked before elapsed, which has no meaning on a timer that was never started or
    // was expired.
    return !stale && style == wanted && area.contains(visible) && age.isValid() && age.elapsed() <= kReuseMs;
}

void TagHighlightCache::store(const QPainterPath &boxes, const UniqueId &builtFor, const QRectF &over)
{
    path = boxes;
    style = builtFor;
    area = over;
    age.start();
    stale = false;
    ++buildCount;
}

TagHighlightGather::TagHighlightGather(const Asset &style, const QRectF &area, double pad)
    : style(style), area(area), pad(pad)
{
    // Overlapping boxes stay filled; the default odd-even rule would leave holes where two
    // overlap.
    path.setFillRule(Qt::WindingFill);
}

void TagHighlightGather::consider(DocumentObject *object, Viewport *viewport)
{
    if (!object || taken >= kMaxBoxes || CanvasPicker::isUntaggableType(object->typeName())
        || !DataTagStyle::appliesTo(&style, object))
        return;
    const QRectF box = TagFieldRouter::targetBox(object, viewport, pad);
    // The negated comparisons reject NaN sizes as well as empty boxes. Skipped objects do not
    // count towards kMaxBoxes.
    if (!(box.width() > 0.0) || !(box.height() > 0.0) || !box.intersects(area))
        return;
    path.addRect(box);
    ++taken;
}

} // namespace VRO
