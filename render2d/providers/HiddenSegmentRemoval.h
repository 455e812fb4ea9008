#pragma once

#include "render2d/Renderable2D.h"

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

// Makes every stretch of the geometry's segments that runs along the outer
// edge of its own faces' plan (no face of its own on one side) the symbol's
// outline: at the height of its highest face and at outline width. A
// symbol's outline is the outermost line of its top view, and a silhouette
// taken at a part's mid-height would otherwise lie under the faces above it,
// leaving the symbol's edge as its pale fill. Every other stretch stays as it
// was. False when the tests ran out first: the segments not yet reached stay
// as they were.
bool liftOuterOutline(Renderable2D::ProjectedGeometry &geometry, std::size_t maxTests = kMaxHiddenSegmentTests);

} // namespace VRO
