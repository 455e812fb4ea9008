#include "scripting/RunWatcher.h"

#include "scripting/EscapeKey.h"
#include "scripting/ProcessGuards.h"
#include "scripting/Python.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VRO::Scripting::detail {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> g_releasedPolls{0};

// The signal that wakes the GUI thread out of a blocking call (a sleep, a
// wait, a long regular expression) so the interpreter sees the interrupt.
// Its handler is Python's own, so the call ends with the interrupt raised.
int g_wakeSignal = 0;
// The disposition the interpreter installed for it, and the whole action,
// set once before the watchdog starts.
std::atomic<void (*)(int)> g_wakeHandler{nullptr};
struct sigaction g_wakeAction{};

// A script may have replaced the action, through the C library or any other
// way round the signal module: the signal is the program's, so the action is
// put back before the wake-up, which would otherwise be lost or end the
// process.
bool wakeHandlerInPlace()
{
    struct sigaction current{};
    if (g_wakeSignal == 0 || sigaction(g_wakeSignal, nullptr, &current) != 0)
        return false;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == g_wakeHandler.load())
        return true;
    return sigaction(g_wakeSignal, &g_wakeAction, nullptr) == 0;
}

// Once a run has been interrupted twice, every traced event of it raises
// again, so no handler can swallow the stop: the run ends wherever it is.
int insistTrace(PyObject *, PyFrameObject *, int, PyObject *);

// The watchdog thread and the run it watches. Never destroyed: the thread
// waits for the next run until the process ends.
struct Watchdog
{
    std::mutex mutex;
    std::condition_variable wake;
    // Under the mutex: the run being watched.
    std::uint64_t generation = 0;
    bool watching = false;
    Clock::time_point start;
    std::chrono::milliseconds budget{0};
    unsigned long scriptThread = 0;
    std::vector<unsigned long> ourWindows;
    // The run's thread, to wake it; only the main thread runs Python's
    // signal handlers.
    pthread_t scriptPthread{};
    bool wakeable = false;
    // The interrupt the watchdog decided on and nobody delivered yet.
    std::atomic<std::uint64_t> pendingRun{0};
    std::atomic<int> pendingReason{RunWatcher::None};
    // Under the interpreter lock: the run's interpreter state, the number of
    // interrupts it got, and what tracing it had before insistence took over.
    PyThreadState *scriptState = nullptr;
    int firesThisRun = 0;
    bool insisting = false;
    Py_tracefunc previousTrace = nullptr;
    PyObject *previousTraceObject = nullptr;
    // Read under the interpreter lock: the run an interrupt may still reach
    // (0: none), so a late decision never lands in a later run.
    std::atomic<std::uint64_t> armed{0};
    std::atomic<int> reason{RunWatcher::None};
    // The run every traced event raises in (0: none).
    std::atomic<std::uint64_t> insistingRun{0};
    std::atomic<std::uint64_t> escapeFires{0};
    // Set when an Escape was acted on outside the watchdog: that press is
    // spent, the key must come up first.
    std::atomic<bool> pressSpent{false};

    // What PyThread_get_thread_ident reports on the watchdog's thread.
    unsigned long threadIdent = 0;

    Watchdog()
    {
        std::thread thread([this] { loop(); });
        threadIdent = static_cast<unsigned long>(thread.native_handle());
        thread.detach();
    }

    // A long call that holds the interpreter lock (a regular expression)
    // would keep this thread waiting for it, and the next run unwatched: the
    // signal's handler raises the interrupt instead, inside the call or at
    // the next line. Only where it does not come (the thread blocks it) the
    // interrupt is left on the thread under the lock. Whichever of the two
    // claims it delivers it, once.
    void interrupt(std::uint64_t run, unsigned long thread, pthread_t target, bool wakeable,
                   RunWatcher::Reason why)
    {
        pendingReason.store(why);
        pendingRun.store(run);
        const auto unclaimed = [&] { return pendingRun.load() == run && armed.load() == run; };
        if (wakeable && wakeHandlerInPlace() && pthread_kill(target, g_wakeSignal) == 0) {
            const Clock::time_point until = Clock::now() + RunWatcher::kRepeat;
            while (unclaimed() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!unclaimed())
                return;
        }
        const PyGILState_STATE gil = PyGILState_Ensure();
        std::uint64_t expected = run;
        if (armed.load() == run && pendingRun.compare_exchange_strong(expected, 0)) {
            deliver(why);
            PyThreadState_SetAsyncExc(thread, PyExc_KeyboardInterrupt);
        }
        PyGILState_Release(gil);
    }

    // Holding the interpreter lock, for the armed run: what an interrupt
    // does besides being raised.
    void deliver(RunWatcher::Reason why)
    {
        reason.store(why);
        if (why == RunWatcher::Escape)
            ++escapeFires;
        if (++firesThisRun >= 2 && !insisting && scriptState) {
            insisting = true;
            insistingRun.store(armed.load());
            previousTrace = scriptState->c_tracefunc;
            previousTraceObject = scriptState->c_traceobj;
            Py_XINCREF(previousTraceObject);
            // An audit hook of the script's may refuse it; the interrupts
            // still come, one a second.
            if (_PyEval_SetTrace(scriptState, insistTrace, nullptr) < 0) {
                PyErr_Clear();
                insisting = false;
                Py_CLEAR(previousTraceObject);
            }
        }
    }

    // Holding the interpreter lock, once the run is disarmed.
    void endInsistence()
    {
        if (!insisting)
            return;
        insisting = false;
        // Refused by an audit hook, it stays: it raises for no other run.
        if (scriptState && scriptState->c_tracefunc == insistTrace
            && _PyEval_SetTrace(scriptState, previousTrace, previousTraceObject) < 0)
            PyErr_Clear();
        Py_CLEAR(previousTraceObject);
        previousTrace = nullptr;
    }

    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return watching; });
            const std::uint64_t run = generation;
            const unsigned long thread = scriptThread;
            const pthread_t target = scriptPthread;
            const bool canWake = wakeable;
            const std::vector<unsigned long> windows = ourWindows;
            // Compared as time points: nanoseconds in 64 bits.
            Clock::time_point nextBudgetFire = budget.count() > 0 ? start + budget : Clock::time_point::max();
            lock.unlock();
            // An Escape already held when the run starts must be released
            // and pressed again.
            const EscapeState atStart = escapeState(windows);
            bool escapeReady = !(atStart.down && atStart.ours);
            lock.lock();
            const auto thisRunEnded = [&] { return !watching || generation != run; };
            while (!thisRunEnded()) {
                if (wake.wait_for(lock, RunWatcher::kPoll, thisRunEnded))
                    break;
                lock.unlock();
                RunWatcher::Reason fire = RunWatcher::None;
                const EscapeState escape = escapeState(windows);
                if (pressSpent.exchange(false))
                    escapeReady = false;
                if (!escape.down || !escape.ours) {
                    // Released, or held in another program's window.
                    escapeReady = true;
                    g_releasedPolls.fetch_add(1, std::memory_order_relaxed);
                } else if (escapeReady) {
                    fire = RunWatcher::Escape;
                    escapeReady = false;
                }
                const Clock::time_point now = Clock::now();
                if (fire == RunWatcher::None && now > nextBudgetFire) {
                    fire = RunWatcher::TimeBudget;
                    nextBudgetFire += RunWatcher::kRepeat;
                    if (nextBudgetFire < now)
                        nextBudgetFire = now + RunWatcher::kRepeat;
                }
                if (fire != RunWatcher::None)
                    interrupt(run, thread, target, canWake, fire);
                lock.lock();
            }
        }
    }
};

Watchdog &watchdog()
{
    static Watchdog *instance = new Watchdog;
    return *instance;
}

int insistTrace(PyObject *, PyFrameObject *, int, PyObject *)
{
    const std::uint64_t run = watchdog().armed.load();
    if (run == 0 || run != watchdog().insistingRun.load())
        return 0;
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    return -1;
}

// Python calls it on the GUI thread when the wake-up signal arrived: the
// watchdog's interrupt is raised here, inside the blocking call, instead of
// after it. Raised once: one the watchdog already left on the thread is
// taken off it.
void onWakeSignal(pybind11::args)
{
    Watchdog &dog = watchdog();
    std::uint64_t run = dog.armed.load();
    if (run == 0)
        return;
    if (dog.pendingRun.compare_exchange_strong(run, 0)) {
        dog.deliver(RunWatcher::Reason(dog.pendingReason.load()));
    } else {
        if (!PyThreadState_Get()->async_exc)
            return;
        PyThreadState_SetAsyncExc(PyThread_get_thread_ident(), nullptr);
    }
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw pybind11::error_already_set();
}

} // namespace

void installWakeSignal()
{
    if (getpid() != gettid())
        return;
    try {
        const int sig = SIGRTMIN + 3;
        const pybind11::module_ signal = pybind11::module_::import("signal");
        // The signal stays reserved from the first interpreter on.
        const OwnSignalCall own;
        signal.attr("signal")(sig, pybind11::cpp_function(onWakeSignal));
        // Reads and writes of the GUI thread's other code go on; sleeps,
        // waits and polls end all the same.
        signal.attr("siginterrupt")(sig, false);
        struct sigaction installed{};
        if (sigaction(sig, nullptr, &installed) == 0 && !(installed.sa_flags & SA_SIGINFO)) {
            g_wakeAction = installed;
            g_wakeHandler.store(installed.sa_handler);
            g_wakeSignal = sig;
        }
    } catch (const pybind11::error_already_set &) {
        // Without it a blocking call ends at its own pace.
    }
}

int wakeSignal()
{
    return g_wakeSignal;
}

bool isWatchdogThread(unsigned long pythonThreadId)
{
    return pythonThreadId != 0 && pythonThreadId == watchdog().threadIdent;
}

RunWatcher::RunWatcher(int budgetMs)
{
    Watchdog &dog = watchdog();
    {
        const std::lock_guard lock(dog.mutex);
        m_generation = ++dog.generation;
        dog.watching = true;
        dog.start = Clock::now();
        dog.budget = std::chrono::milliseconds(budgetMs);
        dog.scriptThread = PyThread_get_thread_ident();
        dog.scriptPthread = pthread_self();
        dog.wakeable = getpid() == gettid();
        dog.endInsistence();
        dog.scriptState = PyThreadState_Get();
        dog.firesThisRun = 0;
        dog.ourWindows = ourWindowIds();
        dog.reason.store(None);
        dog.armed.store(m_generation);
    }
    dog.wake.notify_all();
}

RunWatcher::~RunWatcher()
{
    stop();
}

void RunWatcher::markFinished()
{
    Watchdog &dog = watchdog();
    std::uint64_t expected = m_generation;
    if (dog.armed.compare_exchange_strong(expected, 0))
        dog.endInsistence();
    PyThreadState_SetAsyncExc(PyThread_get_thread_ident(), nullptr);
}

void RunWatcher::stop()
{
    if (m_finished)
        return;
    m_finished = true;
    Watchdog &dog = watchdog();
    {
        const std::lock_guard lock(dog.mutex);
        if (dog.generation == m_generation)
            dog.watching = false;
    }
    dog.wake.notify_all();
}

RunWatcher::Reason RunWatcher::reason() const
{
    return Reason(watchdog().reason.load());
}

void RunWatcher::escapeDelivered(std::uint64_t escapeFiresBefore)
{
    Watchdog &dog = watchdog();
    if (dog.armed.load() == 0 || dog.escapeFires.load() != escapeFiresBefore)
        return;
    dog.pressSpent = true;
    dog.deliver(Escape);
    PyThreadState_SetAsyncExc(PyThread_get_thread_ident(), PyExc_KeyboardInterrupt);
}

std::uint64_t RunWatcher::escapeFires()
{
    return watchdog().escapeFires.load();
}

std::uint64_t RunWatcher::releasedPolls()
{
    return g_releasedPolls.load(std::memory_order_relaxed);
}

} // namespace VRO::Scripting::detail
