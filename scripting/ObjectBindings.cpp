// vro.Object and its subclasses: attributes, placement, identity,
// organisation and appearance. Every member finds its object again by id.
#include "scripting/Bridge.h"

#include "mesh/model/ConvertedModelBox.h"
#include "ops/DeletionOps.h"
#include "ops/TransformOps.h"
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QHash>

#include <glm/ext/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Turns the public API's degrees into the radians the scene stores, and back.
constexpr double kPi = 3.141592653589793;

// Names the public unit that describe() reports for an attribute. Several stored kinds share one
// public name: Length and Point both read "mm", and the four angle kinds all read "deg". A kind
// without a case gives an empty text, so describe() still has its "unit" key.
QString unitText(Unit unit)
{
    switch (unit) {
    case Unit::Length:
    case Unit::Point:
        return QStringLiteral("mm");
    case Unit::Direction:
        return QStringLiteral("direction");
    case Unit::Rotation:
    case Unit::PlanAngle:
    case Unit::Angle:
    case Unit::Degrees:
        return QStringLiteral("deg");
    case Unit::Colour:
        return QStringLiteral("colour");
    case Unit::Mass:
        return QStringLiteral("kg");
    default:
        return QString();
    }
}

// Converts a stored point to public coordinates. Stored lengths are tenths of a millimetre with
// plan Y down; the public side is millimetres with Y up. Stored (100, 200, 50) becomes (10, -20,
// 5). Setters must apply the inverse, times 10 with Y negated.
py::tuple mmPoint(const glm::dvec3 &v)
{
    return py::make_tuple(v.x / 10.0, -v.y / 10.0, v.z / 10.0);
}

// Converts a stored box to the public dict. Negating Y swaps which end is smaller, so the public
// minimum Y comes from the stored maximum and the other way round. Stored min (0, 10, 0) and max
// (100, 30, 50) give min (0, -3, 0), max (10, -1, 5), size (10, 2, 5) and center (5, -2, 2.5).
// Without the swap the Y size would be negative.
py::dict aabb3ToPy(const glm::dvec3 &min, const glm::dvec3 &max)
{
    const glm::dvec3 lo(min.x / 10.0, -max.y / 10.0, min.z / 10.0);
    const glm::dvec3 hi(max.x / 10.0, -min.y / 10.0, max.z / 10.0);
    py::dict box;
    box["min"] = py::make_tuple(lo.x, lo.y, lo.z);
    box["max"] = py::make_tuple(hi.x, hi.y, hi.z);
    box["size"] = py::make_tuple(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    box["center"] = py::make_tuple((lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5);
    return box;
}

// Collects the meshes an object stands for: the object itself if it is a mesh, or the mesh
// descendants if it is a group. Any other object gives an empty list, which callers read as having
// no 3D mesh. The pointers are borrowed from the document and must not be kept after the call.
QList<SceneObject3D *> mesh3DParts(DocumentObject *object)
{
    QList<SceneObject3D *> parts;
    if (auto *mesh = qobject_cast<SceneObject3D *>(object))
        parts.append(mesh);
    else if (auto *group = qobject_cast<SceneGroup *>(object))
        for (SceneObject *child : group->descendantSceneObjects())
            if (auto *mesh = qobject_cast<SceneObject3D *>(child))
                parts.append(mesh);
    return parts;
}

// Looks up a vector attribute that may be absent. A missing name and an attribute of another type
// both give null, because dynamic_cast passes null through. The pointer refers to the attribute's
// own value, so it is good only while that attribute lives.
const glm::dvec3 *vectorAttribute(const DocumentObject *object, const char *name)
{
    const auto *a = dynamic_cast<const AttributeVector *>(object->attributeByName(QString::fromLatin1(name)));
    return a ? &a->value() : nullptr;
}

// Finds a mesh's box in its own stored coordinates, before location, rotation and scale. It tries
// the recorded box first, then the vertex list, then the converted model. On false, min and max
// must not be used.
bool meshLocalAABB(const SceneObject3D *mesh, glm::dvec3 &min, glm::dvec3 &max)
{
    const glm::dvec3 *recordedMin = vectorAttribute(mesh, "MeshLocalMin");
    const glm::dvec3 *recordedMax = vectorAttribute(mesh, "MeshLocalMax");
    // Equal corners count as no recorded box, so a box of zero size falls through to the vertices.
    // A flat box, equal on one or two axes only, is still accepted.
    if (recordedMin && recordedMax && !(*recordedMin == *recordedMax)) {
        min = *recordedMin;
        max = *recordedMax;
        return true;
    }
    const auto *vertices = dynamic_cast<const AttributeVectorList *>(mesh->attributeByName(QStringLiteral("MeshVertices")));
    // A model object that keeps no box of its own (one stored before boxes
    // were kept) measures its converted meshes.
    if (!vertices || vertices->value().empty())
        return convertedModelBox(mesh->meshAssetId(), mesh->meshPartKey(), min, max);
    // Both corners start at the first vertex, so the box never takes in the origin by accident.
    // The empty list was handled above, which is what makes front() valid here.
    min = max = vertices->value().front();
    for (const glm::dvec3 &v : vertices->value()) {
        min = glm::min(min, v);
        max = glm::max(max, v);
    }
    return true;
}

// Design layer and class assignment share one road; only the kind, the
// link and the message differ.
template <typename Kind>
void setOrganiser(const ObjRef &ref, py::handle value, bool children, AttributeLink &(SceneObject::*link)(),
                  const char *wrongKind)
{
    // The write check and the type check both come before the first link is set, so a refused
    // object or a value of the wrong kind leaves the object and its children as they were.
    SceneObject *scene = sceneObject(ref);
    requireWritable(scene);
    auto *target = qobject_cast<Kind *>(objectFrom(ref.document, value));
    if (!target)
        throw py::type_error(wrongKind);
    (scene->*link)().setLink(target);
    // Only groups have descendants to pass the assignment on to. For any other object
    // children=True changes nothing and raises nothing.
    if (auto *group = qobject_cast<SceneGroup *>(scene); group && children)
        for (SceneObject *child : group->descendantSceneObjects())
            (child->*link)().setLink(target);
}

void setLayerOf(const ObjRef &ref, py::handle value, bool children)
{
    // Used by both obj.layer = ... and set_layer(); the property passes children as false. The
    // member pointer picks which link setOrganiser writes, on the object and on each descendant.
    setOrganiser<DesignLayer>(ref, value, children, &SceneObject::designLayerLink, "layer must be a vro.Layer");
}

void setClassOf(const ObjRef &ref, py::handle value, bool children)
{
    setOrganiser<ObjectType>(ref, value, children, &SceneObject::objectTypeLink, "cls must be a vro.Class");
}

// The common entry for members that change a scene object: it finds the object by id and then
// checks that it may be written. Getters call sceneObject directly, so reading still works where
// writing is refused.
SceneObject *writableScene(const ObjRef &ref)
{
    SceneObject *scene = sceneObject(ref);
    requireWritable(scene);
    return scene;
}

// Gives a writable reference to a vector attribute. The object must carry the name as an
// AttributeVector, since the cast result is dereferenced at once. It is used here for Location,
// Rotation and Scale; for a name that may be missing use vectorAttribute, which returns null.
AttributeVector &vectorOf(SceneObject *scene, const char *name)
{
    return *dynamic_cast<AttributeVector *>(scene->attributeByName(QString::fromLatin1(name)));
}

// Python numbers pass through finite() here, so that a NaN or an infinity is stopped before it
// reaches a matrix or a stored attribute.
double readFloat(py::handle value)
{
    return finite(py::cast<double>(value));
}

// Reads an axis in public orientation, Y up, without normalising it. rotate3d does the scaling,
// the zero-length check and the change to the stored orientation.
glm::dvec3 readAxis(py::handle axis)
{
    static const char *const kAxis = "axis must be 'x', 'y', 'z' or an (x, y, z) vector";
    // Text is settled first and must be one of the three letters in either case: 'Z' gives (0, 0,
    // 1), while 'xy' raises ValueError and is not tried as a sequence.
    if (PyUnicode_Check(axis.ptr())) {
        const QString text = py::cast<QString>(axis).toLower();
        if (text == QLatin1String("x"))
            return {1, 0, 0};
        if (text == QLatin1String("y"))
            return {0, 1, 0};
        if (text == QLatin1String("z"))
            return {0, 0, 1};
        throw py::value_error(kAxis);
    }
    const std::optional<py::sequence> items = sequenceOfLength(axis, 3);
    if (!items)
        throw py::value_error(kAxis);
    const py::sequence &seq = *items;
    const double az = readFloat(seq[2]), ay = readFloat(seq[1]), ax = readFloat(seq[0]);
    return {ax, ay, az};
}

// Turns the object about an axis through a pivot by building a matrix, applying it to the local
// transform and splitting the result back into Location, Rotation and Scale. Every argument is
// read and checked before the first setValue, so bad input leaves the object unchanged.
void rotate3d(const ObjRef &ref, py::handle axisValue, double degrees, py::handle about)
{
    SceneObject *scene = writableScene(ref);
    glm::dvec3 axis = readAxis(axisValue);
    finite(degrees);
    // Scaled by its largest component first, so (1, 1e308, 0) does not
    // overflow to an infinite length; the true length still decides whether
    // the axis is too short to give a direction.
    const double largest = std::max({std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)});
    // The guard avoids dividing zero by zero. A zero axis stays zero and is then refused by the
    // length test.
    if (largest > 0.0)
        axis /= largest;
    const double length = std::sqrt(axis.y * axis.y + axis.x * axis.x + axis.z * axis.z);
    // The product is the length of the axis as given. For (3, 4, 0) the largest part is 4, the
    // scaled axis is (0.75, 1, 0) with length 1.25, and 4 * 1.25 = 5. Writing the test as a
    // negated >= also refuses a NaN, which a plain < would let through.
    if (!(largest * length >= 1e-12))
        throw py::value_error("axis vector must be non-zero");
    // Makes a unit axis and flips Y into the stored orientation. (3, 4, 0) ends as (0.6, -0.8, 0).
    const glm::dvec3 storedAxis(axis.x / length, -axis.y / length, axis.z / length);
    // The pivot is in the frame of Location, which is the parent group's for a child. With the
    // object's own Location as default, the object turns on the spot and its Location stays the
    // same apart from rounding.
    glm::dvec3 pivot = vectorOf(scene, "Location").value();
    if (!about.is_none()) {
        const std::optional<py::sequence> items = sequenceOfLength(about, 3);
        if (!items)
            throw py::value_error("about must be an (x, y, z) point in mm");
        const py::sequence &seq = *items;
        const double pz = readFloat(seq[2]), py_ = readFloat(seq[1]), px = readFloat(seq[0]);
        // finite() is needed again after the multiplication: 1e308 is a finite input, but ten
        // times that overflows to infinity.
        pivot = {finite(10.0 * px), finite(-10.0 * py_), finite(10.0 * pz)};
    }
    // Flipping Y mirrors the frame, and a mirror reverses the sense of every turn, so the angle is
    // negated as well as the axis Y. For 'z' and 90 degrees, public (1, 0) should go to (0, 1); in
    // stored terms (10, 0) turned by -90 degrees gives (0, -10), which is that point.
    const double theta = -degrees * kPi / 180.0;
    // Read from right to left: move the pivot to the origin, turn, move back. In another order the
    // object would swing about the origin of the frame.
    const glm::dmat4 m = glm::translate(glm::dmat4(1.0), pivot) * glm::rotate(glm::dmat4(1.0), theta, storedAxis)
        * glm::translate(glm::dmat4(1.0), -pivot);
    // The new turn multiplies from the left, so it acts in the frame Location lives in, after the
    // object's own rotation and scale, and not along the object's already turned axes.
    const glm::dmat4 n = m * scene->localTransform().toMatrix();
    glm::dvec3 c[3] = {glm::dvec3(n[0]), glm::dvec3(n[1]), glm::dvec3(n[2])};
    glm::dvec3 s;
    // The first three columns are the object's axes, and their lengths are the scale. A column of
    // almost no length is left as it is, because dividing by it would give NaN or huge values.
    for (int i = 0; i < 3; ++i) {
        s[i] = glm::length(c[i]);
        if (s[i] > 1e-12)
            c[i] /= s[i];
    }
    // A negative determinant means the object is mirrored, which no set of angles can express.
    // Negating the first column leaves a pure rotation, and the mirror moves into the X scale.
    // Scale (1, -1, 1) without rotation therefore comes back as scale (-1, 1, 1) with a half turn
    // about Z: the same shape in other numbers.
    if (glm::determinant(glm::dmat3(c[0], c[1], c[2])) < 0) {
        c[0] = -c[0];
        s[0] = -s[0];
    }
    // Recovers the angles for a matrix composed as Z times Y times X. The Y angle stays within a
    // quarter turn either way because the square root is never negative.
    const double rz = std::atan2(c[0].y, c[0].x);
    const double ry = std::atan2(-c[0].z, std::sqrt(c[1].z * c[1].z + c[2].z * c[2].z));
    // X is found after undoing the Z angle just computed, not from the last row alone. At a Y
    // angle of 90 degrees that row no longer holds X, but this form still gives an angle that fits
    // the chosen rz. Keep rz computed first.
    const double rx = std::atan2(std::sin(rz) * c[2].x - std::cos(rz) * c[2].y,
                                 std::cos(rz) * c[1].y - std::sin(rz) * c[1].x);
    // glm stores matrices by column, so n[3] is the translation: where the object's origin lands
    // after the turn.
    const glm::dvec3 location(n[3]);
    vectorOf(scene, "Location").setValue(location);
    vectorOf(scene, "Rotation").setValue({rx, ry, rz});
    vectorOf(scene, "Scale").setValue(s);
}

// Turns the object in plan through applyRotationAround, starting from a freshly captured transform
// state. Unlike rotate3d, its default pivot is the centre of the bounds and not the object's
// origin.
void rotatePlan(const ObjRef &ref, double degrees, py::handle about)
{
    SceneObject *scene = writableScene(ref);
    finite(degrees);
    QPointF pivot;
    if (about.is_none()) {
        // The bounds are world; Location lives in the parent's frame, so a
        // child of a moved group would otherwise swing about the wrong point.
        pivot = scene->worldBounds().center();
        if (auto *parent = qobject_cast<SceneObject *>(scene->parentGroupLink().linkedObject()))
            pivot = parent->worldToLocal(pivot);
    } else {
        pivot = pointFromPy(about);
    }
    // Public degrees run counter-clockwise with Y up and stored radians run with Y down, so the
    // sign changes: 90 becomes about -1.571.
    const double angle = -degrees * kPi / 180.0;
    scene->applyRotationAround(scene->captureTransformState(), angle, pivot.x(), pivot.y());
}

// Gives the plan box as (xmin, ymin, xmax, ymax) in public millimetres. Text goes through its own
// layout box; other objects use worldBounds().
py::tuple planBounds(const ObjRef &ref)
{
    SceneObject *scene = sceneObject(ref);
    if (const auto *text = qobject_cast<const TextObject *>(scene)) {
        // The laid-out box, turned with the text, not just its anchor.
        const QRectF local = bridge::textLocalBox(text);
        // The infinite starting values make the first corner replace all four. All corners are
        // needed because the text may be turned, and then any of them can be an extreme.
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const QPointF &corner : {local.topLeft(), local.topRight(), local.bottomRight(), local.bottomLeft()}) {
            const QPointF w = scene->localToWorld(corner);
            x0 = std::min(x0, w.x());
            x1 = std::max(x1, w.x());
            y0 = std::min(y0, w.y());
            y1 = std::max(y1, w.y());
        }
        return py::make_tuple(x0 / 10.0, -y1 / 10.0, x1 / 10.0, -y0 / 10.0);
    }
    const QRectF box = scene->worldBounds();
    // The lower public Y comes from the far stored edge. A stored box at (100, 200), 50 wide and
    // 30 high, gives (10, -23, 15, -20).
    return py::make_tuple(box.x() / 10.0, -(box.y() + box.height()) / 10.0, (box.x() + box.width()) / 10.0,
                          -box.y() / 10.0);
}

// Merges the world boxes of the object's meshes, or gives None if no part has a box. It encloses
// the turned corners of each local box, not the vertices, so for a rotated mesh it can be larger
// than the tightest fit.
py::object bounds3d(const ObjRef &ref)
{
    std::optional<std::pair<glm::dvec3, glm::dvec3>> world;
    for (SceneObject3D *part : mesh3DParts(resolve(ref))) {
        glm::dvec3 lo, hi;
        // A part without a box is skipped, so the result covers the remaining parts and does not
        // fail as a whole.
        if (!meshLocalAABB(part, lo, hi))
            continue;
        const glm::dmat4 matrix = part->worldMatrix();
        for (int corner = 0; corner < 8; ++corner) {
            // Each of the three low bits of the counter picks the high or low side of one axis.
            // Corner 5 is binary 101, so it takes hi.x, lo.y and hi.z.
            const glm::dvec3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
            const glm::dvec3 w(matrix * glm::dvec4(p, 1.0));
            if (!world)
                world.emplace(w, w);
            world->first = glm::min(world->first, w);
            world->second = glm::max(world->second, w);
        }
    }
    if (!world)
        return py::none();
    return aabb3ToPy(world->first, world->second);
}

// The box of a single mesh in stored units, for mesh_bounds and mesh_center. Groups give nullopt
// on purpose: their parts each have their own local frame, so one local box would have no meaning.
std::optional<std::pair<glm::dvec3, glm::dvec3>> localBox(const ObjRef &ref)
{
    auto *mesh = qobject_cast<SceneObject3D *>(resolve(ref));
    glm::dvec3 lo, hi;
    if (!mesh || !meshLocalAABB(mesh, lo, hi))
        return std::nullopt;
    return std::make_pair(lo, hi);
}

// Reports the first part that has a colour set, so a group whose parts differ shows only one of
// them. Set means that alpha is not zero: 0xFFFF0000 counts, 0x00FF0000 does not. The cast to
// unsigned matters because an opaque colour held in an int is negative.
py::object materialColour(const ObjRef &ref)
{
    for (SceneObject3D *part : mesh3DParts(resolve(ref)))
        if (quint32(part->materialColor()) >= 0x1000000u)
            return py::cast(colourToString(quint32(part->materialColor())));
    return py::none();
}

void setMaterialColour(const ObjRef &ref, py::handle value)
{
    DocumentObject *object = resolve(ref);
    requireEditable(object->document());
    const QList<SceneObject3D *> parts = mesh3DParts(object);
    if (parts.isEmpty())
        throw py::value_error("object has no 3D mesh to colour (material_color applies to a SceneObject3D, a "
                              "push/pull solid, or an imported model)");
    // None is stored as 0, which materialColour reads as unset. The value is converted once,
    // before the loop, so a colour that cannot be read changes no part.
    const int argb = value.is_none() ? 0 : int(colourFromPy(value));
    for (SceneObject3D *part : parts)
        part->setMaterialColor(argb);
}

// Finds the text attribute that holds the emitted colour. Null means the object has no such slot:
// reading then gives None, while writing raises ValueError.
AttributeString *emittedSlot(DocumentObject *object)
{
    return dynamic_cast<AttributeString *>(object->attributeByName(QStringLiteral("mvrColorXyY")));
}

// Reads the slot's "x,y,Y" text and converts it through XYZ and linear RGB to 8-bit channels. A
// missing slot, a wrong number of parts or a part that is not a finite number gives None and not
// an error.
py::object emittedColour(const ObjRef &ref)
{
    const AttributeString *slot = emittedSlot(resolve(ref));
    if (!slot)
        return py::none();
    const QStringList parts = slot->value().split(QLatin1Char(','));
    if (parts.size() != 3)
        return py::none();
    double v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return py::none();
    }
    const double x = v[0], y = v[1], Y = v[2];
    // X and Z are recovered by scaling with Y / y. A y close to zero would blow up the division,
    // so both are then taken as 0. For 0.3127,0.329,1 this gives X about 0.950 and Z about 1.089,
    // and all three channels come out as 255.
    const double X = y > 1e-9 ? x / y * Y : 0.0;
    const double Z = y > 1e-9 ? (1.0 - x - y) / y * Y : 0.0;
    const double linear[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                              0.0557 * X - 0.204 * Y + 1.057 * Z};
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        double c = linear[i];
        // Clamps to 0..1 first and then applies the sRGB curve. A colour that sRGB cannot show has
        // channels outside that range, so it is clipped here and would not survive being read and
        // written back.
        c = c < 0 ? 0 : c > 1 ? 1 : c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        channel[i] = int(std::lround(c * 255.0));
    }
    return py::cast(colourToString(0xFF000000u | quint32(channel[0]) << 16 | quint32(channel[1]) << 8
                                   | quint32(channel[2])));
}

// The inverse of emittedColour: it undoes the sRGB curve, converts to XYZ and stores the
// chromaticity and luminance as text. Alpha is dropped because the slot has no place for it, and
// reading always reports an opaque colour.
void setEmittedColour(const ObjRef &ref, py::handle value)
{
    DocumentObject *object = resolve(ref);
    requireEditable(object->document());
    AttributeString *slot = emittedSlot(object);
    if (!slot)
        throw py::value_error("object has no emitted-colour slot (only MVR fixtures carry mvrColorXyY)");
    // Clearing writes an empty text, which splits into one part and not three, so emittedColour
    // then reports None.
    if (value.is_none()) {
        slot->setValue(QString());
        return;
    }
    const quint32 argb = colourFromPy(value);
    double rgb[3] = {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
    for (double &c : rgb)
        c = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    const double X = 0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2];
    const double Y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double Z = 0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2];
    const double S = Z + (X + Y);
    // Black has a sum of 0 and so no chromaticity of its own. The white point 0.3127, 0.329 is
    // stored with Y = 0, which reads back as black. Pure red gives X 0.4124 and a sum of 0.6443,
    // so x is about 0.64 and y about 0.33.
    const double x = S > 1e-9 ? X / S : 0.3127;
    const double y = S > 1e-9 ? Y / S : 0.329;
    // These placeholders are filled without a locale, so the decimal mark is a point and the
    // commas remain the only separators, as the split in emittedColour needs.
    slot->setValue(QStringLiteral("%1,%2,%3").arg(x, 0, 'g', 6).arg(y, 0, 'g', 6).arg(Y, 0, 'g', 6));
}

// Copies the object with no offset and wraps the first copy, or returns None if nothing was
// copied.
py::object duplicateObject(const ObjRef &ref, py::handle canvas)
{
    SceneObject *scene = writableScene(ref);
    Document *document = ref.document;
    // The scope object has to stay alive across Ops::duplicate, since it selects the canvas that
    // the copy lands on. Keep it a named variable; a temporary would end before the copy is made.
    const bridge::CanvasScope scope(document, canvas);
    const QList<SceneObject *> copies = Ops::duplicate(document, {scene}, glm::dvec3(0.0));
    return copies.isEmpty() ? py::none() : bridge::wrapObject(document, copies.front());
}

// Looks the id up itself and does not use resolve(), so printing a deleted object gives a "(gone)"
// text and does not raise.
QString reprOf(const ObjRef &ref)
{
    DocumentObject *object = ref.document ? ref.document->objectById(ref.id) : nullptr;
    if (!object)
        return QStringLiteral("<vro.Object (gone) %1>").arg(ref.id.toString());
    const QString label = object->label();
    // The three values go in through one arg() call, which replaces them in a single pass. With
    // chained calls, a label that contains "%3" would itself be filled in.
    return QStringLiteral("<vro.%1%2 %3>")
        .arg(pyTypeName(object->typeName()), label.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(label),
             ref.id.toString());
}


} // namespace

// Builds describe()'s list by joining the attributes the object carries with the definitions known
// for it. "name", "unit" and "storage" are in every entry; "label" and "description" need a
// definition, and "options" also needs a list that is not empty, so callers must test for those
// keys.
py::list describeObject(DocumentObject *object)
{
    const QHash<QString, AttributeDefinition> table = descriptions(object);
    py::list out;
    for (const Attribute *attribute : object->attributes()) {
        if (isHidden(attribute->name()))
            continue;
        py::dict entry;
        entry["name"] = attribute->name();
        entry["unit"] = unitText(unitOf(object, attribute));
        entry["storage"] = attribute->typeName();
        if (const auto it = table.constFind(attribute->name()); it != table.constEnd()) {
            entry["label"] = it->label;
            entry["description"] = it->desc;
            if (!it->options.isEmpty()) {
                py::list options;
                for (const QVariant &option : it->options)
                    options.append(py::cast(option.toString()));
                entry["options"] = options;
            }
        }
        out.append(entry);
    }
    return out;
}

// Registers vro.Object and its members, then the typed classes. The members bind to ObjRef, a
// document and an id, so a Python handle owns no scene object and can outlive the one it names.
void bindObjectClasses(py::module_ &m)
{
    py::class_<ObjRef> object(m, "Object",
                              "One object in a document, held by id. Attributes are read and written with\n"
                              "obj['Name'] in public units (mm, plan Y up, degrees). If the object is\n"
                              "deleted (for example by undo) any access raises vro.ObjectGone.\n"
                              "Most kinds (fixtures, truss, hoists, decks) are a plain vro.Object or\n"
                              "vro.Group in Python, so match on obj.type or doc.objects(type=...),\n"
                              "never isinstance() or type(obj).__name__.");

    // Taken from the handle without a lookup, so it still works after the object is deleted.
    object.def_property_readonly(
        "id", [](const ObjRef &ref) { return ref.id.toString(); }, "Persistent id string (survives save/load).");
    // Asks the document directly, because resolve() raises for a deleted object and this property
    // must answer False instead.
    object.def_property_readonly(
        "exists", [](const ObjRef &ref) { return ref.document && ref.document->objectById(ref.id); },
        "False once the object has been deleted.");
    object.def_property_readonly(
        "type", [](const ObjRef &ref) { return pyTypeName(resolve(ref)->typeName()); },
        "Object kind, e.g. 'Line', 'LightingDevice', 'Hoist', 'RigMember'. Match on\n"
        "this (or doc.objects(type=...)), not on the Python class.");
    object.def_property(
        "name", [](const ObjRef &ref) { return resolve(ref)->label(); },
        [](const ObjRef &ref, const QString &name) {
            DocumentObject *object = resolve(ref);
            requireWritable(object);
            object->setLabel(name);
        },
        "The object's label.");
    object.def_property_readonly(
        "read_only", [](const ObjRef &ref) { return isGenerated(resolve(ref)); },
        "True for parts generated by a composite (edit the composite instead).");
    // Objects that are not scene objects, objects without the attribute and objects with an empty
    // path all give None, so scripts have one case to test.
    object.def_property_readonly(
        "source_file",
        [](const ObjRef &ref) -> py::object {
            auto *scene = qobject_cast<SceneObject *>(resolve(ref));
            const auto *source = scene ? dynamic_cast<const AttributeString *>(
                                             scene->attributeByName(QStringLiteral("SourceFile")))
                                       : nullptr;
            return source && !source->value().isEmpty() ? py::cast(source->value()) : py::none();
        },
        "The path of the file this object was imported from, or None for objects made\n"
        "in the app. Set by import_file / File > Import, so you can find what a file\n"
        "produced: doc.objects()  then filter on obj.source_file.");
    object.def(
        "__getitem__", [](const ObjRef &ref, const QString &name) { return getAttr(ref, name); },
        py::arg("attribute"),
        "Read an attribute: obj['Radius'] (mm). Names match the file format;\n"
        "snake_case also works (obj['start_point']).");
    object.def(
        "__setitem__", [](const ObjRef &ref, const QString &name, py::object value) { setAttr(ref, name, value); },
        py::arg("attribute"), py::arg("value"), "Write an attribute: obj['Radius'] = 250.");
    object.def(
        "__contains__", [](const ObjRef &ref, const QString &name) { return findAttribute(resolve(ref), name) != nullptr; },
        py::arg("attribute"));
    // Only a missing name gives the fallback. An error raised while converting an attribute that
    // does exist still reaches the script.
    object.def(
        "get",
        [](const ObjRef &ref, const QString &name, py::object fallback) -> py::object {
            DocumentObject *object = resolve(ref);
            if (!findAttribute(object, name))
                return fallback;
            return getAttr(ref, name);
        },
        py::arg("attribute"), py::arg("default") = py::none(),
        "Read an attribute, or `default` when the object has none by that name.");
    object.def(
        "attribute_names",
        [](const ObjRef &ref) {
            py::list names;
            for (const Attribute *attribute : resolve(ref)->attributes())
                if (!isHidden(attribute->name()))
                    names.append(py::cast(attribute->name()));
            return names;
        },
        "Every attribute name this object carries.");
    // Uses the same hidden-name filter as attribute_names and describe(), so the three agree on
    // which attributes an object shows.
    object.def(
        "attributes",
        [](const ObjRef &ref) {
            DocumentObject *object = resolve(ref);
            py::dict out;
            for (const Attribute *attribute : object->attributes())
                if (!isHidden(attribute->name()))
                    out[py::cast(attribute->name())] = objectAttributeToPy(ref.document, object, attribute);
            return out;
        },
        "All attributes as a dict (public units).");
    object.def(
        "describe", [](const ObjRef &ref) { return describeObject(resolve(ref)); },
        "One dict per attribute: name, unit, storage type, label/description/options when known.");
    object.def_property(
        "layer",
        [](const ObjRef &ref) { return bridge::wrapObject(ref.document, sceneObject(ref)->designLayerLink().linkedObject()); },
        [](const ObjRef &ref, py::object value) { setLayerOf(ref, value, false); }, "The design layer (vro.Layer).");
    object.def_property(
        "cls",
        [](const ObjRef &ref) { return bridge::wrapObject(ref.document, sceneObject(ref)->objectTypeLink().linkedObject()); },
        [](const ObjRef &ref, py::object value) { setClassOf(ref, value, false); }, "The class (vro.Class).");
    object.def("set_layer", &setLayerOf, py::arg("layer"), py::arg("children") = false,
               "Set the design layer (a vro.Layer). children=True also moves every\n"
               "child object of a group/composite onto the same layer; the plain\n"
               "obj.layer = ... assignment never touches children. Example:\n"
               "    fixture.set_layer(doc.add_layer('Lighting'), children=True)");
    object.def("set_class", &setClassOf, py::arg("cls"), py::arg("children") = false,
               "Set the class (a vro.Class). children=True also moves every child\n"
               "object of a group/composite onto the same class; the plain\n"
               "obj.cls = ... assignment never touches children.");
    object.def_property(
        "visible", [](const ObjRef &ref) { return sceneObject(ref)->isVisible(); },
        [](const ObjRef &ref, bool visible) { writableScene(ref)->setVisible(visible); },
        "Shown on the canvas (the object's own flag; layers and classes can also hide it).");
    object.def_property(
        "locked", [](const ObjRef &ref) { return sceneObject(ref)->isLocked(); },
        [](const ObjRef &ref, bool locked) { writableScene(ref)->setLocked(locked); },
        "Locked against selection and editing on the canvas.");
    object.def_property(
        "location", [](const ObjRef &ref) { return mmPoint(vectorOf(sceneObject(ref), "Location").value()); },
        [](const ObjRef &ref, py::object value) {
            SceneObject *scene = writableScene(ref);
            AttributeVector &location = vectorOf(scene, "Location");
            location.setValue(vecFromPy(value, Unit::Point, location.value()));
        },
        "Origin (x, y, z) in mm, in the parent group's frame (world for top-level objects).");
    // Only the Z angle is read or written; any tilt about X and Y is kept. Setting 90 stores about
    // -1.571 radians, and the getter negates it back to 90.
    object.def_property(
        "rotation", [](const ObjRef &ref) { return -vectorOf(sceneObject(ref), "Rotation").value().z * 180.0 / kPi; },
        [](const ObjRef &ref, double degrees) {
            SceneObject *scene = writableScene(ref);
            finite(degrees);
            AttributeVector &rotation = vectorOf(scene, "Rotation");
            glm::dvec3 value = rotation.value();
            value.z = -degrees * kPi / 180.0;
            rotation.setValue(value);
        },
        "Plan rotation in degrees, counter-clockwise.");
    object.def_property_readonly(
        "world_location", [](const ObjRef &ref) { return mmPoint(sceneObject(ref)->worldTransform().location); },
        "Origin in world space (mm), through any parent groups.");
    object.def_property("material_color", &materialColour, &setMaterialColour,
                        "Solid colour override for the object's 3D mesh, as '#RRGGBB' / '#AARRGGBB'\n"
                        "(also settable as an int or (r, g, b[, a]); opaque unless you give alpha).\n"
                        "Set on every SceneObject3D part of the object; None = unset. The 3D render\n"
                        "honours it for imported models and standalone 3D meshes; a push/pull solid\n"
                        "also takes its colour from its 2D shape's fill. Raises if the object has no\n"
                        "3D mesh. This is a plain colour, not a full material (roughness/textures TBD).");
    object.def_property("emitted_color", &emittedColour, &setEmittedColour,
                        "The fixture's emitted light colour as RGB ('#RRGGBB'), stored as CIE\n"
                        "xyY in the MVR colour slot (mvrColorXyY) so it round-trips through MVR\n"
                        "export/import. Accepts '#RRGGBB' / '#AARRGGBB' / int / (r, g, b).\n"
                        "None = unset. NOTE: the 3D viewport does not yet render emitted light\n"
                        "(beams), so today this drives MVR interchange, not the live render.\n"
                        "Only MVR fixtures (Lighting Device) carry the slot; other objects raise.");
    object.def_property_readonly("bounds", &planBounds,
                                 "Plan bounding box (xmin, ymin, xmax, ymax) in world mm. A text reports its "
                                 "laid-out box (the extent the canvas draws), not just its insertion point.");
    object.def_property_readonly("bounds3d", &bounds3d,
                                 "The object's 3D bounding box in WORLD mm, or None when it has no 3D mesh.\n"
                                 "A dict {'min': (x, y, z), 'max': (x, y, z), 'size': (w, d, h), 'center':\n"
                                 "(x, y, z)} (plan Y up, Z up). Aggregates every SceneObject3D part of a\n"
                                 "composite / group. Imported models report the bounds recorded at import\n"
                                 "(a multi-part imported group whose parts carry no recorded bounds is the one\n"
                                 "gap — read its parts, or the group's plan bounds).");
    object.def_property_readonly(
        "mesh_bounds",
        [](const ObjRef &ref) -> py::object {
            const auto box = localBox(ref);
            // Wrapping the dict as py::object gives both arms of the conditional the same type.
            return box ? py::object(aabb3ToPy(box->first, box->second)) : py::none();
        },
        "The mesh's AUTHORED / local 3D bounding box in mm (before the object's\n"
        "location / rotation / scale) — the twin of the glTF accessor min/max — or\n"
        "None. Same dict shape as bounds3d. Defined for a leaf SceneObject3D (an\n"
        "imported model part, a push/pull solid); a group returns None (use bounds3d).");
    object.def_property_readonly(
        "mesh_center",
        [](const ObjRef &ref) -> py::object {
            const auto box = localBox(ref);
            // The centre is taken in stored units and converted once. A box from (0, 0, 0) to
            // (100, 40, 20) has its centre at (50, 20, 10), which is public (5, -2, 1).
            return box ? py::object(mmPoint((box->first + box->second) * 0.5)) : py::none();
        },
        "The centre (x, y, z) mm of the mesh's authored/local bounds, or None. The\n"
        "importer centres a model's bounding box on the drop point, so this is where\n"
        "the geometry sits relative to the object's own origin (see docs('conventions')).");
    object.def_property_readonly(
        "pivot",
        [](const ObjRef &ref) -> py::object {
            auto *mesh = qobject_cast<SceneObject3D *>(resolve(ref));
            const glm::dvec3 *offset = mesh ? vectorAttribute(mesh, "PivotOffset") : nullptr;
            return offset ? py::object(mmPoint(*offset)) : py::none();
        },
        "The mesh's edit-origin offset (x, y, z) mm — the object's origin minus the\n"
        "mesh's local origin — or None for a non-mesh object. Zero for a freshly\n"
        "imported model; set when its origin has been moved (Set Origin).");
    object.def_property_readonly(
        "parent",
        [](const ObjRef &ref) {
            SceneObject *scene = sceneObject(ref);
            return bridge::wrapObject(ref.document, scene->parentGroupLink().linkedObject());
        },
        "The group this object belongs to, or None.");
    object.def(
        "move",
        [](const ObjRef &ref, py::object dx, py::object dy, py::object dz) {
            SceneObject *scene = writableScene(ref);
            double d[3];
            // xyzArg accepts separate numbers or one tuple and tells whether a Z was given. d[2]
            // has no starting value, so it is read only when hasZ is true.
            const bool hasZ = bridge::xyzArg(dx, dy, dz, d);
            AttributeVector &location = vectorOf(scene, "Location");
            glm::dvec3 value = location.value();
            // The delta is scaled and flipped like any public vector: move(100, 50) adds 1000 to
            // the stored X, takes 500 from Y and leaves Z alone.
            value += glm::dvec3(10.0 * d[0], -10.0 * d[1], hasZ ? 10.0 * d[2] : 0.0);
            // The sum is checked as well as the inputs, since adding large finite values can still
            // overflow. finite() runs on all three before setValue, so a failed move leaves
            // Location as it was.
            location.setValue({finite(value.x), finite(value.y), finite(value.z)});
        },
        py::arg("dx"), py::arg("dy") = py::none(), py::arg("dz") = py::none(),
        "Move BY a delta (dx, dy, dz) mm. Accepts move(dx, dy[, dz]) or\n"
        "move((dx, dy[, dz])). Use move_to(...) to move to an absolute point.");
    object.def(
        "move_to",
        [](const ObjRef &ref, py::object x, py::object y, py::object z) {
            SceneObject *scene = writableScene(ref);
            double p[3];
            const bool hasZ = bridge::xyzArg(x, y, z, p);
            AttributeVector &location = vectorOf(scene, "Location");
            // An omitted Z keeps the object's present height, where move() would add zero. The X
            // and Y given replace the old values outright.
            location.setValue({10.0 * p[0], -10.0 * p[1], hasZ ? 10.0 * p[2] : location.value().z});
        },
        py::arg("x"), py::arg("y") = py::none(), py::arg("z") = py::none(),
        "Move TO an absolute point: set the object's origin (its location) to\n"
        "(x, y[, z]) mm, in the parent group's frame (world for a top-level object).\n"
        "z is kept if omitted. Accepts move_to(x, y[, z]) or move_to((x, y[, z])).");
    object.def("rotate", &rotatePlan, py::arg("degrees"), py::arg("about") = py::none(),
               "Rotate counter-clockwise by `degrees` about `about` (x, y) mm, default the bounds centre.");
    object.def("rotate3d", &rotate3d, py::arg("axis"), py::arg("degrees"), py::arg("about") = py::none(),
               "Rotate in 3D about `axis` ('x', 'y', 'z' or an (x, y, z) vector, public\n"
               "orientation: X right, Y up/north, Z up) by `degrees` counter-clockwise seen\n"
               "from the +axis, about the point `about` (x, y, z) mm — default the object's own\n"
               "origin. Updates both the object's Rotation and Location so it pivots about the\n"
               "point. Euler order matches the scene: the stored Rotation composes Z, then Y,\n"
               "then X (Z-Y-X). rotate3d('z', d) is the plan rotation obj.rotate(d) does.\n"
               "Example: coupler.rotate3d('x', 90, about=(0, 0, 1000))");
    object.def("duplicate", &duplicateObject, py::kw_only(), py::arg("canvas") = py::none(),
               "Copy the object in place; returns the copy. canvas= (a sheet, sheet name or\n"
               "doc.model_space) puts the copy on that canvas instead of the active one.");
    // Deletes by id through Ops::deleteObjects. The Python handle stays behind: its exists
    // property turns False, and its id and repr still work.
    object.def(
        "delete",
        [](const ObjRef &ref) {
            DocumentObject *object = resolve(ref);
            requireWritable(object);
            Ops::deleteObjects(ref.document, {ref.id});
        },
        "Delete the object (and a group's members).");
    // Two handles are equal when their ids match, even if they are separate Python objects.
    // Comparing with anything that is not a vro.Object gives False and does not raise, so `obj ==
    // None` is allowed.
    object.def(
        "__eq__",
        [](const ObjRef &ref, py::object other) {
            return py::isinstance<ObjRef>(other) && py::cast<const ObjRef &>(other).id == ref.id;
        },
        py::arg("other"));
    // Built from the same id that __eq__ compares, so equal handles land in the same dict or set
    // slot. The fixed seed 0 keeps the value the same for every call. The mask keeps it from being
    // negative, and so from being -1, which Python reserves for a failed hash.
    object.def("__hash__", [](const ObjRef &ref) {
        return py::int_(size_t(qHash(QStringView(ref.id.toString()), 0)) & size_t(PY_SSIZE_T_MAX));
    });
    object.def("__repr__", &reprOf);

    // Must come after the Object class is registered, because pybind11 needs a base class to be
    // known before a class derived from it.
    bindTypedClasses(m);
}

} // namespace VRO::Scripting
