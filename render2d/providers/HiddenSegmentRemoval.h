#pragma once

#include "render2d/Renderable2D.h"

namespace VRO {

// Cuts away every stretch of the geometry's segments that lies below one of
// its faces, for plans painted without the renderer's depth prepass. Faces
// stay as they are; segments keep their order and attributes.
void removeHiddenSegments(Renderable2D::ProjectedGeometry &geometry);

} // namespace VRO
