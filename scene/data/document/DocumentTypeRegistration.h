#pragma once

namespace VRO {

// Registers every storable document object class with the object factory
// under its type name (48 names for 47 classes: "SceneObject2D3D" is an older
// name of ComputedGeometryObject). Calling it again registers the same
// creators again and changes nothing.
void registerDocumentTypes();

} // namespace VRO
