// vro.ops.dimension: the commits of the Linear, Aligned and Radius dimension
// tools. Script dimensions are free-standing: no viewport attachment.
#include "scripting/Bridge.h"
#include "scripting/OperationBindings.h"

#include "ops/DimensionOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"

#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

constexpr double kPi = 3.141592653589793;

// Horizontal when the line point is pulled at least as far up or down as
// sideways from the span's middle, else vertical.
double automaticAngle(const QPointF &a, const QPointF &b, const QPointF &line)
{
    // Example: from (0, 0) to (100, 0) the middle is (50, 0). A line point at (50, 30) is 30 off
    // in y and 0 in x, so the angle is 0; one at (120, 10) is 70 off in x and 10 in y, so it is
    // kPi / 2. An equal pull, as at (80, 30), counts as horizontal.
    const QPointF mid = (a + b) / 2.0;
    return std::fabs(line.y() - mid.y()) >= std::fabs(line.x() - mid.x()) ? 0.0 : kPi / 2.0;
}

} // namespace

void fillDimension(py::module_ &m)
{
    // Both submodules must already hang on the module: a missing one raises AttributeError here,
    // before anything is bound. The functions below are added to that existing submodule.
    py::module_ dimension = m.attr("ops").attr("dimension").cast<py::module_>();
    dimension.doc() = "Annotation dimensions \u2014 the same commits the Linear / Aligned / Radius dimension tools make. "
                      "Points are (x, y) in mm, plan Y up.";
    dimension.def(
        "linear",
        [](py::object p1, py::object p2, py::object linePoint, py::object angle, py::object canvas) {
            Document *document = bridge::opDocument();
            // The scope has a name so that it lives until the lambda returns; an unnamed temporary
            // would end on this line, before the dimension is placed.
            const bridge::CanvasScope scope(document, canvas);
            const QPointF a = bridge::scenePoint(p1);
            const QPointF b = bridge::scenePoint(p2);
            const QPointF l = bridge::scenePoint(linePoint);
            // Scripts count degrees counter-clockwise with Y up while scene Y runs down, hence the
            // minus: 90 becomes -kPi / 2, and 30 about -0.524. automaticAngle already answers in
            // scene radians and is used as it stands.
            const double radians =
                angle.is_none() ? automaticAngle(a, b, l) : -finite(py::cast<double>(angle)) * kPi / 180.0;
            return bridge::wrapObject(document,
                                      Ops::placeLinearDimension(document, a, b, l, radians, {}, {}));
        },
        py::arg("p1"), py::arg("p2"), py::arg("line_point"), py::arg("angle") = py::none(), py::kw_only(),
        py::arg("canvas") = py::none(),
        "Linear dimension measuring p1->p2 along a fixed axis; the dimension line passes through line_point.\n"
        "All points are (x, y) in mm. angle: the measurement axis in degrees CCW; None picks horizontal or\n"
        "vertical from which way line_point is pulled. One undo step. Returns the dimension object.\n"
        "Example: vro.ops.dimension.linear((0, 0), (1000, 0), (500, -300))");
    dimension.def(
        "aligned",
        [](py::object p1, py::object p2, py::object linePoint, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            // All three points are converted before the op is called, so a conversion that throws
            // leaves no dimension behind. The op takes them as a, b, l, whatever the order of
            // these lines.
            const QPointF l = bridge::scenePoint(linePoint);
            const QPointF b = bridge::scenePoint(p2);
            const QPointF a = bridge::scenePoint(p1);
            return bridge::wrapObject(document, Ops::placeAlignedDimension(document, a, b, l, {}, {}));
        },
        py::arg("p1"), py::arg("p2"), py::arg("line_point"), py::kw_only(), py::arg("canvas") = py::none(),
        "Aligned dimension: measures the full straight-line distance p1->p2, with the dimension line running\n"
        "parallel to the span and passing through line_point. One undo step. Returns the dimension object.\n"
        "Example: vro.ops.dimension.aligned((0, 0), (1000, 500), (300, 600))");
    dimension.def(
        "radius",
        [](py::object center, py::object arcPoint, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF arc = bridge::scenePoint(arcPoint);
            const QPointF c = bridge::scenePoint(center);
            // The centre goes first and the arc point second: swapped, the length would be the
            // same but the leader would run the other way.
            return bridge::wrapObject(document, Ops::placeRadiusDimension(document, c, arc, {}, {}));
        },
        py::arg("center"), py::arg("arc_point"), py::kw_only(), py::arg("canvas") = py::none(),
        "Radius dimension: a leader from a point on a circle/arc back to its centre, labelled 'R<value>'.\n"
        "center and arc_point are (x, y) in mm; the distance between them is the radius. One undo step.\n"
        "Returns the dimension object. Example: vro.ops.dimension.radius((0, 0), (250, 0))");
}

} // namespace VRO::Scripting
