#include "scripting/RunWatcher.h"

#include "scripting/EscapeKey.h"
#include "scripting/Python.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace VRO::Scripting::detail {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> g_releasedPolls{0};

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
    // Read under the interpreter lock: the run an interrupt may still reach
    // (0: none), so a late decision never lands in a later run.
    std::atomic<std::uint64_t> armed{0};
    std::atomic<int> reason{RunWatcher::None};
    std::atomic<std::uint64_t> escapeFires{0};
    // Set when an Escape was acted on outside the watchdog: that press is
    // spent, the key must come up first.
    std::atomic<bool> pressSpent{false};

    Watchdog()
    {
        std::thread([this] { loop(); }).detach();
    }

    void interrupt(std::uint64_t run, unsigned long thread, RunWatcher::Reason why)
    {
        const PyGILState_STATE gil = PyGILState_Ensure();
        if (armed.load() == run) {
            reason.store(why);
            if (why == RunWatcher::Escape)
                ++escapeFires;
            PyThreadState_SetAsyncExc(thread, PyExc_KeyboardInterrupt);
        }
        PyGILState_Release(gil);
    }

    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return watching; });
            const std::uint64_t run = generation;
            const unsigned long thread = scriptThread;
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
                    interrupt(run, thread, fire);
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

} // namespace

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
    dog.armed.compare_exchange_strong(expected, 0);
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
    dog.reason.store(Escape);
    ++dog.escapeFires;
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
