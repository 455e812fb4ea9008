// The typed object classes for lines, circles, texts, groups, layers and
// classes: each adds the members its kind has beyond vro.Object.
#include "scripting/Bridge.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QTextDocumentFragment>

#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Stored coordinates are tenths of a millimetre with Y down, scripts use millimetres with Y up, so
// both are divided by 10 and Y changes sign: stored (250, -40) reads as (25.0, 4.0).
py::tuple planMm(const QPointF &stored)
{
    return py::make_tuple(stored.x() / 10.0, -stored.y() / 10.0);
}

// Drops z: the mapping to world is a plan mapping of x and y only.
QPointF worldOf(const SceneObject *object, const glm::dvec3 &local)
{
    return object->localToWorld(QPointF(local.x, local.y));
}

// Both ends are stored in the line's own frame; scripts speak world mm.
template <void (LineObject::*Set)(const glm::dvec3 &), const glm::dvec3 &(LineObject::*Get)() const>
void bindLineEnd(py::class_<LineRef, ObjRef> &line, const char *name, const char *doc)
{
    // Getter and setter resolve the reference again on each access and keep no pointer between
    // calls, since a script may hold the reference longer than the line exists.
    line.def_property(
        name, [](const LineRef &ref) { auto *l = resolveAs<LineObject>(ref); return planMm(worldOf(l, (l->*Get)())); },
        [](const LineRef &ref, py::object value) {
            auto *l = resolveAs<LineObject>(ref);
            requireWritable(l);
            // The ends live in the line's frame, so the world point has to go through worldToLocal
            // before it is stored. It has no height, which is why the setter below passes the
            // end's present z back in.
            const QPointF local = l->worldToLocal(pointFromPy(value));
            (l->*Set)({local.x(), local.y(), (l->*Get)().z});
        },
        doc);
}

// The parent group's frame, where Location lives; world for top-level objects.
QPointF inParentFrame(const SceneObject *object, const QPointF &world)
{
    // qobject_cast returns null for a null link as well as for a linked object of another type, so
    // both cases fall through to the world frame.
    if (const auto *parent = qobject_cast<const SceneObject *>(object->parentGroupLink().linkedObject()))
        return parent->worldToLocal(world);
    return world;
}

// Takes the base reference type, so LayerRef and ClassRef both bind to it and Kind alone decides
// what the id must resolve to.
template <typename Kind>
Kind *organiser(const ObjRef &ref)
{
    return resolveAs<Kind>(ref);
}

} // namespace

void bindTypedClasses(py::module_ &m)
{
    // pybind11 needs a base class registered before a class that derives from it, so ObjRef must
    // already be bound when this function runs.
    py::class_<LineRef, ObjRef> line(m, "Line", "A straight line.");
    bindLineEnd<&LineObject::setStartPoint, &LineObject::startPoint>(line, "start", "Start point (x, y) in world mm.");
    bindLineEnd<&LineObject::setEndPoint, &LineObject::endPoint>(line, "end", "End point (x, y) in world mm.");
    line.def_property_readonly(
        "length",
        [](const LineRef &ref) {
            auto *l = resolveAs<LineObject>(ref);
            // Both ends are taken to world first, so whatever the frames above the line do to its
            // size counts. Only x and y enter: a world difference of (300, 400) gives 500 stored
            // units, or 50 mm, whatever the heights.
            const QPointF d = worldOf(l, l->endPoint()) - worldOf(l, l->startPoint());
            return std::hypot(d.x(), d.y()) / 10.0;
        },
        "Length in mm.");

    py::class_<CircleRef, ObjRef> circle(m, "Circle", "A circle.");
    circle.def_property(
        "center", [](const CircleRef &ref) { auto *c = resolveAs<CircleObject>(ref); return planMm(worldOf(c, c->center())); },
        [](const CircleRef &ref, py::object value) {
            auto *c = resolveAs<CircleObject>(ref);
            requireWritable(c);
            const QPointF target = pointFromPy(value);
            // Location is in the parent's frame: inside a turned group a world
            // offset added as it is would move the circle the wrong way.
            const QPointF shift = inParentFrame(c, target) - inParentFrame(c, worldOf(c, c->center()));
            auto *location = dynamic_cast<AttributeVector *>(c->attributeByName(QStringLiteral("Location")));
            // Works on a copy, so z survives and the attribute changes once, after both sums have
            // gone through finite().
            glm::dvec3 value3 = location->value();
            value3.x = finite(value3.x + shift.x());
            value3.y = finite(value3.y + shift.y());
            location->setValue(value3);
        },
        "Centre (x, y) in world mm.");
    circle.def_property(
        "radius", [](const CircleRef &ref) { return resolveAs<CircleObject>(ref)->radius() / 10.0; },
        [](const CircleRef &ref, double radius) {
            auto *c = resolveAs<CircleObject>(ref);
            requireWritable(c);
            // Written as a negated comparison so that NaN is refused too, which radius <= 0.0
            // would let through. Infinity passes here and reaches finite() below, as does a huge
            // radius that overflows when multiplied by 10.
            if (!(radius > 0.0))
                throw py::value_error("radius must be > 0");
            c->setRadius(finite(radius * 10.0));
        },
        "Radius in mm.");

    py::class_<TextRef, ObjRef> text(m, "Text", "A text box.");
    text.def_property(
        "html", [](const TextRef &ref) { return resolveAs<TextObject>(ref)->richText(); },
        [](const TextRef &ref, const QString &html) {
            auto *t = resolveAs<TextObject>(ref);
            requireWritable(t);
            t->setRichText(html);
        },
        "The rich text (Qt HTML).");
    text.def_property(
        "text",
        [](const TextRef &ref) {
            // Serves as the resource provider the HTML parser asks for linked resources such as
            // style sheets. It is a named local so that it lives through the whole conversion.
            const UnlinkedTextDocument unlinked;
            return QTextDocumentFragment::fromHtml(resolveAs<TextObject>(ref)->richText(), &unlinked).toPlainText();
        },
        [](const TextRef &ref, const QString &plain) {
            auto *t = resolveAs<TextObject>(ref);
            requireWritable(t);
            t->setRichText(bridge::plainTextToHtml(plain));
        },
        "Plain text. Setting it replaces the formatting runs with plain paragraphs.");

    py::class_<GroupRef, ObjRef> group(m, "Group", "A group (or composite) of objects.");
    group.def_property_readonly(
        "children",
        [](const GroupRef &ref) {
            auto *g = resolveAs<SceneGroup>(ref);
            ObjSet set{ref.document, {}};
            // Keeps the order of the link and skips ids the document can't resolve, so the set
            // starts out with existing objects only. An empty group gives an empty set.
            for (const UniqueId &id : g->childrenLink().ids())
                if (ref.document->objectById(id))
                    set.ids.push_back(id);
            return set;
        },
        "Member objects (an ObjectSet).");

    py::class_<LayerRef, ObjRef> layer(m, "Layer", "A design layer.");
    layer.def_property(
        "name", [](const LayerRef &ref) { return organiser<DesignLayer>(ref)->name(); },
        [](const LayerRef &ref, const QString &name) {
            auto *l = organiser<DesignLayer>(ref);
            // Layers are guarded by the document's editable check, not by the per-object
            // requireWritable used for drawing objects, and the rename goes through the document
            // instead of the layer.
            requireEditable(ref.document);
            ref.document->renameDesignLayer(l, name);
        },
        "Layer name.");

    py::class_<ClassRef, ObjRef> cls(m, "Class", "A class (object type). Classes nest: 'RIG-TRUSS'.");
    cls.def_property(
        "name", [](const ClassRef &ref) { return organiser<ObjectType>(ref)->name(); },
        [](const ClassRef &ref, const QString &name) {
            // Resolved before the editable check, so a reference that fails to resolve is reported
            // ahead of a document that can't be edited.
            auto *c = organiser<ObjectType>(ref);
            requireEditable(ref.document);
            ref.document->renameObjectType(c, name);
        },
        "Class name (this level only).");
    // Read-only because the path spans several levels while a rename touches one: for 'RIG-TRUSS'
    // the name property handles just 'TRUSS'.
    cls.def_property_readonly(
        "path", [](const ClassRef &ref) { return organiser<ObjectType>(ref)->displayPath(); },
        "Full dashed path, e.g. 'RIG-TRUSS'.");

    bindPaperworkClasses(m);
}

} // namespace VRO::Scripting
