#include "scripting/ProcessGuards.h"

#include <array>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace py = pybind11;

namespace VRO::Scripting::detail {

namespace {

// Python's signal table holds every number below this.
constexpr int kSignals = 65;

int g_reserved = 0;
std::string g_refusal;
thread_local bool t_ownCall = false;

// What the guards stand in front of: the module's own C functions, shared
// by every copy of the module, and ctypes' call of a C function.
_PyCFunctionFast g_setHandler = nullptr;
_PyCFunctionFast g_setMask = nullptr;
int (*g_moduleExec)(PyObject *) = nullptr;
ternaryfunc g_foreignCall = nullptr;
// The original module's getsignal and signal, for a fresh copy's handlers.
PyObject *g_getsignal = nullptr;
PyObject *g_signal = nullptr;
// C functions that wait with a signal mask of their own making.
std::vector<void *> g_maskedWaits;
// Audit hooks go with the interpreter they were added to.
bool g_auditHooked = false;

constexpr const char *kForkRefusal =
    "scripts cannot fork the program: the copy would serve the same documents and connections as this one";

int refuseForks(const char *event, PyObject *, void *)
{
    if (std::strcmp(event, "os.fork") == 0 || std::strcmp(event, "os.forkpty") == 0) {
        PyErr_SetString(PyExc_RuntimeError, kForkRefusal);
        return -1;
    }
    return 0;
}

void keepUnblocked()
{
    if (g_reserved <= 0)
        return;
    sigset_t reserved;
    sigemptyset(&reserved);
    sigaddset(&reserved, g_reserved);
    pthread_sigmask(SIG_UNBLOCK, &reserved, nullptr);
}

// The number is read once: an __index__ could answer differently when
// asked again.
PyObject *guardedSetHandler(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    if (t_ownCall || nargs < 1)
        return g_setHandler(module, args, nargs);
    PyObject *number = PyNumber_Index(args[0]);
    if (!number)
        return nullptr;
    int overflow = 0;
    if (PyLong_AsLongLongAndOverflow(number, &overflow) == g_reserved && overflow == 0) {
        Py_DECREF(number);
        PyErr_SetString(PyExc_ValueError, g_refusal.c_str());
        return nullptr;
    }
    std::vector<PyObject *> read(args, args + nargs);
    read[0] = number;
    PyObject *result = g_setHandler(module, read.data(), nargs);
    Py_DECREF(number);
    return result;
}

// Blocking everything is a common idiom: it blocks all but the reserved
// signal instead of failing.
PyObject *guardedSetMask(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    PyObject *result = g_setMask(module, args, nargs);
    if (!t_ownCall)
        keepUnblocked();
    return result;
}

// A fresh copy of the module resets the interpreter's table of handlers to
// what the process's actions look like, which drops every Python handler:
// they are put back, the process's actions exactly as they were.
int guardedModuleExec(PyObject *module)
{
    // The interpreter's own first import comes before the guard is armed.
    if (!g_getsignal || !g_signal)
        return g_moduleExec(module);
    if (getpid() != gettid()) {
        PyErr_SetString(PyExc_ImportError,
                        "the signal module can be loaded again only on the thread that runs scripts");
        return -1;
    }
    std::array<PyObject *, kSignals> handlers{};
    std::array<struct sigaction, kSignals> actions{};
    for (int s = 1; s < kSignals; ++s) {
        sigaction(s, nullptr, &actions[s]);
        handlers[s] = PyObject_CallFunction(g_getsignal, "i", s);
        if (!handlers[s])
            PyErr_Clear();
    }
    int status = g_moduleExec(module);
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    const OwnSignalCall own;
    for (int s = 1; s < kSignals; ++s) {
        PyObject *was = handlers[s];
        if (!was)
            continue;
        PyObject *now = PyObject_CallFunction(g_getsignal, "i", s);
        if (!now)
            PyErr_Clear();
        if (now && now != was && was != Py_None) {
            PyObject *set = PyObject_CallFunction(g_signal, "iO", s, was);
            if (!set) {
                PyErr_Clear();
                status = -1;
            }
            Py_XDECREF(set);
            sigaction(s, &actions[s], nullptr);
        }
        Py_XDECREF(now);
        Py_DECREF(was);
    }
    if (type)
        PyErr_Restore(type, value, trace);
    else if (status < 0)
        PyErr_SetString(PyExc_ImportError, "the signal module's handlers could not be kept");
    return status;
}

// ctypes keeps a function's address first in the object's buffer.
struct ForeignData
{
    PyObject_HEAD
    char *buffer;
};

void *foreignFunction(PyObject *call)
{
    const char *buffer = reinterpret_cast<ForeignData *>(call)->buffer;
    return buffer ? *reinterpret_cast<void *const *>(buffer) : nullptr;
}

PyObject *guardedForeignCall(PyObject *call, PyObject *args, PyObject *kwargs)
{
    void *const function = foreignFunction(call);
    for (void *wait : g_maskedWaits) {
        if (function && function == wait) {
            PyErr_SetString(PyExc_ValueError,
                            "scripts cannot wait in C with a signal mask of their own: it could hold off the signal "
                            "that stops scripts past their time budget");
            return nullptr;
        }
    }
    const pid_t caller = getpid();
    PyObject *result = g_foreignCall(call, args, kwargs);
    // A fork in C: its child is a second copy of the program, which must
    // not get back to Python, or to the program's own work.
    if (getpid() != caller)
        _exit(127);
    keepUnblocked();
    return result;
}

_PyCFunctionFast replaceFast(py::handle module, const char *name, _PyCFunctionFast with)
{
    const py::object function = module.attr(name);
    if (!PyCFunction_Check(function.ptr()))
        throw std::runtime_error(std::string("signal.") + name + " is not a built-in function");
    PyMethodDef *def = reinterpret_cast<PyCFunctionObject *>(function.ptr())->m_ml;
    if ((def->ml_flags & (METH_VARARGS | METH_FASTCALL | METH_NOARGS | METH_O | METH_KEYWORDS)) != METH_FASTCALL)
        throw std::runtime_error(std::string("signal.") + name + " is not called as this program expects");
    const auto original = reinterpret_cast<_PyCFunctionFast>(reinterpret_cast<void (*)()>(def->ml_meth));
    def->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(with));
    return original;
}

void guardModuleExec(py::handle module)
{
    PyModuleDef *def = PyModule_GetDef(module.ptr());
    if (!def || !def->m_slots)
        throw std::runtime_error("the signal module's definition cannot be reached");
    for (PyModuleDef_Slot *slot = def->m_slots; slot->slot != 0; ++slot) {
        if (slot->slot == Py_mod_exec) {
            g_moduleExec = reinterpret_cast<int (*)(PyObject *)>(slot->value);
            slot->value = reinterpret_cast<void *>(guardedModuleExec);
            return;
        }
    }
    throw std::runtime_error("the signal module's definition has no execution step");
}

void collectMaskedWaits()
{
    constexpr std::array kNames = {"sigsuspend", "sigpause",  "__sigpause",   "ppoll",      "pselect",
                                   "epoll_pwait", "epoll_pwait2", "sigwait", "sigwaitinfo", "sigtimedwait"};
    // The sanitizers put functions of their own in front of the C
    // library's: both are reachable.
    void *const libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    for (const char *name : kNames) {
        if (void *address = dlsym(RTLD_DEFAULT, name))
            g_maskedWaits.push_back(address);
        if (void *address = libc ? dlsym(libc, name) : nullptr)
            g_maskedWaits.push_back(address);
    }
    if (libc)
        dlclose(libc);
}

void guardForeignCalls(py::handle type)
{
    auto *const base = reinterpret_cast<PyTypeObject *>(type.ptr());
    if (!g_foreignCall && base->tp_call != guardedForeignCall) {
        g_foreignCall = base->tp_call;
        if (!g_foreignCall || (base->tp_flags & Py_TPFLAGS_HAVE_VECTORCALL))
            throw std::runtime_error("ctypes calls C functions in a way this program does not know");
    }
    if (base->tp_call == g_foreignCall)
        base->tp_call = guardedForeignCall;
    // A kind made later takes its call from the descriptor of __call__,
    // which holds the call it had when ctypes was loaded.
    PyObject *const call = PyDict_GetItemString(base->tp_dict, "__call__");
    if (call && Py_IS_TYPE(call, &PyWrapperDescr_Type)) {
        auto *const descriptor = reinterpret_cast<PyWrapperDescrObject *>(call);
        if (descriptor->d_wrapped == reinterpret_cast<void *>(g_foreignCall))
            descriptor->d_wrapped = reinterpret_cast<void *>(guardedForeignCall);
    }
    // Kinds of function made before now copied the call they had.
    for (py::handle kind : type.attr("__subclasses__")())
        guardForeignCalls(kind);
}

} // namespace

OwnSignalCall::OwnSignalCall()
    : m_previous(t_ownCall)
{
    t_ownCall = true;
}

OwnSignalCall::~OwnSignalCall()
{
    t_ownCall = m_previous;
}

void guardProcess(int reservedSignal)
{
    if (!g_auditHooked) {
        if (PySys_AddAuditHook(refuseForks, nullptr) < 0)
            throw py::error_already_set();
        g_auditHooked = true;
    }
    const py::module_ signal = py::module_::import("_signal");
    // The module's functions and definition outlive an interpreter: they
    // are guarded once, for the first interpreter's signal.
    if (g_reserved == 0 && reservedSignal > 0) {
        g_refusal = "signal " + std::to_string(reservedSignal)
                    + " is reserved: it stops scripts that run past their time budget";
        g_setHandler = replaceFast(signal, "signal", guardedSetHandler);
        g_setMask = replaceFast(signal, "pthread_sigmask", guardedSetMask);
        guardModuleExec(signal);
        g_reserved = reservedSignal;
    }
    Py_CLEAR(g_getsignal);
    Py_CLEAR(g_signal);
    g_getsignal = py::object(signal.attr("getsignal")).release().ptr();
    g_signal = py::object(signal.attr("signal")).release().ptr();
    try {
        const py::module_ ctypes = py::module_::import("_ctypes");
        if (g_maskedWaits.empty())
            collectMaskedWaits();
        guardForeignCalls(ctypes.attr("CFuncPtr"));
    } catch (const py::error_already_set &error) {
        // Without ctypes no script reaches C.
        if (!error.matches(PyExc_ImportError))
            throw;
    }
}

void releaseProcessGuards()
{
    g_auditHooked = false;
    Py_CLEAR(g_getsignal);
    Py_CLEAR(g_signal);
}

} // namespace VRO::Scripting::detail
