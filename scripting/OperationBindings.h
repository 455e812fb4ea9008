#pragma once

// The calls of the operation submodules, one source unit each; every one
// finds its submodules already made under "vro" (or "vro.ops").
#include "scripting/Python.h"

namespace VRO::Scripting {

void fillRigging(pybind11::module_ &m); // vro.ops.rigging, vro.snap, vro.library
void fillTransformOps(pybind11::module_ &m); // vro.ops.group, vro.ops.transform, vro.ops.align
void fillDimension(pybind11::module_ &m);
void fillSolidOps(pybind11::module_ &m); // vro.ops.boolean, vro.ops.pushpull
void fillLightingOps(pybind11::module_ &m); // vro.ops.lighting, vro.ops.staging

} // namespace VRO::Scripting
