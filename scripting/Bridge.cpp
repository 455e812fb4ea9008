/*
 * Carries attribute values between Python scripts and the document, and decides which objects a
 * script may reach and change. A read goes from an id-based reference through resolve() and
 * findAttribute() to attributeToPy(); a write passes requireWritable() on the way and ends in
 * attributeFromPy(). A unit tag, taken from a fixed name table or from the object's own
 * definitions, selects scaling and sign, so that both directions stay inverse: scripts work in
 * millimetres and degrees with y mirrored, while storage holds ten units per millimetre and mostly
 * radians. The bridge helpers pick the document, wrap results, convert arguments and take back
 * what a failed block created.
 */
#include "scripting/Bridge.h"

#include "scripting/ScriptHost.h"

#include "ops/SheetOps.h"
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/RiggedLoad.h"

#include <QColor>
#include <QHash>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace py = pybind11;

namespace VRO::Scripting {

const char *const kEditsNeedRun = "vro: edits must run inside a script run (console, script, command or tool)";

namespace {

constexpr double kPi = 3.141592653589793;

// Lets a script spell a name its own way: "start_point" and "StartPoint" both become "startpoint".
// The parameter is a copy because remove() edits it in place.
QString normalised(QString name)
{
    return name.remove(QLatin1Char('_')).toLower();
}

// A double the way the binding library converts one (ints, bools and objects
// with __float__ or __index__ included); its cast error otherwise.
double toDouble(py::handle value)
{
    return py::cast<double>(value);
}

py::sequence sequenceOf(py::handle value)
{
    // Taking the length raises the interpreter's own error for a value that
    // has none, which is what a script should see.
    const Py_ssize_t size = PyObject_Length(value.ptr());
    // A negative length means the Python error is already set, so it is passed on instead of being
    // replaced.
    if (size < 0)
        throw py::error_already_set();
    return py::reinterpret_borrow<py::sequence>(value);
}

// From script values to stored ones; vecToPy() is the inverse and must change along with it. The y
// axis is mirrored, so turns about x and z change sign while a turn about y keeps it. The point
// (100, 50, 0) becomes (1000, -500, 0), and a rotation of (90, 0, 0) becomes -pi/2 about x.
glm::dvec3 convertVec(double a, double b, double c, Unit unit)
{
    switch (unit) {
    case Unit::Point:
        return {10.0 * a, -10.0 * b, 10.0 * c};
    case Unit::Direction:
        return {a, -b, c};
    case Unit::Rotation:
        return {-a * kPi / 180.0, b * kPi / 180.0, -c * kPi / 180.0};
    default:
        return {a, b, c};
    }
}

// Applied after conversion, because a finite input can overflow when it is scaled by ten.
glm::dvec3 finiteVec(const glm::dvec3 &v)
{
    finite(v.x);
    finite(v.y);
    finite(v.z);
    return v;
}

// Keyed by the stored attribute name, matched exactly and with case. An entry here overrides
// whatever the object's own definitions say, so adding a name changes its conversion on all
// objects that carry it.
const QHash<QString, Unit> &unitTable()
{
    static const QHash<QString, Unit> table = [] {
        QHash<QString, Unit> t;
        const auto add = [&t](Unit unit, std::initializer_list<const char *> names) {
            for (const char *name : names)
                t.insert(QString::fromLatin1(name), unit);
        };
        add(Unit::Point, {"Location", "StartPoint", "EndPoint", "Center", "ArcPoint", "LinePoint", "FromPoint",
                          "ToPoint", "TopLeft", "LeaderTarget", "TextOffset", "PivotOffset", "ChainEnd",
                          "CameraTarget", "SourceCenter", "SourceCoordinate", "Points", "FitPts", "MeshVertices"});
        add(Unit::Rotation, {"Rotation"});
        add(Unit::Direction, {"Direction", "BegTanVec", "EndTanVec"});
        add(Unit::Length, {"Radius", "Width", "Height", "ExtrudeHeight", "BoxWidth", "BoxHeight", "TextHeight",
                           "Drop", "GoodsWidth", "TotalLength", "LeaderLength", "MinimumWidth", "MinimumHeight",
                           "BarHeight", "MajorInterval", "MinorInterval", "ArrowSize", "MarkerSize",
                           "CameraDistance"});
        // Plan angles change sign as well as unit, because the mirrored y axis reverses the sense
        // of rotation. Pan and Tilt below are converted between radians and degrees without the
        // sign change.
        add(Unit::PlanAngle, {"StartAngle", "EndAngle", "DimLineAngle"});
        add(Unit::Angle, {"Pan", "Tilt"});
        // These are stored in degrees already: the tag has no case in the float conversions, so
        // the value passes unscaled.
        add(Unit::Degrees, {"CameraYaw", "CameraPitch"});
        add(Unit::Colour,
            {"StrokeColor", "FillColor", "TextColor", "StrokeColour", "FillColour", "LineColor"});
        // Mirroring y turns an arc to the other side of its chord, hence the sign change applied
        // to bulges in both directions.
        add(Unit::Bulge, {"Bulges"});
        return t;
    }();
    return table;
}

// Groups are entered but not recorded themselves. Inserting an existing key replaces its entry, so
// the last leaf of a name wins; schemaLeaf() keeps to the same rule.
void collectLeafDefs(const std::vector<AttributeDefinition> &definitions, QHash<QString, AttributeDefinition> &table)
{
    for (const AttributeDefinition &definition : definitions) {
        if (definition.children.empty())
            table.insert(definition.key, definition);
        else
            collectLeafDefs(definition.children, table);
    }
}

Unit unitOfDefinition(const AttributeDefinition &definition)
{
    if (definition.type == AttributeType::Colour)
        return Unit::Colour;
    // The same quantity converts differently by type: a vector of lengths is a point and gets the
    // y flip, while other length types are merely scaled.
    if (definition.quantity == QuantityKind::Length)
        return definition.type == AttributeType::Vector ? Unit::Point : Unit::Length;
    if (definition.quantity == QuantityKind::Angle && definition.type == AttributeType::Float)
        return Unit::Angle;
    // The float conversions have no case for this tag, so a weight reaches the script in its
    // stored unit.
    if (definition.quantity == QuantityKind::Weight && definition.type == AttributeType::Float)
        return Unit::Mass;
    return Unit::None;
}

Unit unitFor(const QHash<QString, AttributeDefinition> &table, const Attribute *attribute)
{
    const auto it = table.constFind(attribute->name());
    return it == table.constEnd() ? Unit::None : unitOfDefinition(*it);
}

// The last leaf of that name, as collectLeafDefs would keep it.
const AttributeDefinition *schemaLeaf(const std::vector<AttributeDefinition> &definitions, const QString &name)
{
    // The scan goes on after a hit so that a later leaf can replace it. The result points into
    // `definitions` and is valid only as long as that vector.
    const AttributeDefinition *found = nullptr;
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            if (const AttributeDefinition *inner = schemaLeaf(definition.children, name))
                found = inner;
        } else if (definition.key == name) {
            found = &definition;
        }
    }
    return found;
}

// A script can hold an id longer than its object lives, so the message names both deletion and
// undo as causes.
[[noreturn]] void throwGone(const UniqueId &id)
{
    throw ObjectGoneError(("object " + id.toString() + " no longer exists (deleted or undone)").toStdString());
}

GeneralSceneDescription *spaceOfPaper(Document *document, DocumentObject *paper)
{
    return GeneralSceneDescription::findForSheet(document, paper);
}

} // namespace

// Written as a negated comparison so that NaN is caught too: comparing NaN gives false, and the
// negation raises. Infinity exceeds the largest double and raises as well.
double finite(double value)
{
    if (!(std::fabs(value) <= std::numeric_limits<double>::max()))
        throw py::value_error("value must be finite");
    return value;
}

// Returns nothing instead of raising, so the caller can try another reading of the value. Strings
// are excluded because "ab" would otherwise count as a sequence of two.
std::optional<py::sequence> sequenceOfLength(py::handle value, size_t count)
{
    if (!value || PyUnicode_Check(value.ptr()) || !PySequence_Check(value.ptr()))
        return std::nullopt;
    const Py_ssize_t size = PySequence_Size(value.ptr());
    if (size < 0) {
        // The failed length call left a Python error set. It has to be cleared, since this
        // function reports the failure through its empty result.
        PyErr_Clear();
        return std::nullopt;
    }
    if (size_t(size) != count)
        return std::nullopt;
    return py::reinterpret_borrow<py::sequence>(value);
}

// The thread is checked before the document pointer is read. The pointer turns null when the
// document is destroyed, which is how a stale reference is noticed.
Document *requireDoc(const QPointer<Document> &document)
{
    detail::requireScriptThread();
    if (!document)
        throw ObjectGoneError("the document is closed");
    return document.data();
}

void requireEditable(Document *document)
{
    // During a run only the run's document takes edits: another open
    // document may be mid-drag in its own step, which a script must not join.
    // (runDocument refuses any thread but the script's.)
    const Document *runDoc = detail::runDocument();
    // Tested ahead of the general refusal, so that a script whose document was closed learns that
    // instead of being told to start a run.
    if (detail::runDocumentClosed())
        throw ObjectGoneError("the document is closed");
    // An open transaction is needed in all cases. The comparison with the run's document applies
    // during a run; outside one, the transaction alone is enough.
    if (!document || !document->hasActiveTransaction() || (isRunning() && runDoc && runDoc != document))
        throw std::runtime_error(kEditsNeedRun);
}

// True when a composite sits anywhere above the object, not just directly: a line in a group in a
// composite counts as generated. The composite itself does not, unless it lies inside another one.
bool isGenerated(const DocumentObject *object)
{
    const auto *scene = qobject_cast<const SceneObject *>(object);
    if (!scene)
        return false;
    // The limit ends the walk if parent links form a loop. An object with no composite within 64
    // levels is treated as not generated.
    for (int step = 0; step < 64; ++step) {
        const DocumentObject *parent = scene->parentGroupLink().linkedObject();
        if (!parent)
            return false;
        if (qobject_cast<const CompositeObject *>(parent))
            return true;
        scene = qobject_cast<const SceneObject *>(parent);
        if (!scene)
            return false;
    }
    return false;
}

// The missing run is reported first, so ReadOnlyError means that editing was possible but this
// object belongs to a composite.
void requireWritable(DocumentObject *object)
{
    requireEditable(object->document());
    if (isGenerated(object))
        throw ReadOnlyError("this object is generated by its composite; edit the composite instead");
}

// Looks the id up at each call instead of keeping a pointer, so a reference held across an undo
// either finds the object now under that id or raises. The result is not null.
DocumentObject *resolve(const ObjRef &ref)
{
    Document *document = requireDoc(ref.document);
    DocumentObject *object = document->objectById(ref.id);
    if (!object)
        throwGone(ref.id);
    return object;
}

SceneObject *sceneObject(const ObjRef &ref)
{
    auto *scene = qobject_cast<SceneObject *>(resolve(ref));
    if (!scene)
        throw py::type_error("not a scene object (layers, classes and containers have no geometry)");
    return scene;
}

// Expects the stored spelling, so callers pass attribute->name() and not the script's text.
// Because findAttribute() skips these names, getAttr() and setAttr() report them as missing.
bool isHidden(const QString &name)
{
    static const QSet<QString> hidden = {QStringLiteral("SortKey"),       QStringLiteral("ModifiedAt"),
                                         QStringLiteral("InstanceSchema"), QStringLiteral("MeshLocalMin"),
                                         QStringLiteral("MeshLocalMax"),   QStringLiteral("SourceFile")};
    return hidden.contains(name);
}

Attribute *findAttribute(DocumentObject *object, const QString &name)
{
    // The exact spelling goes first, so it wins where two names differ just in case or
    // underscores. The loose search below takes the first match in attribute order.
    if (Attribute *exact = object->attributeByName(name); exact && !isHidden(exact->name()))
        return exact;
    const QString wanted = normalised(name);
    for (Attribute *attribute : object->attributes())
        if (!isHidden(attribute->name()) && normalised(attribute->name()) == wanted)
            return attribute;
    return nullptr;
}

QHash<QString, AttributeDefinition> descriptions(DocumentObject *object)
{
    // Schema definitions win over editable rows of the same name.
    QHash<QString, AttributeDefinition> table;
    for (const EditableAttribute &row : object->editableAttributes())
        if (row.attribute)
            table.insert(row.attribute->name(), attributeFromEditable(row));
    collectLeafDefs(object->schema(), table);
    return table;
}

Unit unitFromTable(const QString &name)
{
    return unitTable().value(name, Unit::None);
}

// The fixed table is asked first, which also saves building the whole description table for names
// it knows.
Unit unitOf(DocumentObject *object, const Attribute *attribute)
{
    const Unit fixed = unitFromTable(attribute->name());
    if (fixed != Unit::None)
        return fixed;
    return unitFor(descriptions(object), attribute);
}

// An empty result means that neither the fixed table nor the schema knows the name, whereas
// Unit::None means a schema leaf exists but needs no conversion. Editable rows are not consulted
// here, unlike in unitOf().
std::optional<Unit> ownUnitOf(const DocumentObject *object, const Attribute *attribute)
{
    if (const Unit fixed = unitFromTable(attribute->name()); fixed != Unit::None)
        return fixed;
    if (const AttributeDefinition *leaf = schemaLeaf(object->schema(), attribute->name()))
        return unitOfDefinition(*leaf);
    return std::nullopt;
}

QString pyTypeName(const QString &stored)
{
    static const QHash<QString, QString> renames = {
        {QStringLiteral("DesignLayer"), QStringLiteral("Layer")},
        {QStringLiteral("ObjectType"), QStringLiteral("Class")},
        {QStringLiteral("GeneralSceneDescription"), QStringLiteral("Container")},
        {QStringLiteral("SceneGroup"), QStringLiteral("Group")},
    };
    if (const auto it = renames.constFind(stored); it != renames.constEnd())
        return *it;
    // "SphereObject" becomes "Sphere". The size test keeps a type called just "Object" from ending
    // up with no name.
    if (stored.size() > 6 && stored.endsWith(QLatin1String("Object")))
        return stored.left(stored.size() - 6);
    return stored;
}

// Accepts the stored name and the script's name, ignoring case: a class matches both "ObjectType"
// and "class".
bool typeMatches(const DocumentObject *object, const QString &name)
{
    const QString stored = object->typeName();
    return stored.compare(name, Qt::CaseInsensitive) == 0
        || pyTypeName(stored).compare(name, Qt::CaseInsensitive) == 0;
}

// Alpha is written only when the colour is not opaque: 0xFF00FF00 gives "#00FF00" and 0x80FF0000
// gives "#80FF0000". The fixed width keeps leading zeros, and colourFromPy() reads both forms
// back.
QString colourToString(quint32 argb)
{
    const quint32 alpha = argb >> 24;
    if (alpha == 255)
        return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

// Undoes convertVec(): the stored point (1000, -500, 0) reads as (100, 50, 0).
py::tuple vecToPy(const glm::dvec3 &v, Unit unit)
{
    switch (unit) {
    case Unit::Point:
        return py::make_tuple(v.x / 10.0, -v.y / 10.0, v.z / 10.0);
    case Unit::Direction:
        return py::make_tuple(v.x, -v.y, v.z);
    case Unit::Rotation:
        return py::make_tuple(-v.x * 180.0 / kPi, v.y * 180.0 / kPi, -v.z * 180.0 / kPi);
    default:
        return py::make_tuple(v.x, v.y, v.z);
    }
}

// Accepts two or three numbers. `fallback` is in stored units and supplies z when the script gives
// just x and y.
glm::dvec3 vecFromPy(py::handle value, Unit unit, const glm::dvec3 &fallback)
{
    const py::sequence seq = sequenceOf(value);
    const size_t size = py::len(seq);
    if (size != 2 && size != 3)
        throw py::value_error("expected (x, y) or (x, y, z)");
    const double a = toDouble(seq[0]);
    const double b = toDouble(seq[1]);
    if (size == 3)
        return finiteVec(convertVec(a, b, toDouble(seq[2]), unit));
    glm::dvec3 result = convertVec(a, b, 0.0, unit);
    // Set after the conversion because the fallback is already scaled: (1, 2) as a point with a
    // stored z of 300 gives (10, -20, 300).
    result.z = fallback.z;
    return finiteVec(result);
}

// A third coordinate is accepted and must be finite, but it is dropped from the result.
QPointF pointFromPy(py::handle value)
{
    const glm::dvec3 v = vecFromPy(value, Unit::Point, glm::dvec3(0.0));
    return {v.x, v.y};
}

quint32 colourFromPy(py::handle value)
{
    static const char *const kGeneral =
        "expected a colour: '#RRGGBB', '#AARRGGBB', (r, g, b[, a]) or an RGB / 0xAARRGGBB int";
    if (!value)
        throw py::value_error(kGeneral);
    // A Python bool is also an int, so without this test True would be read as the colour number
    // 1.
    if (PyBool_Check(value.ptr()))
        throw py::type_error("expected a colour, not a bool");
    QColor colour;
    bool explicitAlpha = false;
    if (PyUnicode_Check(value.ptr())) {
        const QString text = py::cast<QString>(value);
        colour = QColor::fromString(text);
        // Nine characters is '#' plus eight digits, the form that spells out alpha. Shorter forms
        // and colour names leave it implied.
        explicitAlpha = text.startsWith(QLatin1Char('#')) && text.size() == 9;
    } else if (PyLong_Check(value.ptr())) {
        const long long number = py::cast<long long>(value);
        if (number < 0 || number > 0xFFFFFFFFLL)
            throw py::value_error("colour int is out of range (0 .. 0xFFFFFFFF)");
        // Numbers up to 0xFFFFFF are taken as opaque RGB, so 0xFF0000 becomes 0xFFFF0000. Larger
        // ones carry alpha in their top byte. A fully transparent colour therefore cannot be given
        // as an int and needs a string or a tuple.
        if (number <= 0xFFFFFF)
            return 0xFF000000u | quint32(number);
        return quint32(number);
    } else if (PySequence_Check(value.ptr())) {
        const py::sequence seq = py::reinterpret_borrow<py::sequence>(value);
        const size_t size = py::len(seq);
        if (size != 3 && size != 4)
            throw py::value_error(kGeneral);
        const long long alpha = size == 4 ? py::cast<long long>(seq[3]) : 255;
        explicitAlpha = size == 4;
        const long long blue = py::cast<long long>(seq[2]);
        const long long green = py::cast<long long>(seq[1]);
        const long long red = py::cast<long long>(seq[0]);
        // The range is checked while the channels are still wide integers; narrowing to int first
        // could wrap a huge value into the valid range.
        for (const long long channel : {red, green, blue, alpha})
            if (channel < 0 || channel > 255)
                throw py::value_error(kGeneral);
        colour = QColor(int(red), int(green), int(blue), int(alpha));
    } else {
        throw py::value_error(kGeneral);
    }
    if (!colour.isValid())
        throw py::value_error(kGeneral);
    // Reached by a name such as "transparent", whose zero alpha the script did not write as a
    // number. '#00RRGGBB' and a fourth tuple value of 0 pass.
    if (colour.alpha() == 0 && !explicitAlpha)
        throw py::value_error("colour has alpha 0 (fully transparent) by accident; pass alpha explicitly via "
                              "(r, g, b, a) or '#AARRGGBB' if that is intended");
    return colour.rgba();
}

// Replaces the interpreter's own error with one fixed message, which is why that error is cleared
// first.
py::iterator iterableOf(py::handle value)
{
    PyObject *iterator = PyObject_GetIter(value.ptr());
    if (!iterator) {
        PyErr_Clear();
        throw py::type_error("expected a list or other iterable");
    }
    // PyObject_GetIter returned a new reference; stealing hands it to the wrapper, where borrowing
    // would leak it.
    return py::reinterpret_steal<py::iterator>(iterator);
}

// Null is returned for None alone, which lets the link setter read it as "clear". An unknown id
// raises, as does a value of another type.
DocumentObject *objectFrom(Document *document, py::handle value)
{
    if (value.is_none())
        return nullptr;
    if (py::isinstance<ObjRef>(value))
        return resolve(py::cast<const ObjRef &>(value));
    if (PyUnicode_Check(value.ptr())) {
        const QString text = py::cast<QString>(value);
        DocumentObject *object = document ? document->objectById(UniqueId::fromString(text)) : nullptr;
        if (!object)
            throw ObjectGoneError(("no object with id " + text).toStdString());
        return object;
    }
    throw py::type_error("expected a vro.Object or an object id string");
}

std::vector<UniqueId> idsFrom(Document *document, py::handle value)
{
    // The ids of a set are passed on unchecked and may name objects deleted since, so callers look
    // each one up again before use.
    if (py::isinstance<ObjSet>(value))
        return py::cast<const ObjSet &>(value).ids;
    // A string must be caught before the loop below, which would otherwise walk through the id
    // character by character.
    if (py::isinstance<ObjRef>(value) || PyUnicode_Check(value.ptr()))
        return {objectFrom(document, value)->id()};
    // A dict can be iterated too, but would yield its keys, so it is refused with a hint instead.
    if (PyDict_Check(value.ptr()))
        throw py::type_error("expected an object, an id string or a set/list of them, not a dict (a "
                             "library-search dict is not an object — resolve it first)");
    std::vector<UniqueId> ids;
    // None items in the list are skipped, while an unknown id raises and no list is returned.
    for (py::handle item : iterableOf(value))
        if (DocumentObject *object = objectFrom(document, item))
            ids.push_back(object->id());
    return ids;
}

DocumentObject *sheetNamed(Document *document, const QString &name)
{
    // A set link makes a sheet, resolved or not: one whose paper failed to
    // load is still found by its own name.
    for (const auto &object : document->objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        if (!space || !space->isSheet())
            continue;
        const DocumentObject *paper = space->paperSetupLink().linkedObject();
        // Matches the sheet's own label or that of its paper, ignoring case. With several matches
        // the first in document order is returned.
        if (space->label().compare(name, Qt::CaseInsensitive) == 0
            || (paper && paper->label().compare(name, Qt::CaseInsensitive) == 0))
            return space;
    }
    return nullptr;
}

DocumentObject *organizerByName(Document *document, const QString &typeName, const QString &name)
{
    // Surrounding spaces are ignored and a blank name finds nothing, so an organiser without a
    // name cannot be matched by accident.
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    const auto nameOf = [](const DocumentObject *object) -> const AttributeString * {
        return dynamic_cast<const AttributeString *>(object->attributeByName(QStringLiteral("Name")));
    };
    for (const auto &object : document->objects()) {
        // Compared with the stored type name, exactly: "ObjectType" works here, the script name
        // "Class" does not.
        if (object->typeName() != typeName)
            continue;
        // Object types can be found by display path as well as by plain name. Both tests are made
        // per object, so the first object in document order that passes either one wins.
        if (const auto *type = qobject_cast<const ObjectType *>(object.get());
            type && type->displayPath().compare(wanted, Qt::CaseInsensitive) == 0)
            return object.get();
        if (const AttributeString *own = nameOf(object.get());
            own && own->value().compare(wanted, Qt::CaseInsensitive) == 0)
            return object.get();
    }
    return nullptr;
}

PaperProperties *sheetPaper(const ObjRef &ref)
{
    auto *space = resolveAs<GeneralSceneDescription>(ref);
    auto *paper = qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject());
    if (!paper)
        throw ObjectGoneError("this sheet has no page setup");
    return paper;
}

DocumentObject *canvasFrom(Document *document, py::handle value)
{
    // Text is taken as a sheet name here, not as an object id, although objectFrom() would accept
    // an id string.
    if (PyUnicode_Check(value.ptr())) {
        const QString name = py::cast<QString>(value);
        if (DocumentObject *space = sheetNamed(document, name))
            return space;
        throw py::value_error(("no sheet named '" + name + "'").toStdString());
    }
    DocumentObject *object = objectFrom(document, value);
    if (qobject_cast<GeneralSceneDescription *>(object))
        return object;
    if (auto *paper = qobject_cast<PaperProperties *>(object)) {
        if (GeneralSceneDescription *space = spaceOfPaper(document, paper))
            return space;
        // Getting a canvas for a bare page setup may change the document, so it is asked for only
        // inside a transaction. A plain read raises instead.
        if (document->hasActiveTransaction())
            return Ops::sheetContainer(document, paper, true);
        throw py::value_error("that sheet has no canvas yet — open it in Paperwork mode once");
    }
    throw py::type_error("expected a sheet, a sheet name or doc.model_space");
}

// Reads by concrete attribute type, with the unit refining the result: a Length of 1234 gives
// 123.4 and a PlanAngle of pi/2 gives -90. New scaling must be mirrored in attributeFromPy(), or
// reading a value and writing it back would change it.
py::object attributeToPy(Document *document, const Attribute *attribute, Unit unit)
{
    if (const auto *a = dynamic_cast<const AttributeFloat *>(attribute)) {
        const double v = a->value();
        switch (unit) {
        case Unit::Length:
            return py::float_(v / 10.0);
        case Unit::PlanAngle:
            return py::float_(-(v * 180.0 / kPi));
        case Unit::Angle:
            return py::float_(v * 180.0 / kPi);
        default:
            return py::float_(v);
        }
    }
    if (const auto *a = dynamic_cast<const AttributeInt *>(attribute)) {
        // The colour bits are stored in a signed int; the cast brings back the unsigned ARGB
        // value, top bit included.
        if (unit == Unit::Colour)
            return py::cast(colourToString(quint32(a->value())));
        return py::int_(a->value());
    }
    if (const auto *a = dynamic_cast<const AttributeBool *>(attribute))
        return py::bool_(a->value());
    if (const auto *a = dynamic_cast<const AttributeString *>(attribute))
        return py::cast(a->value());
    if (const auto *a = dynamic_cast<const AttributeVector *>(attribute))
        return vecToPy(a->value(), unit);
    if (const auto *a = dynamic_cast<const AttributeVectorList *>(attribute)) {
        py::list out;
        for (const glm::dvec3 &v : a->value())
            out.append(vecToPy(v, unit));
        return std::move(out);
    }
    if (const auto *a = dynamic_cast<const AttributeFloatList *>(attribute)) {
        py::list out;
        for (const double v : a->value())
            out.append(py::float_(unit == Unit::Bulge ? -v : v));
        return std::move(out);
    }
    if (const auto *a = dynamic_cast<const AttributeIntList *>(attribute)) {
        py::list out;
        for (const int v : a->value())
            out.append(py::int_(v));
        return std::move(out);
    }
    if (const auto *a = dynamic_cast<const AttributeStringList *>(attribute)) {
        py::list out;
        for (const QString &v : a->value())
            out.append(py::cast(v));
        return std::move(out);
    }
    // The id is looked up now, so a link to a deleted object reads as None.
    if (const auto *a = dynamic_cast<const AttributeLink *>(attribute))
        return bridge::wrapObject(document, document ? document->objectById(a->linkedId()) : nullptr);
    if (const auto *a = dynamic_cast<const AttributeLinkList *>(attribute)) {
        ObjSet set{document, {}};
        // Ids without an object are left out, so the set a script sees can be shorter than the
        // stored list.
        for (const UniqueId &id : a->ids())
            if (document && document->objectById(id))
                set.ids.push_back(id);
        return py::cast(std::move(set));
    }
    // Other attribute types can be read as text, while attributeFromPy() refuses to write them.
    return py::cast(attribute->toVariant().toString());
}

// Each branch converts the complete value before it touches the attribute, so a bad item in the
// middle of a list raises and leaves the old content in place.
void attributeFromPy(Document *document, Attribute *attribute, Unit unit, py::handle value)
{
    if (auto *a = dynamic_cast<AttributeFloat *>(attribute)) {
        const double v = finite(toDouble(value));
        double stored = v;
        switch (unit) {
        // The inverse of the read: 12.5 mm is stored as 125, and a plan angle of 90 degrees as
        // -pi/2.
        case Unit::Length:
            stored = v * 10.0;
            break;
        case Unit::PlanAngle:
            stored = -(v * kPi / 180.0);
            break;
        case Unit::Angle:
            stored = v * kPi / 180.0;
            break;
        default:
            break;
        }
        // Tested again after scaling: 1e308 mm is no finite length.
        a->setValue(finite(stored));
        return;
    }
    if (auto *a = dynamic_cast<AttributeInt *>(attribute)) {
        a->setValue(unit == Unit::Colour ? int(colourFromPy(value)) : py::cast<int>(value));
        return;
    }
    if (auto *a = dynamic_cast<AttributeBool *>(attribute)) {
        // Python's truth rules apply, so a non-empty string such as "False" counts as true. A
        // negative result means that the value's own truth test raised.
        const int truth = PyObject_IsTrue(value.ptr());
        if (truth < 0)
            throw py::error_already_set();
        a->setValue(truth != 0);
        return;
    }
    if (auto *a = dynamic_cast<AttributeString *>(attribute)) {
        // Goes through str(), so a script may assign a number: 5 is stored as "5".
        a->setValue(py::cast<QString>(py::str(value)));
        return;
    }
    if (auto *a = dynamic_cast<AttributeVector *>(attribute)) {
        // The current value is the fallback, so assigning (x, y) moves the point in plan and keeps
        // its height.
        a->setValue(vecFromPy(value, unit, a->value()));
        return;
    }
    if (auto *a = dynamic_cast<AttributeVectorList *>(attribute)) {
        std::vector<glm::dvec3> list;
        // List items are built anew with no earlier height to keep, so a pair gets z = 0.
        for (py::handle item : iterableOf(value))
            list.push_back(vecFromPy(item, unit, glm::dvec3(0.0)));
        a->setValue(list);
        return;
    }
    if (auto *a = dynamic_cast<AttributeFloatList *>(attribute)) {
        std::vector<double> list;
        for (py::handle item : iterableOf(value)) {
            // A NaN bulge would leave the outline without a shape or bounds.
            const double v = finite(toDouble(item));
            list.push_back(unit == Unit::Bulge ? -v : v);
        }
        a->setValue(list);
        return;
    }
    if (auto *a = dynamic_cast<AttributeIntList *>(attribute)) {
        // Converted as the binding library converts a list: text is no
        // sequence of whole numbers, and every item must be one.
        if (!PySequence_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())
            || PyByteArray_Check(value.ptr()))
            throw py::cast_error("expected a sequence of integers");
        std::vector<int> list;
        for (py::handle item : py::reinterpret_borrow<py::sequence>(value))
            list.push_back(py::cast<int>(item));
        a->setValue(list);
        return;
    }
    if (auto *a = dynamic_cast<AttributeStringList *>(attribute)) {
        std::vector<QString> list;
        for (py::handle item : iterableOf(value))
            list.push_back(py::cast<QString>(py::str(item)));
        a->setValue(list);
        return;
    }
    if (auto *a = dynamic_cast<AttributeLink *>(attribute)) {
        if (DocumentObject *object = objectFrom(document, value))
            a->setLink(object);
        else
            a->clearLink();
        return;
    }
    if (auto *a = dynamic_cast<AttributeLinkList *>(attribute)) {
        // Resolved before the old links are cleared, so an unknown id leaves the list as it was.
        // An empty list clears it, whereas None raises because it cannot be iterated.
        const std::vector<UniqueId> ids = idsFrom(document, value);
        a->clearLinks();
        for (const UniqueId &id : ids)
            if (DocumentObject *object = document->objectById(id))
                a->addLink(object);
        return;
    }
    throw ReadOnlyError(("attribute " + attribute->name() + " cannot be set from Python").toStdString());
}

py::object objectAttributeToPy(Document *document, DocumentObject *object, const Attribute *attribute)
{
    // Load fields are answered from the load worked out now, not from the stored attribute. A
    // number is returned without unit conversion; without one, the field is the set of objects
    // that hang on the member.
    if (const std::optional<LoadField> load = loadField(object, attribute->name())) {
        if (load->number)
            return py::float_(*load->number);
        ObjSet hung{document, {}};
        for (const SceneObject *carried : load->load.hung)
            hung.ids.push_back(carried->id());
        return py::cast(std::move(hung));
    }
    return attributeToPy(document, attribute, unitOf(object, attribute));
}

py::object getAttr(const ObjRef &ref, const QString &name)
{
    DocumentObject *object = resolve(ref);
    const Attribute *attribute = findAttribute(object, name);
    if (!attribute)
        throw py::key_error((pyTypeName(object->typeName()) + " has no attribute '" + name + "'").toStdString());
    return objectAttributeToPy(ref.document, object, attribute);
}

void setAttr(const ObjRef &ref, const QString &name, py::handle value)
{
    DocumentObject *object = resolve(ref);
    // Checked before the name is looked up, so an edit outside a run is reported as such even when
    // the attribute name is also wrong.
    requireWritable(object);
    Attribute *attribute = findAttribute(object, name);
    if (!attribute)
        throw py::key_error((pyTypeName(object->typeName()) + " has no attribute '" + name + "'").toStdString());
    // Tested with the stored name and not the script's text, so a load field spelled with
    // underscores is refused as well.
    if (loadFieldMember(object, attribute->name()))
        throw ReadOnlyError(("attribute " + attribute->name() + " follows what hangs on the member and cannot be set")
                                .toStdString());
    attributeFromPy(ref.document, attribute, unitOf(object, attribute), value);
}

namespace bridge {

// The run's document comes first, and the window's active one serves when no run document exists.
// The result is not null: with neither available this raises.
Document *readDocument()
{
    if (Document *document = detail::runDocument())
        return document;
    // Never the window's other document in its place.
    if (detail::runDocumentClosed())
        throw ObjectGoneError("the document is closed");
    // The callback itself may be unset, so it is tested before it is called.
    if (host().activeDocument)
        if (Document *document = host().activeDocument())
            return document;
    throw std::runtime_error("no document is open");
}

// For operations that edit: the same choice of document, but raising unless a transaction is open
// on it.
Document *opDocument()
{
    Document *document = readDocument();
    requireEditable(document);
    return document;
}

// Picks the script class by the first matching test, so derived types share their base's wrapper:
// a SphereObject is a CircleObject and comes out as a CircleRef. A new type derived from one
// listed here must be tested above it.
py::object wrapObject(Document *document, DocumentObject *object)
{
    if (!object)
        return py::none();
    const ObjRef ref{document, object->id()};
    // Only the type of `tag` matters; its value is dropped and a new reference of that type is
    // made around `ref`.
    const auto as = [&ref](auto tag) { return py::cast(decltype(tag){ref}); };
    if (qobject_cast<LineObject *>(object))
        return as(LineRef{});
    if (qobject_cast<CircleObject *>(object))
        return as(CircleRef{});
    if (qobject_cast<TextObject *>(object))
        return as(TextRef{});
    if (qobject_cast<Viewport *>(object))
        return as(ViewportRef{});
    if (qobject_cast<DesignLayer *>(object))
        return as(LayerRef{});
    if (qobject_cast<ObjectType *>(object))
        return as(ClassRef{});
    if (qobject_cast<TitleBlockLayout *>(object))
        return as(LayoutRef{});
    // Its accessors say when the page setup is missing.
    if (auto *space = qobject_cast<GeneralSceneDescription *>(object); space && space->isSheet())
        return as(SheetRef{});
    if (qobject_cast<TitleBlockInstance *>(object))
        return as(TitleBlockRef{});
    if (qobject_cast<SceneGroup *>(object))
        return as(GroupRef{});
    return py::cast(ref);
}

// Null entries are dropped; order and duplicates are kept as given.
py::object objectSet(Document *document, const QList<DocumentObject *> &objects)
{
    ObjSet set{document, {}};
    set.ids.reserve(size_t(objects.size()));
    for (const DocumentObject *object : objects)
        if (object)
            set.ids.push_back(object->id());
    return py::cast(std::move(set));
}

DocumentObject *modelSpaceContainer(Document *document)
{
    if (!document)
        return nullptr;
    // A set link decides, resolved or not: a sheet whose paper failed to load
    // is still no model space.
    for (const auto &object : document->objects())
        if (auto *space = qobject_cast<GeneralSceneDescription *>(object.get()); space && !space->isSheet())
            return space;
    return nullptr;
}

// Bytes are decoded as UTF-8, where invalid sequences are replaced and do not raise. The explicit
// length keeps text after a zero byte.
QString textArg(py::handle value)
{
    if (PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr())) {
        const std::string bytes = py::cast<std::string>(value);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    return py::cast<QString>(value);
}

// Reads either separate numbers or one list or tuple, told apart by `y` being None. `out` stays in
// script units for the caller to scale. The result says whether z was given: (1, 2) fills {1, 2,
// 0} and returns false, while (1, 2, 0) returns true.
bool xyzArg(py::handle x, py::handle y, py::handle z, double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    bool hasZ = false;
    if (y.is_none()) {
        if (!PyList_Check(x.ptr()) && !PyTuple_Check(x.ptr()))
            throw py::value_error("expected x, y[, z] as numbers or one (x, y[, z]) tuple");
        const py::sequence seq = py::reinterpret_borrow<py::sequence>(x);
        const size_t size = py::len(seq);
        if (size != 2 && size != 3)
            throw py::value_error("expected (x, y) or (x, y, z)");
        out[0] = toDouble(seq[0]);
        out[1] = toDouble(seq[1]);
        if (size == 3)
            out[2] = toDouble(seq[2]);
        hasZ = size == 3;
    } else {
        out[0] = toDouble(x);
        out[1] = toDouble(y);
        if (!z.is_none()) {
            out[2] = toDouble(z);
            hasZ = true;
        }
    }
    // Scaled by the caller; 1e308 passes here and fails there.
    for (int i = 0; i < 3; ++i)
        finite(out[i]);
    for (int i = 0; i < 3; ++i)
        finite(out[i] * suPerMm());
    return hasZ;
}

QPointF scenePoint(py::handle value)
{
    return pointFromPy(value);
}

SceneObject *sceneObjectArg(Document *document, py::handle value)
{
    // None becomes null in objectFrom() and so raises here too; callers get a real object.
    auto *scene = qobject_cast<SceneObject *>(objectFrom(document, value));
    if (!scene)
        throw py::type_error("expected a scene object (layers and classes have no geometry)");
    return scene;
}

QList<DocumentObject *> objectsArg(Document *document, py::handle value)
{
    QList<DocumentObject *> objects;
    // The second lookup drops ids from a set whose objects have been deleted since the set was
    // made.
    for (const UniqueId &id : idsFrom(document, value))
        if (DocumentObject *object = document->objectById(id))
            objects.append(object);
    return objects;
}

DocumentObject *canvasArg(Document *document, py::handle value)
{
    return canvasFrom(document, value);
}

// Makes one paragraph per line, so "a\n\nb" gives three. Escaping keeps characters such as '<' as
// text, and the Qt marker on a blank line makes the rich text reader keep it as an empty
// paragraph.
QString plainTextToHtml(const QString &plain)
{
    QString html;
    for (const QString &line : plain.split(QLatin1Char('\n')))
        html += line.isEmpty() ? QStringLiteral("<p style=\"-qt-paragraph-type:empty;\"></p>")
                               : QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>");
    return html;
}

// Switches the active container for the lifetime of the scope. With None as canvas nothing
// changes, and the destructor then restores nothing.
CanvasScope::CanvasScope(Document *document, py::handle canvas)
    : m_document(document)
{
    if (!document || canvas.is_none())
        return;
    // Resolved before anything is switched: if this raises, the active container is untouched,
    // which matters because the destructor does not run for a constructor that threw.
    DocumentObject *target = canvasFrom(document, canvas);
    m_previous = document->activeContainer();
    document->setActiveContainer(target);
    m_switched = true;
}

CanvasScope::~CanvasScope()
{
    // The flag is needed because a null previous container is a valid state to restore and cannot
    // stand for "not switched".
    if (m_switched && m_document)
        m_document->setActiveContainer(m_previous.data());
}

void rollbackCreations(Document *document, const QList<UniqueId> &created)
{
    if (!document)
        return;
    // The whole step, not only its value changes: a block that deleted and
    // then raised gets its deleted objects back, with no undo entry.
    if (document->hasActiveTransaction())
        document->rollbackTransaction();
    // The rollback may already have taken the new objects away. Those still in the document were
    // not covered by it and are removed below.
    std::vector<UniqueId> present;
    for (const UniqueId &id : created)
        if (document->objectById(id))
            present.push_back(id);
    if (present.empty())
        return;
    const std::unordered_set<UniqueId> createdSet(present.begin(), present.end());
    // Gathered before the removal, while the graph still knows who refers to the new objects. New
    // objects are left out because they are going themselves, and `seen` keeps a dependent of two
    // of them from being listed twice.
    std::vector<UniqueId> dependents;
    std::unordered_set<UniqueId> seen;
    for (const UniqueId &id : present)
        for (const UniqueId &dependent : document->dependencyGraph().dependents(id))
            if (!createdSet.count(dependent) && seen.insert(dependent).second)
                dependents.push_back(dependent);
    document->removeObjects(QList<UniqueId>(present.begin(), present.end()));
    DesignLayer *firstLayer = nullptr;
    for (const auto &object : document->objects())
        if ((firstLayer = qobject_cast<DesignLayer *>(object.get())))
            break;
    for (const UniqueId &id : dependents) {
        DocumentObject *object = document->objectById(id);
        if (!object)
            continue;
        // Links are resolved again first, so they no longer rest on the removed objects; the
        // checks below then deal with ids that lead nowhere.
        for (Attribute *attribute : object->attributes())
            attribute->resolveLinks(document);
        auto *scene = qobject_cast<SceneObject *>(object);
        if (!scene)
            continue;
        // A null id is an unset link and not a dangling one, so links that were empty before stay
        // untouched.
        const auto dangling = [document](const AttributeLink &link) {
            return !link.linkedId().isNull() && !document->objectById(link.linkedId());
        };
        // The layer gets a substitute where the other links are just cleared, so the object stays
        // on a layer as long as the document has one. The substitute is the first layer in
        // document order.
        if (dangling(scene->designLayerLink())) {
            if (firstLayer)
                scene->designLayerLink().setLink(firstLayer);
            else
                scene->designLayerLink().clearLink();
        }
        for (AttributeLink *link : {&scene->objectTypeLink(), &scene->departmentLink(), &scene->parentGroupLink(),
                                    &scene->parentAssetLink(), &scene->attachParentLink()})
            if (dangling(*link))
                link->clearLink();
    }
}

} // namespace bridge

} // namespace VRO::Scripting
