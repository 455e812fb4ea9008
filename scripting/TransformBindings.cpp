// vro.ops.group, vro.ops.transform and vro.ops.align: the commits of the
// Group command, the Move / Rotate / Scale / Mirror tools and the Align &
// Distribute panel.
#include "scripting/Bridge.h"
#include "scripting/OperationBindings.h"

#include "ops/AlignOps.h"
#include "ops/GroupPlacement.h"
#include "ops/TransformOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Turns script arguments in mm into calls on the Ops functions and wraps what comes back for
// Python. Each operation takes the document from opDocument, resolves the objects, converts
// lengths and points to scene units, and leaves the geometry to Ops. Grouping differs in that it
// also creates an object and edits the parent and child links itself. sceneDelta is where offsets
// change units and plan Y changes sign, so offsets should go through it. fillTransformOps attaches
// everything to the ops, ops.transform and ops.align modules, which must exist by then.
constexpr double kPi = 3.141592653589793;

// The scene objects named, each once (the first mention kept): a repeated
// object would otherwise be shifted or reflected twice.
QList<SceneObject *> sceneObjectsOf(Document *document, py::handle objects)
{
    // The order of first mention is kept: [a, b, a] gives [a, b]. groupObjects relies on this when
    // it takes the first member as its reference.
    QList<SceneObject *> out;
    QSet<const SceneObject *> seen;
    // Document objects that are not scene objects are dropped without an error, so the result can
    // be shorter than the argument, or empty.
    for (DocumentObject *object : bridge::objectsArg(document, objects))
        if (auto *scene = qobject_cast<SceneObject *>(object))
            if (!seen.contains(scene)) {
                seen.insert(scene);
                out.append(scene);
            }
    return out;
}

// A QList of SceneObject pointers does not convert to a QList of base pointers, so a new list is
// built and each pointer is upcast on the way.
QList<DocumentObject *> asObjects(const QList<SceneObject *> &objects)
{
    return {objects.cbegin(), objects.cend()};
}

// Wraps results in the order Ops returned them; no results give an empty list and not None.
py::list wrapAll(Document *document, const QList<SceneObject *> &objects)
{
    py::list out;
    for (SceneObject *object : objects)
        out.append(bridge::wrapObject(document, object));
    return out;
}

// Converts an offset from mm to scene units, with Y negated because plan Y points up and scene Y
// down. If a mm were 10 units, (1000, 500, 0) would become (10000, -5000, 0).
glm::dvec3 sceneDelta(double dx, double dy, double dz)
{
    const double s = bridge::suPerMm();
    // finite is applied to the script's number and again to the product, because a finite input
    // such as 1e308 can still overflow to infinity when scaled.
    return {finite(finite(dx) * s), -finite(finite(dy) * s), finite(finite(dz) * s)};
}

// An empty result means the script named no pivot, and the choice of centre is left to the Ops
// call.
std::optional<glm::dvec3> pivotOf(py::handle about)
{
    if (about.is_none())
        return std::nullopt;
    const QPointF p = bridge::scenePoint(about);
    // A plan point has no height, so an explicit pivot lies at z = 0. That makes no difference to
    // a turn about the vertical axis but does matter to scale, which changes heights too.
    return glm::dvec3(p.x(), p.y(), 0.0);
}

// Creates a group around the members and moves them from their shared parent, if any, into it. The
// checks come first, so a refused call raises before the document has been changed.
py::object groupObjects(py::object objects, const std::string &name)
{
    Document *document = bridge::opDocument();
    QList<SceneObject *> members;
    // Objects linked to a parent asset are left out without an error, so they neither join the
    // group nor count towards the minimum of two.
    for (SceneObject *object : sceneObjectsOf(document, objects))
        if (object->parentAssetLink().linkedId().isNull())
            members.append(object);
    // Counted after repeats and asset parts are gone: group([a, a]) is refused because one member
    // is left.
    if (members.size() < 2)
        throw py::value_error("group() needs at least two objects");
    // The first member sets the parent and canvas that the others must match. A null id means it
    // is in no group, and then the rest must be ungrouped as well.
    const UniqueId parentId = members.front()->parentGroupLink().linkedId();
    DocumentObject *canvas = document->containerOf(members.front());
    for (SceneObject *member : members) {
        if (member->parentGroupLink().linkedId() != parentId)
            throw py::value_error("group() members must share the same parent group");
        if (document->containerOf(member) != canvas)
            throw py::value_error("group() members must be on the same canvas");
    }
    // Null when the members have no parent group, which the steps below treat as grouping at the
    // top level.
    auto *parent = qobject_cast<SceneGroup *>(parentId.isNull() ? nullptr : document->objectById(parentId));
    // Worked out while the members still have their old placement and parent. The same value
    // becomes the group's location and is passed to placeInGroup; if the two differed, the members
    // would shift.
    const glm::dvec3 centre = Ops::groupCentre(members, parent);

    // The new group should land on the members' canvas, which need not be the active one. The
    // active container is switched just for addObject and put back straight after, so the user's
    // current canvas stays as it was.
    DocumentObject *active = document->activeContainer();
    if (canvas)
        document->setActiveContainer(canvas);
    auto *group = document->addObject<SceneGroup>();
    document->setActiveContainer(active);
    group->setLocation(centre);
    if (!name.empty())
        group->setLabel(QString::fromStdString(name));
    // The new group takes the members' place under their old parent. The link is stored on both
    // sides, so parent and child have to be updated together.
    if (parent) {
        group->parentGroupLink().setLink(parent);
        parent->childrenLink().addLink(group);
    }
    // Gives the members placements that suit a group located at centre. Together with setLocation
    // above this keeps them where they were once they are linked to it.
    Ops::placeInGroup(members, centre);
    for (SceneObject *member : members) {
        // Without this the old parent would go on listing the member as its child next to the new
        // group.
        if (parent)
            parent->childrenLink().removeLink(member);
        member->parentGroupLink().setLink(group);
        group->childrenLink().addLink(member);
    }
    return bridge::wrapObject(document, group);
}

// Defines the move, rotate, scale, mirror and copy functions. Those that return objects also take
// a canvas, and hold a CanvasScope for the whole call so that it covers both the conversion of
// arguments and the Ops call.
void defineTransform(py::module_ transform)
{
    transform.def(
        "move",
        [](py::object objects, py::object dx, py::object dy, py::object dz) {
            Document *document = bridge::opDocument();
            double d[3];
            // The three numbers may come separately or as one tuple in dx; either way they end up
            // in d.
            bridge::xyzArg(dx, dy, dz, d);
            Ops::translate(document, bridge::objectsArg(document, objects), sceneDelta(d[0], d[1], d[2]),
                           Ops::TransformSpace::World);
        },
        py::arg("objects"), py::arg("dx"), py::arg("dy") = py::none(), py::arg("dz") = py::none(),
        "Move a set of objects BY a delta (dx, dy, dz) mm (plan Y up, Z up): separate numbers or one tuple.\n"
        "objects: an ObjectSet, a list of objects or ids, or one. A selected parent carries its children, so only\n"
        "selection roots move. One undo step. Example: vro.ops.transform.move(vro.doc().selection, 1000, 0)");
    transform.def(
        "move_to",
        [](py::object objects, py::object x, py::object y, py::object z) {
            Document *document = bridge::opDocument();
            double target[3];
            // Tells whether the script gave a height, which decides further down if the set moves
            // vertically.
            const bool hasZ = bridge::xyzArg(x, y, z, target);
            const QList<SceneObject *> scene = sceneObjectsOf(document, objects);
            // An empty set has no centre to move, so the call ends quietly without an error.
            if (scene.isEmpty())
                return;
            glm::dvec3 low(0.0), high(0.0);
            bool first = true;
            for (SceneObject *object : scene) {
                const glm::dvec3 origin = object->worldTransform().location;
                // The first origin seeds both corners. Starting from the initial zeros would pull
                // the box towards the world origin: origins at x = 500 and 700 would give a centre
                // of 350 and not 600.
                low = first ? origin : glm::min(low, origin);
                high = first ? origin : glm::max(high, origin);
                first = false;
            }
            // The middle of the box around the origins, not their average and not the extent of
            // the shapes. Origins at x = 0, 100 and 800 give 400, where the average would be 300.
            const glm::dvec3 centre = (low + high) * 0.5;
            // sceneDelta serves for a position as well, because it scales and flips without adding
            // an offset.
            glm::dvec3 goal = sceneDelta(target[0], target[1], target[2]);
            // Taking the set's own height as the goal makes the vertical part of the difference
            // zero.
            if (!hasZ)
                goal.z = centre.z;
            // One shared offset keeps the spacing between members. With a centre at x = 400 and a
            // goal of 0, the whole set moves by -400.
            Ops::translate(document, bridge::objectsArg(document, objects), goal - centre,
                           Ops::TransformSpace::World);
        },
        py::arg("objects"), py::arg("x"), py::arg("y") = py::none(), py::arg("z") = py::none(),
        "Move a set of objects TO (x, y[, z]) mm: translate the set rigidly so the centre of the members' world\n"
        "origins lands there; z unchanged if omitted. One undo step. Example: vro.ops.transform.move_to(sel, 0, 0)");
    transform.def(
        "rotate",
        [](py::object objects, double degrees, py::object about) {
            Document *document = bridge::opDocument();
            const std::optional<glm::dvec3> pivot = pivotOf(about);
            // Degrees become radians, and the sign flips because scene Y runs opposite to plan Y:
            // a counter-clockwise 90 in plan is passed on as about -1.5708 about Z.
            const glm::dvec3 angles(0.0, 0.0, -finite(degrees) * kPi / 180.0);
            Ops::rotate(document, bridge::objectsArg(document, objects), angles, Ops::TransformSpace::World, pivot);
        },
        py::arg("objects"), py::arg("degrees"), py::arg("about") = py::none(),
        "Rotate a set of objects counter-clockwise by degrees about the plan point about=(x, y) mm, or the\n"
        "selection's centre when about is None. The whole set turns rigidly as a group. One undo step.\n"
        "Example: vro.ops.transform.rotate(sel, 90, about=(0, 0))");
    transform.def(
        "scale",
        [](py::object objects, double factor, py::object about) {
            Document *document = bridge::opDocument();
            // Written as a negated comparison so that NaN, for which every ordering test is false,
            // is refused along with zero and negative factors. Infinity passes that test and is
            // caught by isfinite.
            if (!(factor > 0.0) || !std::isfinite(factor))
                throw py::value_error("scale: factor must be > 0");
            const std::optional<glm::dvec3> pivot = pivotOf(about);
            Ops::scale(document, bridge::objectsArg(document, objects), glm::dvec3(factor),
                       Ops::TransformSpace::World, pivot);
        },
        py::arg("objects"), py::arg("factor"), py::arg("about") = py::none(),
        "Uniformly scale a set of objects by factor (> 0) about the plan point about=(x, y) mm, or the\n"
        "selection's centre when about is None; heights scale too. One undo step.");
    transform.def(
        "mirror",
        [](py::object objects, py::object start, py::object end, bool copy, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF a = bridge::scenePoint(start);
            const QPointF b = bridge::scenePoint(end);
            const glm::dvec3 point(a.x(), a.y(), 0.0);
            // The line's direction turned by a quarter, (dx, dy) to (-dy, dx), is perpendicular to
            // the mirror line. A direction of (0, -5) gives (5, 0), so a vertical line reflects in
            // X. The vector keeps the length of the line and is not normalised here.
            const glm::dvec3 normal(-(b.y() - a.y()), b.x() - a.x(), 0.0);
            // The list without repeats matters most for reflecting in place, where a second
            // reflection would put an object back where it began.
            const QList<SceneObject *> scene = sceneObjectsOf(document, objects);
            return wrapAll(document, Ops::mirror(document, asObjects(scene), point, normal, copy));
        },
        py::arg("objects"), py::arg("start"), py::arg("end"), py::arg("copy") = true, py::kw_only(),
        py::arg("canvas") = py::none(),
        "Mirror a set of objects across the line from start=(x, y) to end=(x, y) mm: mirrored copies with copy\n"
        "(the default), else the objects reflected in place; returns them. One undo step.\n"
        "Example: vro.ops.transform.mirror(sel, (0, 0), (0, 1000))");
    transform.def(
        "duplicate",
        [](py::object objects, double dx, double dy, double dz, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const glm::dvec3 offset = sceneDelta(dx, dy, dz);
            return wrapAll(document, Ops::duplicate(document, bridge::objectsArg(document, objects), offset));
        },
        py::arg("objects"), py::arg("dx") = 0.0, py::arg("dy") = 0.0, py::arg("dz") = 0.0, py::kw_only(),
        py::arg("canvas") = py::none(),
        "Duplicate a set of objects, offsetting each copy by (dx, dy, dz) mm (0 = in place); returns the copies.\n"
        "A group copies its whole subtree. One undo step.");
    transform.def(
        "array",
        [](py::object objects, int count, double dx, double dy, double dz, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            // This is the offset between one copy and the next, not the length of the whole array;
            // dx=500 spaces the copies 500 mm apart.
            const glm::dvec3 step = sceneDelta(dx, dy, dz);
            return wrapAll(document, Ops::arrayLinear(document, bridge::objectsArg(document, objects), step, count));
        },
        py::arg("objects"), py::arg("count"), py::arg("dx") = 0.0, py::arg("dy") = 0.0, py::arg("dz") = 0.0,
        py::kw_only(), py::arg("canvas") = py::none(),
        "Linear array: count copies of the objects, copy k offset by k*(dx, dy, dz) mm from the source; returns\n"
        "the copies. One undo step. Example: vro.ops.transform.array(sel, 5, dx=500)");
}

// Maps one axis word to an operation; axis is 0 for X, 1 for Y and 2 for Z and picks the word from
// the two tables. Words are matched exactly, in lower case, and the centre words work on each
// axis.
Ops::AlignOp alignWord(int axis, py::handle word)
{
    if (word.is_none())
        return Ops::AlignOp::None;
    const std::string text = py::cast<std::string>(word);
    if (text == "center" || text == "centre" || text == "middle")
        return Ops::AlignOp::Center;
    // The low words name the edge with the smaller scene coordinate. "top" is therefore among
    // them: scene Y grows downwards, so the upper edge in plan has the smaller Y.
    static const char *const low[] = {"left", "top", "back"};
    static const char *const high[] = {"right", "bottom", "front"};
    if (text == low[axis])
        return Ops::AlignOp::MinEdge;
    if (text == high[axis])
        return Ops::AlignOp::MaxEdge;
    // A word that belongs to another axis ends here too, such as y='left'.
    throw py::value_error(
        "align: bad edge for this axis (X: left/center/right, Y: top/center/bottom, Z: back/center/front)");
}

// The axis is ignored because the same words apply to all three. The parameter stays so that
// alignObjects can call this and alignWord in the same way.
Ops::AlignOp distributeWord(int, py::handle word)
{
    if (word.is_none())
        return Ops::AlignOp::None;
    const std::string text = py::cast<std::string>(word);
    if (text == "spacing" || text == "gaps")
        return Ops::AlignOp::DistributeSpacing;
    if (text == "centers" || text == "centres")
        return Ops::AlignOp::DistributeCenters;
    throw py::value_error("distribute: expected 'spacing' or 'centers'");
}

// Shared body of align and distribute, which differ just in the function that reads the words.
// Returns the count that Ops::align reports.
template <typename Word>
int alignObjects(py::object objects, py::object x, py::object y, py::object z, Word word)
{
    Document *document = bridge::opDocument();
    // All three words are read, X first, before the objects are resolved or moved, so a bad word
    // on Z cannot leave X already aligned.
    const Ops::AlignOp ops[3] = {word(0, x), word(1, y), word(2, z)};
    // Repeats are removed first, so an object named twice is handed to Ops::align once and cannot
    // count as two when spacing is worked out.
    return Ops::align(document, sceneObjectsOf(document, objects), ops);
}

// Both functions take the same arguments; the word reader passed to alignObjects decides which
// vocabulary is valid, so x='left' raises in distribute and x='spacing' raises in align.
void defineAlign(py::module_ align)
{
    align.def(
        "align",
        [](py::object objects, py::object x, py::object y, py::object z) {
            return alignObjects(objects, x, y, z, alignWord);
        },
        py::arg("objects"), py::arg("x") = py::none(), py::arg("y") = py::none(), py::arg("z") = py::none(),
        "Align a set of objects on one or more axes. Each axis is an edge word or None:\n"
        "x = 'left' | 'center' | 'right', y = 'top' | 'center' | 'bottom', z = 'back' | 'center' | 'front'\n"
        "(plan Y up, Z up). Returns how many moved. One undo step.\n"
        "Example: vro.ops.align.align(sel, x='left')");
    align.def(
        "distribute",
        [](py::object objects, py::object x, py::object y, py::object z) {
            return alignObjects(objects, x, y, z, distributeWord);
        },
        py::arg("objects"), py::arg("x") = py::none(), py::arg("y") = py::none(), py::arg("z") = py::none(),
        "Evenly space a set of objects on one or more axes (needs >= 3 objects on that axis; the two extremes\n"
        "stay fixed). Each axis: 'spacing' (equal gaps between edges), 'centers' (equal stride between centres)\n"
        "or None. Returns how many moved. One undo step. Example: vro.ops.align.distribute(sel, x='centers')");
}

} // namespace

// Adds to modules that are already there and creates none: ops, ops.transform and ops.align must
// have been set up before this runs, or the attribute lookups raise.
void fillTransformOps(py::module_ &m)
{
    py::module_ ops = m.attr("ops").cast<py::module_>();
    ops.def("group", &groupObjects, py::arg("objects"), py::arg("name") = "",
            "Group two or more objects under a new vro.Group at their centroid (the Group tool / Ctrl+G),\n"
            "reparenting each so nothing visually moves. name: the group's label. One undo step.\n"
            "Example: g = vro.ops.group(doc.objects(name='Box Corner*'), 'Corners')");
    py::module_ transform = ops.attr("transform").cast<py::module_>();
    transform.doc() = "Move / rotate / scale / mirror / duplicate a set of objects \u2014 the same commits the Move / "
                      "Rotate / Scale / Mirror tools make.";
    defineTransform(transform);
    py::module_ align = ops.attr("align").cast<py::module_>();
    align.doc() = "Align and distribute a set of objects \u2014 the same layout the Align & Distribute panel computes.";
    defineAlign(align);
}

} // namespace VRO::Scripting
