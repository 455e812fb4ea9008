/*
 * Turns a list of slots with placement rules into rectangles, in one pass from first to last. A
 * slot whose references all point to the frame or to slots already placed gets a rectangle, which
 * later slots can then refer to; any other slot is left unplaced with a warning. Horizontal and
 * vertical placement run through the same code, once per axis, either at the part's natural size
 * or stretched between two edges. Because nothing is revisited, the order of the slots decides
 * what can be placed.
 */
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <cmath>

namespace VRO::tbl {

namespace {

// Inputs for one axis, so that place can serve both. startE and endE count half sizes of the
// referenced rectangle: 0 is its left or top edge, 1 the middle, 2 the right or bottom edge.
struct Axis
{
    bool fill;
    const Ref &start;
    qint32 startE;
    const Ref &end;
    qint32 endE;
    bool stretch;
    double minimum;
    double natural;
    double anchor;
    double origin;
    bool horizontal;
};

const char *notPlacedReason(Warning::Kind kind)
{
    switch (kind) {
    case Warning::ForwardReference:
        return "references a later slot";
    case Warning::SelfReference:
        return "references itself";
    default:
        return "references an unknown or unplaced slot";
    }
}

} // namespace

Result resolveLayout(const QRectF &frame, const QList<Slot> &slotList, const QList<PartMetrics> &metrics)
{
    Result result;
    result.placements.resize(slotList.size());
    QList<QRectF> rects(slotList.size(), QRectF(0.0, 0.0, 0.0, 0.0));
    QList<bool> done(slotList.size(), false);

    // With duplicate ids the first slot wins, so a later one of the same name cannot be referred
    // to.
    const auto firstWithId = [&](const QString &id) -> qsizetype {
        for (qsizetype j = 0; j < slotList.size(); ++j) {
            if (slotList[j].id == id)
                return j;
        }
        return -1;
    };
    // Indexes without a check for -1, so it is meant for references the loop below has accepted.
    const auto rectOf = [&](const Ref &ref) { return ref.kind == 0 ? frame : rects[firstWithId(ref.slot)]; };

    for (qsizetype i = 0; i < slotList.size(); ++i) {
        const Slot &slot = slotList[i];
        const SlotRule &rule = slot.rule;
        result.placements[i].id = slot.id;
        const auto warn = [&](Warning::Kind kind, const QString &message) {
            result.warnings.append({slot.id, kind, message.arg(slot.id)});
        };

        bool valid = true;
        for (const Ref &ref : referencesOf(slot)) {
            if (ref.kind == 0)
                continue;
            const qsizetype j = ref.slot.isEmpty() ? -1 : firstWithId(ref.slot);
            // This stays the kind for an empty or unknown id and for an earlier slot that was
            // itself not placed, so one failure passes on to the slots that depend on it.
            Warning::Kind kind = Warning::UnknownReference;
            if (j == i)
                kind = Warning::SelfReference;
            else if (j > i)
                kind = Warning::ForwardReference;
            else if (j >= 0 && done[j])
                continue;
            // The first placeholder is replaced by itself here, so that warn can still put the
            // slot id into it.
            warn(kind, QStringLiteral("Slot %1 %2 — not placed.").arg(QStringLiteral("%1"), QLatin1String(notPlacedReason(kind))));
            valid = false;
            break;
        }
        if (!valid)
            continue;

        const PartMetrics m = i < metrics.size() ? metrics[i] : PartMetrics{};
        if (slot.part.isEmpty())
            warn(Warning::NoPart, QStringLiteral("Slot %1 has no part."));

        const QRectF anchor = rectOf(rule.anchorRef);
        const double ax = anchor.x() + rule.fx * anchor.width();
        const double ay = anchor.y() + rule.fy * anchor.height();
        const bool fillMode = rule.mode == 2;

        const auto place = [&](const Axis &axis, double &position, double &size) {
            if (!axis.fill) {
                position = axis.anchor - axis.origin;
                size = axis.natural;
                return;
            }
            const QRectF s = rectOf(axis.start);
            const QRectF e = rectOf(axis.end);
            const double sl = axis.horizontal ? s.x() + axis.startE * 0.5 * s.width()
                                              : s.y() + axis.startE * 0.5 * s.height();
            const double el = axis.horizontal ? e.x() + axis.endE * 0.5 * e.width()
                                              : e.y() + axis.endE * 0.5 * e.height();
            // The edges may come in either order: 700 and 100 give position 100 and size 600.
            position = std::min(sl, el);
            if (!axis.stretch) {
                warn(Warning::CannotStretch, axis.horizontal
                                                 ? QStringLiteral("Slot %1 part cannot stretch horizontally; placed at natural width.")
                                                 : QStringLiteral("Slot %1 part cannot stretch vertically; placed at natural height."));
                size = axis.natural;
                return;
            }
            size = std::abs(el - sl);
            if (size <= 0.0)
                warn(Warning::EmptySpan, axis.horizontal ? QStringLiteral("Slot %1 horizontal fill span is empty.")
                                                         : QStringLiteral("Slot %1 vertical fill span is empty."));
            // The part then grows right or down from the same start, past the far edge. The
            // default minimum of -1 never triggers this.
            if (axis.minimum > size) {
                warn(Warning::BelowMinimum,
                     axis.horizontal
                         ? QStringLiteral("Slot %1 is narrower than the part's minimum width; placed at minimum (overlapping).")
                         : QStringLiteral("Slot %1 is shorter than the part's minimum height; placed at minimum (overlapping)."));
                size = axis.minimum;
            }
        };

        double x = 0.0, width = 0.0, y = 0.0, height = 0.0;
        place(Axis{fillMode && rule.fillH, rule.hStart, rule.hStartE, rule.hEnd, rule.hEndE, m.stretchH, m.minWidth,
                   m.naturalWidth, ax, m.originX, true},
              x, width);
        place(Axis{fillMode && rule.fillV, rule.vStart, rule.vStartE, rule.vEnd, rule.vEndE, m.stretchV, m.minHeight,
                   m.naturalHeight, ay, m.originY, false},
              y, height);

        // The offset shifts the finished box without resizing it, and slots that refer to this one
        // see the shifted box.
        const QRectF rect(x + rule.offX, y + rule.offY, width, height);
        rects[i] = rect;
        result.placements[i].rect = rect;
        result.placements[i].placed = true;
        done[i] = true;
    }
    return result;
}

} // namespace VRO::tbl
