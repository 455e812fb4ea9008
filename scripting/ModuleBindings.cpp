/*
 * Builds the tree of submodules under the host module and hands it to the fill functions that add
 * the calls. Some submodules hang on the module itself, the operations on its "ops" attribute.
 * Where a fill function is called it comes last, since it may look its submodules up by name, as
 * fillLightingOps does.
 */
#include "scripting/ModuleBindings.h"
#include "scripting/OperationBindings.h"

namespace py = pybind11;

namespace VRO::Scripting {

// The submodules scripts find today; the calls inside them arrive with the
// bindings of each area.

namespace {
// Needs "ops" to exist on the module already; attr() raises a Python AttributeError when it does
// not.
py::module_ opsOf(py::module_ &m)
{
    return m.attr("ops").cast<py::module_>();
}
} // namespace

void bindRigging(py::module_ &m)
{
    opsOf(m).def_submodule("rigging", "Trusses, hoists, hanging objects on trusses, truss runs.");
    m.def_submodule("snap", "Truss faces and connection points.");
    m.def_submodule("library", "Content library search.");
    fillRigging(m);
}

void bindTransformOps(py::module_ &m)
{
    py::module_ ops = opsOf(m);
    ops.def_submodule("transform", "Move, move to, rotate, scale, mirror, duplicate, array.");
    ops.def_submodule("align", "Align and distribute.");
    fillTransformOps(m);
}

void bindDimension(py::module_ &m)
{
    opsOf(m).def_submodule("dimension", "Linear, aligned and radius dimensions.");
    fillDimension(m);
}

void bindSolidOps(py::module_ &m)
{
    py::module_ ops = opsOf(m);
    ops.def_submodule("boolean", "2D and solid booleans.");
    ops.def_submodule("pushpull", "Extrusion.");
    fillSolidOps(m);
}

void bindPaperwork(py::module_ &m)
{
    opsOf(m).def_submodule("paperwork", "Data tags and their styles, title block parts and layouts, viewports, "
                                        "schedule tables.");
}

// Both submodules must be in place before the last line, which fetches them by these exact names.
void bindLightingOps(py::module_ &m)
{
    py::module_ ops = opsOf(m);
    ops.def_submodule("lighting", "Fixtures from the library, DMX patching, channel and unit numbering.");
    ops.def_submodule("staging", "Stage decks.");
    fillLightingOps(m);
}

void bindInspect(py::module_ &m)
{
    m.def_submodule("inspect", "Read-only overview of the drawing: clusters, texts, geometry, extents, text "
                               "measuring, search, blocks.");
}

} // namespace VRO::Scripting
