// vro.ops.paperwork and vro.library.export: paperwork content made the way
// the tools and the Library make it. Exports wait for the run to succeed.
#include "scripting/Bridge.h"
#include "scripting/ModuleBindings.h"
#include "scripting/ScriptHost.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

DocumentObject *oneObject(Document *document, py::handle value, const char *what)
{
    const QList<DocumentObject *> objects = value.is_none() ? QList<DocumentObject *>()
                                                            : bridge::objectsArg(document, value);
    if (objects.size() != 1)
        throw py::value_error(std::string("expected one ") + what);
    return objects.front();
}

void exportToLibrary(py::object item)
{
    Document *document = bridge::readDocument();
    DocumentObject *object = oneObject(document, item, "asset or layout");
    if (!qobject_cast<TitleBlockLayout *>(object) && !qobject_cast<Asset *>(object))
        throw py::type_error("export takes an asset (title block part, data tag style, symbol) or a title block layout");
    if (!host().exportToLibrary)
        throw std::runtime_error("library export is not available in this host");
    // The id, not the object: whatever the rest of the run does to it, the
    // export looks it up again.
    const UniqueId id = object->id();
    deferAfterRun([id] {
        if (!host().exportToLibrary)
            return;
        const QString error = host().exportToLibrary(id);
        if (!error.isEmpty() && host().showError)
            host().showError(QStringLiteral("Library export failed: ") + error);
    });
}

} // namespace

void bindPaperworkOps(py::module_ &m)
{
    py::module_ paperwork = m.attr("ops").attr("paperwork").cast<py::module_>();
    paperwork.doc() = py::str("Paperwork content — data tags, data tag styles, title block parts and\n"
                              "layouts. Makes the same objects the paperwork tools and the Library do,\n"
                              "so script-made content places and exports like hand-made content.\n"
                              "Points and sizes are mm, plan Y up.");
    m.attr("library").cast<py::module_>().def(
        "export", &exportToLibrary, py::arg("item"),
        "Export an asset (title block part, data tag style, symbol) or a title block\n"
        "layout — bundled with every part it uses — to the User Library, as the\n"
        "Library's 'Export to User Library' does; from there it publishes to the VRO\n"
        "Library like any user item. Runs after the script finishes (a failed run\n"
        "exports nothing); a failure shows as an app error.\n"
        "Example: vro.library.export(layout)");
}

} // namespace VRO::Scripting
