#pragma once

// What a run may not leave behind in the process: threads of its own and
// changes to how signals are handled. Includes the embedding library: keep it
// out of light headers.
#include "scripting/Python.h"

#include <csignal>
#include <sys/time.h>

#include <array>
#include <utility>
#include <vector>

namespace VRO::Scripting::detail {

// GUI thread, holding the interpreter lock, once the interpreter runs: the
// thread starters refuse, and the watchdog's signal can be neither replaced
// nor blocked through the signal and faulthandler modules. Throws the
// Python error when a module it needs is missing: scripts do not run
// unconfined.
void confineScripts(int reservedSignal);
// Lets go of what confineScripts kept, before the interpreter is finalised.
void releaseConfinement();

// One run's confinement: made as the run starts, it records the process's
// signal state; restore puts it back whatever the script did, through the
// modules or around them. GUI thread, holding the interpreter lock. Holds
// Python objects, whose types are hidden: the runtime's own.
class __attribute__((visibility("hidden"))) RunConfinement
{
public:
    RunConfinement();
    ~RunConfinement();
    RunConfinement(const RunConfinement &) = delete;
    RunConfinement &operator=(const RunConfinement &) = delete;

    // Ends the Python threads the run left (a thread that got past the
    // refusal): each is interrupted at every line until it is gone, waited
    // for a short while; the timers the run made go first. How many threads
    // there were; 0 is the ordinary case.
    int stopStrayThreads();
    // Handlers, the thread's signal mask, timers the run set or made and
    // the wake-up descriptor, as they were at the start. Done once; the
    // destructor does it when nobody did.
    void restore();

private:
    // Deletes the POSIX timers the run made, once; true when there were any.
    bool stopTimers();
    // A deleted timer's expiry that the C library had already taken still
    // starts its thread and calls into Python: waits, the interpreter lock
    // let go, until no thread begun since the start runs or is starting.
    void waitForTimerCalls() const;

    static constexpr int kSignals = 65;
    std::array<struct sigaction, kSignals> m_actions{};
    std::array<bool, kSignals> m_known{};
    // Python's own view of each signal at the start.
    std::vector<std::pair<int, pybind11::object>> m_pythonHandlers;
    sigset_t m_mask{};
    std::array<bool, 3> m_timerIdle{};
    int m_wakeupFd = -1;
    std::vector<int> m_posixTimers;
    // The process's threads at the start, sorted.
    std::vector<int> m_threads;
    bool m_timersStopped = false;
    bool m_restored = false;
};

} // namespace VRO::Scripting::detail
