/*
 * Makes a script's Python object act as a drawing tool. The constructor reads the object's
 * attributes into the tool's settings; mouse, key and typed input then go to its handlers, with
 * positions in millimetres. Handlers are called through callHandler(), which chooses how to run
 * them by whether a run or an edit is already open. Changes mark the preview stale, and the next
 * query asks the object for a new one. The object can be released before the tool is, so calls
 * into it test isLive() first and hold the interpreter lock while Python objects are in scope.
 */
#include "scripting/PythonTool.h"

#include "scripting/Bridge.h"
#include "scripting/GuardedRun.h"
#include "scripting/Interpreter.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/RunState.h"
#include "scripting/RunConfinement.h"
#include "scripting/RunWatcher.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"

#include "scene/data/document/Document.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/RigMemberCache.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Ten scene units make a millimetre, and the y axis is turned over between the two: scene (50,
// -20) is (5.0, 2.0, 0.0) for a script.
constexpr double kScenePerMm = 10.0;
// Two minutes, used where callInOpenEdit() sets up its own watcher.
constexpr int kHandlerBudgetMs = 120000; // as for any script run
// These must match the hooks the constructor puts on the instance: releasePython() removes just
// the names listed here.
const char *const kReleasedHooks[] = {"_vro_refresh", "_vro_option",       "_vro_mode",
                                      "_vro_mode_name", "_vro_typed_active", "_vro_typed_text"};

py::tuple mmFromScene(const QPointF &point)
{
    return py::make_tuple(point.x() / kScenePerMm, point.y() / -kScenePerMm, 0.0);
}

// Reads the first two items only, so a third coordinate is ignored. A missing item raises a Python
// error, while an item that is no number throws the embedding library's cast error;
// ensurePreview() catches both.
QPointF sceneFromMm(py::handle point)
{
    const double x = py::cast<double>(point[py::int_(0)]);
    const double y = py::cast<double>(point[py::int_(1)]);
    return QPointF(x * kScenePerMm, -y * kScenePerMm);
}

// None counts as no points, so callers can treat it like a sequence that is too short.
std::vector<QPointF> pointSeq(py::handle items)
{
    std::vector<QPointF> points;
    if (items.is_none())
        return points;
    for (py::handle item : items)
        points.push_back(sceneFromMm(item));
    return points;
}

// The names come in a fixed order, not in the order the keys were pressed: Ctrl+Shift gives
// ["shift", "ctrl"].
py::list modifierList(Qt::KeyboardModifiers modifiers)
{
    py::list names;
    if (modifiers & Qt::ShiftModifier)
        names.append("shift");
    if (modifiers & Qt::ControlModifier)
        names.append("ctrl");
    if (modifiers & Qt::AltModifier)
        names.append("alt");
    if (modifiers & Qt::MetaModifier)
        names.append("meta");
    return names;
}

// The attribute, or nothing when the object has none; any other error of
// reading it (a property that raises) is the caller's to handle.
std::optional<py::object> attrIfAny(const py::object &object, const char *name)
{
    PyObject *value = PyObject_GetAttrString(object.ptr(), name);
    if (value)
        return py::reinterpret_steal<py::object>(value);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError))
        throw py::error_already_set();
    PyErr_Clear();
    return std::nullopt;
}

// A missing attribute and one set to None look the same to callers, so a script can write None to
// ask for the default. Other errors still propagate.
py::object attrOrNone(const py::object &object, const char *name)
{
    return attrIfAny(object, name).value_or(py::none());
}

// `fallback` stands in only for a missing or None value. A value whose truth test raises counts as
// false.
bool attrBool(const py::object &object, const char *name, bool fallback)
{
    const py::object value = attrOrNone(object, name);
    if (value.is_none())
        return fallback;
    const int truth = PyObject_IsTrue(value.ptr());
    if (truth < 0) {
        PyErr_Clear();
        return false;
    }
    return truth == 1;
}

// Goes through Python's str(), so a number given as a name or key becomes its text instead of an
// error. Missing or None gives an empty string.
QString attrStr(const py::object &object, const char *name)
{
    const py::object value = attrOrNone(object, name);
    if (value.is_none())
        return QString();
    return QString::fromStdString(py::str(value).cast<std::string>());
}

// Unlike attrBool(), this passes the error on, so that a handler's odd return value is reported to
// the user.
bool truthOf(const py::object &value)
{
    const int truth = PyObject_IsTrue(value.ptr());
    if (truth < 0)
        throw py::error_already_set();
    return truth == 1;
}

// A Python error a const query cannot report: Python's own hook shows it.
void writeUnraisable(py::error_already_set &error, const char *where)
{
    error.restore();
    const py::str context(where);
    PyErr_WriteUnraisable(context.ptr());
}

} // namespace

PythonTool::PythonTool(py::handle object, QObject *parent)
    : Tool(parent)
{
    // Declared before the Python objects below, so that they are destroyed while the lock is still
    // held.
    py::gil_scoped_acquire gil;
    const py::object self = py::reinterpret_borrow<py::object>(object);
    const QString name = attrStr(self, "name");
    setText(name.isEmpty() ? QStringLiteral("Script Tool") : name);
    if (const QString icon = attrStr(self, "icon"); !icon.isEmpty())
        setIconPath(icon);
    if (const QString shortcut = attrStr(self, "shortcut"); !shortcut.isEmpty())
        setShortcut(QKeySequence(shortcut));
    const QString surfaceText = attrStr(self, "surface").toLower();
    // A missing or unknown surface means 2D.
    surfaceKind = surfaceText == QLatin1String("3d") ? Surface3D
                  : surfaceText == QLatin1String("both") ? SurfaceBoth
                                                          : Surface2D;
    toolset = attrStr(self, "toolset");
    chordSnapEnabled = attrBool(self, "chord_snap", false);
    chordSideTop = attrStr(self, "chord_side").toLower() == QLatin1String("top");
    mouseTracking = attrBool(self, "needs_mouse_tracking", true);
    if (const py::object fields = attrOrNone(self, "typed_fields"); !fields.is_none()) {
        // A value without a length, such as a plain number, leaves the error set; it is cleared
        // and the field count keeps its default.
        const Py_ssize_t count = PyObject_Length(fields.ptr());
        if (count < 0)
            PyErr_Clear();
        else
            maxTypedFields = int(count);
    }
    if (const py::object options = attrOrNone(self, "options"); !options.is_none()) {
        for (py::handle handle : options) {
            const py::object item = py::reinterpret_borrow<py::object>(handle);
            const QString kind = attrStr(item, "kind");
            const QString key = attrStr(item, "key");
            const QString label = attrStr(item, "label");
            const QString tooltip = attrStr(item, "tooltip");
            // Only "bool" makes a switch; an option of another kind, or of none, is taken as
            // numeric.
            if (kind == QLatin1String("bool")) {
                boolOpts.append({key, label, attrBool(item, "default", false), tooltip});
                continue;
            }
            const bool isLength = attrBool(item, "is_length", true);
            double value = 0.0;
            if (const py::object given = attrOrNone(item, "default"); !given.is_none()) {
                // A failed conversion returns -1.0, which is also a valid default, so the error
                // state has to be asked.
                value = PyFloat_AsDouble(given.ptr());
                if (PyErr_Occurred()) {
                    PyErr_Clear();
                    value = 0.0;
                }
            }
            // Lengths are held in scene units: a default of 25 mm is stored as 250, and
            // `_vro_option` divides it back to 25. Other numbers are stored as given.
            numericOpts.append({key, label, isLength ? value * kScenePerMm : value, isLength, tooltip});
        }
    }
    if (const py::object given = attrOrNone(self, "modes"); !given.is_none())
        for (py::handle handle : given) {
            const py::object item = py::reinterpret_borrow<py::object>(handle);
            modes.append({attrStr(item, "name"), attrStr(item, "icon")});
        }
    buildTooltip();

    // The hooks reach this tool only through a guard: a hook the instance
    // refused to drop answers harmlessly once the tool is gone.
    const QPointer<PythonTool> guard(this);
    self.attr("_vro_refresh") = py::cpp_function([guard] {
        if (guard)
            guard->markPreviewDirty();
    });
    self.attr("_vro_typed_active") = py::cpp_function([guard] { return guard && guard->typedEntryActive(); });
    self.attr("_vro_typed_text") = py::cpp_function([guard] { return guard ? guard->typedText : QString(); });
    self.attr("_vro_option") = py::cpp_function([guard](py::handle given) -> py::object {
        // Bytes name a key as well as text does, as elsewhere in vro.
        if (!PyUnicode_Check(given.ptr()) && !PyBytes_Check(given.ptr()) && !PyByteArray_Check(given.ptr()))
            throw py::type_error("option(): the key must be a str");
        const QString key = bridge::textArg(given);
        if (!guard)
            return py::none();
        // Numeric options are searched first, so a key used for both kinds finds the number. An
        // unknown key gives None.
        for (const NumericOption &option : guard->numericOpts)
            if (option.key == key) {
                const double value = guard->numericOption(key);
                return py::float_(option.isLength ? value / kScenePerMm : value);
            }
        for (const BoolOption &option : guard->boolOpts)
            if (option.key == key)
                return py::bool_(guard->boolOption(key));
        return py::none();
    });
    self.attr("_vro_mode") = py::cpp_function([guard] { return guard ? guard->insertionMode() : 0; });
    self.attr("_vro_mode_name") = py::cpp_function([guard]() -> py::object {
        if (!guard)
            return py::none();
        // The index is checked against the list because a tool without modes still has an index;
        // the script then gets None.
        const int index = guard->insertionMode();
        if (index < 0 || index >= guard->modes.size())
            return py::none();
        return py::str(guard->modes.at(index).label.toStdString());
    });
    // The tool's own reference is taken last: if reading an attribute throws, the destructor does
    // not run, and a reference taken earlier would leak.
    pyObject = self.inc_ref().ptr();
}

PythonTool::~PythonTool()
{
    // Python goes first: a finaliser that runs when the object is dropped still finds the tool's
    // members in place.
    releasePython();
    rigCache.reset();
    currentChord.reset();
}

// Both tests are needed: the pointer can outlast the interpreter until releasePython() clears it.
bool PythonTool::isLive() const
{
    return pyObject && isInitialized();
}

// Hands out a new reference, which keeps the object alive during a call even if the tool lets go
// of its own meanwhile. The caller must hold the interpreter lock and have checked isLive().
py::object PythonTool::instance() const
{
    return py::reinterpret_borrow<py::object>(pyObject);
}

// May be called more than once: the pointer is cleared on the first call and later ones return at
// once.
void PythonTool::releasePython()
{
    if (!pyObject)
        return;
    if (!isInitialized()) {
        // The interpreter took the object with it.
        pyObject = nullptr;
        currentChord.reset();
        return;
    }
    py::gil_scoped_acquire gil;
    for (const char *hook : kReleasedHooks)
        if (PyObject_HasAttrString(pyObject, hook) && PyObject_DelAttrString(pyObject, hook) < 0)
            PyErr_Clear();
    // The member is cleared before the reference is dropped, because dropping it can run the
    // script's own finaliser; code that comes back here then finds a tool that is no longer live.
    PyObject *dropped = pyObject;
    pyObject = nullptr;
    Py_DECREF(dropped);
    currentChord.reset();
}

// Nothing is computed here. The flag is set before the signal so that a listener that asks for the
// preview at once gets a new one, not the cached one.
void PythonTool::markPreviewDirty()
{
    previewDirty = true;
    emit previewChanged();
}

// For handlers that get no event and no document. The outcome is ignored, since callHandler() has
// already reported a failure.
void PythonTool::callSimple(const char *handler)
{
    if (!isLive())
        return;
    py::gil_scoped_acquire gil;
    py::object result;
    callHandler(nullptr, false, [this, handler] { return instance().attr(handler)(); }, &result);
}

void PythonTool::activate(Document *doc)
{
    Tool::activate(doc);
    currentChord.reset();
    markPreviewDirty();
    callSimple("on_activate");
}

void PythonTool::deactivate()
{
    // The script is told first, while the typed text and the chord are still there to be read;
    // cancelGesture() clears them before its handler runs.
    callSimple("on_deactivate");
    clearTypedValue();
    currentChord.reset();
    markPreviewDirty();
    Tool::deactivate();
}

void PythonTool::cancelGesture(Document *)
{
    clearTypedValue();
    currentChord.reset();
    markPreviewDirty();
    callSimple("on_cancel");
}

// The caller must hold the interpreter lock. `*result` is set only if the call returns, and a
// false return means the failure has been reported already. A running script takes precedence over
// an open edit, and only a call outside both gets a guarded run of its own.
bool PythonTool::callHandler(Document *doc, bool mutating, const std::function<py::object()> &call,
                             py::object *result)
{
    // The count keeps teardown from destroying this tool under the call.
    ++handlerDepth;
    // Lowers the count on each way out, exceptions included.
    struct Leave
    {
        int &depth;
        ~Leave() { --depth; }
    } leave{handlerDepth};

    detail::RunState &state = detail::runState();
    if (state.running) {
        // Inside a script run: the change joins it.
        try {
            *result = call();
            return true;
        } catch (py::error_already_set &error) {
            reportPyError(error);
            return false;
        }
    }
    if (doc && doc->hasActiveTransaction())
        return callInOpenEdit(doc, call, result);
    // A handler is a run of its own: Escape and the time budget stop it, a
    // failure rolls back everything (deletions too), and what it deferred
    // runs only after its step was committed.
    RunOptions options;
    options.label = QStringLiteral("Tool: %1").arg(text());
    options.filename = QStringLiteral("<tool>");
    std::optional<py::error_already_set> failure;
    // A handler that does not mutate gets a run without a document, so there is no step to commit
    // for it.
    const ScriptResult run = detail::runGuarded(mutating ? doc : nullptr, options, [&](py::dict &) {
        try {
            *result = call();
        } catch (py::error_already_set &error) {
            // The exception is kept as well as thrown on: the run needs it to fail, and
            // reportPyError() needs the Python object itself to tell a refusal from a fault.
            failure.emplace(error);
            throw;
        }
    });
    if (!run.output.isEmpty())
        ScriptManager::instance().post(run.output, ScriptManager::OutputKind::Output);
    if (run.ok)
        return true;
    // After a cancel or a timeout the exception is only the means of stopping the script, so the
    // run's own message is shown instead.
    if (failure && !run.cancelled && !run.timedOut)
        reportPyError(*failure);
    else
        emit errorRaised(run.error);
    return false;
}

bool PythonTool::callInOpenEdit(Document *doc, const std::function<py::object()> &call, py::object *result)
{
    // Someone else's edit is open: the handler's changes join it, it is
    // neither committed nor rolled back here, and script blocks join it too.
    detail::RunState &state = detail::runState();
    // This route does not pass through runGuarded(), so the run's state is set by hand here and
    // undone in the lines after the block.
    state.running = true;
    detail::runBegin();
    state.document = doc;
    state.hadDocument = doc != nullptr;
    state.undoName = QStringLiteral("Tool: %1").arg(text());
    // A depth of one marks a transaction as already open, which makes the script's own blocks join
    // it.
    state.userTxnDepth = 1;
    state.afterRun.clear();
    bool ok = false;
    {
        detail::RunConfinement confinement;
        detail::RunWatcher watcher(kHandlerBudgetMs);
        try {
            detail::runBoundedOnScriptStack([&] { *result = call(); });
            ok = true;
        } catch (py::error_already_set &error) {
            // The watcher is stopped before the report, because reporting runs Python too and must
            // not be cut short by the handler's time budget.
            watcher.markFinished();
            watcher.stop();
            reportPyError(error);
        }
        watcher.markFinished();
        watcher.stop();
        // A handler that returned normally still counts as failed if it left threads behind.
        if (confinement.stopStrayThreads() > 0) {
            ok = false;
            emit errorRaised(QStringLiteral("Tool %1 left threads running, which scripts may not do; they were stopped.")
                                 .arg(text()));
        }
    }
    state.userTxnDepth = 0;
    state.document = nullptr;
    state.hadDocument = false;
    detail::runEnd();
    state.running = false;
    // Comes after the running flag is cleared, so that deferred work is not taken for part of this
    // run.
    detail::finishDeferred(ok);
    return ok;
}

// A refusal, the script's way of telling the user no, shows only its message. Other errors go to
// the console with the full traceback, and their last line becomes the short message.
void PythonTool::reportPyError(py::error_already_set &error)
{
    try {
        const py::object refused = py::module_::import("vro").attr("_ToolRefused");
        if (error.matches(refused)) {
            emit errorRaised(QString::fromStdString(py::str(error.value()).cast<std::string>()));
            return;
        }
    } catch (const std::exception &) {
        // Reported as an ordinary error below.
    }
    QString traceback;
    try {
        traceback = QString::fromStdString(
            py::str(detail::host().attr("format_exc")(error.type(), error.value(), error.trace())).cast<std::string>());
    } catch (const std::exception &) {
        // If the formatter itself fails, the exception's plain text is used, so the error is still
        // shown.
        traceback = QString::fromUtf8(error.what());
    }
    ScriptManager::instance().post(QStringLiteral("Tool %1: %2").arg(text(), traceback),
                                   ScriptManager::OutputKind::Error);
    // Empty parts are skipped because a traceback ends in a newline; "...\nValueError: bad\n"
    // gives "ValueError: bad".
    const QStringList parts = traceback.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    emit errorRaised(parts.isEmpty() ? QStringLiteral("script tool error") : parts.last());
}

// Carries two positions: `point`, which may be snapped to a chord, and the raw cursor point.
// Without an event, or for a move, the button is "none".
py::object PythonTool::makeMouseEvent(const QPointF &point, QMouseEvent *event) const
{
    const char *button = "none";
    py::list modifiers;
    if (event) {
        switch (event->button()) {
        case Qt::LeftButton:
            button = "left";
            break;
        case Qt::RightButton:
            button = "right";
            break;
        case Qt::MiddleButton:
            button = "middle";
            break;
        default:
            break;
        }
        modifiers = modifierList(event->modifiers());
    }
    return py::module_::import("vro").attr("ToolEvent")(mmFromScene(point), mmFromScene(rawPoint), button,
                                                         modifiers);
}

void PythonTool::updateChordSnap(const QPointF &point, Document *doc)
{
    if (!chordSnapEnabled || !doc) {
        // An old chord must not outlive the conditions for it, or the next event would still be
        // moved onto it.
        currentChord.reset();
        return;
    }
    if (!rigCache)
        rigCache = std::make_unique<RigMemberCache>();
    currentChord = findChordSnap(point, doc, *rigCache, chordSideTop ? RigMemberObject::Top : RigMemberObject::Bottom);
}

// Returns whether the event was used. None counts as used, so a handler needs no return statement;
// only a false value other than None lets the event through. A failed handler also uses it up, so
// the same click does not go on to do something else.
bool PythonTool::dispatchMouse(const char *handler, const QPointF &point, QMouseEvent *event, Document *doc,
                               bool mutating)
{
    if (!isLive())
        return false;
    py::gil_scoped_acquire gil;
    updateChordSnap(point, doc);
    // A chord replaces the cursor position for the handler. Its height goes along separately in
    // millimetres: a z of 300 scene units becomes 30.0.
    const QPointF at = currentChord ? QPointF(currentChord->point.x, currentChord->point.y) : point;
    py::object result;
    bool ok = false;
    try {
        py::object toolEvent = makeMouseEvent(at, event);
        if (currentChord)
            toolEvent.attr("chord") =
                py::make_tuple(currentChord->memberId.toString(), currentChord->point.z / kScenePerMm);
        ok = callHandler(doc, mutating, [this, handler, toolEvent] { return instance().attr(handler)(toolEvent); },
                         &result);
    } catch (py::error_already_set &error) {
        reportPyError(error);
    }
    // Done after a failure too, since the handler may have changed the script's state before it
    // raised.
    markPreviewDirty();
    if (!ok)
        return true;
    try {
        return result.is_none() || truthOf(result);
    } catch (py::error_already_set &error) {
        reportPyError(error);
        return true;
    }
}

bool PythonTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    return dispatchMouse("on_press", world, event, doc, true);
}

bool PythonTool::mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    return dispatchMouse("on_double_click", world, event, doc, true);
}

bool PythonTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    // Moves are not mutating: outside a script run or an open edit, the handler runs without a
    // document.
    return dispatchMouse("on_move", world, event, doc, false);
}

bool PythonTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    return dispatchMouse("on_release", world, event, doc, true);
}

// The opposite default to the mouse: None or a failure leaves the key unused, so keys the script
// does not care about still reach the rest of the program. A handler has to return a true value to
// claim one.
bool PythonTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (!isLive() || !event)
        return false;
    // Typed entry comes first; a key it takes never reaches the script's `on_key`.
    if (maxTypedFields > 0 && handleTypedValueKey(event, doc)) {
        markPreviewDirty();
        return true;
    }
    py::gil_scoped_acquire gil;
    py::object result;
    bool ok = false;
    try {
        // A key has no position of its own, so the last cursor point fills both places.
        py::object toolEvent = py::module_::import("vro").attr("ToolEvent")(
            mmFromScene(rawPoint), mmFromScene(rawPoint), "none", modifierList(event->modifiers()));
        toolEvent.attr("key") = py::int_(event->key());
        toolEvent.attr("text") = py::str(event->text().toStdString());
        ok = callHandler(doc, doc != nullptr, [this, toolEvent] { return instance().attr("on_key")(toolEvent); },
                         &result);
    } catch (py::error_already_set &error) {
        reportPyError(error);
    }
    if (!ok)
        return false;
    markPreviewDirty();
    try {
        return !result.is_none() && truthOf(result);
    } catch (py::error_already_set &error) {
        reportPyError(error);
        return false;
    }
}

// A field without a value becomes None instead of being left out, so positions keep their meaning:
// with the second of three fields empty, the script gets [10.0, None, 5.0].
void PythonTool::commitTypedValue(Document *doc)
{
    if (!isLive())
        return;
    py::gil_scoped_acquire gil;
    py::list values;
    for (int index = 0; index < typedFieldCount(); ++index) {
        double value = 0.0;
        if (typedFieldValue(index, value, false))
            values.append(py::float_(value));
        else
            values.append(py::none());
    }
    py::object result;
    callHandler(doc, doc != nullptr, [this, values] { return instance().attr("on_typed")(values); }, &result);
    markPreviewDirty();
}

// Rebuilds the cached preview if it is stale, so that several queries in one repaint cost one call
// into Python.
void PythonTool::ensurePreview() const
{
    if (!previewDirty)
        return;
    // Cleared before the call, so a refresh the script asks for during preview() is not lost, and
    // a preview that raises is not run again on each query.
    previewDirty = false;
    // The old values go first: a tool that is no longer live, or returns None, then shows nothing
    // instead of its last preview.
    cachedPath = QPainterPath();
    cachedLine = QLineF();
    cachedText = QString();
    cachedTextPos = QPointF();
    cachedTextPlaced = false;
    if (!isLive())
        return;
    py::gil_scoped_acquire gil;
    try {
        const py::object preview = instance().attr("preview")();
        if (preview.is_none())
            return;
        if (const py::object lines = attrOrNone(preview, "lines"); !lines.is_none()) {
            bool first = true;
            for (py::handle item : lines) {
                const std::vector<QPointF> points = pointSeq(item);
                if (points.size() < 2)
                    continue;
                // The first usable line fills the single-line slot, and the rest join the path. An
                // item with fewer than two points is passed over without taking the slot, and
                // points after the second are ignored.
                if (first) {
                    cachedLine = QLineF(points[0], points[1]);
                    first = false;
                } else {
                    cachedPath.moveTo(points[0]);
                    cachedPath.lineTo(points[1]);
                }
            }
        }
        // Here all the points count: each item is drawn as one connected line, starting with a
        // move so that it is not joined to the item before.
        if (const py::object paths = attrOrNone(preview, "paths"); !paths.is_none())
            for (py::handle item : paths) {
                const std::vector<QPointF> points = pointSeq(item);
                if (points.size() < 2)
                    continue;
                cachedPath.moveTo(points[0]);
                for (size_t i = 1; i < points.size(); ++i)
                    cachedPath.lineTo(points[i]);
            }
        cachedText = attrStr(preview, "readout");
        if (const py::object at = attrOrNone(preview, "readout_at"); !at.is_none()) {
            cachedTextPos = sceneFromMm(at);
            cachedTextPlaced = true;
        }
    } catch (py::error_already_set &error) {
        writeUnraisable(error, "vro.Tool.preview");
    } catch (const std::exception &error) {
        // A point that is no pair of numbers.
        PyErr_SetString(PyExc_TypeError, error.what());
        PyErr_WriteUnraisable(py::str("vro.Tool.preview").ptr());
    }
}

QLineF PythonTool::previewLine() const
{
    ensurePreview();
    return cachedLine;
}

QPainterPath PythonTool::previewPath(double) const
{
    ensurePreview();
    return cachedPath;
}

QString PythonTool::previewText() const
{
    ensurePreview();
    return cachedText;
}

QPointF PythonTool::previewTextPos() const
{
    ensurePreview();
    // The canvas puts the readout where the tool says; one the script did not
    // place stays by the cursor, as vro.Preview promises.
    return cachedTextPlaced ? cachedTextPos : readoutPos(rawPoint);
}

// The method is optional for a script: without it, or when it returns None, there is no warning.
QString PythonTool::warningForView(double viewScale, const QSize &viewSize) const
{
    if (!isLive())
        return QString();
    py::gil_scoped_acquire gil;
    try {
        const std::optional<py::object> ask = attrIfAny(instance(), "warning_for_view");
        if (!ask)
            return QString();
        const py::object warning = (*ask)(viewScale, viewSize.width(), viewSize.height());
        if (warning.is_none())
            return QString();
        return QString::fromStdString(py::str(warning).cast<std::string>());
    } catch (py::error_already_set &error) {
        writeUnraisable(error, "vro.Tool.warning_for_view");
        return QString();
    }
}

} // namespace VRO::Scripting
