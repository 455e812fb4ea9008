#pragma once

// The functions that fill the "vro" module, called in this order when it is
// first imported.
#include "scripting/Python.h"

namespace VRO::Scripting {

void bindObjects(pybind11::module_ &m); // also makes "ops" and "ops.draw"
void bindRigging(pybind11::module_ &m);
void bindTransformOps(pybind11::module_ &m);
void bindDimension(pybind11::module_ &m);
void bindSolidOps(pybind11::module_ &m);
void bindPaperwork(pybind11::module_ &m);
// vro.ops.paperwork's functions and vro.library.export, after bindPaperwork.
void bindPaperworkOps(pybind11::module_ &m);
void bindLightingOps(pybind11::module_ &m);
void bindInspect(pybind11::module_ &m);
// The functions of vro.inspect, into the submodule bindInspect made.
void bindInspectViews(pybind11::module_ &m);
void bindCheck(pybind11::module_ &m); // vro.check
void bindTool(pybind11::module_ &m); // the vro.Tool classes and register_tool
void bindUi(pybind11::module_ &m); // vro.ui

} // namespace VRO::Scripting
