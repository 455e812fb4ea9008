#pragma once

#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <QRectF>

#include <QString>

#include <iterator>

namespace VRO {

// The nine preset points a slot's origin can be pinned to, in the order the
// rule form lists them; the canvas snaps to the same points.
struct AnchorPreset
{
    const char *name;
    double fx;
    double fy;
};

inline constexpr AnchorPreset kAnchors[] = {
    {"Top-Left", 0.0, 0.0},    {"Top-Centre", 0.5, 0.0},    {"Top-Right", 1.0, 0.0},
    {"Middle-Left", 0.0, 0.5}, {"Centre", 0.5, 0.5},        {"Middle-Right", 1.0, 0.5},
    {"Bottom-Left", 0.0, 1.0}, {"Bottom-Centre", 0.5, 1.0}, {"Bottom-Right", 1.0, 1.0},
};
inline constexpr int kAnchorCount = int(std::size(kAnchors));

// "sheet left" or "right of slot B": an edge (0 near, 1 centre, 2 far) of the
// layout zone or of a slot, across or down.
QString describeEdge(const tbl::Ref &ref, int edge, bool horizontal);

// Values rounded to six decimals, halves away from zero.
double roundMicro(double value);

// Whether a fraction is one of the presets' 0, 0.5 or 1.
bool isPresetFraction(double fraction);

// A rule anchored to the zone takes, on each axis whose fraction is 0, 0.5
// or 1, the third of the zone the rectangle's centre lies in, with offsets
// that keep the part exactly at `rect` (sheet mm). Other rules and other
// fractions are left alone.
void anchorToZoneThirds(tbl::SlotRule &rule, const QRectF &rect, const QRectF &zone, const tbl::PartMetrics &metrics);

} // namespace VRO
