#include "scripting/RunWatcher.h"

#include "scripting/EscapeKey.h"
#include "scripting/Python.h"

namespace VRO::Scripting::detail {

RunWatcher::RunWatcher(int budgetMs)
    : m_budget(budgetMs)
    , m_scriptThread(PyThread_get_thread_ident())
    , m_ourWindows(ourWindowIds())
{
    m_thread = std::thread([this] { watch(); });
}

RunWatcher::~RunWatcher()
{
    stop();
}

void RunWatcher::markFinished()
{
    m_armed.exchange(false);
    PyThreadState_SetAsyncExc(m_scriptThread, nullptr);
}

void RunWatcher::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (!m_thread.joinable())
        return;
    if (PyGILState_Check()) {
        pybind11::gil_scoped_release unlocked;
        m_thread.join();
    } else {
        m_thread.join();
    }
}

void RunWatcher::interrupt(Reason why)
{
    const PyGILState_STATE gil = PyGILState_Ensure();
    if (m_armed.load()) {
        m_reason.exchange(why);
        PyThreadState_SetAsyncExc(m_scriptThread, PyExc_KeyboardInterrupt);
    }
    PyGILState_Release(gil);
}

void RunWatcher::watch()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // An Escape already held when the run starts must be released and
    // pressed again.
    const EscapeState atStart = escapeState(m_ourWindows);
    bool escapeReady = !(atStart.down && atStart.ours);
    // Compared as time points: nanoseconds in 64 bits.
    Clock::time_point nextBudgetFire = m_budget.count() > 0 ? start + m_budget : Clock::time_point::max();

    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, kPoll, [this] { return m_stop; });
        if (m_stop)
            break;
        lock.unlock();
        Reason fire = None;
        const EscapeState escape = escapeState(m_ourWindows);
        if (!escape.down || !escape.ours) {
            // Released, or held in another program's window.
            escapeReady = true;
        } else if (escapeReady) {
            fire = Escape;
            escapeReady = false;
        }
        const Clock::time_point now = Clock::now();
        if (fire == None && now > nextBudgetFire) {
            fire = TimeBudget;
            nextBudgetFire += kRepeat;
            if (nextBudgetFire < now)
                nextBudgetFire = now + kRepeat;
        }
        if (fire != None)
            interrupt(fire);
        lock.lock();
    }
}

} // namespace VRO::Scripting::detail
