// Tools written in Python: the vro.Tool classes, register_tool and its
// registry of adapters, and vro.ui, the calls that reach the window's GUI.
#include "scripting/Bridge.h"
#include "scripting/LibraryArgs.h"
#include "scripting/ModuleBindings.h"
#include "scripting/PythonTool.h"
#include "scripting/RunWatcher.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"

#include "scene/data/document/SceneObject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>

#include <map>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Gives Python scripts their tool classes and the vro.ui calls, and keeps the registry that ties
// each tool id to its PythonTool adapter. bindTool runs the Python source below inside the vro
// module, so registerTool can later look up vro.Tool there and check what a script hands in.
// Registration wraps the tool instance in an adapter and offers that to the host's toolbox or,
// when the host has no such hook, keeps it in the record. Removal goes through teardown before the
// map entry goes, because a tool may be removed from inside one of its own handlers. bindUi adds
// calls that open host windows and raise when the host does not provide them.
const char *const kToolPrelude = R"PY(
class _ToolRefused(Exception):
    pass


class ToolEvent:
    """One input event of a tool handler.

    point: the snapped cursor as (x, y, z) in mm; raw: the same without snapping.
    button: "left", "right", "middle" or "none".
    modifiers: a list drawn from "shift", "ctrl", "alt", "meta".
    key, text: for on_key, the Qt key code and the character typed.
    chord: (member_id, z_mm) when a chord-snapping tool is snapped onto a rig member.
    """

    def __init__(self, point, raw, button="none", modifiers=None, key=None, text=None):
        self.point = tuple(point)
        self.raw = tuple(raw)
        self.button = button
        self.modifiers = list(modifiers) if modifiers is not None else []
        self.key = key
        self.text = text
        self.chord = None


class NumberOption:
    """A number field of the tool's options bar, read back with option(key); in mm when is_length."""
    kind = "number"

    def __init__(self, key, label, default=0.0, is_length=True, tooltip=""):
        self.key = key
        self.label = label
        self.default = default
        self.is_length = is_length
        self.tooltip = tooltip


class BoolOption:
    """An on/off toggle of the tool's options bar, read back with option(key)."""
    kind = "bool"

    def __init__(self, key, label, default=False, tooltip=""):
        self.key = key
        self.label = label
        self.default = default
        self.tooltip = tooltip


class InsertionMode:
    """A named insertion-mode button; icon is an optional SVG resource path."""

    def __init__(self, name, icon=""):
        self.name = name
        self.icon = icon


class Preview:
    """What a tool draws mid-gesture: lines [((x, y), (x, y))], paths [[(x, y), ...]],
    a readout text and where it stands (None: by the cursor). All in mm."""

    def __init__(self, lines=None, paths=None, readout="", readout_at=None):
        self.lines = list(lines) if lines is not None else []
        self.paths = list(paths) if paths is not None else []
        self.readout = readout
        self.readout_at = readout_at


class Tool:
    """Base class of interactive canvas tools written in Python.

    Class attributes: name, icon, shortcut, surface ("2d", "3d", "both"), toolset,
    options (NumberOption, BoolOption), modes (InsertionMode), typed_fields (names of
    typed exact values; none: no typed entry), chord_snap, chord_side ("bottom" or
    "top") and needs_mouse_tracking.

    Handlers, each doing nothing by default: on_activate and on_deactivate when the tool
    comes and goes; on_press, on_move, on_release and on_double_click with a ToolEvent
    (they consume the event unless they return a false value other than None); on_key
    (consumes the key only when it returns True); on_cancel on Escape or right-click;
    on_typed with the committed typed values; preview, returning a Preview or None; and
    warning_for_view, returning a status-bar text for the current zoom or None.

    The host wraps the tool in a native tool that feeds it snapped points in mm, renders
    its options bar and preview and owns the typed-entry buffer, Tab and Enter. A handler
    reads option values with option(key) and the active mode through mode and mode_name.

    Example, a two-click line tool:

        class TwoClickLine(vro.Tool):
            name = "Two Click Line"
            def on_press(self, e):
                self.start = e.point
            def on_release(self, e):
                vro.add_line(self.start[0], self.start[1], e.point[0], e.point[1])
        vro.register_tool(TwoClickLine)
    """
    name = "Script Tool"
    icon = ""
    shortcut = ""
    surface = "2d"
    toolset = ""
    options = []
    modes = []
    typed_fields = []
    chord_snap = False
    chord_side = "bottom"
    needs_mouse_tracking = True

    def on_activate(self):
        """The tool became active: set up per-use state."""

    def on_deactivate(self):
        """The user switched to another tool: clear transient state."""

    def on_press(self, e):
        """Left-button press at e.point (snapped). Returning True consumes the event."""

    def on_move(self, e):
        """The cursor moved to e.point: update preview state and call refresh()."""

    def on_release(self, e):
        """Left-button release at e.point: commit geometry through the vro operations."""

    def on_double_click(self, e):
        """Double click at e.point, for example to finish a multi-point gesture."""

    def on_key(self, e):
        """A key press (e.key, e.text). Returning True consumes the event."""

    def on_cancel(self):
        """The gesture was cancelled (Escape or right-click): discard pending state."""

    def on_typed(self, values):
        """Typed exact-value entry was committed: values holds one number per field in typed_fields order (mm for lengths, degrees for angles; None for an empty field); place the resolved point."""

    def preview(self):
        """The host redraws the tool's preview (after refresh()): return a Preview, or None."""
        return None

    def warning_for_view(self, view_scale, width_px, height_px):
        """The host asks for a warning for the current zoom (such as a request to zoom in): return a status-bar text, or None."""
        return None

    def _hook(self, name):
        return getattr(self, name, None)

    def refresh(self):
        """Redraw the preview now, outside any event."""
        hook = self._hook("_vro_refresh")
        if hook is not None:
            hook()

    @property
    def mode(self):
        """The index of the tool's current mode (0 when it has none)."""
        hook = self._hook("_vro_mode")
        return hook() if hook is not None else 0

    @property
    def typed_active(self):
        """True while the user types exact values into the tool's fields."""
        hook = self._hook("_vro_typed_active")
        return bool(hook()) if hook is not None else False

    @property
    def typed_text(self):
        """The text typed so far into the active field ("" when none)."""
        hook = self._hook("_vro_typed_text")
        return hook() if hook is not None else ""

    @property
    def mode_name(self):
        """The name of the current mode, or None when the tool has no modes."""
        hook = self._hook("_vro_mode_name")
        return hook() if hook is not None else None

    def option(self, key):
        """The current value of the tool option `key`, or None."""
        hook = self._hook("_vro_option")
        return hook(key) if hook is not None else None

    def fail(self, message):
        """Refuse the gesture: the message shows in the status bar and nothing is committed."""
        raise _ToolRefused(str(message))
)PY";

// One registered tool. The adapter has a single owner: the toolbox once the host has taken it,
// otherwise ownedTool. The unique_ptr makes a record move-only, so it has to be moved into the
// map.
struct ToolRecord
{
    // The plugin that was loading at registration, which removeForPlugin matches against; empty
    // for a tool registered at any other time.
    QString pluginId;
    // Watches the adapter whoever owns it. It turns null by itself when the toolbox deletes the
    // tool, so find and teardown see null and not a dangling pointer.
    QPointer<PythonTool> tool;
    std::unique_ptr<PythonTool> ownedTool; // headless: no toolbox owns it
};

// A plain pointer, as for commands: the interpreter's clean-up at exit may
// run after the statics.
std::map<QString, ToolRecord> *g_tools = nullptr;

// Creates the map on first use, for registration. The other functions test g_tools themselves, so
// asking about tools or clearing them does not create an empty map.
std::map<QString, ToolRecord> &toolMap()
{
    if (!g_tools)
        g_tools = new std::map<QString, ToolRecord>;
    return *g_tools;
}

// Detaches a tool from Python and from its owner but leaves the map entry to the caller, which
// must erase it afterwards. With notifyHost false a tool owned by the toolbox stays there and just
// loses its Python side.
void teardown(ToolRecord &record, bool notifyHost)
{
    // Null when the toolbox has already deleted the tool; the steps below then have nothing to
    // release or unregister.
    PythonTool *tool = record.tool.data();
    if (tool)
        tool->releasePython();
    if (record.ownedTool) {
        // While a handler runs, the adapter's own code is still on the call stack, and deleting it
        // here would pull the object out from under it. Ownership then passes to Qt, which deletes
        // it from the event loop; otherwise it is deleted at once.
        if (tool && tool->runningHandlers() > 0)
            record.ownedTool.release()->deleteLater();
        else
            record.ownedTool.reset();
    } else if (notifyHost && tool && host().unregisterTool) {
        if (tool->runningHandlers() > 0) {
            // A handler that removes its own tool still runs in it: the
            // toolbox lets go of it once the handler has returned.
            const QPointer<Tool> later(tool);
            // The queued call runs on a later turn of the event loop. By then the tool may have
            // been deleted or the host's hook cleared, so both are tested again inside.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [later] {
                    if (later && host().unregisterTool)
                        host().unregisterTool(later.data());
                },
                Qt::QueuedConnection);
        } else {
            host().unregisterTool(tool);
        }
    }
    // Callers may tear down several records before erasing them, as clearAll does; a lookup in
    // between then gets null for this one.
    record.tool = nullptr;
}

// Builds the registry key as owner, dot, cleaned name. "Two Click Line" registered while plugin
// "rig" loads gives "rig.Two_Click_Line", and outside any plugin load "session.Two_Click_Line".
// Different names can meet in one id: "A B" and "A-B" both become "A_B", and the later
// registration then replaces the earlier.
QString toolId(const QString &name)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_]"));
    const QString &loading = ScriptManager::instance().loadingPlugin;
    QString part = name;
    part.replace(outside, QStringLiteral("_"));
    // Reached for an empty name and no other, since the replacement puts in an underscore for what
    // it takes out: "!!" becomes "__".
    if (part.isEmpty())
        part = QStringLiteral("tool");
    return (loading.isEmpty() ? QStringLiteral("session") : loading) + QLatin1Char('.') + part;
}

// Registers a tool class or instance and returns its id. The type check and the reading of the
// name come before the registry is touched, so an unsuitable argument leaves the tools already
// registered as they were.
QString registerTool(py::object tool)
{
    const py::module_ vro = py::module_::import("vro");
    // A class is called with no arguments to make the instance, so a subclass whose __init__ needs
    // arguments has to be passed as a ready instance.
    py::object instance = PyType_Check(tool.ptr()) ? tool() : tool;
    if (!py::isinstance(instance, vro.attr("Tool")))
        throw py::type_error("register_tool: expects a vro.Tool subclass or instance");
    auto adapter = std::make_unique<PythonTool>(instance);
    const py::object nameValue = instance.attr("name");
    // A name that is not a str goes through Python's str(), so name = 5 registers as "5".
    const QString name = py::isinstance<py::str>(nameValue) ? nameValue.cast<QString>()
                                                             : py::str(nameValue).cast<QString>();
    const QString id = toolId(name);
    std::map<QString, ToolRecord> &registry = toolMap();
    // Registering the same id again replaces the tool. The old one is torn down before the new one
    // is offered, though if one of its handlers is running its removal from the toolbox waits for
    // the event loop.
    if (auto it = registry.find(id); it != registry.end()) {
        teardown(it->second, true);
        registry.erase(it);
    }
    ToolRecord record;
    record.pluginId = ScriptManager::instance().loadingPlugin;
    if (host().registerTool) {
        // Read before the adapter is moved into the call below, after which the unique_ptr is
        // empty.
        const QString toolset = adapter->toolsetName();
        // Once ownership has moved to the host, this is how the code can tell whether the adapter
        // still exists.
        QPointer<PythonTool> offered(adapter.get());
        Tool *placed = host().registerTool(std::move(adapter), toolset);
        auto *python = qobject_cast<PythonTool *>(placed);
        // Success means the host returns this very adapter. For null or another tool, the Python
        // side is released if the adapter is still alive, and the exception leaves no record
        // behind.
        if (!python || python != offered.data()) {
            if (offered)
                offered->releasePython();
            throw std::runtime_error("register_tool: the host could not add the tool to the toolbox");
        }
        record.tool = python;
    } else {
        // The plain pointer is taken before the move on the next line; afterwards adapter.get()
        // would be null.
        record.tool = adapter.get();
        record.ownedTool = std::move(adapter);
    }
    registry.insert_or_assign(id, std::move(record));
    return id;
}

// A truss profile's JSON as the dict scripts read, in mm; none for any other
// kind or unreadable text.
std::optional<py::dict> profileDict(const QString &json)
{
    // Unreadable text parses to a null document, whose object is empty, so it fails the kind test
    // below without a separate error path.
    const QJsonObject profile = QJsonDocument::fromJson(json.toUtf8()).object();
    if (profile.value(QStringLiteral("kind")).toString() != QLatin1String("truss-profile"))
        return std::nullopt;
    py::dict out;
    out["name"] = profile.value(QStringLiteral("name")).toString();
    out["shape"] = profile.value(QStringLiteral("shape")).toString();
    // Lengths are stored at ten times their mm value: a stored width of 3000 reaches the script as
    // 300.0. A missing or non-numeric field reads as 0.0.
    out["width"] = profile.value(QStringLiteral("width")).toDouble() / 10.0;
    out["height"] = profile.value(QStringLiteral("height")).toDouble() / 10.0;
    out["chord_diameter"] = profile.value(QStringLiteral("chordDiameter")).toDouble() / 10.0;
    out["length"] = profile.value(QStringLiteral("length")).toDouble() / 10.0;
    return out;
}

} // namespace

namespace tools {

int count()
{
    return g_tools ? int(g_tools->size()) : 0;
}

// Returns null both for an unknown id and for a record whose tool has already been deleted by its
// owner. The pointer is borrowed; the caller must not delete it.
PythonTool *find(const QString &id)
{
    if (!g_tools)
        return nullptr;
    const auto it = g_tools->find(id);
    return it == g_tools->end() ? nullptr : it->second.tool.data();
}

// Empties the registry but keeps the map itself for later registrations. Pass false for notifyHost
// to leave the toolbox's own list alone.
void clearAll(bool notifyHost)
{
    if (!g_tools)
        return;
    for (auto &[id, record] : *g_tools)
        teardown(record, notifyHost);
    // Done after the loop because teardown does not erase, and erasing inside a range-based for
    // would invalidate its iterator.
    g_tools->clear();
}

// Removes the tools whose record carries this plugin id. An empty id matches the tools registered
// outside a plugin load.
void removeForPlugin(const QString &pluginId)
{
    if (!g_tools)
        return;
    for (auto it = g_tools->begin(); it != g_tools->end();) {
        if (it->second.pluginId == pluginId) {
            teardown(it->second, true);
            // erase returns the next entry, so the loop advances here or in the other branch, but
            // not in both; stepping on from the erased iterator would be invalid.
            it = g_tools->erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tools

// Adds the tool classes and the three registry functions to the module. The classes must be in
// place before a script calls register_tool, which looks up vro.Tool by name.
void bindTool(py::module_ &m)
{
    // The same dict serves as globals and locals, so the classes become attributes of vro, and
    // their methods find module-level names such as _ToolRefused when they run.
    py::exec(kToolPrelude, m.attr("__dict__"), m.attr("__dict__"));
    m.def("register_tool", &registerTool, py::arg("tool"),
          "Register an interactive tool: a vro.Tool subclass (or an instance). It appears in the toolbox and "
          "behaves like a built-in tool. Call from a plugin's register(); it is removed when the plugin unloads. "
          "Returns the tool id.\n\nExample: vro.register_tool(MyLineTool)");
    m.def(
        "unregister_tool",
        [](py::object id) {
            // Bytes and bytearray are let through to textArg along with str; anything else is a
            // TypeError and not a False that would read as "not registered".
            if (!py::isinstance<py::str>(id) && !PyBytes_Check(id.ptr()) && !PyByteArray_Check(id.ptr()))
                throw py::type_error("unregister_tool: tool_id must be a str");
            const QString key = bridge::textArg(id);
            if (!g_tools)
                return false;
            const auto it = g_tools->find(key);
            if (it == g_tools->end())
                return false;
            // Must come before the erase: erasing first would destroy an adapter owned by the
            // record at once, even with one of its handlers still running.
            teardown(it->second, true);
            g_tools->erase(it);
            return true;
        },
        py::arg("tool_id"), "Remove a tool added with register_tool. Returns False if it was not registered.");
    m.def(
        "tools",
        [] {
            // A fresh list in the map's key order. It is a copy, so a script can unregister tools
            // while looping over it.
            py::list ids;
            if (g_tools)
                for (const auto &entry : *g_tools)
                    ids.append(py::str(entry.first.toStdString()));
            return ids;
        },
        "The ids of the script tools currently registered.");
}

namespace {

// Notes an Escape press delivered to any of our widgets while it lives.
class EscapeWatch : public QObject
{
public:
    // A filter on the application object sees events before the widgets they are meant for.
    // QObject's destructor takes the filter off again, so the watch lasts as long as the local
    // variable.
    EscapeWatch()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The event type is tested first because the cast to QKeyEvent is valid for key events
        // alone.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            seen = true;
        // Returning false passes the event on, so watching for Escape does not keep it from the
        // widget that has to act on it.
        return false;
    }
    bool seen = false;
};

} // namespace

void bindUi(py::module_ &m)
{
    py::module_ ui = m.def_submodule(
        "ui", "Host GUI capabilities (interactive editors, pickers). GUI-only: each raises in a headless run.");
    // Python looks in sys.modules first when importing, so this entry lets "import vro.ui" find
    // the submodule built here.
    py::module_::import("sys").attr("modules")["vro.ui"] = ui;
    ui.def(
        "pick_library_item",
        [](py::object type) -> py::object {
            // Tested before the argument is converted, so a headless run gets this error whatever
            // type was passed.
            if (!host().pickLibraryItem)
                throw std::runtime_error("vro.ui: the library picker is not available in this host (headless run)");
            // Converted while the interpreter lock is still held, since it reads a Python object.
            // None becomes an empty filter.
            const QString filter = type.is_none() ? QString() : bridge::textArg(type);
            std::optional<LibraryPick> pick;
            EscapeWatch escape;
            // Read before the picker opens, so that escapeDelivered is given the count as it stood
            // before any Escape pressed in the picker.
            const std::uint64_t escapeFires = detail::RunWatcher::escapeFires();
            {
                // The picker's own loop runs; other Python threads may too.
                py::gil_scoped_release unlocked;
                // Nothing in this block may touch a Python object. The filter and the result are
                // plain C++ values, and the lock is taken back at the closing brace, before the
                // dict is built.
                pick = host().pickLibraryItem(filter);
            }
            // Lands at the script's next statement, as the user's cancel.
            if (escape.seen)
                detail::RunWatcher::escapeDelivered(escapeFires);
            if (!pick)
                return py::none();
            py::dict row;
            row["id"] = pick->hit.id;
            row["source"] = pick->hit.source;
            row["name"] = pick->hit.name;
            row["type"] = pick->hit.type;
            row["folder"] = pick->hit.folder;
            py::list tags;
            for (const QString &tag : pick->hit.tags)
                tags.append(py::str(tag.toStdString()));
            row["tags"] = tags;
            // When the pick carries no readable truss profile, the row has no "profile" key at
            // all, so scripts should test for the key and not for None.
            if (!pick->profileJson.isEmpty())
                if (std::optional<py::dict> profile = profileDict(pick->profileJson))
                    row["profile"] = *profile;
            return row;
        },
        py::arg("type") = py::none(),
        "Open the content-library picker filtered to content `type` and block until the user picks a row or "
        "dismisses it. Returns the chosen row as {id, source, name, type, folder, tags} (plus a `profile` dict in "
        "mm \u2014 {name, shape, width, height, chord_diameter, length} \u2014 for a picked 'Straight Truss' row), "
        "or None if dismissed. Raises in a headless host.\nExample: item = vro.ui.pick_library_item('Straight "
        "Truss')");
    ui.def(
        "edit_text",
        [](py::object object) {
            if (!host().editText)
                throw std::runtime_error("vro.ui.edit_text requires the app's GUI (there is no interactive text "
                                         "editor in a headless run)");
            Document *document = bridge::readDocument();
            SceneObject *scene = bridge::sceneObjectArg(document, object);
            // The host is given the object's id and not the pointer, and the call returns None to
            // the script.
            host().editText(scene->id());
        },
        py::arg("obj"),
        "Open the inline text editor on a text object, focused for typing \u2014 the same editor the built-in Text "
        "tool opens after it places a box. Call it after vro.ops.draw.text to let the user type straight away. "
        "GUI-only: raises RuntimeError in a headless run.\n\nExample: t = vro.ops.draw.text((0, 0), 'Text'); "
        "vro.ui.edit_text(t)");
    m.attr("ui") = ui;
}

} // namespace VRO::Scripting
