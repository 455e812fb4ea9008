#pragma once

// The owners Canvas2DView is made of, one a concern; only canvas/ sources
// include this.

#include "canvas/AttachmentRepair.h"
#include "canvas/CanvasDragGhost.h"
#include "canvas/QuickDuplicate.h"

namespace VRO {

struct CanvasParts
{
    QuickDuplicate quickDuplicate;
    AttachmentRepair attachmentRepair;
    CanvasDragGhost dragGhost;
};

} // namespace VRO
