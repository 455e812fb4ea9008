#include "scripting/Interpreter.h"

#include "scripting/Commands.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/RunConfinement.h"
#include "scripting/RunWatcher.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptStack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#ifndef VRO_DEV_PYTHON_HOME
#define VRO_DEV_PYTHON_HOME ""
#endif

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Run by every script run, console line and plug-in load: running user source
// with an optional echoed trailing expression, loading and unloading plug-ins
// as modules of one package, and tracebacks that start at the user's code.
constexpr const char *kHostSource = R"PY(
import ast
import importlib
import importlib.util
import os
import sys
import traceback
import types


def run(src, ns, filename, echo, return_repr=False):
    if not echo:
        exec(compile(src, filename, 'exec'), ns)
        return None
    tree = ast.parse(src, filename, 'exec')
    tail = None
    if tree.body and isinstance(tree.body[-1], ast.Expr):
        tail = ast.Expression(tree.body.pop().value)
    if tree.body:
        exec(compile(tree, filename, 'exec'), ns)
    if tail is not None:
        value = eval(compile(tail, filename, 'eval'), ns)
        if value is not None:
            ns['_'] = value
            if return_repr:
                return repr(value)
            print(repr(value))
    return None


_PKG = 'vro_plugins'


def _purge(name):
    prefix = name + '.'
    for key in [k for k in list(sys.modules) if k == name or k.startswith(prefix)]:
        sys.modules.pop(key, None)
    importlib.invalidate_caches()


def load_plugin(pid, folder, entry):
    if _PKG not in sys.modules:
        package = types.ModuleType(_PKG)
        package.__path__ = []
        sys.modules[_PKG] = package
    name = _PKG + '.' + pid
    _purge(name)
    path = os.path.join(folder, entry)
    try:
        spec = importlib.util.spec_from_file_location(name, path, submodule_search_locations=[folder])
        if spec is None or spec.loader is None:
            raise ImportError('cannot load plugin entry ' + path)
        module = importlib.util.module_from_spec(spec)
        sys.modules[name] = module
        spec.loader.exec_module(module)
        hook = getattr(module, 'register', None)
        if callable(hook):
            hook()
    except BaseException:
        _purge(name)
        raise
    return module


def unload_plugin(pid):
    name = _PKG + '.' + pid
    module = sys.modules.get(name)
    try:
        hook = getattr(module, 'unregister', None) if module is not None else None
        if callable(hook):
            hook()
    finally:
        _purge(name)


def add_path(path):
    if path not in sys.path:
        sys.path.insert(0, path)


def format_exc(etype, value, tb):
    while tb is not None:
        name = tb.tb_frame.f_code.co_filename
        if name == '<vro_host>' or name.startswith('<frozen importlib'):
            tb = tb.tb_next
        else:
            break
    return ''.join(traceback.format_exception(etype, value, tb))
)PY";

// GUI thread only. Either all three exist or none does.
std::unique_ptr<py::scoped_interpreter> g_interpreter;
std::unique_ptr<py::object> g_host;
std::unique_ptr<QHash<QString, py::object>> g_namespaces;

// At process exit the interpreter goes down before the statics it needs.
struct FinaliseAtExit
{
    ~FinaliseAtExit() { shutdown(); }
} g_finaliseAtExit;

// The interpreter counts Python frames and nested C calls alike against its
// recursion limit but never looks at the C stack, so a script that raises the
// limit can overflow it and take the program down. The limit is held to what
// the GUI thread's stack holds at the deepest C stack a level was measured to
// take (under 2 KB), with room to spare.
constexpr std::size_t kStackPerLevel = 4096;
constexpr std::size_t kStackReserve = std::size_t(2) << 20;
constexpr int kLeastRecursionLimit = 1000; // the interpreter's own default
// However much stack there is: deeper Python recursion is a runaway script.
constexpr int kMostRecursionLimit = 200000;
// What the main thread's stack may grow to, so that deep recursion is
// possible at all; the address space below the stack leaves room for it.
constexpr rlim_t kMainStackWanted = rlim_t(64) << 20;

std::atomic<int> g_recursionCap{kLeastRecursionLimit};

// Bytes of stack left below the caller, 0 when unknown. The thread's stack
// bounds are looked up once (that reads the process's memory map).
std::size_t stackRoomHere()
{
    if (const std::size_t room = detail::scriptStackRoomHere())
        return room;
    struct Bounds
    {
        pthread_t thread{};
        std::uintptr_t bottom = 0;
        std::uintptr_t top = 0;
    };
    static Bounds known;
    if (known.top == 0 || !pthread_equal(known.thread, pthread_self())) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return 0;
        void *low = nullptr;
        std::size_t size = 0;
        const bool found = pthread_attr_getstack(&attributes, &low, &size) == 0;
        pthread_attr_destroy(&attributes);
        if (!found)
            return 0;
        known = {pthread_self(), reinterpret_cast<std::uintptr_t>(low), reinterpret_cast<std::uintptr_t>(low) + size};
    }
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here <= known.bottom || here > known.top)
        return 0;
    return here - known.bottom;
}

void growMainStack()
{
    if (getpid() != gettid())
        return;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kMainStackWanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kMainStackWanted : std::min(kMainStackWanted, limit.rlim_max);
    setrlimit(RLIMIT_STACK, &limit);
}

// sys.setrecursionlimit, held to the cap of the current run.
void installRecursionCap()
{
    py::module_ sys = py::module_::import("sys");
    const py::object original = sys.attr("setrecursionlimit");
    sys.attr("setrecursionlimit") = py::cpp_function(
        [original](py::object limit) {
            if (PyLong_Check(limit.ptr())) {
                int overflow = 0;
                const long long wanted = PyLong_AsLongLongAndOverflow(limit.ptr(), &overflow);
                const int cap = g_recursionCap.load();
                if (overflow > 0 || (overflow == 0 && wanted > cap))
                    limit = py::int_(cap);
            }
            return original(limit);
        },
        py::name("setrecursionlimit"),
        py::doc("Set the maximum depth of the Python interpreter stack, up to what the program's stack holds."));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool appendPath(PyConfig &config, const QString &path)
{
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    return !PyStatus_Exception(PyWideStringList_Append(&config.module_search_paths, wide.c_str()));
}

} // namespace

namespace detail {

QString pythonHome()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/python");
    if (QFileInfo(beside).isDir())
        return beside;
    return QString::fromUtf8(VRO_DEV_PYTHON_HOME);
}

py::object host()
{
    if (!g_host)
        throw std::runtime_error("vro: the Python runtime is not initialized");
    return *g_host;
}

QHash<QString, py::object> *namespaces()
{
    return g_namespaces.get();
}

void boundRecursion()
{
    const std::size_t room = stackRoomHere();
    const std::size_t levels = room > kStackReserve ? (room - kStackReserve) / kStackPerLevel : 0;
    const int cap = int(std::clamp<std::size_t>(levels, kLeastRecursionLimit, kMostRecursionLimit));
    g_recursionCap.store(cap);
    if (Py_GetRecursionLimit() > cap)
        Py_SetRecursionLimit(cap);
}

void runBoundedOnScriptStack(const std::function<void()> &work)
{
    boundRecursion();
    struct BackHere
    {
        ~BackHere() { boundRecursion(); }
    } backHere;
    runOnScriptStack([&] {
        boundRecursion();
        work();
    });
}

} // namespace detail

bool initialize(QString *error)
{
    if (g_interpreter)
        return true;
    linkVroModule();
    growMainStack();
    detail::markScriptThread();

    const QString home = detail::pythonHome();
    if (home.isEmpty()) {
        setError(error, QStringLiteral("No Python runtime found next to the application."));
        return false;
    }

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    const std::wstring wideHome = QDir::toNativeSeparators(home).toStdWString();
    bool configured = !PyStatus_Exception(PyConfig_SetString(&config, &config.home, wideHome.c_str()));
    const QString zip = home + QStringLiteral("/python%1%2.zip").arg(PY_MAJOR_VERSION).arg(PY_MINOR_VERSION);
    if (configured && QFileInfo(zip).isFile()) {
        config.module_search_paths_set = 1;
        configured = appendPath(config, zip) && appendPath(config, home);
    }
    if (!configured) {
        PyConfig_Clear(&config);
        setError(error, QStringLiteral("Python could not be configured (out of memory)."));
        return false;
    }

    try {
        // Without the program folder on the path: pybind11 would put "" first
        // otherwise, and a csv.py in the working folder would shadow the
        // standard one.
        g_interpreter = std::make_unique<py::scoped_interpreter>(&config, 0, nullptr, false);
    } catch (const std::exception &e) {
        setError(error, QString::fromUtf8(e.what()));
        return false;
    }

    bool hostBuilt = false;
    QString hostError;
    try {
        py::module_ builtins = py::module_::import("builtins");
        py::module_ types = py::module_::import("types");
        py::object module = types.attr("ModuleType")("_vro_host");
        py::object code = builtins.attr("compile")(kHostSource, "<vro_host>", "exec");
        builtins.attr("exec")(code, module.attr("__dict__"));
        py::module_::import("sys").attr("modules")["_vro_host"] = module;
        g_host = std::make_unique<py::object>(std::move(module));
        g_namespaces = std::make_unique<QHash<QString, py::object>>();
        installRecursionCap();
        detail::boundRecursion();
        detail::installWakeSignal();
        detail::confineScripts(detail::wakeSignal());
        hostBuilt = true;
    } catch (const std::exception &e) {
        hostError = QString::fromUtf8(e.what());
    }
    if (!hostBuilt) {
        // Only once the caught exception is gone: a Python error lets go of
        // its objects when destroyed, which needs the interpreter.
        setError(error, QStringLiteral("Python host module failed: ") + hostError);
        detail::releaseConfinement();
        g_namespaces.reset();
        g_host.reset();
        g_interpreter.reset();
        return false;
    }
    return true;
}

bool isInitialized()
{
    return g_interpreter != nullptr;
}

void shutdown()
{
    if (!g_interpreter)
        return;
    // Every Python object the runtime holds goes while the interpreter still
    // runs: commands, namespaces, the host module.
    commands::clear();
    detail::releaseConfinement();
    g_namespaces.reset();
    g_host.reset();
    g_interpreter.reset();
}

} // namespace VRO::Scripting
