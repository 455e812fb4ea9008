// bindObjects: the module's exceptions, the object classes, ObjectSet,
// Document with its canvas and transaction scopes, vro.doc(), object_types()
// and vro.ops with vro.ops.draw.
#include "scripting/Bridge.h"
#include "scripting/ModuleBindings.h"
#include "scripting/ScriptHost.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"

#include "ops/DeletionOps.h"
#include "ops/SheetOps.h"

#include <QRegularExpression>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// What one on_canvas call carries from its creation to __enter__ and on to __exit__. The canvas is
// kept as an id and looked up again on entry, because a script may hold the context for a while
// before using it and the canvas may be deleted meanwhile.
struct CanvasContext
{
    QPointer<Document> document;
    UniqueId canvas;
    // Empty until __enter__ fills it. QPointer goes null when its object is destroyed, so a
    // container deleted inside the block is never used through a dangling pointer on the way out.
    QPointer<DocumentObject> previous;
};

// Carries just the document and the step name; the state of the running transaction is kept behind
// the detail functions that __enter__ and __exit__ call.
struct TransactionContext
{
    QPointer<Document> document;
    QString name;
};

// The members a bulk move may touch: live scene objects no composite made.
std::vector<SceneObject *> movable(Document *document, const ObjSet &s)
{
    std::vector<SceneObject *> out;
    // The size of the set is an upper bound: ids that no longer resolve, objects that are no
    // SceneObject and generated parts are passed over without an error. An id listed twice gives
    // two entries, which shiftLocations counts on.
    out.reserve(s.ids.size());
    for (const UniqueId &id : s.ids)
        if (auto *scene = qobject_cast<SceneObject *>(document->objectById(id)); scene && !isGenerated(scene))
            out.push_back(scene);
    return out;
}

// Every new location is worked out and checked before the first is written,
// so a delta one member cannot take moves none of them; a member listed twice
// still moves twice.
void shiftLocations(const std::vector<SceneObject *> &members, const glm::dvec3 &delta)
{
    // moved holds one entry per distinct object, in the order first met, and slot tells where an
    // object's entry is. Example: for members A, B, A and a delta of 10 in x, moved gets A and B,
    // and the third turn adds another 10 to A's entry, so A ends 20 further on and is written
    // once.
    std::vector<std::pair<SceneObject *, glm::dvec3>> moved;
    std::unordered_map<SceneObject *, size_t> slot;
    moved.reserve(members.size());
    for (SceneObject *scene : members) {
        // moved.size() is the index the entry will get if the object is new. For a known object
        // try_emplace changes nothing and returns the index stored earlier, which is why the
        // emplace_back below must happen for fresh ones and for no others.
        const auto [it, fresh] = slot.try_emplace(scene, moved.size());
        if (fresh)
            moved.emplace_back(scene, scene->location());
        glm::dvec3 &to = moved[it->second].second;
        to += delta;
        // The check is made on the sum and not on the delta alone, since two finite numbers can
        // still add up to infinity.
        to = {finite(to.x), finite(to.y), finite(to.z)};
    }
    // Writing starts after the loop above has gone through every member; merging the two loops
    // would leave part of the set moved when a later member fails the check.
    for (const auto &[scene, to] : moved)
        scene->setLocation(to);
}

// Turns the script's delta into scene units and shifts each movable member by it. The result
// counts entries, so an object listed twice counts as two.
int moveBy(const ObjSet &s, py::handle dx, py::handle dy, py::handle dz)
{
    Document *document = requireDoc(s.document);
    requireEditable(document);
    double d[3];
    const bool hasZ = bridge::xyzArg(dx, dy, dz, d);
    // A millimetre is 10 scene units and scene Y runs down while the script's runs up: move(5, 2)
    // gives a delta of (50, -20, 0). d[2] is read only when a z was given, as the array starts
    // uninitialised.
    const glm::dvec3 delta(10.0 * d[0], -10.0 * d[1], hasZ ? 10.0 * d[2] : 0.0);
    const std::vector<SceneObject *> members = movable(document, s);
    shiftLocations(members, delta);
    return int(members.size());
}

// Finds the box around the members' world origins and moves all of them by the one vector that
// brings the box's centre to the target, so their distances to each other stay. It is the centre
// of the box and not the mean: origins at x 0, 0 and 300 give 150, not 100.
int moveTo(const ObjSet &s, py::handle x, py::handle y, py::handle z)
{
    Document *document = requireDoc(s.document);
    requireEditable(document);
    double p[3];
    const bool hasZ = bridge::xyzArg(x, y, z, p);
    const std::vector<SceneObject *> members = movable(document, s);
    // With no members the box below would keep its infinite corners, and their sum is not a
    // number. The arguments have been read by now, so a bad point raises for an empty set too.
    if (members.empty())
        return 0;
    // The corners start inside out, so the first origin replaces both of them; a start at zero
    // would pull the origin of the drawing into the box.
    glm::dvec3 lo(INFINITY), hi(-INFINITY);
    for (const SceneObject *scene : members) {
        const glm::dvec3 origin = scene->worldTransform().location;
        lo = glm::min(lo, origin);
        hi = glm::max(hi, origin);
    }
    const glm::dvec3 centre = (lo + hi) * 0.5;
    // Without a z the target takes the centre's own, which makes the z of the shift exactly 0.
    // Example in x: with the centre at 150, move_to(20, 0) has its target at 200 and shifts the
    // members by 50.
    const glm::dvec3 target(10.0 * p[0], -10.0 * p[1], hasZ ? 10.0 * p[2] : centre.z);
    shiftLocations(members, target - centre);
    return int(members.size());
}

// Goes through the set once, converting the value anew for each member because the unit can differ
// between them. Members are written one at a time: if a conversion throws, those before it have
// been set already and no count is returned.
int setAll(const ObjSet &s, const QString &name, py::handle value)
{
    Document *document = requireDoc(s.document);
    requireEditable(document);
    // The rows of a kind hold for all its objects, so their unit is looked
    // up once per kind and field: building the whole table per member is
    // too slow for a 100 000-member set. A member's own schema may define
    // the field differently from its neighbours', so that is asked each time.
    QHash<QString, Unit> units;
    int count = 0;
    for (const UniqueId &id : s.ids) {
        DocumentObject *object = document->objectById(id);
        if (!object || isGenerated(object))
            continue;
        Attribute *attribute = findAttribute(object, name);
        if (!attribute)
            continue;
        Unit unit = Unit::None;
        // The optional separates a field whose own schema says Unit::None from one the schema does
        // not define; only the latter falls through to the table shared by the kind.
        if (const std::optional<Unit> own = ownUnitOf(object, attribute)) {
            unit = *own;
        } else {
            // Both parts are needed in the key: two kinds can have a field of the same name with
            // different units. The name comes from the attribute found and not from the argument,
            // so the entry belongs to the field itself.
            const QString key = object->typeName() + QLatin1Char('/') + attribute->name();
            auto cached = units.constFind(key);
            // A unit of Unit::None is cached like the others, because the test is whether the key
            // exists and not what it holds. The iterator is good only until the hash next changes,
            // so its value is copied out straight away.
            if (cached == units.constEnd())
                cached = units.insert(key, unitOf(object, attribute));
            unit = *cached;
        }
        attributeFromPy(document, attribute, unit, value);
        ++count;
    }
    return count;
}

// Picks ids by Python's slice rules into a new set. The objects are not looked up, so ids of
// deleted ones are carried over.
ObjSet sliceOf(const ObjSet &s, const py::slice &slice)
{
    size_t start = 0, stop = 0, step = 0, length = 0;
    // compute clamps the bounds to the size and fails with the Python error already set, for
    // instance on a step of 0; error_already_set carries that very error to the script.
    if (!slice.compute(s.ids.size(), &start, &stop, &step, &length))
        throw py::error_already_set();
    ObjSet out{s.document, {}};
    out.ids.reserve(length);
    // Counting by length is what makes negative steps work. For s[::-1] on three ids start is 2
    // and step is -1 stored in a size_t; unsigned addition wraps, so start runs 2, 1, 0. The last
    // addition wraps past zero, but the loop has ended and the value is not used.
    for (size_t i = 0; i < length; ++i, start += step)
        out.ids.push_back(s.ids[start]);
    return out;
}

// The host's callbacks may be unset, and calling an empty one would fail with a message of no use
// to a script. Both select methods come through here, so they raise the same RuntimeError.
void requireSelectionHost()
{
    if (!host().setSelection)
        throw std::runtime_error("selection is not available in this host");
}

// An ObjSet keeps ids and no object pointers, so it may outlive the objects in it, and each call
// looks them up afresh. What a deleted member does depends on the call: iterating, first, filter
// and of_type pass over it, get gives None in its place, and indexing hands it to resolve.
void bindObjectSet(py::module_ &m)
{
    py::class_<ObjSet> set(m, "ObjectSet",
                           "An ordered set of objects. Its bulk calls (set, move, delete) run natively:\n"
                           "at 100k objects prefer them to a Python loop.");
    // Counts ids, including those whose object is gone, so len(s) can be larger than the number of
    // objects a loop over s yields.
    set.def("__len__", [](const ObjSet &s) { return s.ids.size(); });
    set.def("__bool__", [](const ObjSet &s) { return !s.ids.empty(); });
    set.def("__iter__", [](const ObjSet &s) {
        Document *document = requireDoc(s.document);
        // All members are wrapped into a list before the first is handed out, so the loop body may
        // delete or create objects without disturbing the walk. An object deleted during the loop
        // still comes up, as its wrapper is in the list.
        py::list objects;
        for (const UniqueId &id : s.ids)
            if (DocumentObject *object = document->objectById(id))
                objects.append(bridge::wrapObject(document, object));
        return py::iter(objects);
    });
    set.def("__getitem__", [](const ObjSet &s, py::ssize_t index) {
        // The size is made signed so that the comparisons with a negative index work; against a
        // size_t the index would turn into a huge positive number. With three ids, -1 becomes 2,
        // while -4 becomes -1 and raises.
        const auto size = py::ssize_t(s.ids.size());
        if (index < 0)
            index += size;
        if (index < 0 || index >= size)
            throw py::index_error("ObjectSet index out of range");
        const ObjRef ref{s.document, s.ids[size_t(index)]};
        return bridge::wrapObject(ref.document, resolve(ref));
    });
    // The second overload of the same name: a slice does not convert to the integer the first one
    // takes, so the binding library goes on to this one.
    set.def("__getitem__", &sliceOf);
    set.def("__contains__", [](const ObjSet &s, py::handle item) {
        // Anything but a vro object, an id string included, is simply not in the set; Python's in
        // operator is expected to answer rather than raise here.
        if (!py::isinstance<ObjRef>(item))
            return false;
        const UniqueId id = py::cast<const ObjRef &>(item).id;
        return std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end();
    });
    // A union that keeps order: the left set stays as it is, with any repeats it has, and from the
    // right come the ids not seen so far. Example: [1, 2] + [2, 3, 3] gives [1, 2, 3]. insert
    // reports whether the id was new, so one lookup both tests and records it.
    set.def("__add__", [](const ObjSet &a, const ObjSet &b) {
        ObjSet out = a;
        std::unordered_set<UniqueId> seen(a.ids.begin(), a.ids.end());
        for (const UniqueId &id : b.ids)
            if (seen.insert(id).second)
                out.ids.push_back(id);
        return out;
    });
    set.def("__repr__", [](const ObjSet &s) { return QStringLiteral("<vro.ObjectSet of %1>").arg(s.ids.size()); });
    set.def_property_readonly(
        "ids",
        [](const ObjSet &s) {
            py::list ids;
            for (const UniqueId &id : s.ids)
                ids.append(py::cast(id.toString()));
            return ids;
        },
        "The ids, in order.");
    set.def(
        "first",
        [](const ObjSet &s) {
            Document *document = requireDoc(s.document);
            for (const UniqueId &id : s.ids)
                if (DocumentObject *object = document->objectById(id))
                    return bridge::wrapObject(document, object);
            // A lambda with no stated return type must return the same type everywhere, so None is
            // made a plain py::object, as wrapObject returns above.
            return py::object(py::none());
        },
        "The first object that still exists, or None.");
    set.def(
        "filter",
        [](const ObjSet &s, const py::function &predicate) {
            Document *document = requireDoc(s.document);
            ObjSet out{s.document, {}};
            for (const UniqueId &id : s.ids) {
                // The predicate is Python code and may delete objects as it goes, so each id is
                // looked up when its turn comes; pointers collected beforehand could dangle.
                DocumentObject *object = document->objectById(id);
                if (!object)
                    continue;
                // An exception in the predicate leaves the loop and reaches the script, and the
                // partial result is dropped. A verdict of None counts as false.
                const py::object verdict = predicate(bridge::wrapObject(document, object));
                if (py::cast<bool>(verdict))
                    out.ids.push_back(id);
            }
            return out;
        },
        py::arg("predicate"), "Objects for which predicate(obj) is true.");
    // Goes by typeMatches, as doc.objects(type=...) does, and not by the plain comparison of
    // stored names that ofType makes.
    set.def(
        "of_type",
        [](const ObjSet &s, const QString &type) {
            Document *document = requireDoc(s.document);
            ObjSet out{s.document, {}};
            for (const UniqueId &id : s.ids)
                if (const DocumentObject *object = document->objectById(id); object && typeMatches(object, type))
                    out.ids.push_back(id);
            return out;
        },
        py::arg("type"), "Only objects of this type name.");
    set.def(
        "get",
        [](const ObjSet &s, const QString &name) {
            Document *document = requireDoc(s.document);
            py::list out;
            // A deleted object gives None instead of being left out, so the values stay in step
            // with ids: value number i belongs to id number i.
            for (const UniqueId &id : s.ids)
                out.append(document->objectById(id) ? getAttr(ObjRef{s.document, id}, name) : py::none());
            return out;
        },
        py::arg("attribute"), "One value per object (raises if one lacks the attribute).");
    set.def("set", &setAll, py::arg("attribute"), py::arg("value"),
            "Set one attribute on every object that has it (generated parts are skipped).\n"
            "Returns how many were set.");
    set.def("move", &moveBy, py::arg("dx"), py::arg("dy") = py::none(), py::arg("dz") = py::none(),
            "Move every object BY a delta (dx, dy, dz) mm. Accepts move(dx, dy[, dz]) or\n"
            "move((dx, dy[, dz])). Returns how many moved. Use move_to(...) for an\n"
            "absolute point.");
    set.def("move_to", &moveTo, py::arg("x"), py::arg("y") = py::none(), py::arg("z") = py::none(),
            "Move the whole set TO an absolute point: translate it rigidly so the centre\n"
            "of the members' world origins lands at (x, y[, z]) mm (relative layout kept;\n"
            "z unchanged if omitted). Accepts move_to(x, y[, z]) or move_to((x, y[, z])).\n"
            "Returns how many moved.");
    set.def(
        "delete",
        [](const ObjSet &s) {
            Document *document = requireDoc(s.document);
            requireEditable(document);
            // The ids are gathered first and the deletion is made in one call, so the set is never
            // walked while objects are going. Ids already gone and generated parts are left out.
            QList<UniqueId> ids;
            for (const UniqueId &id : s.ids)
                if (const DocumentObject *object = document->objectById(id); object && !isGenerated(object))
                    ids.append(id);
            // With nothing left to delete the operation is not started at all and the answer is 0.
            return ids.isEmpty() ? 0 : Ops::deleteObjects(document, ids);
        },
        "Delete every object (one bulk removal). Returns how many were removed.");
    set.def(
        "select",
        [](const ObjSet &s) {
            requireSelectionHost();
            // The ids go to the host as they stand: unlike most calls of the set, this one looks
            // up neither the document nor the objects.
            host().setSelection(QList<UniqueId>(s.ids.begin(), s.ids.end()));
        },
        "Make these objects the canvas selection.");
}

// Both classes follow Python's with protocol. Making one has no effect on the document; __enter__
// makes the change and __exit__ ends it. Both __exit__ functions return false, which tells Python
// to let an exception from the block carry on.
void bindScopes(py::module_ &m)
{
    py::class_<TransactionContext>(m, "Transaction", "Context manager returned by Document.transaction().")
        .def("__enter__",
             [](const TransactionContext &t) {
                 Document *document = requireDoc(t.document);
                 detail::beginUserTransaction(document, t.name);
                 // This is what the script gets after as. It is a separate copy: Python calls
                 // __exit__ on the object the with statement began with.
                 return TransactionContext{t.document, t.name};
             })
        .def("__exit__", [](const TransactionContext &t, py::object type, py::object, py::object) {
            Document *document = requireDoc(t.document);
            // Python passes None as the exception type when the block ended normally, so the flag
            // is true then and false when an exception is on its way out.
            detail::endUserTransaction(document, type.is_none());
            return false;
        });

    py::class_<CanvasContext>(m, "CanvasContext", "Context manager returned by Document.on_canvas().")
        .def("__enter__",
             [](CanvasContext &c) {
                 Document *document = requireDoc(c.document);
                 requireEditable(document);
                 DocumentObject *canvas = document->objectById(c.canvas);
                 // qobject_cast of a null pointer is null, so this one test covers both a canvas
                 // deleted since on_canvas and an id that now belongs to something else. It comes
                 // before the active container is touched.
                 if (!qobject_cast<GeneralSceneDescription *>(canvas))
                     throw ObjectGoneError("the canvas no longer exists");
                 // Read on entry and not when the context is made, so nested blocks unwind
                 // properly: with sheet A outside and sheet B inside, leaving the inner block goes
                 // back to A and leaving the outer one to what was active before A.
                 c.previous = document->activeContainer();
                 document->setActiveContainer(canvas);
                 return bridge::wrapObject(document, canvas);
             })
        .def("__exit__", [](CanvasContext &c, py::object, py::object, py::object) {
            // A plain test in place of requireDoc: if the document was closed inside the block
            // there is nothing to restore, and throwing here would cover up the block's own
            // exception.
            if (c.document)
                c.document->setActiveContainer(c.previous.data());
            return false;
        });
}

// Compares the stored type name exactly and walks the whole document on each call, so a script
// that needs the layers or classes repeatedly does better to keep the set.
ObjSet ofType(Document *document, const QString &typeName)
{
    ObjSet out{document, {}};
    for (const auto &object : document->objects())
        if (object->typeName() == typeName)
            out.ids.push_back(object->id());
    return out;
}

template <typename Kind>
Kind *organiserArg(Document *document, py::handle value, const char *message)
{
    // The cast is null both when no object was found and when it is of another kind, so a class
    // passed as a layer ends in the TypeError with the caller's message. Callers can therefore use
    // the result without a null test.
    auto *object = qobject_cast<Kind *>(objectFrom(document, value));
    if (!object)
        throw py::type_error(message);
    return object;
}

// The arguments are resolved before the walk, so a wrong layer or class raises even when the
// drawing is empty. In the loop a null pointer or an empty optional means that filter was not
// given, and an object has to pass all the filters that were.
ObjSet query(Document *document, py::handle type, py::handle layer, py::handle cls, py::handle canvas,
             py::handle name)
{
    // An empty type string is treated like None, because the loop asks whether typeName is empty.
    const QString typeName = type.is_none() ? QString() : py::cast<QString>(type);
    const DesignLayer *onLayer =
        layer.is_none() ? nullptr : organiserArg<DesignLayer>(document, layer, "layer= must be a vro.Layer or its id");
    const ObjectType *ofClass =
        cls.is_none() ? nullptr : organiserArg<ObjectType>(document, cls, "cls= must be a vro.Class or its id");
    const DocumentObject *onCanvas = canvas.is_none() ? nullptr : canvasFrom(document, canvas);
    // The optional tells a missing name from an empty one: name='' is still a filter and keeps the
    // objects without a label. The converted pattern has to cover the whole label, so 'Box' does
    // not find 'Box 1' while 'Box*' does.
    std::optional<QRegularExpression> pattern;
    if (!name.is_none())
        pattern.emplace(QRegularExpression::wildcardToRegularExpression(py::cast<QString>(name)),
                        QRegularExpression::CaseInsensitiveOption);
    ObjSet out{document, {}};
    // Type names repeat across a drawing: each is matched once.
    QHash<QString, bool> typeVerdicts;
    for (const auto &owned : document->objects()) {
        DocumentObject *object = owned.get();
        const auto *scene = qobject_cast<const SceneObject *>(object);
        // Without a type, objects that are no SceneObject and those linked to a parent asset are
        // left out, so a script sees an assembled item and not its pieces. Naming a type lifts
        // both limits, which is how doc.objects(type='Department') can work.
        if (typeName.isEmpty()) {
            if (!scene || scene->parentAssetLink().linkedObject())
                continue;
        } else {
            const QString stored = object->typeName();
            auto verdict = typeVerdicts.constFind(stored);
            if (verdict == typeVerdicts.constEnd())
                verdict = typeVerdicts.insert(stored, typeMatches(object, typeName));
            if (!*verdict)
                continue;
        }
        // The layer is compared by pointer, so a namesake does not pass. An object that is no
        // SceneObject has no layer to compare and drops out as soon as one is asked for; the class
        // test below works the same way.
        if (onLayer && (!scene || scene->designLayerLink().linkedObject() != onLayer))
            continue;
        if (ofClass && (!scene || scene->objectTypeLink().linkedObject() != ofClass))
            continue;
        if (onCanvas && document->containerOf(object) != onCanvas)
            continue;
        // An invalid pattern (an unclosed '[') matches no label.
        if (pattern && !pattern->match(object->label()).hasMatch())
            continue;
        out.ids.push_back(object->id());
    }
    return out;
}

// A sheet is a GeneralSceneDescription whose paper setup link leads to an object; one without it
// is no sheet. The ids are those of the container and not of the paper. exportSheets relies on
// both facts when it follows the link without testing for null.
ObjSet sheetsOf(Document *document)
{
    ObjSet out{document, {}};
    for (const auto &object : document->objects())
        if (auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
            space && space->paperSetupLink().linkedObject())
            out.ids.push_back(space->id());
    return out;
}

// Created objects land in the run's step; the new one becomes the active one.
py::object addOrganiser(const DocRef &d, const QString &given, bool existOk, const char *typeName,
                        const char *noun, const char *member, DocumentObject *(Document::*add)(const QString &))
{
    Document *document = requireDoc(d.document);
    requireEditable(document);
    // Trimmed before both the lookup and the creation, so ' Lighting ' finds an existing
    // 'Lighting' and never makes a second one with blanks in its name.
    const QString name = given.trimmed();
    if (name.isEmpty())
        throw py::value_error(QStringLiteral("%1: name must not be empty").arg(QLatin1String(member)).toStdString());
    if (DocumentObject *existing = organizerByName(document, QString::fromLatin1(typeName), name)) {
        if (!existOk)
            throw py::value_error(QStringLiteral("a %1 named '%2' already exists (exist_ok=False)")
                                      .arg(QLatin1String(noun), name)
                                      .toStdString());
        // An existing one is returned as found: this path does not make it the active one, whereas
        // add_class activates its leaf whether found or made.
        return bridge::wrapObject(document, existing);
    }
    // The member pointer is what lets layers and departments share this function; the type name
    // passed beside it must be the type that member creates, or the lookup above would search
    // among the wrong objects.
    DocumentObject *made = (document->*add)(name);
    if (!made)
        throw py::value_error(
            QStringLiteral("%1: could not create the %2").arg(QLatin1String(member), QLatin1String(noun)).toStdString());
    return bridge::wrapObject(document, made);
}

// The class whose whole dashed path is `path`, ignoring case and blanks
// around the levels: the document's own path walk matches case exactly and
// would add "rig-truss" beside "RIG-TRUSS".
DocumentObject *classAtPath(Document *document, const QString &path)
{
    // Example: ' rig - truss ' splits into ' rig ' and ' truss ', is trimmed and joined to
    // 'rig-truss', and then matches the class shown as 'RIG-TRUSS'. Empty levels are dropped, so
    // 'RIG--TRUSS' finds the same class.
    QStringList levels;
    for (const QString &level : path.split(QLatin1Char('-')))
        if (!level.trimmed().isEmpty())
            levels << level.trimmed();
    const QString wanted = levels.join(QLatin1Char('-'));
    for (const auto &object : document->objects())
        if (auto *type = qobject_cast<ObjectType *>(object.get());
            type && type->displayPath().compare(wanted, Qt::CaseInsensitive) == 0)
            return type;
    return nullptr;
}

// Works in a fixed order: try the page values, add the sheet, apply the values to its paper, lay
// out the title block, return the container. The values have to be applied before the layout,
// which depends on the size of the paper.
py::object addSheet(const DocRef &d, py::object name, py::object size, py::object orientation, py::object margins,
                    py::object unit)
{
    Document *document = requireDoc(d.document);
    requireEditable(document);
    // No name and a name of blanks both come out as an empty label, which is passed on as the
    // request for a default name.
    const QString label = name.is_none() ? QString() : py::cast<QString>(name).trimmed();
    // Tried on a page setup the document never sees, so a bad value adds no sheet.
    {
        PaperProperties scratch;
        applyPageSetup(&scratch, size, orientation, margins, unit);
    }
    PaperProperties *paper = Ops::addSheet(document, label);
    if (!paper)
        throw std::runtime_error("add_sheet: could not create the sheet");
    applyPageSetup(paper, size, orientation, margins, unit);
    // The title block was laid out for the default paper; lay it out again
    // for the size just set.
    if (!(size.is_none() && orientation.is_none() && margins.is_none()))
        syncSheetTitleBlock(document, paper, QString());
    // The script gets the sheet's container, the kind of object that doc.sheets lists and
    // on_canvas takes, and not the PaperProperties changed above.
    return bridge::wrapObject(document, Ops::sheetContainer(document, paper, true));
}

// Builds the complete list of jobs first and gives it to the host in a single call, so an
// unsupported format, a missing host callback or a drawing without sheets raises before any file
// is written.
py::list exportSheets(const DocRef &d, const QString &directory, const QString &format, int dpi)
{
    Document *document = requireDoc(d.document);
    if (format.toLower() != QLatin1String("pdf"))
        throw py::value_error("export_sheets: only format='pdf' is supported");
    if (!host().exportSheetsPdf)
        throw std::runtime_error(
            "PDF export is not available in this host (needs the running app, not a headless run)");
    QString folder = directory;
    // Trailing separators are removed because one is added back when the path is joined:
    // 'C:/plots//' becomes 'C:/plots', and a sheet 'Plan' goes to 'C:/plots/Plan.pdf'. An empty
    // directory gives bare file names.
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    std::vector<std::pair<UniqueId, QString>> jobs;
    py::list paths;
    // The loop binds to a member of the temporary set, and that keeps the whole set alive until
    // the loop is over.
    for (const UniqueId &id : sheetsOf(document).ids) {
        auto *space = qobject_cast<GeneralSceneDescription *>(document->objectById(id));
        DocumentObject *paper = space->paperSetupLink().linkedObject();
        // The file takes the label of the paper and not of the container; a label that is empty or
        // all blanks falls back to 'Sheet'.
        QString file = paper->label().trimmed();
        if (file.isEmpty())
            file = QStringLiteral("Sheet");
        // Replacing the separators also keeps a label from naming a folder: 'Plot 1:50' becomes
        // 'Plot 1_50' and 'A/B' becomes 'A_B'. Only the label is treated, so the drive colon and
        // the slashes of the directory survive.
        for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
            file.replace(c, QLatin1Char('_'));
        const QString path = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + file + QStringLiteral(".pdf");
        // The job carries the id of the paper, although the loop runs over the ids of the
        // containers.
        jobs.emplace_back(paper->id(), path);
        paths.append(py::cast(path));
    }
    if (jobs.empty())
        throw py::value_error("export_sheets: the document has no paperwork sheets");
    const QString error = host().exportSheetsPdf(jobs, dpi);
    // An empty string is the host's sign of success. Any other text is raised as it is, and the
    // paths are then not returned.
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return paths;
}

// The caller's own callback is tested first, then the one that names the active document. The &&
// chain stops at the first miss, so neither an empty activeDocument nor a headless host leads to a
// call that cannot be made.
bool isActiveInApp(Document *document, const std::function<bool()> &hasAction)
{
    return hasAction() && host().activeDocument && host().activeDocument() == document;
}

void saveDocument(const DocRef &d)
{
    Document *document = requireDoc(d.document);
    // The host's save callback takes no document, so one other than the active document has to be
    // refused here. The check runs during the call, where the script can still catch the error;
    // the save itself waits until the run is over.
    if (!isActiveInApp(document, [] { return bool(host().saveDocument); }))
        throw std::runtime_error("save(): only the active document can be saved, in the app");
    deferAfterRun([] {
        if (host().saveDocument)
            host().saveDocument();
    });
}

void saveDocumentAs(const DocRef &d, const QString &path)
{
    Document *document = requireDoc(d.document);
    if (!isActiveInApp(document, [] { return bool(host().saveDocumentAs); }))
        throw std::runtime_error("save_as(): only the active document can be saved, in the app");
    // Letter case is ignored, so 'plan.vro' passes; 'plan.vro.bak' and a path without an ending do
    // not. Nothing is appended for the script.
    if (!path.endsWith(QLatin1String(".VRO"), Qt::CaseInsensitive))
        throw py::value_error("save_as(): the path must end in .VRO");
    deferAfterRun([path] {
        if (host().saveDocumentAs)
            host().saveDocumentAs(path);
    });
}

// Checks the arguments and turns the options into QVariants while the script is still running,
// then queues the part that builds objects. With planImport the file is examined during the call;
// without it the whole import is queued.
void importFile(const DocRef &d, const QString &path, py::object options, bool interactive)
{
    requireDoc(d.document);
    if (!host().importFileConfigured)
        throw std::runtime_error("import is not available in this host");
    if (!options.is_none() && !PyDict_Check(options.ptr()))
        throw py::type_error("options must be a dict {name: value}");
    QMap<QString, QVariant> values;
    if (!options.is_none())
        for (const auto &[key, value] : py::reinterpret_borrow<py::dict>(options)) {
            // A bytes key names the option as its UTF-8 text would.
            const QString name = bridge::textArg(key);
            // The bool test must come before the integer one: Python's bool is a kind of int, so
            // True would otherwise arrive as the number 1.
            if (PyBool_Check(value.ptr()))
                values.insert(name, py::cast<bool>(value));
            else if (PyLong_Check(value.ptr()))
                values.insert(name, QVariant::fromValue(py::cast<qint64>(value)));
            else if (PyFloat_Check(value.ptr()))
                values.insert(name, py::cast<double>(value));
            else
                values.insert(name, py::cast<QString>(py::str(value)));
        }
    // What stops the import before it builds reaches the script.
    if (host().planImport) {
        ImportPlan plan = host().planImport(path, interactive, values);
        if (!plan.refusal.isEmpty())
            throw std::runtime_error(plan.refusal.toStdString());
        // Only the building is left to do later. The return below keeps the same file from being
        // queued a second time through importFileConfigured.
        deferAfterRun(std::move(plan.finish));
        return;
    }
    // Captured by value because the queued call runs after this function has returned and its
    // arguments are gone.
    deferAfterRun([path, interactive, values] {
        if (host().importFileConfigured)
            host().importFileConfigured(path, interactive, values);
    });
}

template <typename Kind>
void setActive(const DocRef &d, py::handle value, const char *message, void (Document::*set)(DocumentObject *))
{
    // organiserArg throws before the setter is reached, so a value of the wrong kind leaves the
    // active layer or class as it was.
    Document *document = requireDoc(d.document);
    (document->*set)(organiserArg<Kind>(document, value, message));
}

// A DocRef is a handle that a script may keep after the document has closed. For that reason the
// methods check the document when they are called, mostly through requireDoc, and do not rely on a
// check made when the handle was created.
void bindDocument(py::module_ &m)
{
    py::class_<DocRef> doc(m, "Document", "An open drawing.");
    // Calling this without a with statement does nothing to the document: the transaction starts
    // in __enter__, and that is also where a closed document is noticed.
    doc.def(
        "transaction", [](const DocRef &d, const QString &name) { return TransactionContext{d.document, name}; },
        py::arg("name"),
        "with doc.transaction('Name'): ... — one named undo step. An exception inside\n"
        "the block undoes it (objects it created are removed) and propagates.");
    doc.def(
        "objects",
        [](const DocRef &d, py::object type, py::object layer, py::object cls, py::object canvas, py::object name) {
            return query(requireDoc(d.document), type, layer, cls, canvas, name);
        },
        py::arg("type") = py::none(), py::arg("layer") = py::none(), py::arg("cls") = py::none(),
        py::arg("canvas") = py::none(), py::arg("name") = py::none(),
        "Drawing objects, optionally filtered by type name ('Line', 'LightingDevice'),\n"
        "layer and class. Without `type`, layers/classes/containers are excluded.\n"
        "By DEFAULT returns objects on EVERY canvas (the model space and all sheets).\n"
        "canvas= narrows to one canvas: doc.model_space, a sheet, or a sheet name\n"
        "(case-insensitive, like doc.sheet()). name= is a case-insensitive glob on the\n"
        "object's label ('Box Corner*', '*coupler*') that COMBINES with the other\n"
        "filters, so doc.objects(type='SceneObject3D', name='Box Corner*') selects only\n"
        "the meshes and never a viewport that shares the name prefix.");
    doc.def(
        "get",
        [](const DocRef &d, const QString &id) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, document->objectById(UniqueId::fromString(id.trimmed())));
        },
        py::arg("id"), "The object with this id, or None.");
    doc.def_property_readonly(
        "selection",
        [](const DocRef &d) {
            Document *document = requireDoc(d.document);
            if (!host().selection)
                throw std::runtime_error("selection is not available in this host");
            // Kept in a variable because begin and end must come from the same list; two calls of
            // the host would give two. The set is a copy, so later changes to the selection do not
            // show in it.
            const QList<UniqueId> ids = host().selection();
            return ObjSet{document, std::vector<UniqueId>(ids.begin(), ids.end())};
        },
        "The canvas selection (ObjectSet).");
    doc.def(
        "select",
        [](const DocRef &d, py::object objects) {
            Document *document = requireDoc(d.document);
            requireSelectionHost();
            // The ids are worked out before the host is called, so an argument that raises leaves
            // the selection alone.
            const std::vector<UniqueId> ids = idsFrom(document, objects);
            host().setSelection(QList<UniqueId>(ids.begin(), ids.end()));
        },
        py::arg("objects"), "Select objects (an ObjectSet, list of objects/ids, or one object).");
    doc.def_property_readonly(
        "layers", [](const DocRef &d) { return ofType(requireDoc(d.document), QStringLiteral("DesignLayer")); },
        "Design layers.");
    doc.def_property_readonly(
        "classes", [](const DocRef &d) { return ofType(requireDoc(d.document), QStringLiteral("ObjectType")); },
        "Classes (object types).");
    doc.def_property_readonly(
        "sheets", [](const DocRef &d) { return sheetsOf(requireDoc(d.document)); }, "Paperwork sheets.");
    doc.def(
        "sheet",
        [](const DocRef &d, const QString &name) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, sheetNamed(document, name));
        },
        py::arg("name"),
        "The paperwork sheet with this name (case-insensitive), or None.\n"
        "Example: sheet = doc.sheet('Sheet 1')");
    doc.def("add_sheet", &addSheet, py::arg("name") = py::none(), py::kw_only(), py::arg("size") = py::none(),
            py::arg("orientation") = py::none(), py::arg("margins") = py::none(), py::arg("unit") = py::none(),
            "Add a paperwork sheet (like the + in the sheet list) and return it. `name`\n"
            "defaults to 'Sheet N'. New sheets are A3 landscape with 10 mm margins and take\n"
            "the document's default title block; `size` ('A1', ... or a (w, h) mm pair),\n"
            "`orientation`, `margins` and `unit` override that (see vro.Sheet).\n"
            "Example: plot = doc.add_sheet('Lighting Plot', size='A1')");
    doc.def("export_sheets", &exportSheets, py::arg("directory"), py::arg("format") = QStringLiteral("pdf"),
            py::arg("dpi") = 300,
            "Export every paperwork sheet to `directory` as one PDF per sheet (named after\n"
            "the sheet, illegal characters replaced). format='pdf' only for now. `dpi` is the\n"
            "resolution (72..2400, default 300). Returns the list of written paths. Reuses\n"
            "File > Export > PDF; GUI-host only (raises in a headless run).\n"
            "Example: doc.export_sheets('C:/plots')");
    doc.def_property_readonly(
        "model_space",
        [](const DocRef &d) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, bridge::modelSpaceContainer(document));
        },
        "The design canvas (model space) — the canvas new objects go on by default.");
    doc.def_property_readonly(
        "active_canvas",
        [](const DocRef &d) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, document->activeContainer());
        },
        "The canvas new objects go on right now: doc.model_space, a sheet, or None.");
    doc.def(
        "on_canvas",
        [](const DocRef &d, py::object canvas) {
            Document *document = requireDoc(d.document);
            // The canvas is resolved now, so a wrong name raises at on_canvas itself, but it
            // becomes active only in __enter__. The empty last member is the previous canvas,
            // filled in at that point.
            DocumentObject *target = canvasFrom(document, canvas);
            return CanvasContext{document, target->id(), {}};
        },
        py::arg("canvas"),
        "with doc.on_canvas(sheet): ... — every object created inside the block (draw,\n"
        "place and duplicate ops) goes on that canvas instead of the design canvas, and\n"
        "undoes with the run. `canvas` is a sheet, a sheet name or doc.model_space.\n"
        "The previous canvas is restored when the block ends, also on error.\n"
        "Example:\n"
        "    with doc.on_canvas('Sheet 1'):\n"
        "        vro.ops.draw.text((20, 20), 'GENERAL NOTES')");
    doc.def_property(
        "active_layer",
        [](const DocRef &d) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, document->activeDesignLayer());
        },
        [](const DocRef &d, py::object value) {
            setActive<DesignLayer>(d, value, "active_layer must be a vro.Layer", &Document::setActiveDesignLayer);
        },
        "Layer new objects go on.");
    doc.def_property(
        "active_class",
        [](const DocRef &d) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, document->activeObjectType());
        },
        [](const DocRef &d, py::object value) {
            setActive<ObjectType>(d, value, "active_class must be a vro.Class", &Document::setActiveObjectType);
        },
        "Class new objects get.");
    // Makes one lookup method per type name. The inner lambda keeps a copy of the pointer, which
    // stays good after this function returns because the callers pass string literals; text held
    // in a local buffer would not do.
    const auto lookup = [](const char *typeName) {
        return [typeName](const DocRef &d, const QString &name) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, organizerByName(document, QString::fromLatin1(typeName), name));
        };
    };
    doc.def("layer", lookup("DesignLayer"), py::arg("name"),
            "The design layer with this name (case-insensitive), or None.\n"
            "Example: layer = doc.layer('Lighting') or doc.add_layer('Lighting')");
    doc.def("cls", lookup("ObjectType"), py::arg("path"),
            "The class with this name or dashed path (case-insensitive), or None.\n"
            "Example: rig = doc.cls('RIG-TRUSS')");
    doc.def("department", lookup("Department"), py::arg("name"),
            "The department with this name (case-insensitive), or None.\n"
            "Example: dept = doc.department('Lighting')");
    doc.def(
        "add_layer",
        [](const DocRef &d, const QString &name, bool existOk) {
            return addOrganiser(d, name, existOk, "DesignLayer", "layer", "add_layer", &Document::addDesignLayer);
        },
        py::arg("name"), py::kw_only(), py::arg("exist_ok") = true,
        "Create a design layer, or return the existing one of that name (exist_ok=True,\n"
        "the default). exist_ok=False raises if a layer of that name already exists.\n"
        "Example: layer = doc.add_layer('Lighting')");
    doc.def(
        "add_class",
        [](const DocRef &d, const QString &given, bool existOk) {
            Document *document = requireDoc(d.document);
            requireEditable(document);
            const QString path = given.trimmed();
            if (path.isEmpty())
                throw py::value_error("add_class: path must not be empty");
            // Tested before anything is looked up for reuse or created, so a refusal adds no
            // levels and leaves the active class unchanged.
            if (!existOk && organizerByName(document, QStringLiteral("ObjectType"), path))
                throw py::value_error(
                    QStringLiteral("a class '%1' already exists (exist_ok=False)").arg(path).toStdString());
            // The lookup that ignores case has to come first: addObjectTypePath is reached only
            // when no class matches, and it then adds the levels that are missing.
            DocumentObject *leaf = classAtPath(document, path);
            if (!leaf)
                leaf = document->addObjectTypePath(path, nullptr);
            if (!leaf)
                throw py::value_error("add_class: could not create the class");
            // Done for a found class as well as a new one, so after add_class the leaf is in
            // either case the class new objects get.
            document->setActiveObjectType(leaf);
            return bridge::wrapObject(document, leaf);
        },
        py::arg("path"), py::kw_only(), py::arg("exist_ok") = true,
        "Create a class; 'RIG-TRUSS' creates the missing levels and returns the leaf, or\n"
        "returns the existing one of that path (exist_ok=True, the default). exist_ok=False\n"
        "raises if the class path already exists.");
    doc.def(
        "add_department",
        [](const DocRef &d, const QString &name, bool existOk) {
            return addOrganiser(d, name, existOk, "Department", "department", "add_department",
                                &Document::addDepartment);
        },
        py::arg("name"), py::kw_only(), py::arg("exist_ok") = true,
        "Create a department, or return the existing one of that name (exist_ok=True, the\n"
        "default). exist_ok=False raises if a department of that name already exists.\n"
        "Its StackOrder breaks 2D draw-order ties within a layer and class. List them with\n"
        "doc.objects(type='Department'); assign one with obj['Department'] = dept.\n"
        "Example: doc.add_department('Lighting')");
    doc.def_property_readonly(
        "modified", [](const DocRef &d) { return requireDoc(d.document)->isModified(); }, "Unsaved changes?");
    doc.def("save", &saveDocument, "Save (File > Save). Runs after the script finishes.");
    doc.def("save_as", &saveDocumentAs, py::arg("path"),
            "Save to a new .VRO file with no dialog (File > Save As); the document then\n"
            "lives at that path. Runs after the script finishes. Save a document set up with\n"
            "units, classes, sheets and a title block to make a template.\n"
            "Example: doc.save_as(r'C:/Templates/Metric A3.VRO')");
    doc.def("import_file", &importFile, py::arg("path"), py::kw_only(), py::arg("options") = py::none(),
            py::arg("interactive") = false,
            "Import a file (DWG, DXF, PDF, SVG, GDTF, MVR, 3D). By DEFAULT it runs with NO\n"
            "Import dialog (interactive=False) so it never leaves a modal dialog blocking\n"
            "later calls; pass interactive=True for the review dialog. `options` is a dict of\n"
            "importer options keyed by name (e.g. {'unitScale': 0.001}) overriding the\n"
            "defaults. The import runs AFTER the script finishes (an importer owns its own\n"
            "transaction), so it does NOT return the created objects — find them afterwards\n"
            "by their source path: [o for o in doc.objects() if o.source_file == path].\n"
            "The file is read at the call: RuntimeError when no importer reads its kind,\n"
            "it cannot be opened or read, or the format needs a saved document; only a\n"
            "failure while the objects are built is reported in the window afterwards.\n"
            "Example: doc.import_file(r'C:/models/truss.3ds')");
    // Takes any object so that comparing with, say, None answers False and does not raise. The
    // cast is reached only after the type test. Handles from two separate vro.doc() calls are
    // equal when they point to the same document.
    doc.def("__eq__", [](const DocRef &d, py::object other) {
        return py::isinstance<DocRef>(other) && py::cast<const DocRef &>(other).document == d.document;
    });
    // Makes hash(doc) raise TypeError, so a document cannot be a dict key or a set member.
    // Equality follows the document pointer, and a hash would have to follow it too.
    doc.attr("__hash__") = py::none();
    doc.def("__repr__", [](const DocRef &d) {
        return d.document ? QStringLiteral("<vro.Document>") : QStringLiteral("<vro.Document (closed)>");
    });

    py::module_ app = m.def_submodule("app", "The running application.");
    app.def(
        "active_document",
        []() -> py::object {
            // Having no document is an ordinary answer here and becomes None, while vro.doc()
            // below raises for it. The stated return type is needed because the two returns have
            // different types.
            try {
                return py::cast(DocRef{bridge::readDocument()});
            } catch (const std::runtime_error &) {
                return py::none();
            }
        },
        "The document scripts act on, or None.");
    app.def(
        "status",
        [](const QString &message) {
            // Without a window the message is dropped silently, here and in error below, so a
            // script that reports its progress also runs headless. open and new raise instead,
            // since a script would go on as if they had worked.
            if (host().showStatus)
                host().showStatus(message);
        },
        py::arg("message"), "Show a message in the status bar.");
    app.def(
        "error",
        [](const QString &message) {
            if (host().showError)
                host().showError(message);
        },
        py::arg("message"), "Show an error in the status bar.");
    // The window may have gone by the time a queued call runs: it looks the
    // callback up again then.
    app.def(
        "open",
        [](const QString &path) {
            // Tested now as well as in the queued call: this test can still raise into the script,
            // the later one can only skip.
            if (!host().openFile)
                throw std::runtime_error("open is not available in this host");
            deferAfterRun([path] {
                if (host().openFile)
                    host().openFile(path);
            });
        },
        py::arg("path"), "Open a .VRO file. Runs after the script finishes.");
    app.def(
        "new",
        [] {
            if (!host().newDocument)
                throw std::runtime_error("new is not available in this host");
            deferAfterRun([] {
                if (host().newDocument)
                    host().newDocument();
            });
        },
        "Start a new document. Runs after the script finishes.");
    app.def(
        "wait_idle",
        [] {
            // Headless there is nothing in flight to wait for.
            if (host().waitIdle)
                host().waitIdle();
        },
        "Finish any pending viewport / sheet renders and drain the event loop, so a\n"
        "following screenshot or read sees fully-rendered content rather than a\n"
        "half-finished 'Rendering…' viewport. A no-op in a headless run.\n"
        "Example: vro.app.wait_idle()");
    m.def(
        "doc",
        []() -> DocRef {
            // Handlers are tried from top to bottom, so the one for ObjectGoneError must stay
            // first; below the general one, its message could be replaced by 'no document is
            // open', which is not what happened.
            try {
                return DocRef{bridge::readDocument()};
            } catch (const ObjectGoneError &) {
                throw; // the run's document was closed under it
            } catch (const std::runtime_error &) {
                throw std::runtime_error("vro.doc(): no document is open");
            }
        },
        "The active document (shortcut for vro.app.active_document(), raising if none).");
}

} // namespace

// Fills the module once per interpreter start. The exceptions come first, so that they exist
// before any bound call can throw. fillDimension looks up ops on the module it is given, and that
// submodule is made at the end of this function.
void bindObjects(py::module_ &m)
{
    // Made afresh for every interpreter start: the binding library's own
    // registration keeps the first interpreter's classes for good.
    static PyObject *objectGone = nullptr;
    // Static because the translator below is a lambda without captures, the form the binding
    // library takes, and has no other way to reach the two types. It reads them when an exception
    // is thrown, so after a restart it raises the new interpreter's types.
    static PyObject *readOnly = nullptr;
    objectGone = PyErr_NewExceptionWithDoc("vro.ObjectGone",
                                           "Raised when a vro.Object's object was deleted (by the script, the user or undo).",
                                           PyExc_LookupError, nullptr);
    readOnly = PyErr_NewExceptionWithDoc("vro.ReadOnlyError", "Raised when writing to a part generated by a composite, or an attribute Python "
                                         "cannot set.",
                                         PyExc_AttributeError, nullptr);
    // The reference from the creation above stays with the static pointer and the module gets one
    // of its own, so a script that deletes vro.ObjectGone does not leave the translator with a
    // dead type. As the bases are LookupError and AttributeError, scripts can also catch those.
    m.add_object("ObjectGone", py::reinterpret_borrow<py::object>(objectGone));
    m.add_object("ReadOnlyError", py::reinterpret_borrow<py::object>(readOnly));
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            // An exception that matches neither handler leaves this function again, which is how
            // the binding library learns to try the next translator. A catch-all here would cut
            // off its standard translations, such as runtime_error to RuntimeError.
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const ObjectGoneError &e) {
            PyErr_SetString(objectGone, e.what());
        } catch (const ReadOnlyError &e) {
            PyErr_SetString(readOnly, e.what());
        }
    });

    bindObjectClasses(m);
    bindObjectSet(m);
    bindScopes(m);
    bindDocument(m);

    m.def(
        "object_types",
        [] {
            py::dict out;
            for (const QString &name : DocumentObjectFactory::registeredTypes()) {
                // One throwaway object per registered type is made just to be described; it is
                // added to no document and the unique_ptr destroys it at the end of the turn.
                // Types that are no SceneObject, such as layers, fail the cast and are left out.
                std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(name));
                if (qobject_cast<SceneObject *>(object.get()))
                    out[py::cast(pyTypeName(name))] = describeObject(object.get());
            }
            return out;
        },
        "{type name: describe()-style attribute list} for every drawing object type.");

    py::module_ ops = m.def_submodule("ops", "Operations — the same calls the built-in tools make.");
    py::module_ draw = ops.def_submodule("draw", "Draw primitives. Points are (x, y) in mm, plan Y up.");
    bindDraw(draw);
}

} // namespace VRO::Scripting
