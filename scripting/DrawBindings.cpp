// vro.ops.draw: one thin binding per drawing operation, so a scripted object
// gets the defaults, layer, class and department a hand-drawn one gets.
#include "scripting/Bridge.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

constexpr double kPi = 3.141592653589793;
// Points; 254 layout units each must still fit an int pixel size.
constexpr double kLargestFontSize = 1e6;
// Shared by created() and the text binding, so a refused shape reads the same to a script
// whichever operation refused it.
constexpr const char *kInvalidGeometry = "invalid geometry (zero size or non-finite)";

// A scaled length or angle; the operations refuse non-finite ones silently.
double scaled(double value, double factor)
{
    // The input is checked by itself and the product again, because a finite value can still
    // overflow: 1e308 times a factor of 10 is infinity.
    finite(value);
    return finite(value * factor);
}

// Last step of every binding except text, which still has to adjust its object before wrapping it.
// A null object means the operation refused the shape, and becomes a Python ValueError instead of
// a None the script might overlook.
py::object created(Document *document, DocumentObject *object)
{
    if (!object)
        throw py::value_error(kInvalidGeometry);
    return bridge::wrapObject(document, object);
}

} // namespace

// The lambdas share one order: get the document, open the canvas scope, convert the arguments,
// draw, wrap. The scope is a named local, so it lasts until the result is wrapped and is also
// closed when a conversion or the drawing throws. Keep it declared ahead of the conversions and
// the operation.
void bindDraw(py::module_ &draw)
{
    draw.def(
        "line",
        [](py::object start, py::object end, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            // Separate statements fix the conversion order, which C++ leaves open for function
            // arguments. If both points are bad, the error raised is the one for end.
            const QPointF b = pointFromPy(end);
            const QPointF a = pointFromPy(start);
            return created(document, Ops::drawLine(document, a, b));
        },
        py::arg("start"), py::arg("end"), py::kw_only(), py::arg("canvas") = py::none(),
        "Line from start to end. Example: vro.ops.draw.line((0, 0), (1000, 0))");
    draw.def(
        "circle",
        [](py::object center, double radius, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF c = pointFromPy(center);
            // Only the radius is scaled here; the centre is passed on just as pointFromPy returns
            // it. The sign of the radius is not checked at this level.
            return created(document, Ops::drawCircle(document, c, scaled(radius, bridge::suPerMm())));
        },
        py::arg("center"), py::arg("radius"), py::kw_only(), py::arg("canvas") = py::none(),
        "Circle by centre and radius (mm).");
    draw.def(
        "rectangle",
        [](py::object corner1, py::object corner2, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF b = pointFromPy(corner2);
            const QPointF a = pointFromPy(corner1);
            return created(document, Ops::drawRectangle(document, a, b));
        },
        py::arg("corner1"), py::arg("corner2"), py::kw_only(), py::arg("canvas") = py::none(),
        "Axis-aligned rectangle between two opposite corners (mm) — what the Rectangle\n"
        "tool draws. Example: vro.ops.draw.rectangle((0, 0), (12000, 8000))");
    draw.def(
        "polyline",
        [](py::object points, bool closed, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            QList<QPointF> list;
            // The whole iterable is converted before the operation runs, so a bad item halfway
            // through leaves no partial polyline. The number of points is not checked here; a null
            // from drawPolyline is what turns into the ValueError.
            for (py::handle item : iterableOf(points))
                list.append(pointFromPy(item));
            return created(document, Ops::drawPolyline(document, list, closed));
        },
        py::arg("points"), py::arg("closed") = false, py::kw_only(), py::arg("canvas") = py::none(),
        "Polyline through (x, y) mm points with straight segments; `closed=True` makes a\n"
        "closed, fillable shape (at least 3 points).\n"
        "Example: vro.ops.draw.polyline([(0, 0), (8000, 0), (4000, 6000)], closed=True)");
    draw.def(
        "ellipse",
        [](py::object center, double rx, double ry, double rotation, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF c = pointFromPy(center);
            // The negative factor turns counter-clockwise degrees into radians of the opposite
            // sign: 90 becomes about -1.571.
            return created(document, Ops::drawEllipse(document, c, scaled(rx, bridge::suPerMm()),
                                                      scaled(ry, bridge::suPerMm()), scaled(rotation, -kPi / 180.0)));
        },
        py::arg("center"), py::arg("rx"), py::arg("ry"), py::arg("rotation") = 0.0, py::kw_only(),
        py::arg("canvas") = py::none(), "Ellipse by centre, semi-axes (mm) and rotation (degrees CCW).");
    draw.def(
        "text",
        [](py::object topLeft, const QString &text, double width, double height, double sizeMm, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF p = pointFromPy(topLeft);
            const QString rich = bridge::plainTextToHtml(text);
            const double w = scaled(width, bridge::suPerMm());
            const double h = scaled(height, bridge::suPerMm());
            // Checked before anything is drawn: the layout turns the point
            // size into an integer pixel size, so it must stay well in range.
            finite(sizeMm);
            // Point size estimated from the active container's scale, since no text object exists
            // yet. It serves the range check and, when above zero, signals that a size was
            // requested. Zero or negative size_mm gives 0.0, which keeps the default size.
            const double fontSize =
                sizeMm > 0.0 ? scaled(sizeMm, bridge::suPerMm()) / TextScale::suPerPtForContainer(document->activeContainer())
                             : 0.0;
            // Written as a negated comparison so that NaN is rejected too, as a plain greater-than
            // test would let it through. At the limit, 1e6 points times 254 is 2.54e8, below the
            // int maximum of 2147483647.
            if (!(fontSize <= kLargestFontSize))
                throw py::value_error("size_mm is out of range");
            TextObject *object = Ops::drawText(document, QRectF(p.x(), p.y(), w, h), rich);
            // Retry only for a refused box with both sizes exactly 0, the auto-size default. A box
            // 1 unit wide is drawn instead and its width is then put back to 0. With width 0 and
            // height 500 there is no retry, and a refusal ends in the ValueError below.
            if (!object && width == 0.0 && height == 0.0) {
                object = Ops::drawText(document, QRectF(p.x(), p.y(), 1.0, 0.0), rich);
                if (object)
                    object->setWidth(0.0);
            }
            if (!object)
                throw py::value_error(kInvalidGeometry);
            // The size finally applied uses the scale of the object itself, so it can only be
            // worked out after drawing.
            if (fontSize > 0.0)
                object->setFontSize(10.0 * sizeMm / TextScale::suPerPt(object));
            return bridge::wrapObject(document, object);
        },
        py::arg("top_left"), py::arg("text"), py::arg("width") = 0.0, py::arg("height") = 0.0, py::kw_only(),
        py::arg("size_mm") = 0.0, py::arg("canvas") = py::none(),
        "Text box at its top-left corner. width/height 0 = auto-size. size_mm sets the\n"
        "text's drawn height in mm directly (recommended on the model canvas, where the\n"
        "FontSize attribute is in DRAWING-SCALE points — a 10 pt label is metres tall in a\n"
        "1:50 model); omit it to keep the default point size.\n"
        "Example: vro.ops.draw.text((0, 0), 'PLAN', size_mm=200)");
}

} // namespace VRO::Scripting
