// What the 3D view shows beside the baked records: the model scene's rows
// and instance tables, and the backdrop.
#include "view3d/Viewport3D.h"

#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/HlModelInstances.h"
#include "view3d/ModelScene.h"
#include "view3d/View3DParts.h"

namespace VRO {

QObject *Viewport3D::hlModelInstancesObject() const
{
    return m_parts->models->hlModelInstances();
}

} // namespace VRO
