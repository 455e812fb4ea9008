#pragma once

// The owners Canvas2DView is made of, one a concern; only canvas/ sources
// include this.

#include "canvas/AttachmentRepair.h"
#include "canvas/BandSelection.h"
#include "canvas/CanvasDragGhost.h"
#include "canvas/CanvasGrid.h"
#include "canvas/CanvasGuides.h"
#include "canvas/CanvasPan.h"
#include "canvas/ContentFraming.h"
#include "canvas/EditBanner.h"
#include "canvas/GradientHandles.h"
#include "canvas/InteractionTrace.h"
#include "canvas/PointAcquisition.h"
#include "canvas/QuickDuplicate.h"
#include "canvas/SharedSelectionLink.h"
#include "canvas/SheetViewportIndex.h"
#include "canvas/SnapMarker.h"
#include "canvas/TagHighlightCache.h"
#include "canvas/TileFlashes.h"
#include "canvas/ViewportDetailSchedule.h"
#include "canvas/ViewportRenderQueue.h"
#include "canvas/ViewportViewEdit.h"

namespace VRO {

struct CanvasParts
{
    CanvasParts(SnapEngine &snapEngine, const ContentFraming::Providers &providers, const CanvasCamera &camera,
                ContentFraming::ActorBounds actorBounds, ContentFraming::Frame frame)
        : acquisition(snapEngine), framing(providers, camera, std::move(actorBounds), std::move(frame))
    {
    }

    QuickDuplicate quickDuplicate;
    SharedSelectionLink sharedSelection;
    AttachmentRepair attachmentRepair;
    BandSelection band;
    CanvasDragGhost dragGhost;
    CanvasGrid grid;
    CanvasGuides guides;
    CanvasPan pan;
    EditBanner editBanner;
    GradientHandles gradientHandles;
    TileFlashes tileFlashes;
    TagHighlightCache tagHighlights;
    PointAcquisition acquisition;
    SnapMarker snapMarker;
    InteractionTrace trace;
    SheetViewportIndex sheetViewports;
    ViewportRenderQueue viewportRenders;
    ViewportDetailSchedule viewportDetails;
    ViewportViewEdit viewportViewEdit;
    ContentFraming framing;
};

} // namespace VRO
