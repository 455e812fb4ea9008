// The built-in module "vro": registered before main, filled on first import.
#include "scripting/Bridge.h"
#include "scripting/Commands.h"
#include "scripting/Interpreter.h"
#include "scripting/ModuleBindings.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"

#include <cmath>
#include <stdexcept>

namespace py = pybind11;

namespace {

// The reference text is made from the live docstrings, so it always matches
// what is registered. Imports stay inside the functions: at module level they
// would replace members of vro (vro.inspect).
constexpr const char *kHelpSource = R"PY(
def _vro_help_text(topic=None):
    import inspect as _inspect
    import sys as _sys
    import types as _types

    root = _sys.modules['vro']

    def public(names):
        return sorted(n for n in names if not n.startswith('_'))

    def members(obj):
        out = []
        for name in public(dir(obj)):
            try:
                out.append((name, getattr(obj, name)))
            except Exception:
                continue
        return out

    def doc_lines(obj):
        return (_inspect.getdoc(obj) or '').strip().splitlines()

    def summary(obj, name=None):
        lines = doc_lines(obj)
        if not lines:
            return ''
        first = lines[0].strip()
        if name and first.startswith(name + '('):
            for line in lines[1:]:
                if line.strip():
                    return line.strip()
            return ''
        return first

    def signature(obj, name):
        lines = doc_lines(obj)
        first = lines[0].strip() if lines else ''
        if first.startswith(name + '('):
            return first
        if first.startswith('Overloaded'):
            parts = [l.split('. ', 1)[1].strip() for l in lines if l[:1].isdigit() and '. ' in l]
            if parts:
                return ' | '.join(parts)
        return name + '(...)'

    def callable_lines(name, value):
        out = ['  %s' % signature(value, name)]
        text = summary(value, name)
        if text:
            out.append('      %s' % text)
        return out

    if topic is None or topic == '' or topic == 'index':
        lines = ['vro - VRO Quillet Python API (mm, plan Y up, Z up, degrees CCW).',
                 'help(topic) for detail: help("ops.rigging"), help("Object"), help("ops.rigging.place_truss").',
                 '', 'Modules:']
        classes, functions = [], []
        for name, value in members(root):
            if isinstance(value, _types.ModuleType):
                if name == 'ops':
                    for sub, subvalue in members(value):
                        if isinstance(subvalue, _types.ModuleType):
                            lines.append('  ops.%-16s %s' % (sub, summary(subvalue)))
                else:
                    lines.append('  %-20s %s' % (name, summary(value)))
            elif isinstance(value, type):
                classes.append('  %-20s %s' % (name, summary(value)))
            elif callable(value):
                functions.append('  %s' % signature(value, name))
        lines += ['', 'Classes:'] + classes + ['', 'Functions:'] + functions
        lines += ['', "Also: help('conventions') for units/axes/transactions "
                      "(the docs('conventions') MCP tool has the full guide)."]
        return '\n'.join(lines)

    if topic == 'conventions':
        return ("Conventions: lengths in mm; plan X right, Y up (north); Z up; angles in degrees CCW seen from "
                "above; colours '#RRGGBB' or '#AARRGGBB'. Objects are held by id (a deleted one raises "
                "vro.ObjectGone). Use ObjectSet bulk calls (set/move/delete) at scale, not per-object Python "
                "loops. `with doc.transaction('Name'):` makes its own undo step. The full guide is the "
                "docs('conventions') MCP tool / the conventions.md docs resource.")

    obj = root
    for part in str(topic).split('.'):
        try:
            obj = getattr(obj, part)
        except Exception:
            return ('No such topic: %r. Call help() for the list of modules, classes and functions.' % (topic,))

    if isinstance(obj, _types.ModuleType):
        lines = ['vro.%s' % topic]
        text = (obj.__doc__ or '').strip()
        if text:
            lines += [text, '']
        for name, value in members(obj):
            if isinstance(value, (type, _types.ModuleType)):
                lines.append('  %-20s %s' % (name, summary(value)))
            elif callable(value):
                lines += callable_lines(name, value)
        return '\n'.join(lines)

    if isinstance(obj, type):
        lines = ['class vro.%s' % topic]
        text = (_inspect.getdoc(obj) or '').strip()
        if text:
            lines += [text, '']
        for name, value in members(obj):
            if isinstance(value, property):
                lines.append('  %s%s' % (name, '' if value.fset is not None else ' (read-only)'))
                first = (value.__doc__ or '').strip().splitlines()
                if first:
                    lines.append('      %s' % first[0].strip())
            elif callable(value):
                lines += callable_lines(name, value)
        return '\n'.join(lines)

    if callable(obj):
        return '\n'.join(['vro.%s' % topic, '', (_inspect.getdoc(obj) or '').strip() or '(no docstring)'])

    return 'vro.%s = %r' % (topic, obj)


def help(topic=None):
    """Print a compact, always-current reference for the vro API, built from the
    live docstrings of what is registered.
    help() lists the modules, classes and functions;
    help('ops.rigging') or help('Object') lists a module's or a class's members
    with their signatures and summaries;
    help('ops.rigging.place_truss') prints that call's full docstring;
    help('conventions') prints the units, axes and transactions.
    The MCP 'docs' tool returns the same text.
    Example: vro.help('ops.rigging')"""
    print(_vro_help_text(topic))
)PY";

// Gate for the functions here that touch the document. It either returns a non-null document or
// throws, so callers use the result without a check of their own.
VRO::Document *runDocumentOrThrow()
{
    // Comes first, so that a call from a wrong thread is turned away before the current document
    // is looked up.
    VRO::Scripting::detail::requireScriptThread();
    VRO::Document *document = VRO::Scripting::currentDocument();
    // Tells two causes of a missing document apart. If the run had one that has since closed, the
    // script gets the same error type as for a deleted object and can handle both in one place.
    if (!document && VRO::Scripting::detail::runDocumentClosed())
        throw VRO::Scripting::ObjectGoneError("the document is closed");
    // Reached when there was no document to begin with; pybind11 turns std::runtime_error into
    // Python's RuntimeError.
    if (!document)
        throw std::runtime_error("vro: no active document (scripts must run through the script runner)");
    return document;
}

} // namespace

// The macro creates a static object that adds vro to the interpreter's table of built-in modules,
// which has to happen before the interpreter starts. The body below runs later, during the import,
// so an exception in it makes the import fail.
PYBIND11_EMBEDDED_MODULE(vro, m)
{
    using namespace VRO::Scripting;
    m.doc() = "VRO Quillet scripting API. Public units: mm, plan Y up, Z up, degrees counter-clockwise. "
              "Start with vro.doc().";
    // Converted to std::string because pybind11 turns that into a Python str by itself. The value
    // is fixed at import time.
    m.attr("API_VERSION") = ScriptManager::apiVersion().toStdString();

    // The order of these calls matters to pybind11. A base class must be registered before its
    // derived classes, and a signature is written into the docstring when a function is bound: a
    // type not registered by then appears there under its C++ name, and vro.help() would show it
    // that way.
    bindObjects(m);
    bindRigging(m);
    bindTransformOps(m);
    bindDimension(m);
    bindSolidOps(m);
    bindPaperwork(m);
    bindPaperworkOps(m);
    bindTool(m);
    bindLightingOps(m);
    bindInspect(m);
    bindInspectViews(m);
    bindCheck(m);
    bindUi(m);

    m.def(
        "register_command",
        [](const QString &label, py::object fn) {
            // A py::object parameter accepts any Python value, so the check has to be made by
            // hand. Doing it here raises the error at the faulty register_command call and not
            // later, when the user picks the menu entry.
            if (!PyCallable_Check(fn.ptr()))
                throw py::type_error("register_command: fn must be callable");
            // Moves the reference to the callable on instead of taking a second one. The id
            // returned here is what unregister_command expects.
            return commands::add(label, std::move(fn));
        },
        py::arg("label"), py::arg("fn"),
        "Add a command to the Scripts menu. Running it calls fn() as one undo step named after the label. Call "
        "from a plugin's register(); the command is removed when the plugin unloads. Returns the command id.\n"
        "Example: vro.register_command('Number fixtures', number_fixtures)");
    // An unknown id is reported through the result and not as an exception, so a script can call
    // this twice for the same command.
    m.def(
        "unregister_command", [](const QString &id) { return commands::remove(id); }, py::arg("command_id"),
        "Remove a command added with register_command. Returns False if it was not registered.");
    // A function and not an attribute like API_VERSION, so the folder is read at each call and not
    // frozen at import.
    m.def(
        "scripts_dir", [] { return ScriptManager::instance().scriptsDir; },
        "The user scripts folder (loose *.py scripts, plugin folders, modules/).");
    m.def(
        "add_line",
        [](double x1, double y1, double x2, double y2) {
            // Checked before the coordinates, so without a document the script hears about that
            // first, even if a number is bad as well.
            VRO::Document *document = runDocumentOrThrow();
            // All four values are tested before addObject, so a NaN or infinity leaves no
            // half-built line in the document.
            for (const double value : {x1, y1, x2, y2})
                if (!std::isfinite(value))
                    throw py::value_error("value must be finite");
            auto *line = document->addObject<VRO::LineObject>();
            // The line's Location is its midpoint, in stored units: tenths of a millimetre with Y
            // down. For (0, 0) to (100, 40) this is (500, -200, 0).
            const glm::dvec3 location(10.0 * (x1 + x2) / 2.0, -10.0 * (y1 + y2) / 2.0, 0.0);
            line->setLocation(location);
            // The ends are stored relative to Location, so it is subtracted again. In the example
            // above the start becomes (-500, 200, 0) and the end (500, -200, 0); without the
            // subtraction the line would be displaced by its own midpoint.
            line->setStartPoint(glm::dvec3(10.0 * x1, -10.0 * y1, 0.0) - location);
            line->setEndPoint(glm::dvec3(10.0 * x2, -10.0 * y2, 0.0) - location);
            // Returns the id as text and not a Line object, so the caller has to look the object
            // up to work on it.
            return line->id().toString();
        },
        py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"),
        "Add a line from (x1, y1) to (x2, y2), in mm with Y up. Returns the object id.");
    m.def(
        "count",
        [](const QString &typeName) {
            const VRO::Document *document = runDocumentOrThrow();
            // An empty name, the default, means no filter. The cast to int is needed because both
            // return statements of the lambda must deduce the same type.
            if (typeName.isEmpty())
                return int(document->objects().size());
            int n = 0;
            // Walks the whole object list on each call. The comparison is exact and
            // case-sensitive, and a type name that matches nothing gives 0 and no error.
            for (const auto &object : document->objects())
                if (object->typeName() == typeName)
                    ++n;
            return n;
        },
        py::arg("type_name") = "", "Number of objects in the document, optionally only those of one type name.");

    // The module's own dictionary serves as both globals and locals. The two functions therefore
    // become members of vro, and help() finds _vro_help_text there when it is called; with a
    // separate locals dictionary that lookup would fail. The leading underscore keeps the helper
    // out of its own listing, and help hides Python's builtin only inside this module.
    py::exec(kHelpSource, m.attr("__dict__"), m.attr("__dict__"));
}

namespace VRO::Scripting {

// Empty on purpose: nothing here names the module's static registration object, so a linker may
// drop this object file when it comes from a static library. A call to this function from
// elsewhere keeps the file, and the registration with it.
void linkVroModule() {}

} // namespace VRO::Scripting
