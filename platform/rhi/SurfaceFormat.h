#pragma once

namespace VRO::platform {

// Must run before the application object exists: without it the OpenGL
// context is treated as GL 2 (no texelFetch, no R32F) and has no stencil.
// OpenGL 3.3 core, depth 24, stencil 8.
void installDefaultSurfaceFormat();

} // namespace VRO::platform
