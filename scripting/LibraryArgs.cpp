/*
 * Turns a script value into a library row or into a document object. A dict or pair passes
 * straight through as (source, id), while a string is looked up through the host's search callback
 * and must settle on one hit. The document path first tries the value as an object that exists
 * already; failing that it gets the row the same way, has the host import it and looks the
 * returned id up.
 */
#include "scripting/LibraryArgs.h"

#include "scripting/Bridge.h"
#include "scripting/ScriptHost.h"

#include "scene/data/document/Document.h"

namespace py = pybind11;

namespace VRO::Scripting::bridge {

namespace {

const char *const kPassInstead = " — pass the search dict or an (source, id) pair instead";

// An exact name, compared without case, wins over looser hits: one exact match among five hits is
// taken, two are refused. Without an exact match a lone hit is accepted.
std::pair<QString, QString> byName(const QString &name, const QString &typeHint)
{
    if (!host().searchLibrary)
        throw std::runtime_error("the library is not available in this host");
    // Only the import may wait long enough (a download) to let other Python
    // threads in; the search runs with the interpreter held.
    const QList<LibraryHit> hits = host().searchLibrary(name, typeHint);
    const LibraryHit *exact = nullptr;
    int exactCount = 0;
    for (const LibraryHit &hit : hits)
        if (hit.name.compare(name, Qt::CaseInsensitive) == 0 && exactCount++ == 0)
            exact = &hit;
    if (exactCount == 1)
        return {exact->source, exact->id};
    if (exactCount > 1)
        throw py::value_error(("several library items are named '" + name + "'" + QString::fromUtf8(kPassInstead))
                                  .toStdString());
    if (hits.size() == 1)
        return {hits.front().source, hits.front().id};
    if (hits.size() > 1)
        throw py::value_error(
            ("'" + name + "' matches several library items" + QString::fromUtf8(kPassInstead)).toStdString());
    throw py::value_error(("no library item matches '" + name + "'").toStdString());
}

} // namespace

std::pair<QString, QString> libraryRowArg(py::handle value, const QString &typeHint)
{
    if (PyDict_Check(value.ptr())) {
        const py::dict dict = py::reinterpret_borrow<py::dict>(value);
        if (!dict.contains("source") || !dict.contains("id"))
            throw py::value_error("a library item dict needs 'source' and 'id' keys");
        return {py::cast<QString>(dict["source"]), py::cast<QString>(dict["id"])};
    }
    // Strings are tested before sequences: a two-letter name such as "ab" is also a sequence of
    // two strings and would pass the pair test below.
    if (PyUnicode_Check(value.ptr()))
        return byName(py::cast<QString>(value), typeHint);
    if (PySequence_Check(value.ptr()) && PySequence_Size(value.ptr()) == 2) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
        const py::object source = pair[0], id = pair[1];
        if (PyUnicode_Check(source.ptr()) && PyUnicode_Check(id.ptr()))
            return {py::cast<QString>(source), py::cast<QString>(id)};
    }
    // PySequence_Size returns -1 with a Python error set when it fails; that error has to go
    // before a new one is thrown.
    PyErr_Clear();
    throw py::type_error("expected a library.search dict, an (source, id) pair or an item id/name");
}

DocumentObject *libraryContentArg(Document *document, py::handle value, const QString &typeHint)
{
    if (py::isinstance<ObjRef>(value))
        return resolve(py::cast<const ObjRef &>(value));
    if (PyUnicode_Check(value.ptr()) && document)
        if (DocumentObject *object = document->objectById(UniqueId::fromString(py::cast<QString>(value))))
            return object;
    const auto [source, id] = libraryRowArg(value, typeHint);
    if (!host().importLibraryItem)
        throw std::runtime_error("the library is not available in this host (cannot import library content)");
    // Comes after the row is settled and before the import, so a document refused here costs no
    // download.
    requireEditable(document);
    UniqueId imported;
    {
        // The import may wait for a download.
        py::gil_scoped_release released;
        imported = host().importLibraryItem(source, id);
    }
    if (!imported.isNull()) {
        // The import returns an id but not the document it went into, so a second one may be
        // tried: the running script's, or the host's active one when no script runs.
        Document *candidates[] = {document, nullptr};
        if (Document *run = detail::runDocument(); isRunning() && run != document)
            candidates[1] = run;
        else if (!isRunning() && host().activeDocument && host().activeDocument() != document)
            candidates[1] = host().activeDocument();
        for (Document *candidate : candidates)
            if (DocumentObject *object = candidate ? candidate->objectById(imported) : nullptr)
                return object;
    }
    throw std::runtime_error(("could not import library item '" + id
                              + "' (not found, unsupported content type, or its cloud download failed)")
                                 .toStdString());
}

} // namespace VRO::Scripting::bridge
