#pragma once

#include "render2d/Renderable2D.h"

#include <QColor>

#include <cstddef>

namespace VRO {

// Triangle tests one removal makes at most, whatever the geometry.
inline constexpr std::size_t kMaxHiddenSegmentTests = std::size_t(1) << 30;

// Cuts away every stretch of the geometry's segments that lies below one of
// its faces, for plans painted without the renderer's depth prepass. Faces
// stay as they are; segments keep their order and attributes. False when
// the tests ran out first: the segments not yet reached are kept whole.
bool removeHiddenSegments(Renderable2D::ProjectedGeometry &geometry,
                          std::size_t maxTests = kMaxHiddenSegmentTests);

// Gives a symbol the outline of its top view: the stretches of its faces'
// edges with no face of its own beyond them, drawn in `ink` at outline width
// over every face of its own; the stretches of its line art along that edge
// give way to it. Its line art draws each part's silhouette at that part's
// height, where the faces of the parts above hide it (a moving head's round
// parts widest at mid-height), so the symbol's edge would read only as its
// pale fill. False when the tests ran out first: the lines not reached stay
// whole and the outline is what was found so far.
bool appendSymbolOutline(Renderable2D::ProjectedGeometry &geometry, const QColor &ink,
                         std::size_t maxTests = kMaxHiddenSegmentTests);

} // namespace VRO
