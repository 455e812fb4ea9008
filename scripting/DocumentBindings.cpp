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

#include <memory>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

struct CanvasContext
{
    QPointer<Document> document;
    UniqueId canvas;
    QPointer<DocumentObject> previous;
};

struct TransactionContext
{
    QPointer<Document> document;
    QString name;
};

DocumentObject *modelSpace(Document *document)
{
    for (const auto &object : document->objects())
        if (auto *space = qobject_cast<GeneralSceneDescription *>(object.get()); space && !space->isSheet())
            return space;
    return nullptr;
}

void bindObjectSet(py::module_ &m)
{
    py::class_<ObjSet> set(m, "ObjectSet", "An ordered set of objects of one document, held by id.");
    set.def_property_readonly(
        "ids",
        [](const ObjSet &s) {
            py::list ids;
            for (const UniqueId &id : s.ids)
                ids.append(py::cast(id.toString()));
            return ids;
        },
        "The ids of the members, in order.");
    set.def("__len__", [](const ObjSet &s) { return s.ids.size(); });
    set.def("__iter__", [](const ObjSet &s) {
        Document *document = requireDoc(s.document);
        py::list objects;
        for (const UniqueId &id : s.ids)
            if (DocumentObject *object = document->objectById(id))
                objects.append(bridge::wrapObject(document, object));
        return py::iter(objects);
    });
    set.def(
        "get",
        [](const ObjSet &s, const QString &name) {
            Document *document = requireDoc(s.document);
            py::list out;
            for (const UniqueId &id : s.ids)
                out.append(document->objectById(id) ? getAttr(ObjRef{s.document, id}, name) : py::none());
            return out;
        },
        py::arg("attribute"), "One value per object (raises if one lacks the attribute).");
    set.def(
        "set",
        [](const ObjSet &s, const QString &name, py::object value) {
            Document *document = requireDoc(s.document);
            requireEditable(document);
            int count = 0;
            for (const UniqueId &id : s.ids) {
                DocumentObject *object = document->objectById(id);
                if (!object || isGenerated(object))
                    continue;
                Attribute *attribute = findAttribute(object, name);
                if (!attribute)
                    continue;
                attributeFromPy(document, attribute, unitOf(object, attribute), value);
                ++count;
            }
            return count;
        },
        py::arg("attribute"), py::arg("value"),
        "Set the attribute on every object that has it (generated parts are skipped); the number set.");
    set.def("__repr__", [](const ObjSet &s) { return QStringLiteral("<vro.ObjectSet of %1>").arg(s.ids.size()); });
}

void bindScopes(py::module_ &m)
{
    py::class_<CanvasContext>(m, "CanvasContext", "Context manager returned by Document.on_canvas().")
        .def("__enter__",
             [](CanvasContext &c) {
                 Document *document = requireDoc(c.document);
                 requireEditable(document);
                 DocumentObject *canvas = document->objectById(c.canvas);
                 if (!qobject_cast<GeneralSceneDescription *>(canvas))
                     throw ObjectGoneError("the canvas no longer exists");
                 c.previous = document->activeContainer();
                 document->setActiveContainer(canvas);
                 return bridge::wrapObject(document, canvas);
             })
        .def("__exit__", [](CanvasContext &c, py::object, py::object, py::object) {
            if (c.document)
                c.document->setActiveContainer(c.previous.data());
            return false;
        });

    py::class_<TransactionContext>(m, "Transaction", "Context manager returned by Document.transaction().")
        .def("__enter__",
             [](const TransactionContext &t) {
                 Document *document = requireDoc(t.document);
                 detail::beginUserTransaction(document, t.name);
                 return TransactionContext{t.document, t.name};
             })
        .def("__exit__", [](const TransactionContext &t, py::object type, py::object, py::object) {
            Document *document = requireDoc(t.document);
            detail::endUserTransaction(document, type.is_none());
            return false;
        });
}

void bindDocument(py::module_ &m)
{
    py::class_<DocRef> doc(m, "Document", "The open drawing.");
    doc.def("__repr__", [](const DocRef &d) {
        return d.document ? QStringLiteral("<vro.Document>") : QStringLiteral("<vro.Document (closed)>");
    });
    doc.def("__eq__", [](const DocRef &d, py::object other) {
        return py::isinstance<DocRef>(other) && py::cast<const DocRef &>(other).document == d.document;
    });
    doc.attr("__hash__") = py::none();
    doc.def_property_readonly(
        "model_space",
        [](const DocRef &d) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, modelSpace(document));
        },
        "The design canvas, for canvas= arguments and on_canvas().");
    doc.def(
        "get",
        [](const DocRef &d, const QString &id) {
            Document *document = requireDoc(d.document);
            return bridge::wrapObject(document, document->objectById(UniqueId::fromString(id.trimmed())));
        },
        py::arg("id"), "The object with that id (with or without braces, any case), or None.");
    doc.def(
        "transaction", [](const DocRef &d, const QString &name) { return TransactionContext{d.document, name}; },
        py::arg("name") = QString(),
        "A named undo step of its own: with doc.transaction('Name'): ... An exception inside undoes the block "
        "and propagates.");
    doc.def(
        "on_canvas",
        [](const DocRef &d, py::object canvas) {
            Document *document = requireDoc(d.document);
            DocumentObject *target = canvasFrom(document, canvas);
            return CanvasContext{document, target->id(), {}};
        },
        py::arg("canvas"),
        "with doc.on_canvas(sheet): every object created inside the block (draw, place and duplicate "
        "operations) goes on that canvas instead of the design canvas and undoes with the run; the previous "
        "canvas is restored when the block ends, also on error. A Sheet, a sheet name or doc.model_space.");

    m.def(
        "doc",
        [] {
            Document *document = bridge::readDocument();
            return DocRef{document};
        },
        "The active document; raises RuntimeError when none is open. Example: doc = vro.doc()");
    py::module_ app = m.def_submodule("app", "The running application.");
    app.def(
        "active_document",
        []() -> py::object {
            try {
                return py::cast(DocRef{bridge::readDocument()});
            } catch (const std::runtime_error &) {
                return py::none();
            }
        },
        "The active document, or None when none is open.");
}

} // namespace

void bindObjects(py::module_ &m)
{
    // Made afresh for every interpreter start: the binding library's own
    // registration keeps the first interpreter's classes for good.
    static PyObject *objectGone = nullptr;
    static PyObject *readOnly = nullptr;
    objectGone = PyErr_NewException("vro.ObjectGone", PyExc_LookupError, nullptr);
    readOnly = PyErr_NewException("vro.ReadOnlyError", PyExc_AttributeError, nullptr);
    m.add_object("ObjectGone", py::reinterpret_borrow<py::object>(objectGone));
    m.add_object("ReadOnlyError", py::reinterpret_borrow<py::object>(readOnly));
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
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
    bindDocument(m);
    bindScopes(m);

    m.def(
        "object_types",
        [] {
            py::dict out;
            for (const QString &name : DocumentObjectFactory::registeredTypes()) {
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
