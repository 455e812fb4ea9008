// vro.ops.boolean and vro.ops.pushpull: the commits of the Boolean 2D,
// Boolean 3D and Push/Pull tools.
#include "scripting/Bridge.h"
#include "scripting/OperationBindings.h"

#include "ops/BooleanOps.h"
#include "ops/SolidOps.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/SceneObject3D.h"

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Each operation has two accepted spellings, matched exactly: "subtract" means the same as
// "difference", while "Union" raises ValueError.
Ops::BooleanOp parseOp(const std::string &word)
{
    if (word == "union" || word == "add")
        return Ops::Union;
    if (word == "difference" || word == "subtract")
        return Ops::Difference;
    if (word == "intersection" || word == "intersect")
        return Ops::Intersection;
    throw py::value_error("op must be 'union', 'difference' or 'intersection' (got '" + word + "')");
}

// The word is read before any operand, the operands in the order given,
// each checked as it is read, so the first bad one is the one reported.
template <typename Operand, typename Check, typename Combine>
py::object combineOperands(py::iterable objects, const std::string &op, Check check, Combine combine)
{
    // Combining starts only after the whole iterable has been read and checked, so a bad operand
    // stops the call before the operation runs. With [a, 5, b], the 5 is refused and b is never
    // read. Duplicates are not filtered out here. The combine callback throws rather than return
    // null, so wrapObject gets a real object.
    Document *document = bridge::opDocument();
    const Ops::BooleanOp operation = parseOp(op);
    QList<Operand *> operands;
    for (py::handle item : objects)
        operands.append(check(bridge::sceneObjectArg(document, item)));
    return bridge::wrapObject(document, combine(document, operands, operation));
}

// The cast gives null for an object of another class, which Python sees as a TypeError. The
// message names boolean.combine, so another binding would need its own check.
SceneObject2D *twoDOperand(SceneObject *operand)
{
    auto *shape = qobject_cast<SceneObject2D *>(operand);
    if (!shape)
        throw py::type_error("boolean.combine: every operand must be a 2D shape");
    return shape;
}

// Lets combineOperands serve solids without narrowing the type. Whether an operand can yield a
// mesh is left to Ops::booleanSolids, so an unsuitable one raises no TypeError here.
SceneObject *anyOperand(SceneObject *operand)
{
    return operand;
}

} // namespace

// The ops module and its boolean and pushpull submodules must exist before this is called: attr()
// raises when one is missing, and nothing here creates them.
void fillSolidOps(py::module_ &m)
{
    py::module_ ops = m.attr("ops").cast<py::module_>();
    py::module_ boolean = ops.attr("boolean").cast<py::module_>();
    boolean.doc() = "Boolean operations \u2014 the same commits the Boolean 2D and Boolean 3D tools make. combine() "
                    "folds closed 2D shapes into a new 2D shape; combine_solids() runs solid CSG on 3D solids (e.g. "
                    "push/pull extrusions).";
    boolean.def(
        "combine",
        [](py::iterable objects, const std::string &op) {
            return combineOperands<SceneObject2D>(objects, op, twoDOperand,
                                                  [](Document *document, const QList<SceneObject2D *> &shapes,
                                                     Ops::BooleanOp operation) {
                // The first shape is the subject: for [a, b] it is a's id. An empty list gives a
                // null id, because front() must not be called on it; the empty list still goes to
                // the operation.
                const UniqueId subject = shapes.isEmpty() ? UniqueId::createNull() : shapes.front()->id();
                PolylineObject *result = Ops::boolean2D(document, shapes, operation, subject);
                // Null covers too few usable shapes and an empty result alike, so the one message
                // names both. Python sees a RuntimeError.
                if (!result)
                    throw std::runtime_error("boolean.combine: need 2+ closed 2D shapes and a non-empty result");
                return result;
            });
        },
        py::arg("objects"), py::arg("op") = "union",
        "Fold two or more closed 2D shapes with op: 'union', 'difference' (the first object minus the rest) or\n"
        "'intersection'. The operands are consumed; the result inherits the first object's appearance and layer.\n"
        "Every loop of the result becomes its own filled polyline (holes are not cut); the first is returned.\n"
        "Raises when there are fewer than two usable shapes. One undo step.\n"
        "Example: vro.ops.boolean.combine([a, b], op='difference')");
    boolean.def(
        "combine_solids",
        [](py::iterable objects, const std::string &op) {
            return combineOperands<SceneObject>(objects, op, anyOperand,
                                                [](Document *document, const QList<SceneObject *> &operands,
                                                   Ops::BooleanOp operation) {
                // No subject is passed as in the 2D case, so the order of the list alone tells
                // which solid comes first.
                SceneObject3D *result = Ops::booleanSolids(document, operands, operation);
                if (!result)
                    throw std::runtime_error("boolean.combine_solids: need 2+ mesh solids and a non-empty result");
                return result;
            });
        },
        py::arg("objects"), py::arg("op") = "union",
        "Solid CSG on two or more 3D solids (push/pull extrusions, generated solids) with op 'union',\n"
        "'difference' (the first solid is the subject) or 'intersection'. The inputs are consumed; the result is\n"
        "one new solid on the first input's layer. Meshes are read in world space, so solids at different\n"
        "positions combine correctly. Raises when fewer than two produce a mesh (a solid of an imported model\n"
        "whose mesh lives only in the viewer's cache is skipped). One undo step.\n"
        "Example: vro.ops.boolean.combine_solids([a, b], op='difference')");

    py::module_ pushpull = ops.attr("pushpull").cast<py::module_>();
    pushpull.doc() = "Push/pull \u2014 extrude a closed 2D shape into a solid, the same commit the Push/Pull tool "
                     "makes.";
    pushpull.def(
        "extrude",
        [](py::object shape, double distance) {
            // The checks run from the object's type to its parent and then the distance, all
            // before Ops::pushPull is called, so a refused call has not started the operation.
            Document *document = bridge::opDocument();
            SceneObject *object = bridge::sceneObjectArg(document, shape);
            auto *profile = qobject_cast<SceneObject2D *>(object);
            // A push/pull solid stands for the 2D profile inside it, which is how an existing
            // solid is given a new height. If the solid has no profile, the pointer stays null and
            // the type error below covers that case too.
            if (!profile)
                if (auto *solid = qobject_cast<ComputedGeometryObject *>(object))
                    profile = solid->twoD();
            if (!profile)
                throw py::type_error("pushpull.extrude: expected a closed 2D shape or a push/pull solid");
            // The operation would write the height before finding it cannot
            // wrap a member of a plain group.
            const UniqueId parent = profile->parentGroupLink().linkedId();
            // A shape with no parent passes, and so does one whose parent is a push/pull solid, as
            // when a solid is extruded again. With another kind of parent the cast gives null and
            // the call is refused.
            if (!parent.isNull() && !qobject_cast<ComputedGeometryObject *>(document->objectById(parent)))
                throw py::type_error("pushpull.extrude: the shape is inside a group");
            // Checked on both sides of the scaling: the inner check looks at the distance as
            // given, the outer one at the product, which can overflow even when the distance
            // itself is finite. The sign is kept, so a negative distance stays negative.
            const double height = finite(finite(distance) * bridge::suPerMm());
            ComputedGeometryObject *solid = Ops::pushPull(document, profile, height);
            // A zero distance is not refused earlier; it ends here as a RuntimeError, together
            // with a profile that encloses no area.
            if (!solid)
                throw std::runtime_error("pushpull.extrude: the shape has no closed area, or distance is zero");
            return bridge::wrapObject(document, solid);
        },
        py::arg("shape"), py::arg("distance"),
        "Extrude the closed 2D shape by distance mm along its work-plane normal (Z up for a shape on the ground\n"
        "plane): the shape is wrapped into a solid and its mesh generated. Re-extruding an existing solid sets\n"
        "its new height; a negative distance extrudes the other way. One undo step.\n"
        "Example: vro.ops.pushpull.extrude(vro.ops.draw.circle((0, 0), 500), 2000)");
}

} // namespace VRO::Scripting
