/*
 * Names the edges a rule refers to, and re-pins zone-anchored rules to a preset fraction without
 * moving the part. isPresetFraction decides which axes may change, and roundMicro trims the
 * resulting offsets.
 */
#include "paperwork/editor/AnchorPresets.h"

#include <QCoreApplication>

#include <cmath>

namespace VRO {

QString describeEdge(const tbl::Ref &ref, int edge, bool horizontal)
{
    static const char *const across[] = {"left", "centre", "right"};
    static const char *const down[] = {"top", "middle", "bottom"};
    // Out-of-range edges clamp: -1 reads as near and 5 as far.
    const int index = edge < 0 ? 0 : (edge > 2 ? 2 : edge);
    const QString word = QLatin1String((horizontal ? across : down)[index]);
    if (ref.kind == 0)
        return QCoreApplication::translate("VRO::LayoutEditorDialog", "sheet %1").arg(word);
    return QCoreApplication::translate("VRO::LayoutEditorDialog", "%1 of slot %2").arg(word, ref.slot);
}

double roundMicro(double value)
{
    return std::round(value * 1000000.0) / 1000000.0;
}

bool isPresetFraction(double fraction)
{
    return std::abs(fraction) <= 1e-9 || std::abs(fraction - 0.5) <= 1e-9 || std::abs(fraction - 1.0) <= 1e-9;
}

void anchorToZoneThirds(tbl::SlotRule &rule, const QRectF &rect, const QRectF &zone, const tbl::PartMetrics &metrics)
{
    if (rule.mode != 0 || zone.width() <= 0.0 || zone.height() <= 0.0)
        return;
    const auto third = [](double c) { return c < 1.0 / 3.0 ? 0.0 : (c > 2.0 / 3.0 ? 1.0 : 0.5); };
    if (isPresetFraction(rule.fx)) {
        rule.fx = third((rect.left() + rect.width() / 2.0 - zone.left()) / zone.width());
        // The offset absorbs the change of fraction. With zone left 0, width 300, originX 0 and a
        // part 40 wide at left 220, the centre is at 0.8, so fx becomes 1 and offX is 220 - 300 =
        // -80.
        rule.offX = roundMicro(rect.left() - (zone.left() + zone.width() * rule.fx - metrics.originX));
    }
    if (isPresetFraction(rule.fy)) {
        rule.fy = third((rect.top() + rect.height() / 2.0 - zone.top()) / zone.height());
        rule.offY = roundMicro(rect.top() - (zone.top() + zone.height() * rule.fy - metrics.originY));
    }
}

} // namespace VRO
