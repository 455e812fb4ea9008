#include "scripting/RunConfinement.h"

#include "scripting/ProcessGuards.h"
#include "scripting/RunWatcher.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace py = pybind11;

namespace VRO::Scripting::detail {

namespace {

constexpr const char *kThreadRefusal =
    "scripts cannot start threads: a thread would go on working after its run has ended";
// Long enough for a stopped thread to be given the lock and a turn on a
// loaded machine; only a thread held in a long call into C waits it out.
constexpr auto kStrayThreadWait = std::chrono::seconds(5);
constexpr auto kTimerCallWait = std::chrono::seconds(1);

// The functions the refusing stand-ins replaced, held where no script
// reaches them, for putting handlers back. Cleared before the interpreter
// goes.
struct Originals
{
    py::object signal;
    py::object getsignal;
    py::object setWakeupFd;
    py::object sigDefault;
};
std::unique_ptr<Originals> g_originals;

std::optional<long long> signalNumber(py::handle value)
{
    PyObject *number = PyNumber_Index(value.ptr());
    if (!number) {
        PyErr_Clear();
        return std::nullopt;
    }
    const long long n = PyLong_AsLongLong(number);
    Py_DECREF(number);
    if (n == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return std::nullopt;
    }
    return n;
}

void replace(py::handle module, const char *name, const py::cpp_function &with)
{
    if (py::hasattr(module, name))
        module.attr(name) = with;
}

// A stray thread's every traced event raises, so no handler of its own can
// keep it going.
int stopTrace(PyObject *, PyFrameObject *, int, PyObject *)
{
    PyErr_SetNone(PyExc_SystemExit);
    return -1;
}

std::vector<PyThreadState *> strayThreads()
{
    std::vector<PyThreadState *> found;
    PyThreadState *self = PyThreadState_Get();
    for (PyThreadState *ts = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(self)); ts;
         ts = PyThreadState_Next(ts))
        if (ts != self && !isWatchdogThread(ts->thread_id))
            found.push_back(ts);
    return found;
}

// The C library marks every action it installs as having its own return
// path; an action nobody installed yet lacks the mark.
constexpr int kRestorerFlag = 0x04000000;

// Only the signals there are: the rest of a set is not the kernel's.
bool sameSet(const sigset_t &a, const sigset_t &b)
{
    for (int s = 1; s < 65; ++s)
        if (sigismember(&a, s) != sigismember(&b, s))
            return false;
    return true;
}

bool sameAction(const struct sigaction &a, const struct sigaction &b)
{
    if ((a.sa_flags | kRestorerFlag) != (b.sa_flags | kRestorerFlag) || !sameSet(a.sa_mask, b.sa_mask))
        return false;
    return (a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler;
}

constexpr int kTimers[3] = {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF};

// The kernel's ids of the process's POSIX timers. A timer made through
// the C library reads none of the process's handlers.
std::vector<int> posixTimers()
{
    std::vector<int> ids;
    QFile list(QStringLiteral("/proc/self/timers"));
    if (!list.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray &line : list.readAll().split('\n')) {
        bool ok = false;
        const int id = line.startsWith("ID: ") ? line.mid(4).trimmed().toInt(&ok) : 0;
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

// The kernel's ids of the process's threads, sorted.
std::vector<int> processThreads()
{
    std::vector<int> ids;
    for (const QString &entry : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int id = entry.toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether a thread is running or ready to run, as the kernel tells; a
// thread that is gone runs no more.
bool threadRunning(int thread)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the name, which may hold spaces, in parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "R";
}

bool timerIdle(int which)
{
    itimerval value{};
    return getitimer(which, &value) == 0 && value.it_value.tv_sec == 0 && value.it_value.tv_usec == 0;
}

} // namespace

void confineScripts(int reservedSignal)
{
    const py::module_ thread = py::module_::import("_thread");
    const py::module_ threading = py::module_::import("threading");
    const py::cpp_function refuse(
        [](py::args, py::kwargs) -> py::object { throw std::runtime_error(kThreadRefusal); },
        py::name("start_new_thread"), py::doc("Scripts cannot start threads."));
    replace(thread, "start_new_thread", refuse);
    replace(thread, "start_new", refuse);
    replace(threading, "_start_new_thread", refuse);

    const py::module_ signal = py::module_::import("_signal");
    auto originals = std::make_unique<Originals>();
    originals->signal = signal.attr("signal");
    originals->getsignal = signal.attr("getsignal");
    originals->setWakeupFd = signal.attr("set_wakeup_fd");
    originals->sigDefault = signal.attr("SIG_DFL");
    guardProcess(reservedSignal);
    if (reservedSignal > 0) {
        const std::string refusal = "signal " + std::to_string(reservedSignal)
                                    + " is reserved: it stops scripts that run past their time budget";
        const py::module_ faulthandler = py::module_::import("faulthandler");
        if (py::hasattr(faulthandler, "register")) {
            const py::object registerHandler = faulthandler.attr("register");
            replace(faulthandler, "register",
                    py::cpp_function(
                        [registerHandler, reservedSignal, refusal](py::args args, py::kwargs kwargs) {
                            const py::object number = args.size() > 0 ? py::object(args[0])
                                : kwargs.contains("signum")              ? py::object(kwargs["signum"])
                                                                         : py::object(py::none());
                            if (signalNumber(number) == reservedSignal)
                                throw py::value_error(refusal);
                            return registerHandler(*args, **kwargs);
                        },
                        py::name("register"),
                        py::doc("Register a handler for the signal; the time budget's own signal is reserved.")));
        }
    }
    g_originals = std::move(originals);
}

void releaseConfinement()
{
    releaseProcessGuards();
    g_originals.reset();
}

RunConfinement::RunConfinement()
{
    for (int s = 1; s < kSignals; ++s)
        m_known[s] = s != SIGKILL && s != SIGSTOP && sigaction(s, nullptr, &m_actions[s]) == 0;
    pthread_sigmask(SIG_SETMASK, nullptr, &m_mask);
    for (int i = 0; i < 3; ++i)
        m_timerIdle[i] = timerIdle(kTimers[i]);
    m_posixTimers = posixTimers();
    m_threads = processThreads();
    if (!g_originals)
        return;
    try {
        for (int s = 1; s < kSignals; ++s)
            if (m_known[s])
                m_pythonHandlers.emplace_back(s, g_originals->getsignal(s));
        m_wakeupFd = g_originals->setWakeupFd(-1).cast<int>();
        if (m_wakeupFd != -1)
            g_originals->setWakeupFd(m_wakeupFd);
    } catch (const py::error_already_set &) {
        // Off the main thread the wake-up descriptor cannot be set at all.
        m_wakeupFd = -1;
    }
}

RunConfinement::~RunConfinement()
{
    restore();
}

bool RunConfinement::stopTimers()
{
    if (m_timersStopped)
        return false;
    m_timersStopped = true;
    bool stopped = false;
    for (const int id : posixTimers())
        if (std::find(m_posixTimers.begin(), m_posixTimers.end(), id) == m_posixTimers.end()) {
            // By the kernel's id: the C library's handle of a timer that
            // calls a function is its own.
            syscall(SYS_timer_delete, id);
            stopped = true;
        }
    return stopped;
}

void RunConfinement::waitForTimerCalls() const
{
    // The threads begun since the start, and whether any of them runs.
    const auto newThreads = [this](bool &running) {
        std::vector<int> begun;
        running = false;
        for (const int thread : processThreads())
            if (!std::binary_search(m_threads.begin(), m_threads.end(), thread) && thread != gettid()) {
                begun.push_back(thread);
                running = running || threadRunning(thread);
            }
        return begun;
    };
    const auto until = std::chrono::steady_clock::now() + kTimerCallWait;
    std::vector<int> seen;
    // Settled when the same threads, none of them running, are seen twice
    // in a row: a call's thread may be starting as one looks.
    for (int quiet = 0; quiet < 2 && std::chrono::steady_clock::now() < until;) {
        bool running = false;
        std::vector<int> now = newThreads(running);
        quiet = !running && now == seen ? quiet + 1 : 0;
        seen = std::move(now);
        if (quiet < 2) {
            Py_BEGIN_ALLOW_THREADS
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Py_END_ALLOW_THREADS
        }
    }
}

int RunConfinement::stopStrayThreads()
{
    // A timer that calls back starts a thread each time it fires; a call
    // already under way is one of the run's threads.
    if (stopTimers())
        waitForTimerCalls();
    const std::vector<PyThreadState *> strays = strayThreads();
    if (strays.empty())
        return 0;
    for (PyThreadState *ts : strays) {
        PyThreadState_SetAsyncExc(ts->thread_id, PyExc_SystemExit);
        if (_PyEval_SetTrace(ts, stopTrace, nullptr) < 0)
            PyErr_Clear();
    }
    // A thread inside a long call into C ends when it comes back, at its
    // next line.
    const auto until = std::chrono::steady_clock::now() + kStrayThreadWait;
    while (!strayThreads().empty() && std::chrono::steady_clock::now() < until) {
        // Long enough for a thread woken late to take the lock before this
        // one takes it back.
        Py_BEGIN_ALLOW_THREADS
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Py_END_ALLOW_THREADS
    }
    return int(strays.size());
}

void RunConfinement::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    stopTimers();
    const OwnSignalCall own;
    const auto pythonHandlerAtStart = [this](int s) -> const py::object * {
        for (const auto &[number, handler] : m_pythonHandlers)
            if (number == s)
                return &handler;
        return nullptr;
    };
    for (int s = 1; s < kSignals; ++s) {
        struct sigaction now{};
        if (!m_known[s] || sigaction(s, nullptr, &now) != 0)
            continue;
        const py::object *python = pythonHandlerAtStart(s);
        bool changed = !sameAction(now, m_actions[s]);
        try {
            const py::object pythonNow = python && g_originals ? g_originals->getsignal(s) : py::object();
            if (!changed && python)
                changed = !pythonNow.is(*python);
            if (!changed)
                continue;
            // Python's own table first, so that the handler it calls is
            // the one it had; then the process's action exactly as it was.
            if (python && !python->is_none())
                g_originals->signal(s, *python);
            else if (python && !pythonNow.is_none())
                g_originals->signal(s, g_originals->sigDefault);
        } catch (const py::error_already_set &) {
            // The action below is put back all the same.
        }
        sigaction(s, &m_actions[s], nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    for (int i = 0; i < 3; ++i) {
        if (m_timerIdle[i] && !timerIdle(kTimers[i])) {
            const itimerval off{};
            setitimer(kTimers[i], &off, nullptr);
        }
    }
    try {
        if (g_originals)
            g_originals->setWakeupFd(m_wakeupFd);
        const py::dict modules = py::module_::import("sys").attr("modules");
        if (modules.contains("faulthandler"))
            modules["faulthandler"].attr("cancel_dump_traceback_later")();
    } catch (const py::error_already_set &) {
        // Off the main thread there is no descriptor to put back.
    }
}

} // namespace VRO::Scripting::detail
