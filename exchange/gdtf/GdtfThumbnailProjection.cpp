#include "exchange/gdtf/GdtfThumbnailCard.h"

namespace VRO {

// The plan projection of mesh parts (classification, outline and hidden
// segment removal) belongs to the view providers; until they are linked into
// this library no fixture projects, and callers fall back as for an empty
// projection.
bool projectDeviceForCard(LightingDevice *, DocumentAssetStore *, Renderable2D::ProjectedGeometry &, QPainterPath &)
{
    return false;
}

} // namespace VRO
