#include "canvas/TagHighlightCache.h"

namespace VRO {

namespace {

constexpr qint64 kReuseMs = 750;

} // namespace

bool TagHighlightCache::serves(const UniqueId &wanted, const QRectF &visible) const
{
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

} // namespace VRO
