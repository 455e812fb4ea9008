/*
 * Builds the view's ports, handing each the same view, and destroys them with the set.
 */
#include "view3d/Viewport3DPortSet.h"

#include "view3d/Viewport3DBakePort.h"
#include "view3d/Viewport3DCapturePort.h"
#include "view3d/Viewport3DInputPort.h"
#include "view3d/Viewport3DModelPort.h"
#include "view3d/Viewport3DPorts.h"
#include "view3d/Viewport3DRebuildPort.h"

namespace VRO {

Viewport3DPortSet::Viewport3DPortSet(Viewport3D &view)
    : hosts(std::make_unique<Hosts>(view))
    , input(std::make_unique<Input>(view))
    , capture(std::make_unique<Capture>(view))
    , bake(std::make_unique<Bake>(view))
    , rebuild(std::make_unique<Rebuild>(view))
    , model(std::make_unique<Model>(view))
{
}

// Defaulted here because unique_ptr can delete a port only where its class is complete, and the
// set's header merely declares them.
Viewport3DPortSet::~Viewport3DPortSet() = default;

} // namespace VRO
