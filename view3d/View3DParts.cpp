/*
 * Defines the constructor and destructor where the collaborators' headers are included, because
 * unique_ptr needs complete types to delete what it owns.
 */
#include "view3d/View3DParts.h"

#include "view3d/BakePipeline.h"
#include "view3d/CameraRig.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/InputRouter3D.h"
#include "view3d/ModelScene.h"
#include "view3d/OrbitPivot.h"
#include "view3d/PickService.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/TextQuadDrain.h"

namespace VRO {

View3DParts::View3DParts() = default;

View3DParts::~View3DParts() = default;

} // namespace VRO
